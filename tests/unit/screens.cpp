// The screens: the picture of each game state, the pause picture, the
// get-ready countdown on the fake clock, and the game state's score re-read.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/Screens.h"
#include "platform/testing.h"
#include "support/run_folder.h"
#include "scratch_folder.h"
#include "shell/Colours.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

// The null device on a headless window, the fake clock, and the ten real
// pictures of the run folder loaded on a fresh screen timer.
class ScreensTest : public testsupport::RunFolderTest {
protected:
    // The base fixture runs first and the timer is replaced before LoadScreens, so a test starts
    // with loaded pictures and a second count of zero. A failed ASSERT ends this method early;
    // gtest then skips the test body but still calls TearDown.
    void SetUp() override {
        RunFolderTest::SetUp();
        pt::SetFakeTimeMicroseconds(1'000'000);
        ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(g_pDirectXManager->Init(g_hWnd));
        g_screenTimer = CD3DTimer();
        LoadScreens();
        g_nGameState = STATE_MENU;
        // These are globals that outlive a single test, so each one is put back to a known value
        // here. With the restart flag set, the first PlayFrame in the playing state begins a new
        // countdown unless the test clears the flag first.
        SetPauseState(0);
        g_bStartRequested = false;
        g_bRestartGetReady = true;
        g_bGetReadyDone = true;
        g_bPlayStarted = false;
        g_nGetReadySeconds = 0;
    }
    void TearDown() override {
        // The fonts may be null here, because SetUp can stop before the device is ready. They are
        // released and their pointers cleared before the manager itself is released, so nothing
        // later can reach a font through a stale pointer.
        if (g_pDirectXManager->pHudFont) g_pDirectXManager->pHudFont->Release();
        if (g_pDirectXManager->pLargeFont) g_pDirectXManager->pLargeFont->Release();
        g_pDirectXManager->pHudFont = nullptr;
        g_pDirectXManager->pLargeFont = nullptr;
        g_pDirectXManager->Release();
        SetPauseState(0);
        g_nGameState = STATE_MENU;
        RunFolderTest::TearDown();
    }

    // The sources of the pictures stretched since copy `from`; each must cover
    // the whole back buffer with the whole picture, unfiltered.
    static std::vector<IDirect3DSurface9*> PicturesSince(size_t from) {
        // The sources are returned in drawing order, so a caller that compares the vector also
        // checks which picture lies on top. The checks in the loop are non-fatal: a badly placed
        // copy is reported and its source is still collected.
        std::vector<IDirect3DSurface9*> sources;
        const auto& copies = pt::NullDeviceRecord().copies;
        for (size_t i = from; i < copies.size(); i++) {
            const pt::D3D9CopyRecord& c = copies[i];
            EXPECT_TRUE(c.stretch);
            EXPECT_TRUE(c.toBackBuffer);
            EXPECT_EQ(c.filter, D3DTEXF_NONE);
            EXPECT_EQ(c.destRect.left, 0);
            EXPECT_EQ(c.destRect.top, 0);
            EXPECT_EQ(c.destRect.right, 1024);
            EXPECT_EQ(c.destRect.bottom, 768);
            // Only the size of the source rectangle is checked. At 1024 by 768 it equals the
            // destination, so the copy is one pixel to one pixel and needs no filter.
            EXPECT_EQ(c.sourceRect.right - c.sourceRect.left, 1024);
            EXPECT_EQ(c.sourceRect.bottom - c.sourceRect.top, 768);
            sources.push_back(c.source);
        }
        return sources;
    }
    static size_t Copies() { return pt::NullDeviceRecord().copies.size(); }

    // One frame of play as Render draws its pictures, 100 ms after the last.
    static std::vector<IDirect3DSurface9*> PlayFrame() {
        // The clock moves before anything is drawn, so consecutive calls are exactly 100 ms apart
        // as the draw functions see them. DrawStateScreen has to be part of the frame even though
        // play has no picture of its own, because it is what updates the screen timer the
        // countdown reads.
        pt::AdvanceFakeClockMs(100);
        const size_t from = Copies();
        DrawStateScreen();
        DrawPausedScreen();
        DrawGetReady();
        return PicturesSince(from);
    }
};

