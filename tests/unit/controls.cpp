// The controls: each input mode's keys, the play flags from keys and mouse,
// the pending start and the engine sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <vector>

#include "game/Controls.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "platform/testing.h"
#include "shell/Colours.h"
#include "shell/Keyboard.h"
#include "shell/Sound.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

// Every test works through process-wide globals: set a game state and an input mode, run one or
// more frames with Frame, then read the globals back. SetUp chooses neither the state nor the
// mode, so a test must set both before its first frame or it inherits what an earlier test left.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = std::filesystem::current_path();
        // The sounds and "score.txt" are the generated ones of the run folder.
        std::filesystem::current_path(TREADMOOR_RUN_DIR);
        pt::ResetWin32();
        pt::ResetInput();
        pt::UseHeadlessWindows(true);
        pt::CaptureDialogs(true);
        // A fatal failure here leaves SetUp and skips the test body, but TearDown still runs.
        ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(g_pMouseManager->Init(g_hInstance, g_hWnd));
        InitialiseSound();
        // These globals outlive a test. The F2 test, for one, leaves the chase camera on, and the
        // lingering-mode tests expect the close one.
        g_bStartRequested = false;
        g_nCameraMode = CAMERA_MODE_CLOSE;
        SetPauseState(0);
    }
    void TearDown() override {
        ShutdownSound();
        g_pMouseManager->Release();
        // The pointer can already be null, because the test without a keyboard releases the device
        // itself. The check prevents a second release.
        if (g_pKeyboard) g_pKeyboard->Release();
        if (g_pDirectInput) g_pDirectInput->Release();
        g_pKeyboard = nullptr;
        g_pDirectInput = nullptr;
        pt::ResetWin32();
        // The working directory belongs to the whole process, so later tests would otherwise
        // resolve their relative paths in the run folder.
        std::filesystem::current_path(previous);
    }

    // Holds the keys down for one HandleInput, then lets them go.
    static void Frame(const std::vector<int>& keys) {
        // All keys are down before the single HandleInput call, so their order in the list has no
        // effect; which key wins is decided by HandleInput. Mouse movement and buttons are not
        // covered here and must be set, and the button let go, by the test itself.
        for (int vk : keys) pt::PressKey(vk);
        HandleInput();
        for (int vk : keys) pt::ReleaseKey(vk);
    }

    std::filesystem::path previous;
};

// One row: the starting mode and state, the keys held together for one frame, and the state and
// pause expected afterwards. The name becomes part of the test's name, so it must be unique within
// the table and hold only letters, digits and underscores.
struct ModeCase {
    const char* name;
    int mode;
    int state;
    std::vector<int> keys;
    int stateAfter;
    int pauseAfter;
};

class ModeKeys : public ControlsTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeKeys, ActInTheOrderOfTheirMode) {
    const ModeCase& c = GetParam();
    SetGameState(c.state);
    // The starting pause follows from the mode. "PausedSpaceResumes" therefore goes from 1 to 0
    // and "PausedIgnoresP" stays at 1, while "PlayPPauses" goes from 0 to 1.
    SetPauseState(c.mode == INPUT_MODE_PAUSED ? 1 : 0);
    SetInputMode(c.mode);
    Frame(c.keys);
    EXPECT_EQ(GetGameState(), c.stateAfter);
    EXPECT_EQ(GetPauseState(), c.pauseAfter);
}

