// CMouseManager: the system mouse through DirectInput, as relative movement
// since the previous read and the button states. One instance per process.
#pragma once

#include "platform/dinput8.h"

class CMouseManager {
public:
    static CMouseManager* GetInstance();

    CMouseManager();
    ~CMouseManager();

    bool Init(HINSTANCE hInstance, HWND hWnd);
    void Release();
    void Update();

    bool IsButtonDown(int nButton);
    LONG GetDeltaX();
    LONG GetDeltaY();

    LPDIRECTINPUT8 pDirectInput;
    LPDIRECTINPUTDEVICE8 pMouseDevice;
    DIMOUSESTATE mouseState;
};
