// Firing: each shooter's fire-rate gap on the fake clock, and what a shot
// sets up: the projectile in its gun's frame, its lists, flash and sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTankCanon.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "game/Controls.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "scratch_folder.h"
#include "shell/MouseManager.h"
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
        game.projectileMeshes.Release();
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
        // Only a player shell takes its flash when it lands.
        EXPECT_EQ(p->pMuzzleFlash, c.list == &CGame::vecPlayerBullets ? game.vecFireParticles[0] : nullptr);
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

// ---------------------------------------------------------------- shared meshes

// One player shell, one enemy shell and one missile, each after its gap.
void FireEachKind(CGame& game, const std::function<void(int)>& idle) {
    idle(45);
    game.PlayerFire();
    game.EnemyFire(1, true, true);
}

// The file is read at the first shot only: with it gone afterwards, later
// shots still fly with the same mesh and a box of the same size.
TEST_F(FiringTest, EveryShotOfAFileFliesWithTheMeshReadAtTheFirst) {
    ScratchFolder folder;
    std::filesystem::create_directories("models");
    for (const char* szFile : {"models/Bullet.X", "models/missile.X"})
        std::filesystem::copy_file(std::filesystem::path(TREADMOOR_RUN_DIR) / szFile, szFile);
    pt::CaptureDialogs(true);
    const auto idle = [this](int n) { IdleFrames(n); };
    FireEachKind(game, idle);
    std::filesystem::remove_all("models");
    FireEachKind(game, idle);
    FireEachKind(game, idle);
    EXPECT_TRUE(pt::MessageBoxes().empty());

    CBullet own;
    own.SetMeshFile(std::string(TREADMOOR_RUN_DIR) + "/models/Bullet.X");
    ASSERT_TRUE(own.Load(g_pDirectXManager->GetDevice()));
    std::vector<CBullet*> vecShells = game.vecPlayerBullets;
    vecShells.insert(vecShells.end(), game.vecEnemyBullets.begin(), game.vecEnemyBullets.end());
    ASSERT_EQ(vecShells.size(), 6u);
    ASSERT_EQ(game.vecMissiles.size(), 3u);
    for (CBullet* p : vecShells) {
        EXPECT_EQ(p->pMesh, vecShells[0]->pMesh);
        ASSERT_NE(p->pBoundingBox, nullptr);
        EXPECT_TRUE(VecNear(p->pBoundingBox->aabb.vLocalMin, own.pBoundingBox->aabb.vLocalMin, 0));
        EXPECT_TRUE(VecNear(p->pBoundingBox->aabb.vLocalMax, own.pBoundingBox->aabb.vLocalMax, 0));
    }
    for (CBullet* p : game.vecMissiles) {
        EXPECT_EQ(p->pMesh, game.vecMissiles[0]->pMesh);
        EXPECT_NE(p->pBoundingBox, nullptr);
    }
    ASSERT_NE(vecShells[0]->pMesh, nullptr);
    EXPECT_NE(vecShells[0]->pMesh, game.vecMissiles[0]->pMesh);
    EXPECT_GT(vecShells[0]->pMesh->dwNumMaterials, 0u);
}

// A mesh that cannot be read says so once, not at every shot; the shots
// still fly, without a box, and the other file is not affected.
TEST_F(FiringTest, AShellMeshThatFailsShowsItsBoxOnce) {
    ScratchFolder folder;
    std::filesystem::create_directories("models");
    std::filesystem::copy_file(std::filesystem::path(TREADMOOR_RUN_DIR) / "models/missile.X", "models/missile.X");
    pt::CaptureDialogs(true);
    const auto idle = [this](int n) { IdleFrames(n); };
    for (int i = 0; i < 3; i++) FireEachKind(game, idle);

    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "X mesh loading FAILED: ./models/Bullet.X");
    ASSERT_EQ(game.vecPlayerBullets.size(), 3u);
    ASSERT_EQ(game.vecEnemyBullets.size(), 3u);
    for (CBullet* p : game.vecPlayerBullets) EXPECT_EQ(p->pBoundingBox, nullptr);
    for (CBullet* p : game.vecEnemyBullets) EXPECT_EQ(p->pBoundingBox, nullptr);
    for (CBullet* p : game.vecMissiles) EXPECT_NE(p->pBoundingBox, nullptr);
    // Drawn, a shot without a mesh draws nothing and keeps its empty box.
    game.vecPlayerBullets[0]->Render(g_pDirectXManager->GetDevice());
    AABB box;
    game.vecPlayerBullets[0]->GetBoundingBox(box);
    EXPECT_GT(box.vWorldMin.x, box.vWorldMax.x);
}

