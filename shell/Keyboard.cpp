/*
 * Keeps the keyboard's interface and device in two globals that start-up fills, reads use and
 * release clears. Start-up needs g_hWnd already set, since the cooperative level is tied to that
 * window. Loss of focus shows up only as an error from the next read.
 */
#include "shell/Keyboard.h"

#include <cstring>

#include "shell/WinMain.h"

LPDIRECTINPUT8 g_pDirectInput = nullptr;
LPDIRECTINPUTDEVICE8 g_pKeyboard = nullptr;

// Matches c_dfDIKeyboard, one byte per key; GetDeviceState fails on a size that differs from the
// format's.
static const DWORD KEYBOARD_STATE_SIZE = 256;

bool InitialiseDirectInput() {
    HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION,
                                    IID_IDirectInput8A, reinterpret_cast<void**>(&g_pDirectInput),
                                    nullptr);
    if (FAILED(hr)) return false;

    hr = g_pDirectInput->CreateDevice(GUID_SysKeyboard, &g_pKeyboard, nullptr);
    if (FAILED(hr)) return false;

    hr = g_pKeyboard->SetDataFormat(&c_dfDIKeyboard);
    if (FAILED(hr)) return false;

    hr = g_pKeyboard->SetCooperativeLevel(g_hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr)) return false;

    // Failing here, as when the window is not in front, does not fail start-up: the next read
    // acquires again.
    if (g_pKeyboard) g_pKeyboard->Acquire();
    return true;
}

void ReleaseDirectInput() {
    if (g_pKeyboard) g_pKeyboard->Release();
    if (g_pDirectInput) g_pDirectInput->Release();
    g_pKeyboard = nullptr;
    g_pDirectInput = nullptr;
}

HRESULT ReadKeyboardState(BYTE* pKeyboardState) {
    if (!pKeyboardState) return E_POINTER;
    if (!g_pKeyboard) {
        std::memset(pKeyboardState, 0, KEYBOARD_STATE_SIZE);
        return DIERR_NOTINITIALIZED;
    }
    HRESULT hr = g_pKeyboard->GetDeviceState(KEYBOARD_STATE_SIZE, pKeyboardState);
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
        // If this fails, hr keeps the first read's error, so the state is still cleared below.
        if (SUCCEEDED(g_pKeyboard->Acquire()))
            hr = g_pKeyboard->GetDeviceState(KEYBOARD_STATE_SIZE, pKeyboardState);
    }
    if (FAILED(hr)) std::memset(pKeyboardState, 0, KEYBOARD_STATE_SIZE);
    return hr;
}
