// The test door: hooks that only tests use, never the game.
#pragma once

#include "platform/testing_win32.h"
#include "platform/testing_d3d9.h"
#include "platform/testing_input.h"
#include "platform/testing_sound.h"
