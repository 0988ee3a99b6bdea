// The frame update: the work of each game state, and the play frame's
// order, bounds, projectiles and camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "entities/AIMen.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankTower.h"
#include "entities/StaticMesh.h"
#include "game/Controls.h"
#include "game/HighScores.h"
#include "game_core_fixture.h"
#include "scratch_folder.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "shell/Colours.h"
#include "shell/MouseManager.h"
#include "shell/Sound.h"

namespace {

using gametest::LoadedGameTest;
using gametest::VecNear;

D3DXVECTOR3 ToView(const D3DMATRIX& view, const D3DXVECTOR3& p) {
    D3DXVECTOR3 v;
    const D3DXMATRIX m(view);
    D3DXVec3TransformCoord(&v, &p, &m);
    return v;
}

class UpdateTest : public LoadedGameTest {
protected:
    // Play with the countdown over and no key or button held; a tower met in
    // an earlier test's last pass keeps no frame from recording the tank.
    void StartPlaying() {
        SetGameState(STATE_PLAYING);
        SetInputMode(INPUT_MODE_PLAYING);
        SetPauseState(0);
        g_bPlayStarted = true;
        g_bRestartGetReady = false;
        g_bHitTower = false;
    }
    void Frame() {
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
        D3DXMATRIX frame;
        D3DXMatrixTranslation(&frame, vAt.x, vAt.y, vAt.z);
        pBullet->SetParentMatrix(frame);
        pBullet->SetPosition(D3DXVECTOR3(0, 0, 0));
        pBullet->strKind = KIND_BULLET;
        pBullet->bActive = true;
        game.vecGameObjects.push_back(pBullet);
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
    // The first missile man and the first enemy tank could fire at once:
    // the player stands within the man's reach and the tank's range, and
    // every fire timer is well past its gap.
    g_pPlayerTank->SetPosition(D3DXVECTOR3(200, 0, -200));
    g_pEnemyTanks[0]->SetPosition(D3DXVECTOR3(200, 0, -170));
    g_pEnemyTanks[0]->SetState(ENEMY_TANK_IN_RANGE);
    g_vecAIMen[0]->SetState(AI_MEN_IN_RANGE);
    for (CD3DTimer& t : game.enemyTankFireTimers) t.nSeconds = 10;
    for (CD3DTimer& t : game.aiMenFireTimers) t.nSeconds = 10;
    D3DXVECTOR3 vEnemy;
    g_pEnemyTanks[0]->GetPosition(vEnemy);
    const size_t nMissiles = game.vecMissiles.size();
    const size_t nShells = game.vecEnemyBullets.size();
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 1);
    const D3DXVECTOR3 vPlayer = PlayerAt();
    const D3DMATRIX viewBefore = platform::testing::NullDeviceRecord().state.view;

    for (int i = 0; i < 10; i++) Frame();

    D3DXVECTOR3 vEnemyNow;
    g_pEnemyTanks[0]->GetPosition(vEnemyNow);
    EXPECT_TRUE(VecNear(vEnemyNow, vEnemy, 0));
    EXPECT_EQ(game.vecMissiles.size(), nMissiles);
    EXPECT_EQ(game.vecEnemyBullets.size(), nShells);
    EXPECT_EQ(game.aiMenFireTimers[0].nSeconds, 10) << "no missile was asked for";
    EXPECT_EQ(game.enemyTankFireTimers[0].nSeconds, 10) << "no shell was asked for";
    EXPECT_FALSE(VecNear(PlayerAt(), vPlayer, 0.5f)) << "the player drives during the countdown";
    const D3DMATRIX& viewNow = platform::testing::NullDeviceRecord().state.view;
    EXPECT_EQ(std::memcmp(&viewNow, &viewBefore, sizeof viewNow), 0) << "the view is not placed again";

