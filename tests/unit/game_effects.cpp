// The particle effects: each spawner's settings and list, what its system
// releases over the first updates, and clearing the effects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game_core_fixture.h"
#include "render/ParticleSystem.h"

namespace {

using gametest::GameCoreTest;
using gametest::VecNear;
namespace pt = platform::testing;

using Spawner = void (CGame::*)(D3DXVECTOR3);
using EffectList = std::vector<CParticleSystem*> CGame::*;

// One kind of effect: how to spawn it, where it must land and what its system must be set to.
// Spawner and list are member pointers, so the same test body serves all the kinds on its own
// CGame.
struct EffectCase {
    const char* name;
    Spawner spawn;
    EffectList list;
    DWORD limit;
    DWORD releaseCount;
    float releasePeriod;
    float lifetime;
    float pointSize;
    D3DXCOLOR colour;
    D3DXVECTOR3 startVelocity;
    D3DXVECTOR3 gravity;
    float spread;
    bool recycle;
    bool bouncePlane;  // one plane y = 0 that bounces with its full speed
    // Live particles after each of three updates of 0.03 s.
    DWORD liveAfter[3];
};

// Holds the lists that the spawners in the table fill, so a test can check that the four others
// stay empty.
const EffectList kLists[] = {&CGame::vecFireParticles, &CGame::vecFloorParticles, &CGame::vecWheelParticles,
                             &CGame::vecTankParticles, &CGame::vecRespawnParticles};

// With a release period of 0 a system releases at each update that moves time on. Where the count
// equals the limit, all particles come at once; the fountain's 10 of 200 come in steps.
const EffectCase kEffects[] = {
    {"MuzzleFlash", &CGame::AddFireParticles, &CGame::vecFireParticles, 10, 10, 0.0f, 0.2f, 2.0f,
     D3DXCOLOR(1, 0, 0, 0.5f), {0, 0, 0}, {0, 0, 0}, 10.0f, false, false, {10, 10, 10}},
    {"GroundBurst", &CGame::AddFloorParticles, &CGame::vecFloorParticles, 100, 100, 0.0f, 0.6f, 2.0f,
     D3DXCOLOR(1, 1, 0, 0.5f), {0, 0, 0}, {0, 0, 0}, 10.0f, false, false, {100, 100, 100}},
    // The dust comes five at a time once more than 0.05 s have passed.
    {"WheelDust", &CGame::AddWheelParticles, &CGame::vecWheelParticles, 500, 5, 0.05f, 2.0f, 1.0f,
     D3DXCOLOR(1, 0.5f, 0, 1), {0, 5, 0}, {0, 0, 0}, 1.5f, true, false, {0, 5, 5}},
    {"HitBurst", &CGame::AddTankParticles, &CGame::vecTankParticles, 100, 100, 0.0f, 0.6f, 4.0f,
     D3DXCOLOR(0, 1, 0, 0.5f), {0, 0, 0}, {0, 0, 0}, 10.0f, false, false, {100, 100, 100}},
    {"RespawnFountain", &CGame::AddRespawnParticles, &CGame::vecRespawnParticles, 200, 10, 0.0f, 5.0f, 5.0f,
     D3DXCOLOR(0, 1, 1, 1), {0, 0, 0}, {0, -9.8f, 0}, 20.0f, false, true, {10, 20, 30}},
};

class EffectSettings : public GameCoreTest, public ::testing::WithParamInterface<EffectCase> {
protected:
    // ClearEffects keeps the fountains, so they are deleted by hand, and both come before the base
    // tear-down, since the systems hold buffers and textures of its device.
    void TearDown() override {
        game.ClearEffects();
        for (CParticleSystem* p : game.vecRespawnParticles) delete p;
        game.vecRespawnParticles.clear();
        GameCoreTest::TearDown();
    }
    CGame game;
};

TEST_P(EffectSettings, AreTheKindsOwnAndTheSystemJoinsItsListReadyToDraw) {
    const EffectCase& c = GetParam();
    const D3DXVECTOR3 vAt(12.5f, 33.0f, -40.0f);
    // The counts are taken before the spawn and compared as differences, so whatever else is alive
    // on the device does not matter.
    const unsigned buffersBefore = pt::NullDeviceRecord().liveVertexBuffers;
    const unsigned texturesBefore = pt::NullDeviceRecord().liveTextures;

    (game.*c.spawn)(vAt);

    for (EffectList list : kLists) EXPECT_EQ((game.*list).size(), list == c.list ? 1u : 0u);
    // Ends the test if the list is empty, as the next line reads its first entry.
    ASSERT_EQ((game.*c.list).size(), 1u);
    const CParticleSystem* p = (game.*c.list)[0];
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->szTextureFile, nullptr);
    EXPECT_STREQ(p->szTextureFile, "particle.bmp");
    EXPECT_EQ(p->dwParticleLimit, c.limit);
    EXPECT_EQ(p->dwReleaseCount, c.releaseCount);
    EXPECT_FLOAT_EQ(p->fReleasePeriod, c.releasePeriod);
    EXPECT_FLOAT_EQ(p->fLifetime, c.lifetime);
    EXPECT_FLOAT_EQ(p->fPointSize, c.pointSize);
    EXPECT_FLOAT_EQ(p->clrColour.r, c.colour.r);
    EXPECT_FLOAT_EQ(p->clrColour.g, c.colour.g);
    EXPECT_FLOAT_EQ(p->clrColour.b, c.colour.b);
    EXPECT_FLOAT_EQ(p->clrColour.a, c.colour.a);
    EXPECT_TRUE(VecNear(p->vEmitterPosition, vAt, 0));
    EXPECT_TRUE(VecNear(p->vStartVelocity, c.startVelocity, 0));
    EXPECT_TRUE(VecNear(p->vGravity, c.gravity, 0));
    EXPECT_TRUE(VecNear(p->vWind, D3DXVECTOR3(0, 0, 0), 0));
    EXPECT_FLOAT_EQ(p->fVelocitySpread, c.spread);
    EXPECT_EQ(p->bRecycle, c.recycle);
    EXPECT_TRUE(p->bAirResistance);
    if (c.bouncePlane) {
        // Must hold before the plane is read below; the kinds without a bounce must have no plane
        // at all.
        ASSERT_NE(p->pPlanes, nullptr);
        EXPECT_EQ(p->pPlanes->pNext, nullptr) << "exactly one plane";
        EXPECT_TRUE(VecNear(p->pPlanes->vNormal, D3DXVECTOR3(0, 1, 0), 0));
        EXPECT_TRUE(VecNear(p->pPlanes->vPoint, D3DXVECTOR3(0, 0, 0), 0));
        EXPECT_FLOAT_EQ(p->pPlanes->fBounceFactor, 1.0f);
        EXPECT_EQ(p->pPlanes->nResult, COLLISION_BOUNCE);
    } else {
        EXPECT_EQ(p->pPlanes, nullptr);
    }
    // Init ran on the game's device: a point buffer and a texture of its own.
    EXPECT_NE(p->pVertexBuffer, nullptr);
    EXPECT_NE(p->pTexture, nullptr);
    EXPECT_EQ(pt::NullDeviceRecord().liveVertexBuffers, buffersBefore + 1);
    EXPECT_EQ(pt::NullDeviceRecord().liveTextures, texturesBefore + 1);
}