// Each picture holds exactly the pixels of its own file.
TEST_F(ScreensTest, EachSurfaceHoldsItsOwnPicture) {
    struct Picture {
        const char* file;
        IDirect3DSurface9* surface;
    };
    const Picture pictures[] = {
        {"./textures/screens/Loading.jpg", g_pLoadingSurface},
        {"./textures/screens/Menu.jpg", g_pMenuSurface},
        {"./textures/screens/Instructions.jpg", g_pInstructionsSurface},
        {"./textures/screens/Controls.jpg", g_pControlsSurface},
        {"./textures/screens/Exit.jpg", g_pExitSurface},
        {"./textures/screens/EnterName.jpg", g_pEnterNameSurface},
        {"./textures/screens/GameOver.jpg", g_pGameOverSurface},
        {"./textures/screens/Scores.jpg", g_pScoresSurface},
        {"./textures/screens/Paused.jpg", g_pPausedSurface},
        {"./textures/screens/GetReady.jpg", g_pGetReadySurface},
    };
    // Counted before the loop, which creates a further surface for each comparison.
    EXPECT_EQ(pt::NullDeviceRecord().liveSurfaces, 10u);
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.file);
        ASSERT_NE(p.surface, nullptr);
        IDirect3DSurface9* pExpected = nullptr;
        // The comparison surface has a fixed size and a format of 4 bytes per pixel, which is what
        // the row length of 1024 * 4 bytes below relies on.
        ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(1024, 768, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                       &pExpected, nullptr),
                  D3D_OK);
        ASSERT_EQ(D3DXLoadSurfaceFromFileA(pExpected, nullptr, nullptr, p.file, nullptr, D3DX_DEFAULT, 0,
                                           nullptr),
                  D3D_OK);
        D3DLOCKED_RECT want, got;
        ASSERT_EQ(pExpected->LockRect(&want, nullptr, D3DLOCK_READONLY), D3D_OK);
        ASSERT_EQ(p.surface->LockRect(&got, nullptr, D3DLOCK_READONLY), D3D_OK);
        // Rows are compared one by one because a pitch may be wider than the 4096 bytes of pixels,
        // and the padding has no defined content. A differing pitch skips the loop, and the first
        // differing row ends it.
        bool bSame = want.Pitch == got.Pitch;
        for (int y = 0; bSame && y < 768; y++)
            bSame = std::memcmp(static_cast<const char*>(want.pBits) + y * want.Pitch,
                                static_cast<const char*>(got.pBits) + y * got.Pitch, 1024 * 4) == 0;
        EXPECT_TRUE(bSame);
        p.surface->UnlockRect();
        pExpected->UnlockRect();
        pExpected->Release();
    }
}

TEST_F(ScreensTest, LoadingAgainKeepsOnlyTheNewSurfaces) {
    // SetUp has already loaded the ten pictures once, so a second load that kept the old surfaces
    // would leave 20 alive.
    LoadScreens();
    EXPECT_EQ(pt::NullDeviceRecord().liveSurfaces, 10u);
    EXPECT_NE(g_pMenuSurface, nullptr);
}

struct StateCase {
    const char* name;
    int state;
    bool startRequested;
    // The address of the global is stored, not the surface: the table is built before any SetUp
    // runs, when the pictures are not loaded yet. The test follows the pointer after loading.
    IDirect3DSurface9** picture;  // null: the state shows none
};

class StatePicture : public ScreensTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StatePicture, IsStretchedOverTheBackBufferAndTheScreenTimerAdvances) {
    const StateCase& c = GetParam();
    g_nGameState = c.state;
    g_bStartRequested = c.startRequested;
    ASSERT_EQ(g_screenTimer.GetSeconds(), 0);
    const size_t from = Copies();

    DrawStateScreen();

    const std::vector<IDirect3DSurface9*> drawn = PicturesSince(from);
    // The null check keeps a picture that failed to load apart from one that was loaded but not
    // drawn.
    if (c.picture) {
        ASSERT_NE(*c.picture, nullptr);
        EXPECT_EQ(drawn, std::vector<IDirect3DSurface9*>{*c.picture});
    } else {
        EXPECT_TRUE(drawn.empty());
    }
    EXPECT_EQ(g_screenTimer.GetSeconds(), 1) << "the first update of the timer counts its first second";
    EXPECT_TRUE(pt::MessageBoxes().empty());
    g_bStartRequested = false;
}

