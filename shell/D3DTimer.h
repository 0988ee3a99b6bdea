// CD3DTimer: counts frames on the high-resolution performance counter in
// one-second windows; reports the frames of the last closed window and the
// windows begun since the last reset (whole seconds begun).
#pragma once

#include <cstdint>

#include "platform/win32.h"

class CD3DTimer {
public:
    CD3DTimer();

    HRESULT Init();
    DWORD Update();
    HRESULT Wait(int nDelay);

    DWORD GetFPS();
    int GetSeconds();
    HRESULT ResetSeconds();
    HRESULT GetFrameDelay(int* pnFrameDelay);
    HRESULT SetFrameDelay(int nFrameDelay);

    int64_t llFrequency;
    int64_t llWindowStart;
    DWORD dwFramesPerSecond;
    int nFrameDelay;
    BOOL bInitialised;
    int nSeconds;
    DWORD dwFrameCount;
};
