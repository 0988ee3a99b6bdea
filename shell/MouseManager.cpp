/*
 * Reads the system mouse once per Update into mouseState, which the button and movement queries
 * then answer from without touching the device. Init comes first and Update once per frame,
 * because each read returns the movement since the one before.
 */
#include "shell/MouseManager.h"

#include <cstring>

CMouseManager* CMouseManager::GetInstance() {
    static CMouseManager instance;
    return &instance;
}

CMouseManager::CMouseManager() : pDirectInput(nullptr), pMouseDevice(nullptr) {
    // Queries made before the first Update report no movement and no buttons.
    std::memset(&mouseState, 0, sizeof mouseState);
}

CMouseManager::~CMouseManager() { Release(); }

bool CMouseManager::Init(HINSTANCE hInstance, HWND hWnd) {
    HRESULT hr = DirectInput8Create(hInstance, DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                    reinterpret_cast<void**>(&pDirectInput), nullptr);
    if (FAILED(hr)) return false;

    hr = pDirectInput->CreateDevice(GUID_SysMouse, &pMouseDevice, nullptr);
    if (FAILED(hr)) return false;

    hr = pMouseDevice->SetDataFormat(&c_dfDIMouse);
    if (FAILED(hr)) return false;

    // Exclusive foreground access is lost when the window leaves the foreground, which is why
    // Update has to be able to acquire again.
    hr = pMouseDevice->SetCooperativeLevel(hWnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    if (FAILED(hr)) return false;

    hr = pMouseDevice->Acquire();
    if (FAILED(hr)) return false;

    return true;
}

void CMouseManager::Release() {
    // Makes the destructor's call harmless after an explicit Release or when Init never ran.
    if (!pDirectInput) return;
    if (pMouseDevice) {
        pMouseDevice->Unacquire();
        pMouseDevice->Release();
        pMouseDevice = nullptr;
    }
    pDirectInput->Release();
    pDirectInput = nullptr;
}

void CMouseManager::Update() {
    if (!pMouseDevice) return;
    HRESULT hr = pMouseDevice->GetDeviceState(sizeof(DIMOUSESTATE), &mouseState);
    if (FAILED(hr)) {
        // Nothing is known of a mouse that could not be read: report it still,
        // rather than the last movement and buttons again frame after frame.
        std::memset(&mouseState, 0, sizeof mouseState);
        // Acquiring only prepares the next Update; this frame keeps the cleared state.
        hr = pMouseDevice->Acquire();
        while (hr == DIERR_INPUTLOST) hr = pMouseDevice->Acquire();
    }
}

bool CMouseManager::IsButtonDown(int nButton) {
    // DIMOUSESTATE holds four buttons, so valid indices are 0 to 3.
    if (nButton < 0 || nButton >= 4) return false;
    // DirectInput marks a pressed button by the high bit of its byte.
    return (mouseState.rgbButtons[nButton] & 0x80) != 0;
}

LONG CMouseManager::GetDeltaX() { return mouseState.lX; }

LONG CMouseManager::GetDeltaY() { return mouseState.lY; }
