// The DirectInput stand-in: key states by scan code, relative mouse motion
// and buttons, acquisition and the lost device, on a headless window.
#include <gtest/gtest.h>

#include "platform/dinput8.h"
#include "platform/testing.h"
#include "support/device.h"

namespace {

using namespace platform::testing;

// Feeds injected keys, mouse motion and focus changes to DirectInput devices and checks what they
// report back. SetUp resets the window and input state, opens a headless window and creates the
// interface; MakeKeyboard and MakeMouse then take a device through creation, data format,
// cooperative level and acquisition, in that order. Tests inject input through the testing helpers
// and read it with GetDeviceState. The interface and devices are members so that TearDown can
// release what a test leaves behind; a test that releases one itself must set its pointer to null.
class DirectInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWin32();
        ResetInput();
        // Switched on before the window is created, so that the window is made in headless mode.
        UseHeadlessWindows(true);
        hWnd = testsupport::CreateTestWindow("DirectInputTest", "");
        // A fatal failure here skips the test body, but TearDown still runs; that is why it checks
        // each pointer for null.
        ASSERT_NE(hWnd, nullptr);
        ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION,
                                     IID_IDirectInput8A, reinterpret_cast<void**>(&pInput),
                                     nullptr),
                  DI_OK);
    }
    void TearDown() override {
        if (pKeyboard) pKeyboard->Release();
        if (pMouse) pMouse->Release();
        if (pInput) pInput->Release();
        // Makes every test a leak check as well: a reference left over by the test body shows up
        // here.
        EXPECT_EQ(LiveDirectInputObjects(), 0);
    }

    // The result lands in the member, so a second call in one test would overwrite a pointer that
    // still needs releasing. The checks are EXPECT because an ASSERT can only be used in a
    // function returning void.
    IDirectInputDevice8A* MakeKeyboard(DWORD flags = DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) {
        EXPECT_EQ(pInput->CreateDevice(GUID_SysKeyboard, &pKeyboard, nullptr), DI_OK);
        // Must come before Acquire, which refuses a device that has no data format.
        EXPECT_EQ(pKeyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        EXPECT_EQ(pKeyboard->SetCooperativeLevel(hWnd, flags), DI_OK);
        EXPECT_EQ(pKeyboard->Acquire(), DI_OK);
        return pKeyboard;
    }
    // Exclusive by default, unlike the keyboard; that flag is what puts the pointer in relative
    // mode. With c_dfDIMouse2 the state must be read as a DIMOUSESTATE2, not through ReadMouse.
    IDirectInputDevice8A* MakeMouse(const DIDATAFORMAT& format = c_dfDIMouse,
                                    DWORD flags = DISCL_EXCLUSIVE | DISCL_FOREGROUND) {
        EXPECT_EQ(pInput->CreateDevice(GUID_SysMouse, &pMouse, nullptr), DI_OK);
        EXPECT_EQ(pMouse->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(pMouse->SetCooperativeLevel(hWnd, flags), DI_OK);
        EXPECT_EQ(pMouse->Acquire(), DI_OK);
        return pMouse;
    }
    // Fits only a mouse set to c_dfDIMouse, since the size passed must match the format. Each call
    // also uses up the motion gathered so far, so two calls in a row do not give the same axes.
    DIMOUSESTATE ReadMouse() {
        DIMOUSESTATE state;
        // Filled with a non-zero pattern so that a field the read leaves unwritten cannot pass for
        // a zero.
        std::memset(&state, 0xAB, sizeof state);
        EXPECT_EQ(pMouse->GetDeviceState(sizeof state, &state), DI_OK);
        return state;
    }

    HWND hWnd = nullptr;
    IDirectInput8A* pInput = nullptr;
    IDirectInputDevice8A* pKeyboard = nullptr;
    IDirectInputDevice8A* pMouse = nullptr;
};

// Every key the game reads, by its virtual key and the scan code the game
// tests: the driving and menu keys, the letters, digits and numeric pad of
// the name entry.
struct KeyCase {
    // What PressKey and ReleaseKey take; for letters and digits it is the character itself.
    int vk;
    // Index of the key's byte in the 256-byte keyboard state.
    int dik;
};
// The digits of the top row and of the numeric pad are separate keys: '0' and VK_NUMPAD0 must set
// different bytes.
const KeyCase kKeys[] = {
    {VK_ESCAPE, DIK_ESCAPE}, {VK_SPACE, DIK_SPACE},   {VK_F2, DIK_F2},
    {VK_RETURN, DIK_RETURN}, {VK_BACK, DIK_BACK},     {'W', DIK_W},
    {'S', DIK_S},            {'A', DIK_A},            {'D', DIK_D},
    {'P', DIK_P},            {'G', DIK_G},            {'H', DIK_H},
    {'I', DIK_I},            {'C', DIK_C},            {'B', DIK_B},
    {'Y', DIK_Y},            {'N', DIK_N},            {'Q', DIK_Q},
    {'E', DIK_E},            {'R', DIK_R},            {'T', DIK_T},
    {'U', DIK_U},            {'O', DIK_O},            {'F', DIK_F},
    {'J', DIK_J},            {'K', DIK_K},            {'L', DIK_L},
    {'Z', DIK_Z},            {'X', DIK_X},            {'V', DIK_V},
    {'M', DIK_M},            {'0', DIK_0},            {'1', DIK_1},
    {'2', DIK_2},            {'3', DIK_3},            {'4', DIK_4},
    {'5', DIK_5},            {'6', DIK_6},            {'7', DIK_7},
    {'8', DIK_8},            {'9', DIK_9},            {VK_NUMPAD0, DIK_NUMPAD0},
    {VK_NUMPAD1, DIK_NUMPAD1}, {VK_NUMPAD2, DIK_NUMPAD2}, {VK_NUMPAD3, DIK_NUMPAD3},
    {VK_NUMPAD4, DIK_NUMPAD4}, {VK_NUMPAD5, DIK_NUMPAD5}, {VK_NUMPAD6, DIK_NUMPAD6},
    {VK_NUMPAD7, DIK_NUMPAD7}, {VK_NUMPAD8, DIK_NUMPAD8}, {VK_NUMPAD9, DIK_NUMPAD9},
};

// One keyboard serves the whole table, so a key that stayed down after its release would also fail
// the full scan for the next key.
TEST_F(DirectInputTest, EachKeyIsDownByItsScanCodeOnlyWhileHeld) {
    MakeKeyboard();
    for (const KeyCase& key : kKeys) {
        SCOPED_TRACE(key.vk);
        BYTE state[256];
        PressKey(key.vk);
        ASSERT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DI_OK);
        // Scans the whole state, not just the expected byte, so a key reported under a second code
        // is caught. For Escape only state[DIK_ESCAPE] may be 0x80 and the other 255 bytes must be
        // 0. ASSERT stops at the first wrong byte.
        for (int dik = 0; dik < 256; ++dik) ASSERT_EQ(state[dik], dik == key.dik ? 0x80 : 0) << dik;
        ReleaseKey(key.vk);
        ASSERT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DI_OK);
        EXPECT_EQ(state[key.dik], 0);
    }
}