// ---------------------------------------------------------------- a long level

// A loaded game in play, driven frame by frame as WinMain's loop does, with
// the fire button held.
class LongPlayTest : public gametest::LoadedGameTest {
protected:
    void SetUp() override {
        LoadedGameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(g_pMouseManager->Init(g_hInstance, g_hWnd));
        nScene = game.vecGameObjects.size();
        SetGameState(STATE_PLAYING);
        SetInputMode(INPUT_MODE_PLAYING);
        SetPauseState(0);
        g_bPlayStarted = true;
        g_bRestartGetReady = false;
        game.nActiveEnemies = ENEMY_TANK_COUNT;
        game.ActivateEnemies();
        game.fLastTick = static_cast<float>(GetTickCount());
    }
    void TearDown() override {
        pt::SetMouseButton(0, false);
        g_pMouseManager->Release();
        pt::ResetInput();
        LoadedGameTest::TearDown();
    }
    void Frame() {
        pt::AdvanceFakeClockMs(16);
        game.fCurrentTick = static_cast<float>(GetTickCount());
        game.fElapsedMs = game.fCurrentTick - game.fLastTick;
        game.fDeltaTime = game.fElapsedMs / 1000;
        game.Update();
        game.Render();
        game.fLastTick = game.fCurrentTick;
        g_pPlayerTank->nLives = PLAYER_LIVES;  // never out of the game
    }
    size_t InFlight() const {
        return game.vecPlayerBullets.size() + game.vecEnemyBullets.size() + game.vecMissiles.size();
    }
    // Every projectile in flight is in the scene once, after the scene's own
    // objects, and nothing else has joined it.
    ::testing::AssertionResult SceneIsLive() const {
        if (game.vecGameObjects.size() != nScene + InFlight())
            return ::testing::AssertionFailure()
                   << game.vecGameObjects.size() << " objects, " << nScene << " + " << InFlight() << " live";
        for (const std::vector<CBullet*>* pList : {&game.vecPlayerBullets, &game.vecEnemyBullets, &game.vecMissiles})
            for (CBullet* p : *pList)
                if (std::count(game.vecGameObjects.begin() + nScene, game.vecGameObjects.end(), p) != 1)
                    return ::testing::AssertionFailure() << "a projectile in flight is not in the scene once";
        for (const std::vector<CParticleSystem*>* pList :
             {&game.vecFireParticles, &game.vecFloorParticles, &game.vecTankParticles, &game.vecRespawnParticles})
            for (CParticleSystem* p : *pList)
                if (p->IsFinished()) return ::testing::AssertionFailure() << "a finished effect is kept";
        return ::testing::AssertionSuccess();
    }

    size_t nScene = 0;
};

