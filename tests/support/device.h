// The window and the Direct3D device that tests and benchmarks open the way
// the game opens its own. No GoogleTest here: the benchmarks use it too.
#pragma once

#include <cstring>

#include "platform/d3d9.h"
#include "platform/testing.h"

namespace testsupport {

// A float render state as the DWORD that carries it.
inline DWORD Bits(float f) {
    DWORD d;
    std::memcpy(&d, &f, sizeof d);
    return d;
}

inline LRESULT CALLBACK DefaultWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, message, wParam, lParam);
}

// Registers a window class of this name that leaves every message to
// DefWindowProc, and makes a window of it, 640x480 unless told otherwise
// (captioned with the class name unless told otherwise). Null when the window
// cannot be made.
inline HWND CreateTestWindow(const char* szClass, const char* szTitle = nullptr, int x = 0,
                             int y = 0, int width = 640, int height = 480) {
    WNDCLASSEX wc;
    ZeroMemory(&wc, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefaultWndProc;
    wc.lpszClassName = szClass;
    RegisterClassEx(&wc);
    return CreateWindowEx(0, szClass, szTitle ? szTitle : szClass, WS_OVERLAPPEDWINDOW, x, y, width,
                          height, nullptr, nullptr, nullptr, nullptr);
}

// The presentation the game asks for: a full-screen 1024x768 back buffer
// with a 16-bit depth buffer, at the display's own pace.
inline D3DPRESENT_PARAMETERS GameParameters(HWND hWnd) {
    D3DPRESENT_PARAMETERS pp;
    ZeroMemory(&pp, sizeof pp);
    pp.BackBufferWidth = 1024;
    pp.BackBufferHeight = 768;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hWnd;
    pp.Windowed = FALSE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    pp.FullScreen_RefreshRateInHz = 200;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    return pp;
}

// A hardware device with hardware vertex processing, as the game tries first.
inline HRESULT CreateDevice(IDirect3D9* pD3D, HWND hWnd, D3DPRESENT_PARAMETERS* pp,
                            IDirect3DDevice9** ppDevice) {
    return pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, pp, ppDevice);
}

// The null device on a headless window of this class, for the benchmarks
// that need no display; null when any step fails (*ppD3D may be set even
// then, for the caller to release).
inline IDirect3DDevice9* CreateHeadlessNullDevice(const char* szClass, IDirect3D9** ppD3D) {
    platform::testing::UseHeadlessWindows(true);
    platform::testing::UseNullDevice(true);
    HWND hWnd = CreateTestWindow(szClass);
    *ppD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!hWnd || !*ppD3D) return nullptr;
    D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
    IDirect3DDevice9* pDevice = nullptr;
    CreateDevice(*ppD3D, hWnd, &pp, &pDevice);
    return pDevice;
}

}  // namespace testsupport
