// The window procedure's message table, the frame loop's timing and the
// start-up failures, on headless windows with the fake clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "game/Game.h"
#include "game/GameState.h"
#include "platform/testing.h"
#include "scratch_folder.h"
#include "support/run_folder.h"
#include "shell/Colours.h"
#include "shell/Keyboard.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

// WinMain loads the whole game from the run folder.
class ShellTest : public testsupport::RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        g_nLastKey = 0;
        g_bKeyDown = false;
        std::memset(g_bKeys, 0, sizeof g_bKeys);
        SetGameState(STATE_MENU);
    }
    void TearDown() override {
        // The keyboard of a window made without WinMain, which would have let it go.
        ReleaseDirectInput();
        RunFolderTest::TearDown();
    }

    // What a WinMain that has returned must have let go, however far its
    // start-up got: the display closes next.
    static void ExpectEverythingLetGo(int nInputBefore) {
        EXPECT_EQ(pt::LiveDirectInputObjects(), nInputBefore) << "the keyboard and the mouse are let go";
        EXPECT_FALSE(pt::MouseInRelativeMode());
        EXPECT_EQ(g_pDirectXManager->pD3D, nullptr);
        EXPECT_EQ(pt::NullDeviceRecord().liveDevices, 0u);
    }

    // Takes every waiting message, dispatching each; true if WM_QUIT came.
    static bool DrainQueue(WPARAM* exitCode = nullptr) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                if (exitCode) *exitCode = msg.wParam;
                return true;
            }
            DispatchMessage(&msg);
        }
        return false;
    }
};

// A game loaded on the null device as WinMain would have it, for driving
// the frame loop; shut down again at the end of the test.
struct LoadedGame {
    LoadedGame() {
        EXPECT_TRUE(g_pDirectXManager->Init(g_hWnd));
        EXPECT_TRUE(game.Load(g_hWnd));
    }
    ~LoadedGame() {
        game.Shutdown();
        g_pDirectXManager->Release();
    }
    CGame game;
};

struct KeyCase {
    const char* name;
    int state;
    UINT message;
    WPARAM key;
    bool windowCloses;
};

class WindowProcKeys : public ShellTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WindowProcKeys, RecordsEveryKeyAndClosesOnlyOnEscInTheMenu) {
    const KeyCase& c = GetParam();
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    SetGameState(c.state);

    EXPECT_EQ(WindowProc(g_hWnd, c.message, c.key, 0), 0);