TEST_F(DirectInputTest, KeysHeldTogetherAreAllDown) {
    MakeKeyboard();
    PressKey('W');
    PressKey('A');
    PressKey(VK_SPACE);
    // Releasing the middle key must clear its byte alone; the two still held are unaffected.
    ReleaseKey('A');
    BYTE state[256];
    ASSERT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DI_OK);
    EXPECT_EQ(state[DIK_W], 0x80);
    EXPECT_EQ(state[DIK_SPACE], 0x80);
    EXPECT_EQ(state[DIK_A], 0);
}

TEST_F(DirectInputTest, MouseMotionAccumulatesUntilReadAndEachReadTakesIt) {
    MakeMouse();
    MoveMouse(3, -2);
    // The sums are 3 + 4 = 7 across and -2 + 1 = -1 down; the wheel moves only in this call,
    // giving 120.
    MoveMouse(4, 1, 120);
    DIMOUSESTATE state = ReadMouse();
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -1);
    EXPECT_EQ(state.lZ, 120);

    state = ReadMouse();
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.lZ, 0);

    // Counting starts again from zero after a read: the result is -5, not 7 - 5 = 2.
    MoveMouse(-5, 0);
    EXPECT_EQ(ReadMouse().lX, -5);
}

TEST_F(DirectInputTest, MouseButtonsReadAsHighBitWhileHeld) {
    MakeMouse();
    // Buttons 0 and 2 are pressed with 1 between them left up, so a press that spilled into a
    // neighbour would show.
    SetMouseButton(0, true);
    SetMouseButton(2, true);
    DIMOUSESTATE state = ReadMouse();
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[3], 0);
    // A held button stays down across reads; only motion is consumed.
    EXPECT_EQ(ReadMouse().rgbButtons[0], 0x80);
    SetMouseButton(0, false);
    EXPECT_EQ(ReadMouse().rgbButtons[0], 0);
}

