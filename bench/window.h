// What the benchmarks with a window share: the message pump, which ends the
// run when the window has gone, and the size their frames are drawn at.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/d3d9.h"
#include "platform/win32.h"

#include <SDL2/SDL.h>

namespace bench {

// The exit status of a run whose window went before it was done.
const int WINDOW_CLOSED = 1;

// Handles the waiting window messages as the game's frame loop does. When
// the window has gone (its close box, or a termination signal, which SDL
// turns into a close) the run ends there: what it would go on to time is a
// program drawing nowhere, and its figures would pass for real ones. The
// lines printed so far stay; no figure follows.
inline void PumpMessages(HWND hWnd, const char* szName) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (IsWindow(hWnd)) return;
    std::fflush(stdout);
    std::fprintf(stderr, "%s: the window was closed before the run was done: no figures\n", szName);
    std::exit(WINDOW_CLOSED);
}

// "WxH back buffer in a WxH window": the device draws the back buffer
// scaled into the window, whatever the display's size.
inline std::string DrawnSize(IDirect3DDevice9* pDevice) {
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* pBackBuffer = nullptr;
    if (pDevice && SUCCEEDED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) {
        pBackBuffer->GetDesc(&desc);
        pBackBuffer->Release();
    }
    int nWidth = 0, nHeight = 0;
    if (SDL_Window* pWindow = SDL_GL_GetCurrentWindow()) SDL_GL_GetDrawableSize(pWindow, &nWidth, &nHeight);
    return std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + " back buffer in a " +
           std::to_string(nWidth) + "x" + std::to_string(nHeight) + " window";
}

}  // namespace bench