    EXPECT_EQ(IsWindow(g_hWnd) == FALSE, c.windowCloses);
    EXPECT_EQ(DrainQueue(), c.windowCloses) << "WM_QUIT follows the window's destruction";
    EXPECT_TRUE(g_bKeyDown);
    EXPECT_EQ(g_nLastKey, static_cast<int>(c.key));
    if (c.key < 256) {
        EXPECT_TRUE(g_bKeys[c.key]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowProcKeys,
    ::testing::Values(KeyCase{"EscInMenu", STATE_MENU, WM_KEYDOWN, VK_ESCAPE, true},
                      KeyCase{"EscInPlay", STATE_PLAYING, WM_KEYDOWN, VK_ESCAPE, false},
                      KeyCase{"EscOnExitConfirm", STATE_EXIT_CONFIRM, WM_KEYDOWN, VK_ESCAPE, false},
                      KeyCase{"EscInNameEntry", STATE_ENTER_NAME, WM_KEYDOWN, VK_ESCAPE, false},
                      KeyCase{"EscOnScores", STATE_SCORES, WM_KEYDOWN, VK_ESCAPE, false},
                      KeyCase{"LetterInMenu", STATE_MENU, WM_KEYDOWN, 'G', false},
                      KeyCase{"NumpadInNameEntry", STATE_ENTER_NAME, WM_KEYDOWN, VK_NUMPAD3, false},
                      // A posted message may carry any wParam; it must not index past the table.
                      KeyCase{"CodeBeyondTable", STATE_PLAYING, WM_KEYDOWN, 4000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, KeyUpOfAnyKeyClearsTheLastKeyEvenWhileAnotherIsHeld) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    WindowProc(g_hWnd, WM_KEYDOWN, 'A', 0);
    WindowProc(g_hWnd, WM_KEYDOWN, 'B', 0);
    WindowProc(g_hWnd, WM_KEYUP, 'A', 0);

    EXPECT_FALSE(g_bKeyDown);
    EXPECT_EQ(g_nLastKey, 0);
    EXPECT_FALSE(g_bKeys['A']);
    EXPECT_TRUE(g_bKeys['B']) << "only the released key's flag changes";
}

TEST_F(ShellTest, AutoRepeatRecordsTheKeyAgain) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    WindowProc(g_hWnd, WM_KEYDOWN, 'N', 0);
    g_bKeyDown = false;  // the name entry takes the key
    g_nLastKey = 0;
    pt::PressKey('N', /*autoRepeat=*/true);
    DrainQueue();
    EXPECT_TRUE(g_bKeyDown);
    EXPECT_EQ(g_nLastKey, 'N');
}

struct SysCommandCase {
    const char* name;
    WPARAM command;
    bool windowCloses;
    bool reachesTheSystem;  // DefWindowProc is asked to carry it out
};

class WindowProcSysCommands : public ShellTest,
                              public ::testing::WithParamInterface<SysCommandCase> {};

TEST_P(WindowProcSysCommands, SwallowsScreenSaverAndMonitorPowerOnly) {
    const SysCommandCase& c = GetParam();
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    SetGameState(STATE_PLAYING);
    EXPECT_EQ(WindowProc(g_hWnd, WM_SYSCOMMAND, c.command, 0), 0);
    EXPECT_EQ(DrainQueue(), c.windowCloses);
    EXPECT_EQ(IsWindow(g_hWnd) == FALSE, c.windowCloses);
    const std::vector<WPARAM>& done = pt::SystemCommandsCarriedOut();
    EXPECT_EQ(std::count(done.begin(), done.end(), c.command), c.reachesTheSystem ? 1 : 0)
        << "a swallowed command never reaches the system, which would start the screen saver "
           "or power the monitor down";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowProcSysCommands,
    ::testing::Values(SysCommandCase{"ScreenSaver", SC_SCREENSAVE, false, false},
                      SysCommandCase{"MonitorPower", SC_MONITORPOWER, false, false},
                      SysCommandCase{"CloseGoesToTheDefault", SC_CLOSE, true, true},
                      SysCommandCase{"KeyMenuGoesToTheDefault", SC_KEYMENU, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, ClosingTheWindowFromItsFrameQuitsWithCodeZero) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    SetGameState(STATE_PLAYING);
    pt::CloseWindowFromFrame();
    WPARAM code = 99;
    EXPECT_TRUE(DrainQueue(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(IsWindow(g_hWnd));
}

// ---------------------------------------------------------------- frame loop

struct FrameRecord {
    float fElapsedMs;
    float fDeltaTime;
    float fLastTick;
};

TEST_F(ShellTest, EachIdlePassMeasuresTheTimeSinceThePreviousOneInFloats) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    LoadedGame loaded;
    CGame& game = loaded.game;
    pt::SetFakeTimeMicroseconds(5'000'000);
    const int steps[] = {16, 17, 33, 1, 250};
    std::vector<FrameRecord> frames;
    int pass = 0;
    pt::SetIdleHook([&] {
        if (pass > 0) frames.push_back({game.fElapsedMs, game.fDeltaTime, game.fLastTick});
        if (pass == 5) {
            PostQuitMessage(0);
            return;
        }
        pt::AdvanceFakeClockMs(steps[pass++]);
    });

    EXPECT_EQ(RunFrameLoop(&game), 0);

    ASSERT_EQ(frames.size(), 5u);
    float tick = 5000.0f;
    for (size_t i = 0; i < frames.size(); i++) {
        tick += static_cast<float>(steps[i]);
        EXPECT_FLOAT_EQ(frames[i].fElapsedMs, static_cast<float>(steps[i]));
        EXPECT_FLOAT_EQ(frames[i].fDeltaTime, static_cast<float>(steps[i]) / 1000.0f);
        EXPECT_FLOAT_EQ(frames[i].fLastTick, tick) << "the tick is kept for the next pass";
    }
}

TEST_F(ShellTest, PassesThatTakeAMessageProduceNoFrame) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    SetGameState(STATE_PLAYING);
    LoadedGame loaded;
    CGame& game = loaded.game;
    int pass = 0;
    float elapsedAfterMessages = -1;
    pt::SetIdleHook([&] {
        if (pass == 0) {
            // Three key messages, then 30 ms: the three message passes run no
            // frame, so the next idle pass sees all 30 ms at once.
            pt::PressKey('W');
            pt::PressKey('A');
            pt::ReleaseKey('W');
            pt::AdvanceFakeClockMs(30);
        } else if (pass == 1) {
            pt::AdvanceFakeClockMs(5);
        } else {
            elapsedAfterMessages = game.fElapsedMs;
            PostQuitMessage(0);
        }
        pass++;
    });
    RunFrameLoop(&game);
    EXPECT_FLOAT_EQ(elapsedAfterMessages, 5.0f);
    EXPECT_FALSE(g_bKeyDown) << "the key-up was dispatched before the frame";
}

TEST_F(ShellTest, TicksBeyondTwoToTheTwentyFourthComeInWholeStepsOfTwoMs) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    LoadedGame loaded;
    CGame& game = loaded.game;
    pt::SetFakeTimeMicroseconds(16'777'216'000LL);  // 2^24 ms
    std::vector<float> elapsed;
    int pass = 0;
    pt::SetIdleHook([&] {
        if (pass > 0) elapsed.push_back(game.fElapsedMs);
        if (pass++ == 6) {
            PostQuitMessage(0);
            return;
        }
        pt::AdvanceFakeClockMs(1);
    });
    RunFrameLoop(&game);
    ASSERT_EQ(elapsed.size(), 6u);
    float total = 0;
    for (float e : elapsed) {
        EXPECT_EQ(static_cast<int>(e) % 2, 0) << e;
        total += e;
    }
    EXPECT_FLOAT_EQ(total, 6.0f) << "nothing is lost over the run, only quantised";
}

TEST_F(ShellTest, TheExitCodeIsTheQuitMessagesWParam) {
    ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
    LoadedGame loaded;
    CGame& game = loaded.game;
    pt::SetIdleHook([] { PostQuitMessage(7); });
    EXPECT_EQ(RunFrameLoop(&game), 7);
}

// ---------------------------------------------------------------- WinMain

struct StartupFailureCase {
    const char* name;
    void (*inject)();
    const char* text;
    const char* caption;
    bool startupGoesOn;
    int exitCode;  // a start-up that stops is a failure, not a run that ended well
};

class StartupFailures : public ShellTest, public ::testing::WithParamInterface<StartupFailureCase> {
};

TEST_P(StartupFailures, ShowTheirBoxAndEndOrGoOn) {
    const StartupFailureCase& c = GetParam();
    pt::ResetInput();
    const int nInputBefore = pt::LiveDirectInputObjects();
    c.inject();
    int idlePasses = 0;
    pt::SetIdleHook([&] {
        if (++idlePasses == 2) pt::PressKey(VK_ESCAPE);
    });
    // The player must be able to reach the box's button: no box may show
    // while the mouse is held captured.
    int boxesOverAHeldMouse = 0;
    pt::SetMessageBoxHook(
        [&](const pt::CapturedMessageBox&) { boxesOverAHeldMouse += pt::MouseInRelativeMode(); });

    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW), c.exitCode);

    EXPECT_EQ(boxesOverAHeldMouse, 0);
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, c.text);
    EXPECT_EQ(pt::MessageBoxes()[0].caption, c.caption);
    EXPECT_EQ(pt::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(pt::MessageBoxes()[0].type, static_cast<UINT>(MB_OK));
    EXPECT_EQ(idlePasses > 0, c.startupGoesOn) << "frames run only when start-up went on";
    ExpectEverythingLetGo(nInputBefore);
    pt::ResetInput();
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailures,
    ::testing::Values(
        StartupFailureCase{"Window", [] { pt::FailNextWindowCreation(); },
                           "Unable to create window", "ERROR", false, STARTUP_FAILED},
        // The keyboard is made first, so the first failing DirectInput call is its.
        StartupFailureCase{"Keyboard",
                           [] { pt::FailNextDirectInputCall(pt::DirectInputCall::CreateDevice); },
                           "InitialiseDirectInput() - FAILED", "Error", true, 0},
        StartupFailureCase{"Mouse",
                           [] {
                               // The keyboard takes the first acquisition, the mouse the second.
                               pt::FailNextDirectInputCall(pt::DirectInputCall::Acquire, 1);
                           },
                           "Unable to init Mouse Manager", "ERROR", false, STARTUP_FAILED},
        // The mouse is already acquired and held when these boxes come.
        StartupFailureCase{"NoDirect3D", [] { pt::FailDirect3DCreate9(true); },
                           "Unable to init DirectX", "ERROR", false, STARTUP_FAILED},
        StartupFailureCase{"NoDevice",
                           [] { pt::FailCreateDevice(pt::CreateDeviceFailure::All); },
                           "Unable to init DirectX", "ERROR", false, STARTUP_FAILED}),
    [](const auto& info) { return std::string(info.param.name); });

// A game that cannot build its scene ends the process with the start-up
// failure code, its last box naming the mesh that failed.
TEST_F(ShellTest, AGameThatCannotLoadEndsWithTheStartUpFailureCode) {
    ScratchFolder emptyFolder;  // no meshes: the first scene object fails
    EXPECT_EXIT(
        {
            const int code = WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW);
            for (const auto& box : pt::MessageBoxes())
                std::fprintf(stderr, "box: %s\n", box.text.c_str());
            std::fflush(stderr);
            _exit(code);
        },
        ::testing::ExitedWithCode(STARTUP_FAILED), "box: Unable to create GameObjects: wall.X\n$");
}