// Rows with several keys pin down precedence. Y alone leads to the menu and N alone back to play;
// with both held the result is play, so N's choice stands. The last row holds B in the scores
// state, where the scores mode would return to the menu; the unchanged state shows that the mode,
// not the state, selects the keys.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeKeys,
    ::testing::Values(
        ModeCase{"MenuH", INPUT_MODE_MENU, STATE_MENU, {'H'}, STATE_SCORES, 0},
        ModeCase{"MenuI", INPUT_MODE_MENU, STATE_MENU, {'I'}, STATE_INSTRUCTIONS, 0},
        ModeCase{"MenuC", INPUT_MODE_MENU, STATE_MENU, {'C'}, STATE_CONTROLS, 0},
        ModeCase{"MenuCWinsOverHAndI", INPUT_MODE_MENU, STATE_MENU, {'H', 'I', 'C'}, STATE_CONTROLS, 0},
        ModeCase{"MenuIgnoresB", INPUT_MODE_MENU, STATE_MENU, {'B', 'Y'}, STATE_MENU, 0},
        ModeCase{"InstructionsB", INPUT_MODE_INSTRUCTIONS, STATE_INSTRUCTIONS, {'B'}, STATE_MENU, 0},
        ModeCase{"ControlsB", INPUT_MODE_CONTROLS, STATE_CONTROLS, {'B'}, STATE_MENU, 0},
        ModeCase{"GameOverB", INPUT_MODE_GAME_OVER, STATE_GAME_OVER, {'B'}, STATE_MENU, 0},
        ModeCase{"ScoresB", INPUT_MODE_SCORES, STATE_SCORES, {'B'}, STATE_MENU, 0},
        ModeCase{"ScoresIgnoresG", INPUT_MODE_SCORES, STATE_SCORES, {'G'}, STATE_SCORES, 0},
        ModeCase{"ExitY", INPUT_MODE_EXIT_CONFIRM, STATE_EXIT_CONFIRM, {'Y'}, STATE_MENU, 0},
        ModeCase{"ExitN", INPUT_MODE_EXIT_CONFIRM, STATE_EXIT_CONFIRM, {'N'}, STATE_PLAYING, 0},
        ModeCase{"ExitYThenN", INPUT_MODE_EXIT_CONFIRM, STATE_EXIT_CONFIRM, {'Y', 'N'}, STATE_PLAYING, 0},
        ModeCase{"PausedSpaceResumes", INPUT_MODE_PAUSED, STATE_PLAYING, {VK_SPACE}, STATE_PLAYING, 0},
        ModeCase{"PausedIgnoresP", INPUT_MODE_PAUSED, STATE_PLAYING, {'P', 'W'}, STATE_PLAYING, 1},
        ModeCase{"PlayEscAsksToLeave", INPUT_MODE_PLAYING, STATE_PLAYING, {VK_ESCAPE}, STATE_EXIT_CONFIRM, 0},
        ModeCase{"PlayPPauses", INPUT_MODE_PLAYING, STATE_PLAYING, {'P'}, STATE_PLAYING, 1},
        // In the name entry the play mode lingers: neither Esc nor P acts there.
        ModeCase{"NameEntryEscAndPIgnored", INPUT_MODE_PLAYING, STATE_ENTER_NAME, {VK_ESCAPE, 'P'}, STATE_ENTER_NAME, 0},
        ModeCase{"UnknownModeReadsNothing", 9, STATE_SCORES, {'B'}, STATE_SCORES, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// G only records a request, so H still decides the state at the end of the first frame. The second
// frame holds no key: it uses up the request and replaces the scores state with play.
TEST_F(ControlsTest, GStartsTheGameOnTheNextFrameAndHActsFirst) {
    SetGameState(STATE_MENU);
    SetInputMode(INPUT_MODE_MENU);
    Frame({'G', 'H'});
    EXPECT_TRUE(g_bStartRequested);
    EXPECT_EQ(GetGameState(), STATE_SCORES);
    Frame({});
    EXPECT_FALSE(g_bStartRequested);
    EXPECT_EQ(GetGameState(), STATE_PLAYING);
}

struct FlagCase {
    const char* name;
    std::vector<int> keys;
    int dx, dy;
    bool button;
    // Addresses of the flags expected to be true. Any of the ten not listed must be false, so an
    // empty list demands that all are clear.
    std::vector<bool*> set;
};

class PlayFlags : public ControlsTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PlayFlags, AreRebuiltFromThisFramesInputOnly) {
    const FlagCase& c = GetParam();
    SetGameState(STATE_PLAYING);
    SetInputMode(INPUT_MODE_PLAYING);
    bool* all[] = {&g_bForward,  &g_bBackward,   &g_bTurnLeft, &g_bTurnRight, &g_bBrake,
                   &g_bTowerLeft, &g_bTowerRight, &g_bCanonUp,  &g_bCanonDown, &g_bFire};
    for (bool* f : all) *f = true;  // last frame's flags must not survive

    pt::MoveMouse(c.dx, c.dy);
    // The sign of a movement picks the flag, not its size: -1 across is enough for tower left, and
    // 0 sets neither direction.
    pt::SetMouseButton(0, c.button);
    Frame(c.keys);
    pt::SetMouseButton(0, false);

    for (bool* f : all) {
        // The search compares addresses, not flag values.
        const bool expected = std::find(c.set.begin(), c.set.end(), f) != c.set.end();
        EXPECT_EQ(*f, expected) << "flag #" << (f - all[0]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayFlags,
    ::testing::Values(FlagCase{"Nothing", {}, 0, 0, false, {}},
                      FlagCase{"Keys", {'W', 'A', VK_SPACE}, 0, 0, false, {&g_bForward, &g_bTurnLeft, &g_bBrake}},
                      FlagCase{"BackRight", {'S', 'D'}, 0, 0, false, {&g_bBackward, &g_bTurnRight}},
                      FlagCase{"MouseLeftForward", {}, -1, -7, false, {&g_bTowerLeft, &g_bCanonUp}},
                      FlagCase{"MouseRightBack", {}, 30, 1, false, {&g_bTowerRight, &g_bCanonDown}},
                      FlagCase{"Fire", {}, 0, 0, true, {&g_bFire}}),
    [](const auto& info) { return std::string(info.param.name); });

// While paused the controls read only the resume key: the ten flags keep
// what the frame of the pause left in them, so the frame that resumes play
// runs with them, and the one after reads them afresh.
TEST_F(ControlsTest, PausedControlsLeaveThePlayFlagsAsThePauseFrameLeftThem) {
    bool* all[] = {&g_bForward,  &g_bBackward,   &g_bTurnLeft, &g_bTurnRight, &g_bBrake,
                   &g_bTowerLeft, &g_bTowerRight, &g_bCanonUp,  &g_bCanonDown, &g_bFire};
    SetGameState(STATE_PLAYING);
    // Both rounds are needed. With the flags set, a frame holding only Space would clear them if
    // play input were read; with them clear, W, A, the mouse movement and the button would set
    // some.
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "flags set" : "flags clear");
        for (bool* f : all) *f = held;
        // Set again in each round, because Space ended the pause in the round before.
        SetInputMode(INPUT_MODE_PAUSED);
        SetPauseState(1);
        // Whatever is pressed meanwhile is the opposite of what the flags say.
        if (!held) {
            pt::MoveMouse(5, 5);
            pt::SetMouseButton(0, true);
        }
        Frame(held ? std::vector<int>{VK_SPACE} : std::vector<int>{'W', 'A', VK_SPACE});
        pt::SetMouseButton(0, false);
        // Shows that the frame did read its input, so the unchanged flags are not the result of a
        // frame that did nothing.
        EXPECT_EQ(GetPauseState(), 0);
        for (bool* f : all) EXPECT_EQ(*f, held) << "flag #" << (f - all[0]);
    }
}

// Once a game has ended the play mode lingers until a screen picks its own:
// on the frames of the high-score check, of the name entry (where the keys
// are the name's letters) and of the first game-over frame, the play keys
// and the mouse drive, fire, pause and turn the camera no more, and the
// flags the last frame of play left are cleared.
class LingeringPlayMode : public ControlsTest, public ::testing::WithParamInterface<int> {};

// Each input held here has a visible effect in real play: P would pause, Esc would ask to leave,
// F2 would change the camera. The flags start true, so finding them false proves they were cleared
// and not merely left unset.
TEST_P(LingeringPlayMode, ActsOnNothingAfterTheGameEnded) {
    const int state = GetParam();
    SetGameState(state);
    SetInputMode(INPUT_MODE_PLAYING);
    bool* all[] = {&g_bForward,  &g_bBackward,   &g_bTurnLeft, &g_bTurnRight, &g_bBrake,
                   &g_bTowerLeft, &g_bTowerRight, &g_bCanonUp,  &g_bCanonDown, &g_bFire};
    for (bool* f : all) *f = true;

    pt::MoveMouse(4, -4);
    pt::SetMouseButton(0, true);
    Frame({'W', 'A', 'S', 'D', VK_SPACE, 'P', VK_ESCAPE, VK_F2});
    pt::SetMouseButton(0, false);

    for (size_t i = 0; i < std::size(all); i++) EXPECT_FALSE(*all[i]) << "flag #" << i;
    EXPECT_EQ(GetPauseState(), 0);
    EXPECT_EQ(GetGameState(), state);
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CLOSE);
    EXPECT_LT(pt::StreamChannel(g_pIdleLoopStream), 0) << "no engine sound";
    EXPECT_LT(pt::StreamChannel(g_pTankStream), 0);
}