// A pending start changes the menu's picture to the loading one but has no effect during play. The
// values 9 and -1 show that a state outside the known ones draws nothing and still advances the
// timer. The case name becomes part of the test name, so it must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, StatePicture,
    ::testing::Values(StateCase{"Menu", STATE_MENU, false, &g_pMenuSurface},
                      StateCase{"MenuWithAStartPending", STATE_MENU, true, &g_pLoadingSurface},
                      StateCase{"Instructions", STATE_INSTRUCTIONS, false, &g_pInstructionsSurface},
                      StateCase{"Controls", STATE_CONTROLS, false, &g_pControlsSurface},
                      StateCase{"Playing", STATE_PLAYING, false, nullptr},
                      StateCase{"PlayingIgnoresAPendingStart", STATE_PLAYING, true, nullptr},
                      StateCase{"ExitConfirm", STATE_EXIT_CONFIRM, false, &g_pExitSurface},
                      StateCase{"GameOver", STATE_GAME_OVER, false, &g_pGameOverSurface},
                      StateCase{"Scores", STATE_SCORES, false, &g_pScoresSurface},
                      StateCase{"HighScoreCheck", STATE_HIGH_SCORE_CHECK, false, nullptr},
                      StateCase{"EnterName", STATE_ENTER_NAME, false, &g_pEnterNameSurface},
                      StateCase{"BeyondTheLastState", 9, false, nullptr},
                      StateCase{"Negative", -1, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing picture names itself in one box, however many frames want it,
// and the screens go on: the timer advances and every other picture still
// has its own single box.
TEST_F(ScreensTest, AMissingPictureSaysFailedOnceAndTheTimerStillAdvances) {
    ScratchFolder empty;  // no pictures here
    // The second load replaces the pictures from SetUp with nulls, so no old surface remains to be
    // drawn by mistake. Loading itself opens no box: the get-ready picture is missing too, yet the
    // only box after two draws is the menu's.
    LoadScreens();
    EXPECT_EQ(g_pMenuSurface, nullptr);
    EXPECT_EQ(g_pGetReadySurface, nullptr);
    DrawStateScreen();
    DrawStateScreen();
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "failed: ./textures/screens/Menu.jpg");
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "error");
    // Both draws must reach the timer update, so a missing picture may not make DrawStateScreen
    // return early.
    EXPECT_EQ(g_screenTimer.GetSeconds(), 2);

    g_nGameState = STATE_EXIT_CONFIRM;
    for (int frame = 0; frame < 20; frame++) DrawStateScreen();
    // Going back to the menu after another picture has failed shows that the report is remembered
    // for each picture, not just for the last one: the total stays at two boxes.
    g_nGameState = STATE_MENU;
    DrawStateScreen();
    ASSERT_EQ(pt::MessageBoxes().size(), 2u);
    EXPECT_EQ(pt::MessageBoxes()[1].text, "failed: ./textures/screens/Exit.jpg");
}

// The countdown ends on the frame whose whole-second count first exceeds 2,
// between two and three seconds after its restart, wherever the restart falls
// in the timer's one-second window.
TEST_F(ScreensTest, GetReadyIsDrawnUntilAndIncludingTheFrameItsSecondsPassTwo) {
    g_nGameState = STATE_PLAYING;
    // Ten offsets of 100 ms cover the whole one-second window.
    for (int nOffset = 0; nOffset < 10; nOffset++) {
        SCOPED_TRACE("restart " + std::to_string(nOffset) + " frames into the timer");
        g_screenTimer = CD3DTimer();
        g_screenTimer.Init();
        // Not restarting and already done means the countdown is idle, so the lead-in frames draw
        // nothing while the timer runs. At least one such frame is played, even for offset 0, so
        // the timer's first update is over before the restart.
        g_bRestartGetReady = false;
        g_bGetReadyDone = true;
        g_bPlayStarted = false;
        for (int i = 0; i <= nOffset; i++) EXPECT_TRUE(PlayFrame().empty());

        g_bRestartGetReady = true;
        int nFrames = 0;
        // The limit of 100 frames, ten seconds of fake time, turns a countdown that never ends
        // into a failure instead of a hang.
        while (!g_bPlayStarted && nFrames < 100) {
            EXPECT_EQ(PlayFrame(), std::vector<IDirect3DSurface9*>{g_pGetReadySurface});
            nFrames++;
            if (!g_bPlayStarted) {
                EXPECT_LE(g_nGetReadySeconds, 2);
            }
        }
        ASSERT_TRUE(g_bPlayStarted);
        EXPECT_EQ(g_nGetReadySeconds, 3);
        EXPECT_TRUE(g_bGetReadyDone);
        EXPECT_FALSE(g_bRestartGetReady);
        // The restart frame and the end frame both show it: 100 ms apart each.
        const int nMs = (nFrames - 1) * 100;
        // The count has to go from 0 to 3. If a second ticks over 100 ms after the restart, the
        // third tick comes at 2100 ms, which is 22 frames; if the restart falls right on a tick,
        // it comes at 3000 ms, which is 31 frames.
        EXPECT_GT(nMs, 2000);
        EXPECT_LE(nMs, 3000);

        // Fifteen frames are 1.5 seconds, so at least one more second passes and a finished
        // countdown must not come back with it.
        for (int i = 0; i < 15; i++) EXPECT_TRUE(PlayFrame().empty());
        EXPECT_TRUE(g_bPlayStarted);
    }
}

