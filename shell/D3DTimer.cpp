/*
 * Derives a frame rate by counting Update calls until one second of performance-counter ticks has
 * passed, then publishing that count. Init has to succeed first, because it supplies the tick rate
 * that closes a window; before that Update returns 0 and counts nothing. A delay stored by
 * SetFrameDelay makes each counted Update spin in Wait.
 */
#include "shell/D3DTimer.h"

CD3DTimer::CD3DTimer()
    : llFrequency(0),
      llWindowStart(0),
      dwFramesPerSecond(0),
      nFrameDelay(0),
      bInitialised(FALSE),
      nSeconds(0),
      dwFrameCount(0) {}

HRESULT CD3DTimer::Init() {
    LARGE_INTEGER liFrequency;
    liFrequency.QuadPart = 0;
    QueryPerformanceFrequency(&liFrequency);
    llFrequency = liFrequency.QuadPart;
    if (llFrequency == 0) {
        OutputDebugStringA("System does not support high resolution timers\n");
        return E_FAIL;
    }
    bInitialised = TRUE;
    return S_OK;
}

DWORD CD3DTimer::Update() {
    if (!bInitialised) {
        OutputDebugStringA("CD3DTimer class not initialised.\n");
        return 0;
    }

    LARGE_INTEGER liThisCount;
    liThisCount.QuadPart = 0;
    QueryPerformanceCounter(&liThisCount);
    const int64_t ThisCount = liThisCount.QuadPart;
    if (ThisCount == 0) {
        OutputDebugStringA("System does not support high resolution timers\n");
        return 0;
    }

    // The count was taken before the wait, so the wait is not in this frame.
    if (nFrameDelay != 0) Wait(nFrameDelay);

    // The first frame of a window adds its second in advance, so a game half a second into its
    // third window reads 3, not 2.
    if (dwFrameCount == 0) nSeconds += 1;
    dwFrameCount += 1;

    // The closing frame belongs to the window it closes. The next window starts at this frame's
    // count, so a slow frame lengthens one window without shortening the next.
    if (ThisCount - llWindowStart >= llFrequency) {
        dwFramesPerSecond = dwFrameCount;
        dwFrameCount = 0;
        llWindowStart = ThisCount;
    }
    return dwFramesPerSecond;
}

// Spins for nDelay thousand counter ticks (milliseconds on a 1 MHz counter).
HRESULT CD3DTimer::Wait(int nDelay) {
    if (nDelay == 0) return E_FAIL;
    // A delay of 5 gives 5,000 ticks: 5 ms at 1 MHz but 0.5 ms at 10 MHz. A negative delay ends
    // after one reading.
    const int64_t target = static_cast<int64_t>(nDelay) * 1000;

    LARGE_INTEGER liStart;
    liStart.QuadPart = 0;
    QueryPerformanceCounter(&liStart);
    const int64_t Starttime = liStart.QuadPart;

    LARGE_INTEGER liNow;
    do {
        liNow.QuadPart = 0;
        QueryPerformanceCounter(&liNow);
    } while (liNow.QuadPart - Starttime < target);
    return S_OK;
}

DWORD CD3DTimer::GetFPS() { return dwFramesPerSecond; }

int CD3DTimer::GetSeconds() { return nSeconds; }

// The running window is left alone, so the count stays 0 until the next window opens.
HRESULT CD3DTimer::ResetSeconds() {
    nSeconds = 0;
    return S_OK;
}

HRESULT CD3DTimer::GetFrameDelay(int* pnFrameDelay) {
    if (!pnFrameDelay) return E_POINTER;
    *pnFrameDelay = nFrameDelay;
    return S_OK;
}

HRESULT CD3DTimer::SetFrameDelay(int nFrameDelay) {
    this->nFrameDelay = nFrameDelay;
    return S_OK;
}
