// The game's keyboard device and mouse manager on injected input.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "shell/Keyboard.h"
#include "shell/MouseManager.h"
#include "shell/WinMain.h"
#include "support/device.h"

namespace {

using namespace platform::testing;

// Each test gets reset input and its own window, and drives the devices through injected keys,
// movement and focus. The teardown then demands that no DirectInput object is left alive, so a
// leak in any test fails that test.
class InputDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWin32();
        ResetInput();
        UseHeadlessWindows(true);
        g_hWnd = testsupport::CreateTestWindow("InputDevicesTest", "");
        // A fatal failure in SetUp skips the test body, but TearDown still runs, so it has to cope
        // with devices that were never created.
        ASSERT_NE(g_hWnd, nullptr);
    }
    void TearDown() override {
        // As the game's shutdown does it: the interface first, then the device.
        if (g_pDirectInput) g_pDirectInput->Release();
        // The tests of failed creation can arrive here without a keyboard.
        if (g_pKeyboard) g_pKeyboard->Release();
        g_pDirectInput = nullptr;
        g_pKeyboard = nullptr;
        // Comes before the count below, which takes in the mouse's objects as well as the
        // keyboard's.
        mouse.Release();
        EXPECT_EQ(LiveDirectInputObjects(), 0);
        g_hWnd = nullptr;
    }

    // A separate instance for each test, not the shared one from GetInstance, so no test sees a
    // device or button state left by another.
    CMouseManager mouse;
};

// ---------------------------------------------------------------- keyboard

TEST_F(InputDevicesTest, KeyboardIsCreatedAcquiredAndReadsKeysByScanCode) {
    ASSERT_TRUE(InitialiseDirectInput());
    ASSERT_NE(g_pDirectInput, nullptr);
    ASSERT_NE(g_pKeyboard, nullptr);
    // Keys are pressed by virtual-key code but read back by scan code, so 'W' (0x57) has to turn
    // up at DIK_W (0x11).
    PressKey('W');
    PressKey(VK_F2);
    BYTE state[256];
    // Read from the device directly: ReadKeyboardState acquires a lost keyboard again and would
    // hide a missing acquisition.
    ASSERT_EQ(g_pKeyboard->GetDeviceState(sizeof state, state), DI_OK) << "acquired at creation";
    EXPECT_EQ(state[DIK_W], 0x80);
    EXPECT_EQ(state[DIK_F2], 0x80);
    EXPECT_EQ(state[DIK_S], 0);
}

// The two results are kept apart because a failure after CreateDevice reports false and yet leaves
// the device in g_pKeyboard, where the shutdown has to release it.
struct KeyboardFault {
    DirectInputCall call;
    bool created;         // what InitialiseDirectInput returns
    bool deviceExists;    // g_pKeyboard afterwards
};

class KeyboardFaultTest : public InputDevicesTest,
                          public ::testing::WithParamInterface<KeyboardFault> {};

TEST_P(KeyboardFaultTest, FirstFailingStepEndsCreation) {
    // The fault hits one call only; later calls of the same kind go through, which the test of a
    // late acquisition depends on.
    FailNextDirectInputCall(GetParam().call);
    EXPECT_EQ(InitialiseDirectInput(), GetParam().created);
    EXPECT_EQ(g_pKeyboard != nullptr, GetParam().deviceExists);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, KeyboardFaultTest,
    ::testing::Values(KeyboardFault{DirectInputCall::Create, false, false},
                      KeyboardFault{DirectInputCall::CreateDevice, false, false},
                      KeyboardFault{DirectInputCall::SetDataFormat, false, true},
                      KeyboardFault{DirectInputCall::SetCooperativeLevel, false, true},
                      // The acquisition's result is not looked at.
                      KeyboardFault{DirectInputCall::Acquire, true, true}));

TEST_F(InputDevicesTest, KeyboardWithoutItsWindowIsNotCreated) {
    // InitialiseDirectInput has no parameters, so the missing window reaches it through this
    // global.
    g_hWnd = nullptr;
    EXPECT_FALSE(InitialiseDirectInput());
}