    // Once the countdown is over the same frame fires both.
    g_bPlayStarted = true;
    Frame();
    EXPECT_EQ(game.vecMissiles.size(), nMissiles + 1);
    EXPECT_EQ(game.vecEnemyBullets.size(), nShells + 1);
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
    const D3DMATRIX& view = platform::testing::NullDeviceRecord().state.view;
    EXPECT_NE(view._44, 0.0f);
    // The frame that switched back still looked from close by: 7 over the
    // tank and 10 behind.
    EXPECT_NEAR(ToView(view, PlayerAt()).y, -g_fCloseCameraHeight, 1e-3f);
    EXPECT_NEAR(ToView(view, PlayerAt()).z, 10.0f, 0.1f);
}

// Where the camera's eye was left by the last frame and where the tank is
// now, and which camera the frame uses and leaves for the next.
struct CameraCase {
    const char* name;
    int modeBefore;
    float eyeX, eyeZ;        // the eye the last frame placed
    float playerX, playerZ;  // the tank this frame
    bool close;              // the frame looks from close by
    int modeAfter;
};

class CameraRule : public UpdateTest, public ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraRule, PlacesTheViewBehindAndAboveTheTankAlongTheTurret) {
    const CameraCase& c = GetParam();
    StartPlaying();
    g_bRestartGetReady = true;  // no collision may move the tank
    g_bHitTower = true;         // nor the arena bound put it back elsewhere
    game.vPlayerLastPosition = D3DXVECTOR3(c.playerX, 0, c.playerZ);
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 0);
    g_pPlayerTank->SetPosition(D3DXVECTOR3(c.playerX, 0, c.playerZ));
    // The look follows the turret as it was last drawn, not the hull.
    g_pPlayerTankTower->fYaw = 30.0f;
    game.Render();
    const D3DXVECTOR3 vEye(c.eyeX, 40, c.eyeZ);
    g_camera.SetPosition(&vEye);
    g_nCameraMode = c.modeBefore;

    Frame();

    EXPECT_EQ(g_nCameraMode, c.modeAfter);
    const D3DXVECTOR3 vPlayer = PlayerAt();
    ASSERT_NEAR(vPlayer.x, c.playerX, 1e-3);
    ASSERT_NEAR(vPlayer.z, c.playerZ, 1e-3);
    const float fHeight = c.close ? 7.0f : 20.0f;
    const float fBehind = c.close ? 10.0f : 70.0f;
    EXPECT_FLOAT_EQ(g_fCloseCameraHeight, 7.0f);
    D3DXVECTOR3 vEyeNow;
    g_camera.GetPosition(&vEyeNow);
    EXPECT_TRUE(VecNear(vEyeNow, vPlayer + D3DXVECTOR3(0, fHeight, 0), 1e-3f));

    // The view's look axis is the turret's aim, level but for a y of -0.01.
    D3DXVECTOR3 vLook = g_pPlayerTankTower->vAimDirection;
    ASSERT_GT(std::fabs(vLook.x), 0.1f) << "the turret is turned";
    vLook.y = -0.01f;
    D3DXVec3Normalize(&vLook, &vLook);
    const D3DMATRIX& view = platform::testing::NullDeviceRecord().state.view;
    EXPECT_TRUE(VecNear(D3DXVECTOR3(view._13, view._23, view._33), vLook, 1e-5f));
    EXPECT_TRUE(VecNear(D3DXVECTOR3(view._12, view._22, view._32), D3DXVECTOR3(0, 1, 0), 0));
    // The tank lands straight ahead, below the eye and that far in front of
    // it (a little more, for the look's slight tilt down).
    EXPECT_TRUE(VecNear(ToView(view, vPlayer), D3DXVECTOR3(0, -fHeight, fBehind - fHeight * vLook.y),
                        1e-3f));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CameraRule,
    ::testing::Values(
        CameraCase{"ChaseInTheMiddle", CAMERA_MODE_CHASE, 0, 0, 10, -20, false, CAMERA_MODE_CHASE},
        CameraCase{"EyeOn250StaysChase", CAMERA_MODE_CHASE, 250, -250, 245, -245, false,
                   CAMERA_MODE_CHASE},
        CameraCase{"EyeBeyond250XComesClose", CAMERA_MODE_CHASE, 250.5f, 0, 245, 0, true,
                   CAMERA_MODE_CLOSE},
        CameraCase{"EyeBeyondMinus250ZComesClose", CAMERA_MODE_CHASE, 0, -250.5f, 0, -245, true,
                   CAMERA_MODE_CLOSE},
        CameraCase{"EyeBeyondMinus250XComesClose", CAMERA_MODE_CHASE, -250.5f, 0, -245, 0, true,
                   CAMERA_MODE_CLOSE},
        CameraCase{"EyeBeyond250ZComesClose", CAMERA_MODE_CHASE, 0, 250.5f, 0, 245, true,
                   CAMERA_MODE_CLOSE},
        // The close camera goes back for the next frame once the tank is
        // strictly inside 240, and not on the bound itself.
        CameraCase{"CloseOn240Stays", CAMERA_MODE_CLOSE, 240, 0, 240, 0, true, CAMERA_MODE_CLOSE},
        CameraCase{"CloseOnMinus240ZStays", CAMERA_MODE_CLOSE, 0, -240, 0, -240, true,
                   CAMERA_MODE_CLOSE},
        CameraCase{"CloseInside240GoesBack", CAMERA_MODE_CLOSE, 239.5f, 0, 239.5f, -239.5f, true,
                   CAMERA_MODE_CHASE},
        // An eye left beyond 250 brings the close camera for one frame even
        // with the tank far inside.
        CameraCase{"EyeBeyondWithTheTankInside", CAMERA_MODE_CHASE, 251, 0, 100, 0, true,
                   CAMERA_MODE_CHASE}),
    [](const auto& info) { return std::string(info.param.name); });


