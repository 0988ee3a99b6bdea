// The game object's load, frame and shutdown on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "entities/EnemyTank.h"
#include "entities/EnemyTankCanon.h"
#include "entities/EnemyTankTower.h"
#include "entities/GameObject.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "overlays/HudText.h"
#include "platform/testing.h"
#include "support/run_folder.h"
#include "shell/Colours.h"
#include "shell/Keyboard.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

// Gives each test a window and a null device at a fixed fake time, inside the run folder. The
// tests call Load themselves and end with Shutdown.
class GameTest : public testsupport::RunFolderTest {
protected:
    void SetUp() override {
        RunFolderTest::SetUp();
        pt::SetFakeTimeMicroseconds(1'000'000);
        // Set to playing so that the menu state found after Load can only come from Load.
        SetGameState(STATE_PLAYING);
        ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
        // The device is made for g_hWnd, so the window has to exist before this.
        ASSERT_TRUE(g_pDirectXManager->Init(g_hWnd));
    }
    void TearDown() override {
        // Runs after Shutdown has already released the device, so Release must bear being called
        // again. The base class is torn down last, in the reverse order of SetUp.
        g_pDirectXManager->Release();
        RunFolderTest::TearDown();
    }
};

TEST_F(GameTest, LoadLeavesTheMenuAtLevelOneWithEverythingArmed) {
    CGame game;
    g_dwRedColour = 0;  // the HUD text's colour, set by the load
    ASSERT_TRUE(game.Load(g_hWnd));
    EXPECT_EQ(g_dwRedColour, 0xffff0000u);

    EXPECT_EQ(GetGameState(), STATE_MENU);
    EXPECT_EQ(game.GetLevel(), 1);
    EXPECT_EQ(game.nActiveEnemies, 1);
    EXPECT_EQ(game.nFlagsLeft, FLAG_COUNT);
    EXPECT_TRUE(game.bPlayPrepareSound);
    EXPECT_TRUE(game.bPlayGameOverSound);
    EXPECT_TRUE(game.bAddWheelParticles);
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CHASE);
    EXPECT_TRUE(g_bRestartGetReady);
    EXPECT_FALSE(g_bPlayStarted);
    // The fake clock counts microseconds, which gives a frequency of 1,000,000 ticks a second.
    EXPECT_EQ(game.liFrequency.QuadPart, 1'000'000);

    // The projection for the whole run: a quarter turn of view at 4:3, planes 1 and 1500.
    const D3DMATRIX& p = pt::NullDeviceRecord().state.projection;
    // D3DX_PI / 8 is half of the vertical view angle of 45 degrees. This gives about 2.414 for
    // _22, and divided by 4/3 about 1.811 for _11.
    const float yScale = 1.0f / std::tan(D3DX_PI / 8);
    EXPECT_NEAR(p._22, yScale, 1e-5);
    EXPECT_NEAR(p._11, yScale / (4.0f / 3.0f), 1e-5);
    // Together with _43 this maps depth 1 to 0 and depth 1500 to 1: at 1500, (1500 * 1500 - 1500)
    // / 1499 is 1500, which the divide by w, the depth itself through _34, turns into 1.
    EXPECT_NEAR(p._33, 1500.0f / 1499.0f, 1e-5);
    EXPECT_NEAR(p._43, -1500.0f / 1499.0f, 1e-5);
    EXPECT_EQ(p._34, 1.0f);
    // Compared byte for byte: the global matrix must be the very one given to the device, not just
    // close to it.
    EXPECT_EQ(0, std::memcmp(&p, &g_matProjection, sizeof p));

    game.Shutdown();
}