TEST_F(InputDevicesTest, WithoutAKeyboardEveryKeyReadsUp) {
    FailNextDirectInputCall(DirectInputCall::CreateDevice);
    ASSERT_FALSE(InitialiseDirectInput());
    ASSERT_EQ(g_pKeyboard, nullptr);
    PressKey('W');
    BYTE state[256];
    // Filled with "down" beforehand, so zeros afterwards prove that a failed read clears the whole
    // buffer and does not just leave it alone.
    std::memset(state, 0x80, sizeof state);
    EXPECT_TRUE(FAILED(ReadKeyboardState(state)));
    for (int dik = 0; dik < 256; ++dik) ASSERT_EQ(state[dik], 0) << dik;
}

TEST_F(InputDevicesTest, KeyboardLostToAnotherWindowIsAcquiredAgainWhenTheFocusReturns) {
    ASSERT_TRUE(InitialiseDirectInput());
    BYTE state[256];
    PressKey('W');
    ASSERT_EQ(ReadKeyboardState(state), DI_OK);
    ASSERT_EQ(state[DIK_W], 0x80);

    SetWindowFocus(false);
    EXPECT_TRUE(FAILED(ReadKeyboardState(state)));
    // Nobody released the key; the failed read itself clears the buffer. Otherwise a caller that
    // ignores the result would go on seeing W held.
    EXPECT_EQ(state[DIK_W], 0) << "a key held when the focus went does not stay held";
    // Asked again while still in the background: the retry fails as well and must not upset the
    // later recovery.
    EXPECT_TRUE(FAILED(ReadKeyboardState(state)));

    SetWindowFocus(true);
    PressKey('S');
    // One call is enough here: it acquires the keyboard again and reads it at once. The mouse
    // needs one update to acquire and another to report.
    EXPECT_EQ(ReadKeyboardState(state), DI_OK);
    EXPECT_EQ(state[DIK_S], 0x80);
    EXPECT_EQ(state[DIK_W], 0);
}

TEST_F(InputDevicesTest, KeyboardThatFailedToAcquireAtCreationIsAcquiredOnItsFirstRead) {
    // Creation still succeeds, since it ignores this result, and leaves an unacquired device for
    // the first read to pick up.
    FailNextDirectInputCall(DirectInputCall::Acquire);
    ASSERT_TRUE(InitialiseDirectInput());
    PressKey(VK_SPACE);
    BYTE state[256];
    EXPECT_EQ(ReadKeyboardState(state), DI_OK);
    EXPECT_EQ(state[DIK_SPACE], 0x80);
}

// ---------------------------------------------------------------- mouse

TEST_F(InputDevicesTest, MouseManagerIsOneInstance) {
    CMouseManager* pFirst = CMouseManager::GetInstance();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(CMouseManager::GetInstance(), pFirst);
    // Holds because the tests here call Init on the fixture's own mouse and never on the shared
    // instance.
    EXPECT_EQ(pFirst->pMouseDevice, nullptr) << "nothing is created before Init";
}

TEST_F(InputDevicesTest, MouseReportsMovementSinceThePreviousUpdate) {
    ASSERT_TRUE(mouse.Init(GetModuleHandleA(nullptr), g_hWnd));
    // Movements between two updates add up: 5 + 2 = 7 across and -3 + 0 = -3 down.
    MoveMouse(5, -3);
    MoveMouse(2, 0);
    mouse.Update();
    EXPECT_EQ(mouse.GetDeltaX(), 7);
    EXPECT_EQ(mouse.GetDeltaY(), -3);
    // Each update replaces the deltas, so with no new movement they drop to zero instead of
    // repeating 7 and -3.
    mouse.Update();
    EXPECT_EQ(mouse.GetDeltaX(), 0) << "no movement between two updates";
    EXPECT_EQ(mouse.GetDeltaY(), 0);
    MoveMouse(0, 1);
    mouse.Update();
    EXPECT_EQ(mouse.GetDeltaY(), 1);
}