// ---------------------------------------------------------------- the play frame through Update

namespace pt = platform::testing;

// Play driven by the player's own keys and mouse.
class PlayFrameTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(g_pMouseManager->Init(g_hInstance, g_hWnd));
        StartPlaying();
    }
    void TearDown() override {
        pt::SetMouseButton(0, false);
        g_pMouseManager->Release();
        UpdateTest::TearDown();
    }
    // Two frames of play, each drawn: a carried part is drawn a frame behind
    // its carrier, so the guns and launchers then stand on their carriers,
    // and a shot starts in the air and flies on.
    void PlayAndDrawTwice() {
        for (int i = 0; i < 2; i++) {
            Frame();
            game.Render();
        }
    }
    // Every fire timer well past its gap, so that any shooter asked to fire does.
    void ArmEveryFireTimer() {
        game.playerFireTimer.nSeconds = 10;
        for (CD3DTimer& t : game.enemyTankFireTimers) t.nSeconds = 10;
        for (CD3DTimer& t : game.aiMenFireTimers) t.nSeconds = 10;
    }
};

TEST_F(PlayFrameTest, CollisionsWaitWhileTheGetReadyOfALevelResetIsOn) {
    // The tank stands on the ground at the first flag, its box and the
    // flag's drawn there.
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 0);
    g_pPlayerTank->SetPosition(D3DXVECTOR3(30, 0, 20));
    g_bRestartGetReady = true;
    Frame();
    game.Render();
    ASSERT_TRUE(g_vecFlags[0]->bActive);
    ASSERT_EQ(game.nFlagsLeft, FLAG_COUNT);

    g_bRestartGetReady = true;
    Frame();
    EXPECT_TRUE(g_vecFlags[0]->bActive) << "no collision is tested in the get-ready";
    EXPECT_EQ(game.nFlagsLeft, FLAG_COUNT);

    g_bRestartGetReady = false;
    Frame();
    EXPECT_FALSE(g_vecFlags[0]->bActive);
    EXPECT_EQ(game.nFlagsLeft, FLAG_COUNT - 1);
}

TEST_F(PlayFrameTest, OnlyEnemyTanksOfTheLevelThatAreInRangeFire) {
    PlayAndDrawTwice();
    game.nActiveEnemies = 3;
    game.ActivateEnemies();
    g_pPlayerTank->SetPosition(D3DXVECTOR3(0, 0, 0));
    g_pEnemyTanks[0]->SetPosition(D3DXVECTOR3(0, 0, 200));   // of the level, far off
    g_pEnemyTanks[1]->SetPosition(D3DXVECTOR3(30, 0, 0));    // of the level, in range
    g_pEnemyTanks[2]->SetPosition(D3DXVECTOR3(-150, 0, 0));  // of the level, far off
    g_pEnemyTanks[3]->SetPosition(D3DXVECTOR3(0, 0, -30));   // beyond the level's count
    g_pEnemyTanks[3]->SetState(ENEMY_TANK_IN_RANGE);
    ArmEveryFireTimer();
    const size_t nShells = game.vecEnemyBullets.size();

    Frame();

    EXPECT_EQ(g_pEnemyTanks[1]->GetState(), ENEMY_TANK_IN_RANGE);
    EXPECT_EQ(g_pEnemyTanks[0]->GetState(), ENEMY_TANK_CHASE);
    EXPECT_EQ(game.vecEnemyBullets.size(), nShells + 1);
    // The shot started the count of its own tank's timer anew.
    const int expectedSeconds[ENEMY_TANK_COUNT] = {10, 0, 10, 10, 10};
    for (int i = 0; i < ENEMY_TANK_COUNT; i++)
        EXPECT_EQ(game.enemyTankFireTimers[i].nSeconds, expectedSeconds[i]) << "tank " << i;
}

