// Program entry, the main window and its procedure, and the frame loop.
#pragma once

#include "platform/win32.h"

class CGame;

extern HINSTANCE g_hInstance;
extern HWND g_hWnd;
extern int g_nLastKey;
extern bool g_bKeyDown;
extern bool g_bKeys[256];

// The exit code of a start-up that stopped after its message box: a run
// that never reached the frame loop is not a success.
const int STARTUP_FAILED = 1;

bool InitialiseWindow(HINSTANCE hInstance);
LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Handles one window message per pass and runs one Update and Render on
// every pass that finds the queue empty; returns WM_QUIT's exit code.
int RunFrameLoop(CGame* pGame);
