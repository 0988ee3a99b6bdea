// The process entry: hands over to the game's WinMain, as Windows would.
#define SDL_MAIN_HANDLED
#include <SDL2/SDL.h>

#include "platform/win32.h"

int main(int, char**) {
    const int code = WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<LPSTR>(""), SW_SHOW);
    SDL_Quit();
    return code;
}
