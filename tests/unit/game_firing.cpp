// Firing: each shooter's fire-rate gap on the fake clock, and what a shot
// sets up: the projectile in its gun's frame, its lists, flash and sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTankCanon.h"
#include "entities/PlayerTankCanon.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "shell/Sound.h"

namespace {

using gametest::GameCoreTest;
using gametest::VecNear;
namespace pt = platform::testing;

D3DXMATRIX Frame(float fYaw, float fPitch, D3DXVECTOR3 vAt) {
    D3DXMATRIX matRotation, matTranslation, matFrame;
    D3DXMatrixRotationYawPitchRoll(&matRotation, fYaw, fPitch, 0.0f);
    D3DXMatrixTranslation(&matTranslation, vAt.x, vAt.y, vAt.z);
    D3DXMatrixMultiply(&matFrame, &matRotation, &matTranslation);
    return matFrame;
}

// The shooters without the rest of the scene: the player's gun, five enemy
// guns and four launchers, each in a frame of its own, and the game's sounds.
class FiringTest : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        if (HasFatalFailure()) return;
        pt::ResetSound();
        InitialiseSound();
        for (CD3DTimer* pTimer : Timers()) {
            pTimer->Init();
            pTimer->ResetSeconds();
        }
        pGun = new CPlayerTankCanon;
        pGun->fMuzzleDistance = PLAYER_CANON_MUZZLE_DISTANCE;
        pGun->matWorld = Frame(0.7f, -0.2f, D3DXVECTOR3(10.0f, 5.0f, -20.0f));
        g_pPlayerTankCanon = pGun;
        for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
            game.pEnemyTankCanons[i] = new CEnemyTankCanon;
            game.pEnemyTankCanons[i]->fMuzzleDistance = 6.0f + i;
            game.pEnemyTankCanons[i]->matWorld = Frame(0.3f * i, 0.0f, D3DXVECTOR3(30.0f * i, 2.0f, 40.0f));
        }
        for (int i = 0; i < AI_MEN_COUNT; i++) {
            game.vecLaunchers.push_back(new CAIMenLauncher);
            game.vecLaunchers[i]->matWorld = Frame(-0.5f * i, 0.4f, D3DXVECTOR3(-100.0f, 60.0f, 25.0f * i));
        }
    }
    void TearDown() override {
        // The test owns the projectiles here: no scene was loaded to own them.
        for (CGameObject* p : game.vecGameObjects) delete p;
        game.vecGameObjects.clear();
        game.vecPlayerBullets.clear();
        game.vecEnemyBullets.clear();
        game.vecMissiles.clear();
        game.ClearEffects();
        g_pPlayerTankCanon = nullptr;
        delete pGun;
        for (CEnemyTankCanon*& p : game.pEnemyTankCanons) {
            delete p;
            p = nullptr;
        }
        for (CAIMenLauncher* p : game.vecLaunchers) delete p;
        game.vecLaunchers.clear();
        ShutdownSound();
        pt::ResetSound();
        // No game was loaded, so no Shutdown releases the device's fonts.
        for (ID3DXFont** ppFont : {&g_pDirectXManager->pHudFont, &g_pDirectXManager->pLargeFont}) {
            if (*ppFont) (*ppFont)->Release();
            *ppFont = nullptr;
        }
        GameCoreTest::TearDown();
    }

    std::vector<CD3DTimer*> Timers() {
        std::vector<CD3DTimer*> timers{&game.playerFireTimer};
        for (CD3DTimer& t : game.enemyTankFireTimers) timers.push_back(&t);
        for (CD3DTimer& t : game.aiMenFireTimers) timers.push_back(&t);
        return timers;
    }
    // Render's last step: every fire-rate timer advances once per frame.
    void AdvanceTimers() {
        for (CD3DTimer* pTimer : Timers()) pTimer->Update();
    }
    // Frames of 100 ms with no shot asked for.
    void IdleFrames(int nFrames) {
        for (int i = 0; i < nFrames; i++) {
            pt::AdvanceFakeClockMs(100);
            AdvanceTimers();
        }
    }
    size_t Projectiles() const {
        return game.vecPlayerBullets.size() + game.vecEnemyBullets.size() + game.vecMissiles.size();
    }
    static std::vector<std::string> PlayingFiles() {
        std::vector<std::string> files;
        for (int ch : pt::PlayingChannels()) files.push_back(pt::SoundChannelState(ch).file);
        return files;
    }

    CGame game;
    CPlayerTankCanon* pGun = nullptr;
};