TEST_P(EffectSettings, ReleaseAsTheKindDemandsOverTheFirstUpdates) {
    const EffectCase& c = GetParam();
    (game.*c.spawn)(D3DXVECTOR3(0, 50, 0));
    CParticleSystem* p = (game.*c.list)[0];
    for (int i = 0; i < 3; i++) {
        // Three steps reach 0.09 s, less than the shortest lifetime of 0.2 s, so no particle dies
        // and the count shows releases alone. For the dust, 0.03 s is too early, 0.06 s releases
        // five, and at 0.09 s another 0.05 s have not yet passed.
        p->Update(0.03f);
        EXPECT_EQ(p->dwLiveCount, c.liveAfter[i]) << "after update " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EffectSettings, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<EffectCase>& info) { return info.param.name; });

// Every spawn is a system of its own, even at the same point.
TEST_F(GameCoreTest, EachSpawnMakesANewSystemAtTheEndOfItsList) {
    CGame game;
    game.AddFireParticles(D3DXVECTOR3(1, 0, 0));
    game.AddFireParticles(D3DXVECTOR3(2, 0, 0));
    game.AddFireParticles(D3DXVECTOR3(2, 0, 0));
    ASSERT_EQ(game.vecFireParticles.size(), 3u);
    // Entries 1 and 2 were spawned at the same point and must still be two separate systems.
    EXPECT_NE(game.vecFireParticles[1], game.vecFireParticles[2]);
    EXPECT_TRUE(VecNear(game.vecFireParticles[0]->vEmitterPosition, D3DXVECTOR3(1, 0, 0), 0));
    EXPECT_TRUE(VecNear(game.vecFireParticles[1]->vEmitterPosition, D3DXVECTOR3(2, 0, 0), 0));
    // This game is a local of the test, so its systems are cleared here, before the fixture
    // releases the device.
    game.ClearEffects();
}

