// Test door for the Windows stand-in: headless windows, a fake clock,
// injected keys and mouse, captured message boxes and debugger output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::testing {

struct CapturedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Puts every hook of the Windows stand-in back to its normal state and
// forgets what was captured. Call it at the start of each test.
void ResetWin32();

// Windows made while this is on have no SDL window behind them, so tests
// run without a display.
void UseHeadlessWindows(bool on);
// The next CreateWindowEx call fails (returns null).
void FailNextWindowCreation();

// Fake clock: GetTickCount, timeGetTime and the performance counter read a
// time the test sets. The fake performance counter runs at 1,000,000 counts
// per second.
void UseFakeClock(bool on);
void SetFakeTimeMicroseconds(int64_t us);
void AdvanceFakeClockMicroseconds(int64_t us);
inline void AdvanceFakeClockMs(int64_t ms) { AdvanceFakeClockMicroseconds(ms * 1000); }
int64_t FakeTimeMicroseconds();
// Each read of the fake performance counter moves the fake clock on by this
// much after it is read, so that code spinning on the counter ends and the
// time it spun can be measured (0, the default, keeps the clock still).
void StepFakeClockAtEachCounterRead(int64_t us);
// Reads of the fake performance counter since ResetWin32.
int64_t FakeCounterReads();

// Message boxes are recorded instead of shown; debugger output is recorded
// instead of written to stderr.
void CaptureDialogs(bool on);
const std::vector<CapturedMessageBox>& MessageBoxes();
const std::string& DebugOutput();
// The files the loaders could not use since the last ResetWin32, each named
// once as "<file>: <reason>"; recorded instead of written to stderr while
// dialogs are captured.
std::vector<std::string> FailedFileReports();

// The WM_SYSCOMMAND commands (low four bits cleared) that reached
// DefWindowProc, which on Windows carries them out: SC_SCREENSAVE would start
// the screen saver, SC_MONITORPOWER power the monitor down.
const std::vector<WPARAM>& SystemCommandsCarriedOut();

// Injected input, as if the player pressed keys on the focused window: the
// key messages are queued for the window and the keyboard state seen by
// DirectInput changes with them.
void PressKey(int vk, bool autoRepeat = false);
void ReleaseKey(int vk);
void MoveMouse(int dx, int dy, int wheel = 0);
void SetMouseButton(int button, bool down);
void SetWindowFocus(bool focused);
// The user closes the window from its close box.
void CloseWindowFromFrame();

// Called each time PeekMessage finds the queue empty, before it reports so:
// lets a test act between idle passes of a message loop.
void SetIdleHook(std::function<void()> hook);

// Called while a captured message box is up, as if the player were looking
// at it: lets a test see what the box does to the rest of the program.
void SetMessageBoxHook(std::function<void(const CapturedMessageBox&)> hook);

// The DirectInput scan code that a virtual-key code maps to (0 if none).
int DikFromVk(int vk);

}  // namespace platform::testing