TEST_F(PlayFrameTest, OnlyActiveMissileMenInRangeFire) {
    PlayAndDrawTwice();
    // Within reach of the first man only.
    g_pPlayerTank->SetPosition(D3DXVECTOR3(200, 0, -200));
    ArmEveryFireTimer();
    const size_t nMissiles = game.vecMissiles.size();

    Frame();

    ASSERT_EQ(g_vecAIMen[0]->GetState(), AI_MEN_IN_RANGE);
    EXPECT_EQ(game.vecMissiles.size(), nMissiles + 1);
    const int expectedSeconds[AI_MEN_COUNT] = {0, 10, 10, 10};
    for (int i = 0; i < AI_MEN_COUNT; i++)
        EXPECT_EQ(game.aiMenFireTimers[i].nSeconds, expectedSeconds[i]) << "man " << i;

    // Killed, he still watches the player but fires no more.
    g_vecAIMen[0]->bActive = false;
    ArmEveryFireTimer();
    Frame();
    EXPECT_EQ(g_vecAIMen[0]->GetState(), AI_MEN_IN_RANGE);
    EXPECT_EQ(game.aiMenFireTimers[0].nSeconds, 10);
    EXPECT_EQ(game.vecMissiles.size(), nMissiles + 1);
}

TEST_F(PlayFrameTest, HeldFireShootsOnlyWhileTheButtonIsDown) {
    PlayAndDrawTwice();
    ArmEveryFireTimer();
    const size_t nShells = game.vecPlayerBullets.size();
    Frame();
    EXPECT_EQ(game.vecPlayerBullets.size(), nShells);
    EXPECT_EQ(game.playerFireTimer.nSeconds, 10);

    pt::SetMouseButton(0, true);
    Frame();
    EXPECT_EQ(game.vecPlayerBullets.size(), nShells + 1);
    EXPECT_EQ(game.playerFireTimer.nSeconds, 0) << "the shot starts the count anew";
}

// Pausing with fire held: the frame on which play resumes still has the
// flags of the frame on which P was pressed, and fires once; the frame after
// reads the controls afresh.
TEST_F(PlayFrameTest, TheResumeFrameRunsWithTheFlagsOfThePauseFrame) {
    PlayAndDrawTwice();
    const size_t nShells = game.vecPlayerBullets.size();
    pt::SetMouseButton(0, true);
    pt::PressKey('P');
    Frame();
    EXPECT_EQ(GetPauseState(), 1);
    EXPECT_TRUE(g_bFire);
    EXPECT_EQ(game.vecPlayerBullets.size(), nShells) << "the pause frame runs no play";
    pt::ReleaseKey('P');
    pt::SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(GetInputMode(), INPUT_MODE_PAUSED);
    EXPECT_TRUE(g_bFire) << "the paused controls leave the flags alone";

    ArmEveryFireTimer();
    pt::PressKey(VK_SPACE);
    Frame();
    pt::ReleaseKey(VK_SPACE);
    EXPECT_EQ(GetPauseState(), 0);
    EXPECT_EQ(game.vecPlayerBullets.size(), nShells + 1);

    ArmEveryFireTimer();
    Frame();
    EXPECT_FALSE(g_bFire);
    EXPECT_EQ(game.vecPlayerBullets.size(), nShells + 1);
}