// The fountain makes its 200 points ten an update, then stops.
TEST_F(GameCoreTest, ARespawnFountainReleasesTwoHundredOverTwentyUpdates) {
    CGame game;
    game.AddRespawnParticles(D3DXVECTOR3(0, 30, 0));
    CParticleSystem* p = game.vecRespawnParticles[0];
    p->Update(0.0f);
    EXPECT_EQ(p->dwLiveCount, 0u) << "no release while time stands still";
    // Nineteen steps of ten give 190, the twentieth reaches the limit of 200 and the one after
    // adds nothing. All this takes about 0.2 s of a 5 s lifetime, so no death disturbs the count.
    for (int i = 0; i < 19; i++) p->Update(0.01f);
    EXPECT_EQ(p->dwLiveCount, 190u);
    p->Update(0.01f);
    EXPECT_EQ(p->dwLiveCount, 200u);
    p->Update(0.01f);
    EXPECT_EQ(p->dwLiveCount, 200u);
    delete p;
    game.vecRespawnParticles.clear();
}

TEST_F(GameCoreTest, ClearEffectsDeletesFourListsAndKeepsTheRespawnFountains) {
    CGame game;
    const unsigned buffersBefore = pt::NullDeviceRecord().liveVertexBuffers;
    game.AddFireParticles(D3DXVECTOR3(0, 0, 0));
    game.AddFireParticles(D3DXVECTOR3(0, 0, 0));
    game.AddFloorParticles(D3DXVECTOR3(0, 0, 0));
    game.AddWheelParticles(D3DXVECTOR3(0, 0, 0));
    game.AddWheelParticles(D3DXVECTOR3(0, 0, 0));
    game.AddTankParticles(D3DXVECTOR3(0, 0, 0));
    game.AddRespawnParticles(D3DXVECTOR3(0, 0, 0));
    // A slot emptied elsewhere is passed over.
    game.vecTankParticles.push_back(nullptr);
    CParticleSystem* pFountain = game.vecRespawnParticles[0];
    // Two flashes, one ground burst, two dusts, one hit burst and one fountain make seven systems
    // with a vertex buffer each. The null entry adds none.
    EXPECT_EQ(pt::NullDeviceRecord().liveVertexBuffers, buffersBefore + 7);

    game.ClearEffects();

    EXPECT_TRUE(game.vecFireParticles.empty());
    EXPECT_TRUE(game.vecFloorParticles.empty());
    EXPECT_TRUE(game.vecWheelParticles.empty());
    EXPECT_TRUE(game.vecTankParticles.empty());
    ASSERT_EQ(game.vecRespawnParticles.size(), 1u);
    // The same address as before, so the fountain was kept and not replaced by a new one.
    EXPECT_EQ(game.vecRespawnParticles[0], pFountain);
    EXPECT_EQ(pt::NullDeviceRecord().liveVertexBuffers, buffersBefore + 1) << "six systems were deleted";

    game.ClearEffects();  // nothing left to clear
    EXPECT_EQ(game.vecRespawnParticles.size(), 1u);
    delete pFountain;
    game.vecRespawnParticles.clear();
}