TEST_F(GameTest, AMenuFrameIsTheGreyClearAndOnePresentAndAdvancesTheTimers) {
    CGame game;
    ASSERT_TRUE(game.Load(g_hWnd));
    const size_t clearsBefore = pt::NullDeviceRecord().clears.size();

    // Just over a second of frames: every timer has begun its second second.
    for (int i = 0; i < 3; i++) {
        // Three steps of 400 ms make 1200 ms, enough to carry each timer past one second.
        pt::AdvanceFakeClockMs(400);
        game.Update();
        game.Render();
    }

    const auto& rec = pt::NullDeviceRecord();
    ASSERT_EQ(rec.clears.size(), clearsBefore + 3);
    EXPECT_EQ(rec.clears.back().colour, 0xff373737u);
    EXPECT_EQ(rec.clears.back().flags, static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    // These are whole counts, not differences like the clears above, so nothing before the loop
    // may present or begin a scene.
    EXPECT_EQ(rec.presents, 3u);
    EXPECT_EQ(rec.scenesBegun, 3u);
    EXPECT_EQ(rec.scenesEnded, 3u);
    EXPECT_EQ(rec.DrawCount(), 0u) << "nothing of the scene is drawn outside play";
    EXPECT_GE(game.playerFireTimer.GetSeconds(), 1);
    // The fire timers run on in the menu too, and in step: each must show the same second as the
    // player's.
    for (CD3DTimer& t : game.enemyTankFireTimers) EXPECT_EQ(t.GetSeconds(), game.playerFireTimer.GetSeconds());
    for (CD3DTimer& t : game.aiMenFireTimers) EXPECT_EQ(t.GetSeconds(), game.playerFireTimer.GetSeconds());
    EXPECT_GE(game.fRenderTime, 0.0f);

    game.Shutdown();
}

TEST_F(GameTest, ShutdownReleasesTheFontsAndTheDeviceAndASecondReleaseIsHarmless) {
    CGame game;
    ASSERT_TRUE(game.Load(g_hWnd));
    game.Shutdown();
    EXPECT_EQ(g_pDirectXManager->pHudFont, nullptr);
    EXPECT_EQ(g_pDirectXManager->pLargeFont, nullptr);
    EXPECT_EQ(g_pDirectXManager->pDevice, nullptr);
    EXPECT_EQ(pt::NullDeviceRecord().liveDevices, 0u);
    // The device and fonts are null by now, and Release must pass over them. TearDown calls it
    // once more.
    g_pDirectXManager->Release();
    EXPECT_EQ(g_pDirectXManager->pD3D, nullptr);
}

// The sound system is closed with its files, and the keyboard and the
// DirectInput object behind it are let go; the mouse manager keeps its own.
TEST_F(GameTest, ShutdownClosesTheSoundAndReleasesTheKeyboardAndDirectInput) {
    CGame game;
    ASSERT_TRUE(game.Load(g_hWnd));
    ASSERT_TRUE(pt::SoundInitialised());
    ASSERT_FALSE(pt::LoadedSoundFiles().empty());
    ASSERT_NE(g_pDirectInput, nullptr);
    ASSERT_NE(g_pKeyboard, nullptr);
    // The mouse manager's objects are in this count as well, so the test looks for a drop of two
    // and not for zero.
    const int nLiveBefore = pt::LiveDirectInputObjects();

    game.Shutdown();

    EXPECT_FALSE(pt::SoundInitialised());
    EXPECT_TRUE(pt::LoadedSoundFiles().empty());
    EXPECT_EQ(pt::LiveDirectInputObjects(), nLiveBefore - 2)
        << "the keyboard device and its DirectInput object go with their last references";
}

// The texts are spelled out here because the scene test below looks its counts up by the same
// literals; a changed constant fails here first.
TEST(GameKinds, AreTheStringsObjectsAreFoundBy) {
    EXPECT_EQ(KIND_SKYBOX, "SkyBox");
    EXPECT_EQ(KIND_BULLET, "Bullet");
    EXPECT_EQ(KIND_FLAGS, "Flags");
    EXPECT_EQ(KIND_ENEMY_TANK, "EnemyTank");
    EXPECT_EQ(KIND_ENEMY_TANK_TOWER, "EnemyTankTower");
    EXPECT_EQ(KIND_ENEMY_TANK_CANON, "EnemyTankCanon");
    EXPECT_EQ(KIND_AI_MEN, "AIMen");
    EXPECT_EQ(KIND_AI_MEN_LAUNCHER, "AIMenLauncher");
    EXPECT_EQ(KIND_ANIMATED_MESH, "AnimatedMesh");
}

// The scene marks each of its objects with the kind it is found by; a kind
// given to the wrong objects, or two kinds that read the same, would let a
// level reset or the render pick the wrong ones.
TEST_F(GameTest, TheLoadedSceneMarksEachObjectWithItsOwnKind) {
    CGame game;
    ASSERT_TRUE(game.Load(g_hWnd));
    const std::string* kinds[] = {&KIND_SKYBOX,           &KIND_BULLET,
                                  &KIND_FLAGS,            &KIND_ENEMY_TANK,
                                  &KIND_ENEMY_TANK_TOWER, &KIND_ENEMY_TANK_CANON,
                                  &KIND_AI_MEN,           &KIND_AI_MEN_LAUNCHER,
                                  &KIND_ANIMATED_MESH};
    // Compares nine kinds in both orders, 72 checks. The test a != b is on addresses and only
    // skips a kind against itself; comparing texts there would skip the very duplicates looked
    // for.
    for (const std::string* a : kinds)
        for (const std::string* b : kinds)
            if (a != b) {
                EXPECT_NE(*a, *b);
            }

    std::map<std::string, int> counts;
    // A kind that no object carries reads as 0 through the map's operator[], which the check for
    // bullets relies on.
    for (CGameObject* p : game.vecGameObjects) counts[p->strKind]++;
    EXPECT_EQ(counts["Flags"], FLAG_COUNT);
    EXPECT_EQ(counts["EnemyTank"], ENEMY_TANK_COUNT);
    EXPECT_EQ(counts["EnemyTankTower"], ENEMY_TANK_COUNT);
    EXPECT_EQ(counts["EnemyTankCanon"], ENEMY_TANK_COUNT);
    EXPECT_EQ(counts["AIMen"], AI_MEN_COUNT);
    EXPECT_EQ(counts["AIMenLauncher"], AI_MEN_COUNT);
    EXPECT_EQ(counts["SkyBox"], 1);
    EXPECT_EQ(counts["Bullet"], 0) << "nothing has been fired";
    // The totals alone would miss arrays that point at the wrong objects, so each tank, tower and
    // canon is also checked through its own array.
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        EXPECT_EQ(g_pEnemyTanks[i]->strKind, "EnemyTank");
        EXPECT_EQ(game.pEnemyTankTowers[i]->strKind, "EnemyTankTower");
        EXPECT_EQ(game.pEnemyTankCanons[i]->strKind, "EnemyTankCanon");
    }
    game.Shutdown();
}

}  // namespace