TEST_F(PlayFrameTest, ThrustFromThisFramesControlsMovesTheTankOnlyFromTheNextFrame) {
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 0);
    g_pPlayerTank->SetPosition(D3DXVECTOR3(0, 0, 0));
    Frame();
    const D3DXVECTOR3 vStart = PlayerAt();

    pt::PressKey('W');
    Frame();
    const D3DXVECTOR3 vAfterOne = PlayerAt();
    EXPECT_NEAR(vAfterOne.x, vStart.x, 1e-5f);
    EXPECT_NEAR(vAfterOne.z, vStart.z, 1e-5f);
    EXPECT_TRUE(VecNear(g_pPlayerTank->vVelocity, D3DXVECTOR3(0, 0, 0), 0));
    const D3DXVECTOR3 vThrust = g_pPlayerTank->vThrust;
    ASSERT_GT(D3DXVec3Length(&vThrust), 0.5f) << "the controls gave thrust";

    Frame();
    pt::ReleaseKey('W');
    // The thrust of the first frame, over the second frame's time.
    const D3DXVECTOR3 vAfterTwo = PlayerAt();
    EXPECT_NEAR(vAfterTwo.x - vAfterOne.x, vThrust.x * game.fDeltaTime, 1e-5f);
    EXPECT_NEAR(vAfterTwo.z - vAfterOne.z, vThrust.z * game.fDeltaTime, 1e-5f);
    EXPECT_GT(std::fabs(vAfterTwo.z - vAfterOne.z) + std::fabs(vAfterTwo.x - vAfterOne.x), 1e-3f);
}

TEST_F(PlayFrameTest, TheWheelDustIsMadeOnceAndFollowsTheRearCorners) {
    ASSERT_TRUE(game.bAddWheelParticles);
    ASSERT_TRUE(game.vecWheelParticles.empty());
    Frame();
    ASSERT_EQ(game.vecWheelParticles.size(), 2u);
    const std::vector<CParticleSystem*> vecMade = game.vecWheelParticles;
    EXPECT_FALSE(game.bAddWheelParticles);

    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 0);
    g_pPlayerTank->SetPosition(D3DXVECTOR3(-120, 0, 80));
    for (int i = 0; i < 4; i++) Frame();

    EXPECT_EQ(game.vecWheelParticles, vecMade) << "no more systems are made";
    EXPECT_TRUE(VecNear(game.vecWheelParticles[0]->vEmitterPosition, g_pPlayerTank->vCorners[2], 1e-4f));
    EXPECT_TRUE(VecNear(game.vecWheelParticles[1]->vEmitterPosition, g_pPlayerTank->vCorners[3], 1e-4f));
    EXPECT_TRUE(VecNear(g_pPlayerTank->vCorners[2], D3DXVECTOR3(-120, g_pPlayerTank->vCorners[2].y, 80), 10))
        << "the corners are the moved tank's";
}

TEST_F(PlayFrameTest, ThePrepareSoundPlaysOncePerLevel) {
    ASSERT_NE(g_pPrepareStream, nullptr);
    // Stopped after each frame, so that every request would start it again.
    auto PrepareStartsAfterFrames = [&](int nFrames) {
        for (int i = 0; i < nFrames; i++) {
            Frame();
            FSOUND_Stream_Stop(g_pPrepareStream);
        }
        return pt::StreamStarts(g_pPrepareStream);
    };
    EXPECT_EQ(PrepareStartsAfterFrames(1), 1);
    EXPECT_EQ(PrepareStartsAfterFrames(4), 1);

    game.nFlagsLeft = 0;  // the level is won: the next one begins
    EXPECT_EQ(PrepareStartsAfterFrames(1), 2);
    EXPECT_EQ(game.GetLevel(), 2);
    EXPECT_EQ(PrepareStartsAfterFrames(3), 2);
}

TEST_F(PlayFrameTest, WinningTheFifthLevelReachesTheNameEntryInTheSameUpdate) {
    Frame();
    game.SetLevel(5);
    g_pPlayerTank->nScore = 90;
    game.nFlagsLeft = 0;

    Frame();

    EXPECT_EQ(GetGameState(), STATE_ENTER_NAME);
    EXPECT_EQ(g_nPendingScore, 90);
    EXPECT_EQ(game.GetLevel(), 5) << "the level stays the last until the menu";
    EXPECT_EQ(game.nFlagsLeft, FLAG_COUNT) << "the flags are back";
}

// ---------------------------------------------------------------- a death in contact

// What the player's tank touches, as last drawn, when its health is used up.
enum Contact { TOUCHES_ENEMY_TANK, TOUCHES_TOWER, TOUCHES_TWO_TOUCHING_TANKS };