TEST_F(ScreensTest, ARestartShowsTheCountdownAgainWhilePlayGoesOn) {
    g_nGameState = STATE_PLAYING;
    // SetUp left the restart flag set, so this plays the opening countdown to its end. It takes at
    // most about 31 frames, which 40 leaves room for.
    for (int i = 0; i < 40 && !g_bPlayStarted; i++) PlayFrame();
    ASSERT_TRUE(g_bPlayStarted);
    ASSERT_TRUE(PlayFrame().empty());

    g_bRestartGetReady = true;  // a level change
    EXPECT_EQ(PlayFrame(), std::vector<IDirect3DSurface9*>{g_pGetReadySurface});
    EXPECT_EQ(g_nGetReadySeconds, 0);
    EXPECT_FALSE(g_bGetReadyDone);
    EXPECT_FALSE(g_bRestartGetReady);
    EXPECT_TRUE(g_bPlayStarted) << "the enemies keep moving during a level's countdown";
    int nFrames = 1;
    // The loop watches the done flag because g_bPlayStarted stays true through a later countdown
    // and would end it at once. The count starts at 1 for the restart frame already drawn above.
    while (!g_bGetReadyDone && nFrames < 100) {
        EXPECT_EQ(PlayFrame(), std::vector<IDirect3DSurface9*>{g_pGetReadySurface});
        nFrames++;
    }
    EXPECT_GT((nFrames - 1) * 100, 2000);
    EXPECT_LE((nFrames - 1) * 100, 3000);
}

TEST_F(ScreensTest, ThePausePictureLiesUnderTheCountdownAndBothRun) {
    struct Case {
        int pause;
        bool countdown;
        std::vector<IDirect3DSurface9*> drawn;
    };
    // The order inside each list matters: the pause picture is drawn first and the countdown
    // covers it.
    const Case cases[] = {
        {1, true, {g_pPausedSurface, g_pGetReadySurface}},
        {1, false, {g_pPausedSurface}},
        {0, true, {g_pGetReadySurface}},
        {0, false, {}},
    };
    g_nGameState = STATE_PLAYING;
    for (const Case& c : cases) {
        SCOPED_TRACE("pause " + std::to_string(c.pause) + (c.countdown ? " with" : " without") + " countdown");
        SetPauseState(c.pause);
        g_bRestartGetReady = c.countdown;
        // A countdown started by the case before is still running here. Marking it done stops it,
        // otherwise the cases without a countdown would draw the get-ready picture too.
        g_bGetReadyDone = true;
        EXPECT_EQ(PlayFrame(), c.drawn);
    }

    // Paused all along, the countdown still ends on time.
    SetPauseState(1);
    g_bRestartGetReady = true;
    // Cleared because the loop takes this flag as the sign that the countdown has ended.
    g_bPlayStarted = false;
    int nFrames = 0;
    while (!g_bPlayStarted && nFrames < 100) {
        PlayFrame();
        nFrames++;
    }
    EXPECT_TRUE(g_bPlayStarted);
    EXPECT_LE((nFrames - 1) * 100, 3000);
}

TEST_F(ScreensTest, WithoutAScoreFileTheStateStillChangesAndTheNameIsCleared) {
    ScratchFolder folder;
    // Removing a file that does not exist is no error for std::filesystem, so this holds whether
    // or not the folder came with a score file.
    std::filesystem::remove(folder.path() / "score.txt");
    // The name starts out non-empty so that the clearing can be seen even though reading the
    // scores fails.
    std::strcpy(g_szPlayerName, "ABC");
    SetGameState(STATE_SCORES);
    EXPECT_EQ(GetGameState(), STATE_SCORES);
    EXPECT_STREQ(g_szPlayerName, "");
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "Can't read the score file");
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
}

TEST_F(ScreensTest, NothingButItsAccessorsTouchesThePauseState) {
    // The pause is set to 1, the opposite of what SetUp leaves, so that a state change resetting
    // it to 0 would show.
    SetPauseState(1);
    SetGameState(STATE_MENU);
    SetGameState(STATE_PLAYING);
    EXPECT_EQ(GetPauseState(), 1) << "a change of game state leaves the pause alone";
    SetPauseState(0);
    EXPECT_EQ(GetPauseState(), 0);
}

}  // namespace