// ---------------------------------------------------------------- finished effects

// A frame of play with nobody else about: no enemy tank out, the missile men
// down, so that the only effects are the ones a test makes.
class FinishedEffect : public gametest::LoadedGameTest, public ::testing::WithParamInterface<EffectCase> {
protected:
    void SetUp() override {
        LoadedGameTest::SetUp();
        if (HasFatalFailure()) return;
        SetGameState(STATE_PLAYING);
        SetPauseState(0);
        g_bPlayStarted = true;
        g_bRestartGetReady = false;
        // Set before ActivateEnemies, so that it runs with a count of no tanks.
        game.nActiveEnemies = 0;
        game.ActivateEnemies();
        for (CGameObject* p : game.vecGameObjects)
            if (p->strKind == KIND_AI_MEN) p->bActive = false;
        // Run before any test effect is made, so that the two dust systems are already there and
        // the list sizes taken later have a steady base.
        Frame();  // the wheel dust starts
        ASSERT_EQ(game.vecWheelParticles.size(), 2u);
    }
    // Moves the fake clock and the game's frame time by the same 16 ms, so code that reads either
    // sees the same step.
    void Frame() {
        pt::AdvanceFakeClockMs(16);
        game.fDeltaTime = 0.016f;
        game.Update();
    }
};

// A burst stays in its list while anything of it shows and is gone once its
// last particle has died; a fountain the same, after releasing all 200; the
// wheel dust, which recycles, stays all the while.
TEST_P(FinishedEffect, LeavesItsListOnceItsLastParticleHasDied) {
    const EffectCase& c = GetParam();
    // A reference to the game's own list, so the search in the loop sees the system leave; a copy
    // would hold it for good.
    const std::vector<CParticleSystem*>& list = game.*c.list;
    const size_t nBefore = list.size();
    (game.*c.spawn)(D3DXVECTOR3(0, 10, 0));
    ASSERT_EQ(list.size(), nBefore + 1);
    CParticleSystem* pSystem = list.back();
    // The time between the first and the last release. The fountain needs 200 / 10 = 20 releases,
    // so 19 frames or 0.304 s; a burst that comes all at once gives 0.
    const float fReleaseSpan = 0.016f * (c.limit / c.releaseCount - 1);
    int nFrames = 0;
    // The system may be deleted once it has left the list, so its address is compared and never
    // followed. The limit of 1000 frames, 16 s, ends the loop if it never leaves; the fountain
    // needs a little over 5.3 s.
    while (std::find(list.begin(), list.end(), pSystem) != list.end() && nFrames < 1000) {
        Frame();
        nFrames++;
        EXPECT_EQ(game.vecWheelParticles.size(), 2u);
    }
    const float fGone = 0.016f * nFrames;
    // The allowed span is about two frames wide. For the muzzle flash it runs from 0.199 to 0.233
    // s, which frame 13 at 0.208 s and frame 14 at 0.224 s meet. The small margin below absorbs
    // rounding.
    EXPECT_GE(fGone, c.lifetime + fReleaseSpan - 0.001f) << "not before its last particle died";
    EXPECT_LE(fGone, c.lifetime + fReleaseSpan + 0.033f) << "at the update in which it died";
    EXPECT_EQ(list.size(), nBefore);
    // 200 frames are 3.2 s, longer than the dust's lifetime of 2 s, so its first particles have
    // run out and it must live on by recycling them.
    for (int i = 0; i < 200; i++) Frame();
    EXPECT_EQ(game.vecWheelParticles.size(), 2u) << "the dust recycles and stays";
    EXPECT_NE(game.vecWheelParticles[0]->pLiveParticles, nullptr);
}

// Leaves out the kinds that recycle, here the wheel dust: it would never leave its list, and the
// wait would run to its limit.
std::vector<EffectCase> Bursts() {
    std::vector<EffectCase> v;
    for (const EffectCase& c : kEffects)
        if (!c.recycle) v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Kinds, FinishedEffect, ::testing::ValuesIn(Bursts()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
