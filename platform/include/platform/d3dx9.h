// The slice of D3DX 9 that Treadmoor calls.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3dx9math.h"
#include "platform/d3dx9core.h"
#include "platform/d3dx9tex.h"
#include "platform/d3dx9mesh.h"