// ---------------------------------------------------------------- fire-rate gaps

struct GapCase {
    const char* name;
    std::function<void(CGame&)> request;  // one frame's request to fire
    int nGap;                              // whole seconds that must have passed
};

class FireGap : public FiringTest, public ::testing::WithParamInterface<GapCase> {};

// Wherever the shot falls in its timer's one-second window, a held request
// fires again more than nGap and at most nGap + 1 seconds later.
TEST_P(FireGap, HeldFireComesAgainOnlyAfterTheGap) {
    const GapCase& c = GetParam();
    for (int nPhase = 0; nPhase < 10; nPhase++) {
        SCOPED_TRACE("shot " + std::to_string(nPhase) + " frames into the window");
        IdleFrames(60 + nPhase);  // a long pause: the first request fires at once
        size_t nBefore = Projectiles();
        pt::AdvanceFakeClockMs(100);
        c.request(game);
        AdvanceTimers();
        ASSERT_EQ(Projectiles(), nBefore + 1);

        int nFrames = 0;
        nBefore = Projectiles();
        while (Projectiles() == nBefore && nFrames < 100) {
            pt::AdvanceFakeClockMs(100);
            nFrames++;
            c.request(game);
            AdvanceTimers();
        }
        ASSERT_EQ(Projectiles(), nBefore + 1) << "one shot at the end of the gap";
        EXPECT_GT(nFrames * 100, c.nGap * 1000);
        EXPECT_LE(nFrames * 100, (c.nGap + 1) * 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shooters, FireGap,
    ::testing::Values(GapCase{"Player", [](CGame& g) { g.PlayerFire(); }, 1},
                      GapCase{"EnemyTank", [](CGame& g) { g.EnemyFire(2, true, false); }, 3},
                      GapCase{"MissileMan", [](CGame& g) { g.EnemyFire(3, false, true); }, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FiringTest, ARefusedShotChangesNothingNotEvenTheTimer) {
    IdleFrames(5);
    for (CD3DTimer* pTimer : Timers()) pTimer->ResetSeconds();
    // The bound itself does not allow a shot: the player at 1, the enemies at 3.
    while (game.playerFireTimer.GetSeconds() < 1) IdleFrames(1);
    ASSERT_EQ(game.playerFireTimer.GetSeconds(), 1);
    game.PlayerFire();
    EXPECT_EQ(game.playerFireTimer.GetSeconds(), 1);
    while (game.enemyTankFireTimers[0].GetSeconds() < 3) IdleFrames(1);
    ASSERT_EQ(game.enemyTankFireTimers[0].GetSeconds(), 3);
    ASSERT_EQ(game.aiMenFireTimers[0].GetSeconds(), 3);
    game.EnemyFire(0, true, true);
    EXPECT_EQ(game.enemyTankFireTimers[0].GetSeconds(), 3);
    EXPECT_EQ(game.aiMenFireTimers[0].GetSeconds(), 3);
    EXPECT_EQ(Projectiles(), 0u);
    EXPECT_TRUE(game.vecGameObjects.empty());
    EXPECT_TRUE(game.vecFireParticles.empty());
    EXPECT_TRUE(PlayingFiles().empty());

    EXPECT_TRUE(game.CanPlayerFire());
    EXPECT_EQ(game.playerFireTimer.GetSeconds(), 0) << "an allowed shot starts the count anew";
    EXPECT_FALSE(game.CanPlayerFire());
}

TEST_F(FiringTest, EachShooterHasItsOwnTimer) {
    IdleFrames(40);
    game.EnemyFire(1, true, true);  // a shell and a missile in one call
    EXPECT_EQ(game.vecEnemyBullets.size(), 1u);
    EXPECT_EQ(game.vecMissiles.size(), 1u);
    EXPECT_EQ(game.enemyTankFireTimers[1].GetSeconds(), 0);
    EXPECT_EQ(game.aiMenFireTimers[1].GetSeconds(), 0);
    for (int i : {0, 2, 3, 4}) EXPECT_GT(game.enemyTankFireTimers[i].GetSeconds(), 3) << "tank " << i;
    for (int i : {0, 2, 3}) EXPECT_GT(game.aiMenFireTimers[i].GetSeconds(), 3) << "man " << i;
    EXPECT_GT(game.playerFireTimer.GetSeconds(), 1);

    game.EnemyFire(1, false, false);  // asks for neither
    game.EnemyFire(2, false, true);   // only the missile man's timer is asked
    EXPECT_EQ(game.vecEnemyBullets.size(), 1u);
    EXPECT_EQ(game.vecMissiles.size(), 2u);
    EXPECT_GT(game.enemyTankFireTimers[2].GetSeconds(), 3);
}

// A shooter that does not exist fires nothing and leaves every timer alone.
TEST_F(FiringTest, AShooterThatDoesNotExistFiresNothing) {
    IdleFrames(40);
    delete game.pEnemyTankCanons[4];
    game.pEnemyTankCanons[4] = nullptr;
    delete game.vecLaunchers.back();
    game.vecLaunchers.pop_back();  // three launchers left

    game.EnemyFire(-1, true, true);
    game.EnemyFire(ENEMY_TANK_COUNT, true, false);
    game.EnemyFire(4, true, false);
    game.EnemyFire(3, false, true);
    game.EnemyFire(AI_MEN_COUNT, false, true);
    EXPECT_EQ(Projectiles(), 0u);
    EXPECT_GT(game.enemyTankFireTimers[4].GetSeconds(), 3);
    EXPECT_GT(game.aiMenFireTimers[3].GetSeconds(), 3);
    EXPECT_FALSE(game.CanEnemyTankFire(ENEMY_TANK_COUNT));
    EXPECT_FALSE(game.CanAIMenFire(-1));

    g_pPlayerTankCanon = nullptr;
    game.PlayerFire();
    EXPECT_EQ(Projectiles(), 0u);
    EXPECT_GT(game.playerFireTimer.GetSeconds(), 1);
}

// ---------------------------------------------------------------- a shot's set-up

struct ShotCase {
    const char* name;
    std::function<void(CGame&)> fire;
    std::vector<CBullet*> CGame::*list;
    std::function<D3DXMATRIX(CGame&)> frame;
    const char* mesh;
    std::function<float(CGame&)> startZ;
    float gravity;
    float drag;
    float speed;
    bool flash;
    const char* sample;
};

class Shot : public FiringTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(Shot, StartsInItsGunsFrameAndJoinsItsLists) {
    const ShotCase& c = GetParam();
    IdleFrames(45);
    ASSERT_TRUE(PlayingFiles().empty());
    c.fire(game);

    const std::vector<CBullet*>& list = game.*c.list;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Projectiles(), 1u) << "only its own list";
    CBullet* p = list[0];
    EXPECT_EQ(game.vecGameObjects, std::vector<CGameObject*>{p});

    EXPECT_EQ(p->strMeshFile, c.mesh);
    EXPECT_NE(p->pBoundingBox, nullptr) << "its mesh was loaded";
    const D3DXMATRIX matFrame = c.frame(game);
    EXPECT_EQ(std::memcmp(&p->matParent, &matFrame, sizeof matFrame), 0);
    EXPECT_EQ(p->fScale, 1.0f);
    EXPECT_EQ(p->fGravity, c.gravity);
    EXPECT_EQ(p->fDrag, c.drag);
    EXPECT_TRUE(VecNear(p->vVelocity, D3DXVECTOR3(0.0f, 0.0f, c.speed), 0));
    const D3DXVECTOR3 vStart(0.0f, 0.0f, c.startZ(game));
    EXPECT_TRUE(VecNear(p->vLocalPosition, vStart, 0));
    D3DXVECTOR3 vMuzzle;
    D3DXVec3TransformCoord(&vMuzzle, &vStart, &matFrame);
    EXPECT_TRUE(VecNear(p->vMuzzlePosition, vMuzzle));
    EXPECT_EQ(p->strKind, KIND_BULLET);
    EXPECT_TRUE(p->bActive);

    if (c.flash) {
        ASSERT_EQ(game.vecFireParticles.size(), 1u);
        EXPECT_TRUE(VecNear(game.vecFireParticles[0]->vEmitterPosition, p->vMuzzlePosition, 0));
    } else {
        EXPECT_TRUE(game.vecFireParticles.empty());
    }
    EXPECT_TRUE(game.vecFloorParticles.empty());
    EXPECT_TRUE(game.vecTankParticles.empty());
    EXPECT_EQ(PlayingFiles(), std::vector<std::string>{c.sample});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Shot,
    ::testing::Values(
        ShotCase{"PlayerShell", [](CGame& g) { g.PlayerFire(); }, &CGame::vecPlayerBullets,
                 [](CGame&) { return g_pPlayerTankCanon->matWorld; }, "./models/Bullet.X",
                 [](CGame&) { return g_pPlayerTankCanon->fMuzzleDistance; }, -0.98f, 0.02f, 3.0f, true,
                 "./Sounds/fire.wav"},
        ShotCase{"EnemyShell", [](CGame& g) { g.EnemyFire(3, true, false); }, &CGame::vecEnemyBullets,
                 [](CGame& g) { return g.pEnemyTankCanons[3]->matWorld; }, "./models/Bullet.X",
                 [](CGame& g) { return g.pEnemyTankCanons[3]->fMuzzleDistance; }, -0.98f, 0.02f, 3.0f, true,
                 "./Sounds/fire.wav"},
        ShotCase{"Missile", [](CGame& g) { g.EnemyFire(2, false, true); }, &CGame::vecMissiles,
                 [](CGame& g) { return g.vecLaunchers[2]->matWorld; }, "./models/missile.X",
                 [](CGame&) { return 3.0f; }, 0.0f, 0.0f, 2.0f, false, "./Sounds/rocket_launcher.mp3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every player shot brings its own flash, so a spent shell can always take
// the flash of its own index.
TEST_F(FiringTest, ShotsJoinTheListsInTheOrderTheyAreFired) {
    IdleFrames(45);
    game.PlayerFire();
    game.EnemyFire(0, true, false);
    game.EnemyFire(0, false, true);
    IdleFrames(25);
    game.PlayerFire();
    ASSERT_EQ(game.vecPlayerBullets.size(), 2u);
    ASSERT_EQ(game.vecGameObjects.size(), 4u);
    EXPECT_EQ(game.vecGameObjects[0], game.vecPlayerBullets[0]);
    EXPECT_EQ(game.vecGameObjects[1], game.vecEnemyBullets[0]);
    EXPECT_EQ(game.vecGameObjects[2], game.vecMissiles[0]);
    EXPECT_EQ(game.vecGameObjects[3], game.vecPlayerBullets[1]);
    EXPECT_EQ(game.vecFireParticles.size(), 3u) << "two player flashes and one enemy flash, none for the missile";
}

}  // namespace