TEST_F(LongPlayTest, ManyShotsLeaveTheSceneAndTheEffectListsTheirLiveSize) {
    const pt::D3D9NullRecord& r = pt::NullDeviceRecord();
    Frame();  // the wheel dust starts; nothing fired yet
    ASSERT_EQ(InFlight(), 0u);
    const unsigned nBuffers = r.liveVertexBuffers, nIndexBuffers = r.liveIndexBuffers, nTextures = r.liveTextures;
    pt::SetMouseButton(0, true);
    int nPlayerShots = 0;
    size_t nMostInFlight = 0, nMostEffects = 0;
    for (int i = 0; i < 3000; i++) {  // 48 seconds of play
        const size_t nBefore = game.vecPlayerBullets.size();
        Frame();
        if (game.vecPlayerBullets.size() > nBefore) nPlayerShots++;
        ASSERT_TRUE(SceneIsLive()) << "frame " << i;
        nMostInFlight = std::max(nMostInFlight, InFlight());
        nMostEffects = std::max(nMostEffects, game.vecFireParticles.size() + game.vecFloorParticles.size() +
                                                  game.vecTankParticles.size() + game.vecRespawnParticles.size());
    }
    EXPECT_GE(nPlayerShots, 20) << "the fire button was held";
    EXPECT_LT(nMostInFlight, 40u);
    EXPECT_LT(nMostEffects, 20u);
    EXPECT_EQ(game.vecWheelParticles.size(), 2u) << "the wheel dust stays";

    // With nobody firing, everything in flight lands and every burst ends.
    pt::SetMouseButton(0, false);
    game.nActiveEnemies = 0;
    for (CAIMen* p : g_vecAIMen) p->bActive = false;
    for (int i = 0; i < 2000; i++) Frame();
    EXPECT_EQ(InFlight(), 0u);
    EXPECT_EQ(game.vecGameObjects.size(), nScene);
    EXPECT_TRUE(game.vecFireParticles.empty());
    EXPECT_TRUE(game.vecFloorParticles.empty());
    EXPECT_TRUE(game.vecTankParticles.empty());
    EXPECT_TRUE(game.vecRespawnParticles.empty());
    EXPECT_EQ(game.vecWheelParticles.size(), 2u);
    // Their device objects went with them: once the shared meshes go too,
    // the device holds what it held before the first shot.
    game.projectileMeshes.Release();
    EXPECT_EQ(r.liveVertexBuffers, nBuffers);
    EXPECT_EQ(r.liveIndexBuffers, nIndexBuffers);
    EXPECT_EQ(r.liveTextures, nTextures);
}

// A missile aimed level never comes down: far beyond the wall it is done,
// with no burst, since no one is there to see it.
TEST_F(LongPlayTest, AProjectileFarBeyondTheWallIsDoneWithoutABurst) {
    game.nActiveEnemies = 0;
    for (CAIMen* p : g_vecAIMen) p->bActive = false;
    Frame();
    const auto missile = [this](D3DXVECTOR3 vAt) {
        CBullet* p = new CBullet;
        p->SetMeshFile("./models/missile.X");
        D3DXMATRIX matFrame;
        D3DXMatrixTranslation(&matFrame, vAt.x, vAt.y, vAt.z);
        p->SetParentMatrix(matFrame);
        EXPECT_TRUE(p->LoadShared(g_pDirectXManager->GetDevice(), game.projectileMeshes));
        p->SetPosition(D3DXVECTOR3(0, 0, 0));
        p->SetSpeed(2.0f);
        p->strKind = KIND_BULLET;
        game.vecMissiles.push_back(p);
        game.vecGameObjects.push_back(p);
        return p;
    };
    CBullet* pLeaving = missile(D3DXVECTOR3(0, 500, 2995));
    CBullet* pHigh = missile(D3DXVECTOR3(0, 2990, 0));  // flies along z at that height: stays
    const size_t nBursts = game.vecFloorParticles.size();
    for (int i = 0; i < 3; i++) {
        Frame();
        ASSERT_EQ(game.vecMissiles.size(), 2u) << "at most 3000 out it flies on, frame " << i;
    }
    Frame();  // drawn beyond 3000 in the last frame
    EXPECT_EQ(game.vecMissiles, std::vector<CBullet*>{pHigh});
    EXPECT_EQ(std::count(game.vecGameObjects.begin(), game.vecGameObjects.end(), pLeaving), 0);
    EXPECT_EQ(game.vecGameObjects.size(), nScene + 1);
    EXPECT_EQ(game.vecFloorParticles.size(), nBursts);
}

}  // namespace
