// What the X server tells about the desktop a window is on.
#pragma once

#include <SDL2/SDL.h>

namespace platform::detail {

// True only when the window is on X and no window manager runs there.
bool NoWindowManager(SDL_Window* window);

}  // namespace platform::detail