TEST_F(DirectInputTest, SecondMouseFormatReadsEightButtons) {
    MakeMouse(c_dfDIMouse2);
    // Button 5 lies beyond the four buttons of DIMOUSESTATE, so only the larger format can report
    // it.
    SetMouseButton(5, true);
    MoveMouse(2, 9);
    DIMOUSESTATE2 state;
    std::memset(&state, 0xAB, sizeof state);
    ASSERT_EQ(pMouse->GetDeviceState(sizeof state, &state), DI_OK);
    EXPECT_EQ(state.lX, 2);
    EXPECT_EQ(state.lY, 9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(state.rgbButtons[i], i == 5 ? 0x80 : 0) << i;
    // DIMOUSESTATE is 16 bytes and DIMOUSESTATE2 is 20; a read whose size differs from the chosen
    // format is refused.
    DIMOUSESTATE shortState;
    EXPECT_EQ(pMouse->GetDeviceState(sizeof shortState, &shortState), DIERR_INVALIDPARAM);
}

// Sets the device up by hand because the first motion has to fall between SetCooperativeLevel and
// Acquire. Had it been kept, the read would give 51 and 52 instead of 1 and 2.
TEST_F(DirectInputTest, MotionBeforeAcquisitionIsNotReported) {
    ASSERT_EQ(pInput->CreateDevice(GUID_SysMouse, &pMouse, nullptr), DI_OK);
    ASSERT_EQ(pMouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    ASSERT_EQ(pMouse->SetCooperativeLevel(hWnd, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    MoveMouse(50, 50);
    ASSERT_EQ(pMouse->Acquire(), DI_OK);
    MoveMouse(1, 2);
    DIMOUSESTATE state = ReadMouse();
    EXPECT_EQ(state.lX, 1);
    EXPECT_EQ(state.lY, 2);
}

// Both foreground devices lose the input with the focus and get it back only
// by being acquired again once the window has the focus.
TEST_F(DirectInputTest, ForegroundDevicesAreLostWithTheFocusAndAcquiredAgain) {
    MakeKeyboard();
    MakeMouse();
    struct Device {
        IDirectInputDevice8A* device;
        DWORD size;
    };
    // The first pass takes the focus from both devices but reads only the keyboard. The mouse,
    // unread while the focus was away, is still acquired when its own pass starts, so it too
    // reports DIERR_INPUTLOST first.
    for (const Device& d : {Device{pKeyboard, 256}, Device{pMouse, sizeof(DIMOUSESTATE)}}) {
        SCOPED_TRACE(d.size);
        // Large enough for either device; the size passed to GetDeviceState is what selects the
        // amount.
        BYTE buffer[256];
        std::memset(buffer, 0x5A, sizeof buffer);
        SetWindowFocus(false);
        // The loss is reported once. That read also leaves the device unacquired, so the next one
        // gives DIERR_NOTACQUIRED.
        EXPECT_EQ(d.device->GetDeviceState(d.size, buffer), DIERR_INPUTLOST);
        EXPECT_EQ(d.device->GetDeviceState(d.size, buffer), DIERR_NOTACQUIRED);
        EXPECT_EQ(buffer[0], 0x5A) << "a failed read writes nothing";
        EXPECT_TRUE(FAILED(d.device->Acquire())) << "no acquiring from the background";

        SetWindowFocus(true);
        EXPECT_EQ(d.device->GetDeviceState(d.size, buffer), DIERR_NOTACQUIRED)
            << "the focus coming back does not acquire it by itself";
        EXPECT_EQ(d.device->Acquire(), DI_OK);
        EXPECT_EQ(d.device->GetDeviceState(d.size, buffer), DI_OK);
    }
}

// No ReleaseKey is sent for 'W': losing the focus alone must clear it, or the key would stay stuck
// down for a player who let go of it in another window.
TEST_F(DirectInputTest, KeyHeldWhenTheFocusWentIsUpAfterwards) {
    MakeKeyboard();
    PressKey('W');
    SetWindowFocus(false);
    SetWindowFocus(true);
    BYTE state[256];
    ASSERT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DI_OK)
        << "lost and regained between two reads: the device still has the input";
    EXPECT_EQ(state[DIK_W], 0);
}

// The counterpart of the foreground case: with DISCL_BACKGROUND the same loss of focus causes no
// error and needs no new Acquire.
TEST_F(DirectInputTest, BackgroundDeviceKeepsReadingWithoutTheFocus) {
    MakeKeyboard(DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    SetWindowFocus(false);
    BYTE state[256];
    EXPECT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DI_OK);
}

TEST_F(DirectInputTest, UnacquiredOrUnformattedDeviceIsNotRead) {
    ASSERT_EQ(pInput->CreateDevice(GUID_SysKeyboard, &pKeyboard, nullptr), DI_OK);
    BYTE state[256];
    EXPECT_EQ(pKeyboard->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    ASSERT_EQ(pKeyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(pKeyboard->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // Format and cooperative level alone do not make a device readable; only Acquire does.
    EXPECT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DIERR_NOTACQUIRED);
    ASSERT_EQ(pKeyboard->Acquire(), DI_OK);
    // DI_NOEFFECT is a success code, so code that tests with FAILED can acquire repeatedly without
    // harm.
    EXPECT_EQ(pKeyboard->Acquire(), DI_NOEFFECT);
    // The keyboard format is 256 bytes, so a size of 100 is refused even though the buffer itself
    // is large enough.
    EXPECT_EQ(pKeyboard->GetDeviceState(100, state), DIERR_INVALIDPARAM);
    EXPECT_EQ(pKeyboard->GetDeviceState(sizeof state, nullptr), DIERR_INVALIDPARAM);
    // The format is fixed while the device is acquired; changing it takes an Unacquire first.
    EXPECT_EQ(pKeyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    EXPECT_EQ(pKeyboard->Unacquire(), DI_OK);
    EXPECT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DIERR_NOTACQUIRED);
    EXPECT_EQ(pKeyboard->Unacquire(), DI_NOEFFECT);
}

// Neither device is acquired here, so the refusals come from the format itself and not from
// DIERR_ACQUIRED.
TEST_F(DirectInputTest, DataFormatMustFitTheDevice) {
    ASSERT_EQ(pInput->CreateDevice(GUID_SysKeyboard, &pKeyboard, nullptr), DI_OK);
    ASSERT_EQ(pInput->CreateDevice(GUID_SysMouse, &pMouse, nullptr), DI_OK);
    EXPECT_EQ(pKeyboard->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    EXPECT_EQ(pKeyboard->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(pMouse->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
    EXPECT_EQ(pMouse->SetDataFormat(&c_dfDIMouse2), DI_OK);
}

// A valid call names one of exclusive or non-exclusive and one of foreground or background. The
// refused cases leave a pair without a choice, pick both of a pair, or pass no window;
// DISCL_NOWINKEY may be added freely to a valid choice.
TEST_F(DirectInputTest, CooperativeLevelNeedsAWindowAndOneChoiceOfEachPair) {
    ASSERT_EQ(pInput->CreateDevice(GUID_SysMouse, &pMouse, nullptr), DI_OK);
    struct Case {
        bool window;
        DWORD flags;
        HRESULT expected;
    };
    const Case cases[] = {
        {true, DISCL_EXCLUSIVE | DISCL_FOREGROUND, DI_OK},
        {true, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {true, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY, DI_OK},
        {false, DISCL_EXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {true, DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {true, DISCL_EXCLUSIVE, DIERR_INVALIDPARAM},
        {true, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {true, DISCL_EXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pMouse->SetCooperativeLevel(c.window ? hWnd : nullptr, c.flags), c.expected)
            << std::hex << c.flags << " window " << c.window;
    }
}

TEST_F(DirectInputTest, CreationChecksVersionInterfaceAndDevice) {
    // Starts as a non-null value so that the null found afterwards proves the failed call wrote to
    // it.
    IDirectInput8A* pOther = reinterpret_cast<IDirectInput8A*>(0x1);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A,
                                 reinterpret_cast<void**>(&pOther), nullptr),
              DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(pOther, nullptr);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0900, IID_IDirectInput8A,
                                 reinterpret_cast<void**>(&pOther), nullptr),
              DIERR_BETADIRECTINPUTVERSION);
    // A real GUID, but of a device and not of an interface, so only the interface check can refuse
    // it.
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, GUID_SysMouse,
                                 reinterpret_cast<void**>(&pOther), nullptr),
              DIERR_NOINTERFACE);
    EXPECT_EQ(
        DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, nullptr, nullptr),
        DIERR_INVALIDPARAM);
    EXPECT_EQ(pInput->CreateDevice(IID_IDirectInput8A, &pKeyboard, nullptr), DIERR_DEVICENOTREG);
    // The null also matters to TearDown, which would otherwise release a device that was never
    // made.
    EXPECT_EQ(pKeyboard, nullptr);
    EXPECT_EQ(pInput->CreateDevice(GUID_SysKeyboard, nullptr, nullptr), DIERR_INVALIDPARAM);
}

TEST_F(DirectInputTest, DeviceKeepsItsDirectInputAliveUntilBothAreReleased) {
    MakeKeyboard();
    // The interface and the keyboard count as one object each.
    EXPECT_EQ(LiveDirectInputObjects(), 2);
    // The game's shutdown releases the interface first and the device after it.
    EXPECT_EQ(pInput->Release(), 1u);
    // Cleared so that TearDown does not release it a second time; the device now holds the only
    // reference.
    pInput = nullptr;
    BYTE state[256];
    EXPECT_EQ(pKeyboard->GetDeviceState(sizeof state, state), DI_OK);
    EXPECT_EQ(pKeyboard->AddRef(), 2u);
    EXPECT_EQ(pKeyboard->Release(), 1u);
    // The last release of the device also lets go of its interface, which takes the live count
    // from 2 straight to 0.
    EXPECT_EQ(pKeyboard->Release(), 0u);
    pKeyboard = nullptr;
    EXPECT_EQ(LiveDirectInputObjects(), 0);
}

TEST_F(DirectInputTest, ExclusiveMouseIsRelativeOnlyWhileAcquiredWithTheFocus) {
    MakeKeyboard();
    EXPECT_FALSE(MouseInRelativeMode()) << "the keyboard does not take the pointer";
    MakeMouse();
    EXPECT_TRUE(MouseInRelativeMode());
    SetWindowFocus(false);
    EXPECT_FALSE(MouseInRelativeMode());
    SetWindowFocus(true);
    // DI_OK and not DI_NOEFFECT: the focus went and came back without a read, so the mouse was
    // still acquired.
    ASSERT_EQ(pMouse->Unacquire(), DI_OK);
    EXPECT_FALSE(MouseInRelativeMode());
    ASSERT_EQ(pMouse->Acquire(), DI_OK);
    EXPECT_TRUE(MouseInRelativeMode());
    // Released while still acquired, to show that destroying the device gives the pointer back
    // without an Unacquire.
    pMouse->Release();
    pMouse = nullptr;
    EXPECT_FALSE(MouseInRelativeMode());
}

// Differs from the exclusive case only in the flag: acquired and focused, a non-exclusive mouse
// still leaves relative mode off.
TEST_F(DirectInputTest, SharedMouseLeavesThePointerAlone) {
    MakeMouse(c_dfDIMouse, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_FALSE(MouseInRelativeMode());
}

TEST_F(DirectInputTest, InjectedFaultFailsOnlyTheNextCallOfItsKind) {
    ASSERT_EQ(pInput->CreateDevice(GUID_SysKeyboard, &pKeyboard, nullptr), DI_OK);
    ASSERT_EQ(pKeyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(pKeyboard->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // Armed after the setup calls, right before the call it should hit. The second Acquire
    // returning DI_OK, not DI_NOEFFECT, shows that the failed one did not acquire the device.
    FailNextDirectInputCall(DirectInputCall::Acquire);
    EXPECT_EQ(pKeyboard->Acquire(), DIERR_GENERIC);
    EXPECT_EQ(pKeyboard->Acquire(), DI_OK);
}

}  // namespace