INSTANTIATE_TEST_SUITE_P(States, LingeringPlayMode,
                         ::testing::Values(STATE_HIGH_SCORE_CHECK, STATE_ENTER_NAME, STATE_GAME_OVER),
                         [](const auto& info) {
                             // Any state other than the first two is named "GameOver", so a
                             // further state in the list needs its own branch, or two tests would
                             // share a name.
                             return std::string(info.param == STATE_HIGH_SCORE_CHECK ? "HighScoreCheck"
                                                : info.param == STATE_ENTER_NAME     ? "EnterName"
                                                                                     : "GameOver");
                         });

TEST_F(ControlsTest, F2SelectsTheChaseCamera) {
    SetGameState(STATE_PLAYING);
    SetInputMode(INPUT_MODE_PLAYING);
    Frame({VK_F2});
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CHASE);
}

TEST_F(ControlsTest, PlayRequestsTheTankSoundWhileDrivingAndTheIdleOtherwise) {
    SetGameState(STATE_PLAYING);
    SetInputMode(INPUT_MODE_PLAYING);
    // Stops the test here if a sound did not load, before the channel checks use the streams.
    ASSERT_NE(g_pTankStream, nullptr);
    ASSERT_NE(g_pIdleLoopStream, nullptr);

    Frame({});
    EXPECT_GE(pt::StreamChannel(g_pIdleLoopStream), 0);
    EXPECT_LT(pt::StreamChannel(g_pTankStream), 0);

    // Forward and backward both count as driving. No idle frame lies between the two, so the
    // stream must carry on from the first and show a single start.
    Frame({'W'});
    Frame({'S'});
    EXPECT_GE(pt::StreamChannel(g_pTankStream), 0);
    EXPECT_EQ(pt::StreamStarts(g_pTankStream), 1) << "asked for every frame, started once";
}

// H would open the scores and W would set the forward flag if a keyboard were present, as the
// tables above show.
TEST_F(ControlsTest, WithoutAKeyboardNoKeyIsSeenAndNothingBreaks) {
    g_pKeyboard->Release();
    g_pKeyboard = nullptr;
    SetGameState(STATE_MENU);
    SetInputMode(INPUT_MODE_MENU);
    Frame({'H'});
    EXPECT_EQ(GetGameState(), STATE_MENU);
    SetGameState(STATE_PLAYING);
    SetInputMode(INPUT_MODE_PLAYING);
    Frame({'W'});
    EXPECT_FALSE(g_bForward);
}

}  // namespace
