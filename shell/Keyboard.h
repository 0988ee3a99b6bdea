// The DirectInput keyboard: created with the window, read by the controls
// once per frame as a 256-byte state by DIK scan code, released by the
// game's shutdown.
#pragma once

#include "platform/dinput8.h"

extern LPDIRECTINPUT8 g_pDirectInput;
extern LPDIRECTINPUTDEVICE8 g_pKeyboard;

// Creates the keyboard's DirectInput interface and device for g_hWnd, sets
// its format and cooperative level and acquires it; false at the first
// failing step (nothing made before it is released).
bool InitialiseDirectInput();

// Reads the keyboard into a 256-byte state. Without a keyboard device every
// key reads as up. A keyboard lost to another window is acquired again and
// read once more; while it still cannot be read every key reads as up, so a
// key held when the window lost the focus does not stay held.
HRESULT ReadKeyboardState(BYTE* pKeyboardState);

// Releases the keyboard device and its DirectInput interface, without
// unacquiring, and forgets them: a second call does nothing.
void ReleaseDirectInput();
