// Test door for the DirectInput stand-in. Keys, mouse motion, buttons and
// window focus are injected through testing_win32.h; this adds the faults
// and the bookkeeping that only DirectInput has.
#pragma once

namespace platform::testing {

enum class DirectInputCall {
    Create,               // DirectInput8Create
    CreateDevice,         // IDirectInput8A::CreateDevice
    SetDataFormat,        // IDirectInputDevice8A::SetDataFormat
    SetCooperativeLevel,  // IDirectInputDevice8A::SetCooperativeLevel
    Acquire,              // IDirectInputDevice8A::Acquire
};

// Forgets the faults asked for below. Call it at the start of each test.
void ResetInput();

// The next call of this kind, on any object, fails with DIERR_GENERIC and
// changes nothing; with succeedFirst, that many calls of the kind succeed
// before the one that fails.
void FailNextDirectInputCall(DirectInputCall call, int succeedFirst = 0);

// DirectInput objects and devices that exist (made and not yet released to
// their last reference).
int LiveDirectInputObjects();

// True while an exclusive mouse device is acquired, its window has the
// focus and no message box is up: the pointer is then held in relative mode
// (on a real window).
bool MouseInRelativeMode();

}  // namespace platform::testing
