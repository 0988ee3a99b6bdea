#pragma once
#include "platform/d3d9.h"