struct FailedLoadCase {
    const char* name;
    const char* mesh;  // missing from the run folder
};

class FailedLoads : public ShellTest, public ::testing::WithParamInterface<FailedLoadCase> {
protected:
    // The run folder but for one file: every other entry is a link to the
    // generated one.
    static void LinkRunFolderWithout(const std::filesystem::path& folder, const std::string& missing) {
        for (const auto& entry : std::filesystem::directory_iterator(TREADMOOR_RUN_DIR)) {
            const std::filesystem::path name = entry.path().filename();
            if (name != missing && !std::filesystem::exists(folder / name))
                std::filesystem::create_symlink(entry.path(), folder / name);
        }
    }
};

// However far the scene got before its mesh failed, the game is shut down
// before WinMain returns: nothing it made, nor the device, is left for the
// display's closing to meet (the sanitizer build also sees every object of
// the part-built scene deleted once).
TEST_P(FailedLoads, LetGoOfEverythingBeforeWinMainReturns) {
    const FailedLoadCase& c = GetParam();
    ScratchFolder folder;
    LinkRunFolderWithout(folder.path(), c.mesh);
    pt::ResetInput();
    const int nInputBefore = pt::LiveDirectInputObjects();

    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW), STARTUP_FAILED);

    ASSERT_EQ(pt::MessageBoxes().size(), 2u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, std::string("X mesh loading FAILED: ") + c.mesh);
    EXPECT_EQ(pt::MessageBoxes()[1].text, std::string("Unable to create GameObjects: ") + c.mesh);
    ExpectEverythingLetGo(nInputBefore);
    testsupport::ExpectNothingLeftAlive();  // the terrain and the scene built so far
    EXPECT_EQ(g_pTerrain, nullptr);
    pt::ResetInput();
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, FailedLoads,
    ::testing::Values(FailedLoadCase{"Wall", "wall.X"},               // the first: nothing in the scene yet
                      FailedLoadCase{"Tower", "tower.X"},             // the wall only
                      FailedLoadCase{"MissileMan", "missileman.X"},   // towers and flags
                      FailedLoadCase{"EnemyTower", "AItank_tower.X"}, // the enemy hulls too
                      FailedLoadCase{"PlayerTower", "tank_tower.X"},  // the player's hull too
                      FailedLoadCase{"SkyBox", "lobby_skybox.x"}),    // the last: all but the sky
    [](const auto& info) { return std::string(info.param.name); });

