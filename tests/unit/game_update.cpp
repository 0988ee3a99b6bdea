// The frame update: the work of each game state, and the play frame's
// order, bounds, projectiles and camera.
#include <gtest/gtest.h>

#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "game/Controls.h"
#include "game/HighScores.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"

namespace {

using gametest::LoadedGameTest;
using gametest::VecNear;

// Drives Update one frame at a time on a loaded game. A test brings the game into a state, changes
// what it wants to observe, calls Frame, and compares. Much of the state is global, so
// StartPlaying sets the flags it depends on and assumes nothing about them.
class UpdateTest : public LoadedGameTest {
protected:
    // Play with the countdown over and no key or button held.
    void StartPlaying() {
        SetGameState(STATE_PLAYING);
        SetInputMode(INPUT_MODE_PLAYING);
        SetPauseState(0);
        g_bPlayStarted = true;
        g_bRestartGetReady = false;
    }
    void Frame() {
        // The fake clock and the frame time advance by the same 16 ms, so code that reads the
        // clock and code that scales by fDeltaTime agree. Ten frames are 160 ms of play.
        platform::testing::AdvanceFakeClockMs(16);
        game.fDeltaTime = 0.016f;
        game.Update();
    }
    D3DXVECTOR3 PlayerAt() {
        D3DXVECTOR3 v;
        g_pPlayerTank->GetPosition(v);
        return v;
    }
    // A projectile standing at a point of the world, in its list and among the objects.
    CBullet* ProjectileAt(std::vector<CBullet*>& vecList, D3DXVECTOR3 vAt) {
        CBullet* pBullet = new CBullet();
        pBullet->SetMeshFile("./models/Bullet.X");
        EXPECT_TRUE(pBullet->Load(g_pDirectXManager->GetDevice()));
        // The world point goes into the parent matrix and the shell's own position stays zero, so
        // the shell starts exactly at vAt without an offset.
        D3DXMATRIX frame;
        D3DXMatrixTranslation(&frame, vAt.x, vAt.y, vAt.z);
        pBullet->SetParentMatrix(frame);
        pBullet->SetPosition(D3DXVECTOR3(0, 0, 0));
        pBullet->strKind = KIND_BULLET;
        pBullet->bActive = true;
        game.vecGameObjects.push_back(pBullet);
        // vecList is a reference to one of the game's own lists, so the shell is now in two lists.
        // Update removes it from both when it is spent, and a test must not use the pointer after
        // that.
        vecList.push_back(pBullet);
        return pBullet;
    }
};

// The values set here differ from those of a new game, so one frame has to write them. Tank 0
// showing and tank 1 hidden confirms that the enemy count of 1 was also applied to the tanks.
TEST_F(UpdateTest, EveryMenuFrameStartsTheGameAfreshAtLevelOne) {
    game.SetLevel(4);
    game.nActiveEnemies = 4;
    g_pPlayerTank->nScore = 70;
    g_bPlayStarted = true;
    SetGameState(STATE_MENU);
    SetInputMode(INPUT_MODE_SCORES);

    Frame();

    EXPECT_EQ(game.GetLevel(), 1);
    EXPECT_EQ(game.nActiveEnemies, 1);
    EXPECT_EQ(g_pPlayerTank->nScore, 0);
    EXPECT_FALSE(g_bPlayStarted);
    EXPECT_EQ(GetInputMode(), INPUT_MODE_MENU);
    EXPECT_TRUE(g_pEnemyTanks[0]->bActive);
    EXPECT_FALSE(g_pEnemyTanks[1]->bActive);
}

struct StateModeCase {
    const char* name;
    int state;
    int mode;
};

class StateModes : public UpdateTest, public ::testing::WithParamInterface<StateModeCase> {};

TEST_P(StateModes, PickTheInputModeOfTheirState) {
    SetGameState(GetParam().state);
    // Starts from a mode that five of the six rows do not expect, so those rows pass only if the
    // frame changes it. The last row expects this same value and so checks that it is left alone.
    SetInputMode(INPUT_MODE_PLAYING);
    Frame();
    EXPECT_EQ(GetInputMode(), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StateModes,
    ::testing::Values(StateModeCase{"Instructions", STATE_INSTRUCTIONS, INPUT_MODE_INSTRUCTIONS},
                      StateModeCase{"Controls", STATE_CONTROLS, INPUT_MODE_CONTROLS},
                      StateModeCase{"ExitConfirm", STATE_EXIT_CONFIRM, INPUT_MODE_EXIT_CONFIRM},
                      StateModeCase{"GameOver", STATE_GAME_OVER, INPUT_MODE_GAME_OVER},
                      StateModeCase{"Scores", STATE_SCORES, INPUT_MODE_SCORES},
                      // The name entry keeps whatever mode play left behind.
                      StateModeCase{"EnterName", STATE_ENTER_NAME, INPUT_MODE_PLAYING}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, TheHighScoreCheckLeadsToTheNameEntryWhenTheTableHasRoom) {
    g_pPlayerTank->nScore = 40;
    SetGameState(STATE_HIGH_SCORE_CHECK);  // the run folder's table is empty
    Frame();
    EXPECT_EQ(GetGameState(), STATE_ENTER_NAME);
    EXPECT_EQ(g_nPendingScore, 40);
}

TEST_F(UpdateTest, WhilePausedNothingMovesAndOnlyTheResumeKeyIsRead) {
    StartPlaying();
    Frame();
    SetPauseState(1);
    // With this speed the tank would leave its place in a running frame, so standing still shows
    // that the pause held it. The frame run before the pause lets the position settle first.
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 2);
    const D3DXVECTOR3 vPlayer = PlayerAt();
    D3DXVECTOR3 vEnemy;
    g_pEnemyTanks[0]->GetPosition(vEnemy);

    for (int i = 0; i < 5; i++) Frame();

    EXPECT_TRUE(VecNear(PlayerAt(), vPlayer, 0));
    D3DXVECTOR3 vEnemyNow;
    g_pEnemyTanks[0]->GetPosition(vEnemyNow);
    EXPECT_TRUE(VecNear(vEnemyNow, vEnemy, 0));
    EXPECT_EQ(GetInputMode(), INPUT_MODE_PAUSED);
}

struct BoundCase {
    const char* name;
    float x, z;
    bool putBack;
};

class ArenaBound : public UpdateTest, public ::testing::WithParamInterface<BoundCase> {};

// The bound is 290 on both axes and belongs to the outside: 289.9 stays, while 290.0 goes back to
// (10, 20). The far case is outside on both axes at once and must still return to that one point.
TEST_P(ArenaBound, PutsTheTankBackOnlyWhenItIsNotStrictlyInside) {
    const BoundCase& c = GetParam();
    StartPlaying();
    Frame();
    // The last position is not recorded on this frame, so a tank outside
    // goes back to the one set here.
    g_bHitTower = true;
    game.vPlayerLastPosition = D3DXVECTOR3(10, 0, 20);
    // Without speed the tank stays where it is put during the frame, so x and z can be compared to
    // within a thousandth.
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 0);
    g_pPlayerTank->SetPosition(D3DXVECTOR3(c.x, 0, c.z));

    Frame();

    const D3DXVECTOR3 v = PlayerAt();
    if (c.putBack) {
        EXPECT_NEAR(v.x, 10, 1e-3);
        EXPECT_NEAR(v.z, 20, 1e-3);
    } else {
        EXPECT_NEAR(v.x, c.x, 1e-3);
        EXPECT_NEAR(v.z, c.z, 1e-3);
    }
    EXPECT_NEAR(v.y, g_pTerrain->getHeight(v.x, v.z) + TANK_HEIGHT / 2, 3.0) << "it follows the ground";
}

INSTANTIATE_TEST_SUITE_P(Table, ArenaBound,
                         ::testing::Values(BoundCase{"JustInsideX", 289.9f, 0, false},
                                           BoundCase{"OnTheBoundX", 290.0f, 0, true},
                                           BoundCase{"OnTheBoundMinusZ", 0, -290.0f, true},
                                           BoundCase{"JustInsideMinusX", -289.9f, 100, false},
                                           BoundCase{"FarOut", 400.0f, 400.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, BeforeTheCountdownEndsOnlyThePlayerMoves) {
    StartPlaying();
    g_bPlayStarted = false;
    D3DXVECTOR3 vEnemy;
    g_pEnemyTanks[0]->GetPosition(vEnemy);
    // Counted before the frames and compared afterwards, so the test does not assume that the list
    // starts empty.
    const size_t nMissiles = game.vecMissiles.size();
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 1);
    const D3DXVECTOR3 vPlayer = PlayerAt();

    for (int i = 0; i < 10; i++) Frame();

    D3DXVECTOR3 vEnemyNow;
    g_pEnemyTanks[0]->GetPosition(vEnemyNow);
    EXPECT_TRUE(VecNear(vEnemyNow, vEnemy, 0));
    EXPECT_EQ(game.vecMissiles.size(), nMissiles);
    EXPECT_FALSE(VecNear(PlayerAt(), vPlayer, 0.5f)) << "the player drives during the countdown";
}

TEST_F(UpdateTest, ProjectilesThatReachTheGroundAreSpentTogetherAndTheirListDropsThem) {
    StartPlaying();
    Frame();
    const float ground = g_pTerrain->getHeight(50, 50);
    // Touching the ground already counts as landing, hence the shell at exactly the ground height.
    // The two spent shells are neighbours in the list, so a removal loop that steps on after
    // erasing would miss the second. The third, 40 above, must survive their removal.
    CBullet* pFirst = ProjectileAt(game.vecMissiles, D3DXVECTOR3(50, ground, 50));  // exactly on it
    CBullet* pSecond = ProjectileAt(game.vecMissiles, D3DXVECTOR3(52, ground - 3, 50));
    CBullet* pFlying = ProjectileAt(game.vecMissiles, D3DXVECTOR3(54, ground + 40, 50));
    const size_t nBursts = game.vecFloorParticles.size();

    Frame();

    ASSERT_EQ(game.vecMissiles.size(), 1u);
    EXPECT_EQ(game.vecMissiles[0], pFlying);
    EXPECT_TRUE(pFlying->bActive);
    EXPECT_EQ(game.vecFloorParticles.size(), nBursts + 2);
    for (CBullet* pSpent : {pFirst, pSecond})
        EXPECT_EQ(std::find(game.vecGameObjects.begin(), game.vecGameObjects.end(), pSpent),
                  game.vecGameObjects.end())
            << "a spent projectile is deleted and leaves the game objects";
    EXPECT_NE(std::find(game.vecGameObjects.begin(), game.vecGameObjects.end(), pFlying),
              game.vecGameObjects.end());
}

TEST_F(UpdateTest, ASpentPlayerShellTakesItsOwnMuzzleFlash) {
    StartPlaying();
    Frame();
    const float ground = g_pTerrain->getHeight(0, 100);
    CBullet* pFlying = ProjectileAt(game.vecPlayerBullets, D3DXVECTOR3(0, ground + 50, 100));
    CBullet* pLanding = ProjectileAt(game.vecPlayerBullets, D3DXVECTOR3(0, ground - 1, 100));
    game.AddFireParticles(D3DXVECTOR3(0, 0, 0));
    game.AddFireParticles(D3DXVECTOR3(1, 0, 0));
    // The landing shell is second in its list but its flash comes first of the two. With no
    // earlier flashes, the shell has index 1 and its flash index 0. Removal by matching index
    // would take the flying shell's flash, so the game has to follow pMuzzleFlash.
    CParticleSystem* pLandingFlash = game.vecFireParticles[game.vecFireParticles.size() - 2];
    CParticleSystem* pFlyingFlash = game.vecFireParticles.back();
    // Paired the other way round from their list places.
    pLanding->pMuzzleFlash = pLandingFlash;
    pFlying->pMuzzleFlash = pFlyingFlash;
    const size_t nFlashes = game.vecFireParticles.size();

    Frame();

    EXPECT_EQ(game.vecPlayerBullets, std::vector<CBullet*>{pFlying});
    ASSERT_EQ(game.vecFireParticles.size(), nFlashes - 1);
    EXPECT_EQ(game.vecFireParticles.back(), pFlyingFlash) << "the landing shell took its own flash";
    EXPECT_EQ(pFlying->pMuzzleFlash, pFlyingFlash);
}

// Two limits keep the camera from flipping back and forth near one line. The eye at 251 brings the
// close mode although the tank is at 245. After that a tank at 241 keeps it, and 239 returns to
// chase.
TEST_F(UpdateTest, TheCameraComesInCloseBeyond250AndGoesBackInside240) {
    StartPlaying();
    g_nCameraMode = CAMERA_MODE_CHASE;
    Frame();
    D3DXVECTOR3 vEye(251, 50, 0);
    g_camera.SetPosition(&vEye);
    g_pPlayerTank->SetPosition(D3DXVECTOR3(245, 0, 0));
    Frame();
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CLOSE);

    g_pPlayerTank->SetPosition(D3DXVECTOR3(241, 0, 0));
    g_bHitTower = true;  // keep the tank where it was put
    Frame();
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CLOSE) << "240 < x: still close";

    g_pPlayerTank->SetPosition(D3DXVECTOR3(239, 0, 0));
    Frame();
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CHASE);

    // In chase the eye stands 20 over the tank; the view is set on the device.
    D3DXVECTOR3 vEyeNow;
    g_camera.GetPosition(&vEyeNow);
    EXPECT_NEAR(vEyeNow.y, PlayerAt().y + g_fCloseCameraHeight, 1e-3) << "placed by the close camera";
    // A view matrix has 1 in this corner, while a matrix left all zero has 0, so a value other
    // than zero shows that a view was handed to the device.
    const D3DMATRIX& view = platform::testing::NullDeviceRecord().state.view;
    EXPECT_NE(view._44, 0.0f);
}

}  // namespace