TEST_F(InputDevicesTest, MouseButtonsAnswerFromTheLastRead) {
    ASSERT_TRUE(mouse.Init(GetModuleHandleA(nullptr), g_hWnd));
    SetMouseButton(0, true);
    // IsButtonDown answers from the state stored by Update and does not ask the device, so presses
    // and releases both show one update late.
    EXPECT_FALSE(mouse.IsButtonDown(0)) << "not read yet";
    mouse.Update();
    EXPECT_TRUE(mouse.IsButtonDown(0));
    EXPECT_FALSE(mouse.IsButtonDown(1));
    SetMouseButton(0, false);
    EXPECT_TRUE(mouse.IsButtonDown(0));
    mouse.Update();
    EXPECT_FALSE(mouse.IsButtonDown(0));
    // Numbers just outside 0 to 3 answer false instead of reading past the stored buttons.
    EXPECT_FALSE(mouse.IsButtonDown(-1));
    EXPECT_FALSE(mouse.IsButtonDown(4));
}

TEST_F(InputDevicesTest, MouseLostToTheBackgroundReportsNothingAndComesBackWithTheFocus) {
    ASSERT_TRUE(mouse.Init(GetModuleHandleA(nullptr), g_hWnd));
    MoveMouse(4, 4);
    SetMouseButton(0, true);
    mouse.Update();
    ASSERT_EQ(mouse.GetDeltaX(), 4);
    ASSERT_TRUE(mouse.IsButtonDown(0));

    SetWindowFocus(false);
    // Several frames, because a failed update must clear the stored state each time; a kept delta
    // of 4 would be reported again on every frame.
    for (int frame = 0; frame < 3; ++frame) {
        mouse.Update();
        EXPECT_EQ(mouse.GetDeltaX(), 0) << "frame " << frame;
        EXPECT_EQ(mouse.GetDeltaY(), 0) << "frame " << frame;
        EXPECT_FALSE(mouse.IsButtonDown(0)) << "frame " << frame;
    }

    SetWindowFocus(true);
    mouse.Update();  // finds the device unacquired and acquires it again
    // Injected only after the update that acquires the device, so that the next read has this
    // movement to report.
    MoveMouse(-2, 6);
    SetMouseButton(0, true);
    mouse.Update();
    EXPECT_EQ(mouse.GetDeltaX(), -2);
    EXPECT_EQ(mouse.GetDeltaY(), 6);
    EXPECT_TRUE(mouse.IsButtonDown(0));
}

class MouseFaultTest : public InputDevicesTest,
                       public ::testing::WithParamInterface<DirectInputCall> {};

// Stricter than the keyboard: here a failed Acquire fails Init too. Init may stop halfway, so
// Release has to cope with whichever objects exist by then.
TEST_P(MouseFaultTest, FirstFailingStepFailsInitAndReleaseCleansUp) {
    FailNextDirectInputCall(GetParam());
    EXPECT_FALSE(mouse.Init(GetModuleHandleA(nullptr), g_hWnd));
    // The teardown releases the same object again, which is harmless because both pointers are
    // null by then.
    mouse.Release();
    EXPECT_EQ(mouse.pDirectInput, nullptr);
    EXPECT_EQ(mouse.pMouseDevice, nullptr);
    EXPECT_EQ(LiveDirectInputObjects(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, MouseFaultTest,
                         ::testing::Values(DirectInputCall::Create, DirectInputCall::CreateDevice,
                                           DirectInputCall::SetDataFormat,
                                           DirectInputCall::SetCooperativeLevel,
                                           DirectInputCall::Acquire));

TEST_F(InputDevicesTest, MouseThatCannotBeAcquiredAtStartUpFailsInit) {
    // No fault is injected: being in the background is enough to make the acquisition fail, and
    // Init passes that on.
    SetWindowFocus(false);
    EXPECT_FALSE(mouse.Init(GetModuleHandleA(nullptr), g_hWnd));
}

TEST_F(InputDevicesTest, MouseReleaseTwiceDoesNothingTheSecondTime) {
    ASSERT_TRUE(mouse.Init(GetModuleHandleA(nullptr), g_hWnd));
    // Relative mode lasts from Init to Release, so a forgotten Release would leave it switched on.
    EXPECT_TRUE(MouseInRelativeMode());
    mouse.Release();
    EXPECT_FALSE(MouseInRelativeMode());
    EXPECT_EQ(LiveDirectInputObjects(), 0);
    mouse.Release();
    EXPECT_EQ(mouse.pDirectInput, nullptr);
    // Without a device, Update has to return before it touches the null pointer.
    mouse.Update();  // nothing to read, and no crash
}

}  // namespace