// A box that comes up in play frees the pointer for itself and play takes
// it back once the box is gone.
TEST_F(ShellTest, ABoxInPlayFreesTheMouseUntilItIsDismissed) {
    std::vector<bool> heldWhileBoxShows;
    pt::SetMessageBoxHook(
        [&](const pt::CapturedMessageBox&) { heldWhileBoxShows.push_back(pt::MouseInRelativeMode()); });
    int pass = 0;
    bool heldBefore = false, heldAfter = false;
    pt::SetIdleHook([&] {
        pt::AdvanceFakeClockMs(16);
        switch (pass++) {
            case 1:
                heldBefore = pt::MouseInRelativeMode();
                pt::FailD3D9Calls(pt::D3D9Call::StretchRect);  // the next menu picture fails to draw
                break;
            case 3:
                heldAfter = pt::MouseInRelativeMode();
                pt::PressKey(VK_ESCAPE);
                break;
            default:
                break;
        }
    });

    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW), 0);

    EXPECT_TRUE(heldBefore);
    ASSERT_EQ(heldWhileBoxShows.size(), 1u);
    EXPECT_FALSE(heldWhileBoxShows[0]);
    EXPECT_TRUE(heldAfter);
}

TEST_F(ShellTest, EscOnTheMenuEndsTheProgramWithCodeZero) {
    int pass = 0;
    std::vector<unsigned> presentsSeen;
    pt::SetIdleHook([&] {
        presentsSeen.push_back(pt::NullDeviceRecord().presents);
        pt::AdvanceFakeClockMs(16);
        if (++pass == 3) pt::PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, nullptr, SW_SHOW), 0);
    // Each idle pass renders and presents exactly one frame; the passes that
    // take the key messages render none.
    EXPECT_EQ(presentsSeen, (std::vector<unsigned>{0, 1, 2}));
    EXPECT_EQ(pt::NullDeviceRecord().presents, 3u);
    EXPECT_EQ(pt::NullDeviceRecord().liveDevices, 0u) << "shutdown released the device";
    EXPECT_FALSE(IsWindow(g_hWnd));
    EXPECT_EQ(g_nLastKey, VK_ESCAPE) << "the key is still recorded";
    EXPECT_GE(pass, 3);
    EXPECT_TRUE(pt::MessageBoxes().empty());
}

}  // namespace
