// Key codes: SDL scancodes to Windows virtual keys and DirectInput scan codes.
#pragma once

namespace platform::detail {

struct KeyCodes {
    int vk;   // Windows virtual-key code, 0 when the key has none here
    int dik;  // DirectInput scan code, 0 when the key has none here
};

// By SDL_Scancode value.
KeyCodes KeyCodesFromScancode(int sdlScancode);
// The DirectInput scan code of a virtual key (0 if none).
int DikFromVkCode(int vk);

}  // namespace platform::detail
