// Input state shared inside the platform: the SDL event pump fills it and
// the DirectInput stand-in reads it. Tests inject into it through testing.h.
#pragma once

#include <cstdint>

#include "platform/win32.h"

struct SDL_Window;

namespace platform::detail {

struct InputState {
    bool focused = true;
    uint8_t dikDown[256] = {};  // 0x80 while the key with this scan code is held
    // Relative mouse motion since the last read, in mickeys, and the wheel in
    // WHEEL_DELTA units of 120.
    int mouseDx = 0;
    int mouseDy = 0;
    int mouseDz = 0;
    bool mouseButtons[8] = {};
};

InputState& Input();

// While a message box is up the pointer is free for it: an exclusive mouse
// lets go of relative mode (and so shows the cursor) until the box is gone.
void SetMessageBoxUp(bool up);

// Drains SDL's event queue into window messages and the input state.
void PumpEvents();

// The main window (the first one created), its SDL window (null for a
// headless window) and whether windows are headless.
HWND MainWindow();
SDL_Window* SdlWindowOf(HWND hWnd);
bool HeadlessWindows();

}  // namespace platform::detail