struct ContactCase {
    const char* name;
    Contact contact;
    bool dies;
};

class ContactFrame : public PlayFrameTest, public ::testing::WithParamInterface<ContactCase> {
protected:
    static D3DXVECTOR3 TankAt(int i) {
        D3DXVECTOR3 v;
        g_pEnemyTanks[i]->GetPosition(v);
        return v;
    }
    static ::testing::AssertionResult SameGroundSpot(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol) {
        return VecNear(D3DXVECTOR3(a.x, 0, a.z), D3DXVECTOR3(b.x, 0, b.z), tol);
    }
};

// The collisions of a frame see the boxes of the last drawing, taken where the
// tank died; a push-back then must not take it back there from its start.
TEST_P(ContactFrame, ADeathEndsTheFrameAtTheStartsAndOtherwiseThePushBackActs) {
    const ContactCase& c = GetParam();
    game.nActiveEnemies = 2;
    game.ActivateEnemies();
    // Out in the field with the enemy tanks on it, or at the foot of a tower.
    const D3DXVECTOR3 vSpot = c.contact == TOUCHES_TOWER ? D3DXVECTOR3(265, 0, -280) : D3DXVECTOR3(50.8f, 0, 6.7f);
    g_pPlayerTank->vVelocity = D3DXVECTOR3(0, 0, 0);
    g_pPlayerTank->SetPosition(vSpot);
    auto PlaceEnemy = [](int i, D3DXVECTOR3 v) {
        v.y = g_pTerrain->getHeight(v.x, v.z) + 2.0f;
        g_pEnemyTanks[i]->SetPosition(v);
    };
    if (c.contact != TOUCHES_TOWER) PlaceEnemy(0, vSpot + D3DXVECTOR3(0, 0, 8));
    if (c.contact == TOUCHES_TWO_TOUCHING_TANKS) PlaceEnemy(1, vSpot + D3DXVECTOR3(4, 0, 14));
    // Before the countdown ends nothing meets anything; these frames fill the
    // position history with the spot.
    g_bPlayStarted = false;
    for (int i = 0; i < 3; i++) Frame();
    game.Render();
    AABB boxPlayer, boxOther;
    g_pPlayerTank->GetBoundingBox(boxPlayer);
    if (c.contact == TOUCHES_TOWER)
        game.vecTowers[0]->GetBoundingBox(boxOther);
    else
        g_pEnemyTanks[0]->GetBoundingBox(boxOther);
    ASSERT_TRUE(BoxesOverlap(&boxPlayer, &boxOther)) << "the tank touches what it should";
    if (c.contact == TOUCHES_TWO_TOUCHING_TANKS) {
        AABB boxSecond;
        g_pEnemyTanks[1]->GetBoundingBox(boxSecond);
        ASSERT_TRUE(BoxesOverlap(&boxOther, &boxSecond)) << "the enemy tanks touch";
    }
    const D3DXVECTOR3 vStart = game.vPlayerStart;
    g_bPlayStarted = true;
    g_pPlayerTank->fHealth = c.dies ? 0.0f : 100.0f;
    g_pPlayerTank->vVelocity = D3DXVECTOR3(3, 0, 3);  // a tank not pushed back would move on

    Frame();

    EXPECT_EQ(g_pPlayerTank->nLives, c.dies ? PLAYER_LIVES - 1 : PLAYER_LIVES);
    EXPECT_TRUE(VecNear(g_pPlayerTank->vVelocity, D3DXVECTOR3(0, 0, 0), 0)) << "pushed back";
    if (!c.dies) {
        EXPECT_TRUE(SameGroundSpot(PlayerAt(), vSpot, 1e-3f)) << "back where it stood";
        if (c.contact == TOUCHES_TWO_TOUCHING_TANKS) {
            EXPECT_TRUE(SameGroundSpot(TankAt(0), vSpot + D3DXVECTOR3(0, 0, 8), 1e-3f)) << "the lower tank went back";
        }
        return;
    }
    const float fStep = ENEMY_TANK_SPEED + 0.01f;  // an enemy tank's chasing step, and a little
    EXPECT_TRUE(SameGroundSpot(PlayerAt(), vStart, 1e-3f)) << "the tank is back at its start";
    for (int i = 0; i < 2; i++) EXPECT_TRUE(SameGroundSpot(TankAt(i), game.vEnemyStart[i], fStep)) << "tank " << i;

    // Drawn there, it stays there.
    game.Render();
    Frame();
    EXPECT_TRUE(SameGroundSpot(PlayerAt(), vStart, 1e-3f)) << "a frame later";
    for (int i = 0; i < 2; i++) EXPECT_TRUE(SameGroundSpot(TankAt(i), game.vEnemyStart[i], 2 * fStep)) << "tank " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, ContactFrame,
                         ::testing::Values(ContactCase{"DiesTouchingAnEnemyTank", TOUCHES_ENEMY_TANK, true},
                                           ContactCase{"DiesTouchingATower", TOUCHES_TOWER, true},
                                           ContactCase{"DiesTouchingTwoTouchingTanks", TOUCHES_TWO_TOUCHING_TANKS, true},
                                           ContactCase{"LivesTouchingAnEnemyTank", TOUCHES_ENEMY_TANK, false},
                                           ContactCase{"LivesTouchingATower", TOUCHES_TOWER, false},
                                           ContactCase{"LivesTouchingTwoTouchingTanks", TOUCHES_TWO_TOUCHING_TANKS, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a name typed, then a new game

// Hands the queued key messages to the window, whose records the name entry reads.
void DeliverKeyMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

void ExpectNoControlFlag() {
    const std::pair<const char*, bool*> flags[] = {
        {"forward", &g_bForward},        {"backward", &g_bBackward}, {"turn left", &g_bTurnLeft},
        {"turn right", &g_bTurnRight},   {"brake", &g_bBrake},       {"tower left", &g_bTowerLeft},
        {"tower right", &g_bTowerRight}, {"canon up", &g_bCanonUp},  {"canon down", &g_bCanonDown},
        {"fire", &g_bFire}};
    for (const auto& flag : flags) EXPECT_FALSE(*flag.second) << flag.first;
}

// The name is typed as a quick typist does, each key still held while the
// next goes down: the play keys in it, P among them, act on the name only,
// and the next game plays, unpaused, with no control of the name's set.
TEST_F(PlayFrameTest, TheKeysOfANameActOnTheNameOnly) {
    Frame();  // play, with what it draws from the run folder
    {
        ScratchFolder scores;  // the name's row goes to a table of this test's own
        g_pPlayerTank->nScore = 30;
        g_pPlayerTank->nLives = 0;
        Frame();  // the game ends
        Frame();  // the empty table has room
        ASSERT_EQ(GetGameState(), STATE_ENTER_NAME);

        const int nameKeys[] = {'W', 'A', 'S', 'D', VK_SPACE, 'P', VK_RETURN};
        int nHeld = 0;
        for (int vk : nameKeys) {
            pt::PressKey(vk);
            DeliverKeyMessages();
            Frame();
            if (nHeld) pt::ReleaseKey(nHeld);
            DeliverKeyMessages();
            nHeld = vk;
            EXPECT_EQ(GetPauseState(), 0) << "after key " << vk;
        }
        pt::ReleaseKey(nHeld);
        DeliverKeyMessages();
        ASSERT_EQ(GetGameState(), STATE_SCORES);
        EXPECT_EQ(scores.Read("score.txt"), "WASDP 30\n");
    }
    ExpectNoControlFlag();

    // Back to the menu and into a new game, which starts on the frame after G.
    Frame();
    for (int vk : {'B', 'G'}) {
        pt::PressKey(vk);
        Frame();
        pt::ReleaseKey(vk);
    }
    ASSERT_EQ(GetGameState(), STATE_MENU);
    Frame();
    ASSERT_EQ(GetGameState(), STATE_PLAYING);
    EXPECT_EQ(GetPauseState(), 0);
    EXPECT_EQ(GetInputMode(), INPUT_MODE_PLAYING) << "the frame played";
    ExpectNoControlFlag();
    EXPECT_TRUE(VecNear(g_pPlayerTank->vThrust, D3DXVECTOR3(0, 0, 0), 0)) << "no control acted";

    // Play answers its keys: Esc asks to leave.
    pt::PressKey(VK_ESCAPE);
    Frame();
    pt::ReleaseKey(VK_ESCAPE);
    EXPECT_EQ(GetGameState(), STATE_EXIT_CONFIRM);
}

}  // namespace
