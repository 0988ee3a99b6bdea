// Levels, lives and enemy respawn: the level won by its flags with the next
// level's enemies and fog, the player's deaths and lives, and destroyed enemy
// tanks brought back at their starts.
#include <gtest/gtest.h>

#include <cstring>

#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "entities/StaticMesh.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "shell/RenderStates.h"

namespace {

using gametest::GameCoreTest;
using gametest::LoadedGameTest;
using gametest::VecNear;
namespace pt = platform::testing;

DWORD RenderState(D3DRENDERSTATETYPE state) { return pt::NullDeviceRecord().state.renderStates[state]; }

float FogDensity() {
    const DWORD dw = RenderState(D3DRS_FOGDENSITY);
    float f;
    std::memcpy(&f, &dw, sizeof f);
    return f;
}

// A level well under way: some flags taken, the player hurt and moved.
class LevelTest : public LoadedGameTest {
protected:
    void SetUp() override {
        LoadedGameTest::SetUp();
        if (HasFatalFailure()) return;
        SetGameState(STATE_PLAYING);
        // A fog no level sets, to see what a check changes.
        g_pDirectXManager->GetDevice()->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_EXP2);
        SetFogDensity(0.5f);
        g_pPlayerTank->SetPosition(D3DXVECTOR3(100, 20, 100));
        g_pPlayerTank->fHealth = 40.0f;
        g_pPlayerTank->nLives = 2;
        g_pPlayerTank->nScore = 230;
        g_vecFlags[3]->bActive = false;
        game.bAddWheelParticles = false;
    }
    void StartLevel(int nLevel) {
        game.SetLevel(nLevel);
        game.nActiveEnemies = nLevel;
        game.ActivateEnemies();
    }
};

struct LevelCase {
    int level;
    float densityAfter;   // the fog density once the next level has begun
    DWORD vertexModeAfter;
};

class LevelWon : public LevelTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LevelWon, BeginsTheNextLevelWithOneMoreEnemyAndItsFog) {
    const LevelCase& c = GetParam();
    StartLevel(c.level);
    game.nFlagsLeft = 0;

    game.CheckLevelProgress();

    EXPECT_EQ(game.GetLevel(), c.level + 1);
    EXPECT_EQ(game.nActiveEnemies, c.level + 1);
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) EXPECT_EQ(g_pEnemyTanks[i]->bActive, i <= c.level) << "tank " << i;
    EXPECT_FLOAT_EQ(FogDensity(), c.densityAfter);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), c.vertexModeAfter);
    // The level starts over: the player at the start with full lives and
    // health, every flag standing again, new wheel dust due.
    D3DXVECTOR3 v;
    g_pPlayerTank->GetPosition(v);
    EXPECT_TRUE(VecNear(v, game.vPlayerStart, 0));
    EXPECT_EQ(g_pPlayerTank->nLives, 3);
    EXPECT_FLOAT_EQ(g_pPlayerTank->fHealth, 100.0f);
    EXPECT_EQ(game.nFlagsLeft, 5);
    EXPECT_TRUE(g_vecFlags[3]->bActive);
    EXPECT_TRUE(game.bAddWheelParticles);
    EXPECT_TRUE(g_bRestartGetReady);
    EXPECT_EQ(g_pPlayerTank->nScore, 230);
    EXPECT_EQ(GetGameState(), STATE_PLAYING);

    // The flags are back: the next check changes nothing.
    game.CheckLevelProgress();
    EXPECT_EQ(game.GetLevel(), c.level + 1);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWon,
                         ::testing::Values(LevelCase{1, 0.0019f, D3DFOG_EXP2}, LevelCase{2, 0.002f, D3DFOG_EXP2},
                                           LevelCase{3, 0.5f, D3DFOG_LINEAR}, LevelCase{4, 0.0f, D3DFOG_EXP}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(LevelTest, AfterTheLastLevelTheScoreIsCheckedAndTheLevelStays) {
    StartLevel(5);
    game.nFlagsLeft = 0;
    game.CheckLevelProgress();
    EXPECT_EQ(GetGameState(), STATE_HIGH_SCORE_CHECK);
    EXPECT_EQ(game.GetLevel(), 5);
    EXPECT_EQ(game.nActiveEnemies, 5);
    EXPECT_EQ(game.nFlagsLeft, 5) << "the level was reset";
    EXPECT_EQ(g_pPlayerTank->nLives, 3);
    EXPECT_TRUE(g_vecFlags[3]->bActive);
    EXPECT_FLOAT_EQ(FogDensity(), 0.5f);
}

// Level five is entered with exponential fog of density 0 (also after level
// four's linear fog).
TEST_F(LevelTest, LevelFiveClearsTheFogAgain) {
    StartLevel(3);
    game.nFlagsLeft = 0;
    game.CheckLevelProgress();
    ASSERT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));
    game.nFlagsLeft = 0;
    game.CheckLevelProgress();
    EXPECT_EQ(game.GetLevel(), 5);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_EXP));
    EXPECT_FLOAT_EQ(FogDensity(), 0.0f);
    for (CEnemyTank* p : g_pEnemyTanks) EXPECT_TRUE(p->bActive);
}

// Only levels 4 and 5 set the fog mode: a new game puts the first level's
// exponential fog back, or levels 1 to 3 would keep level 4's linear fog.
TEST_F(LevelTest, ANewGameAfterOneThatEndedInLevelFourHasTheFirstLevelsFog) {
    StartLevel(3);
    game.nFlagsLeft = 0;
    game.CheckLevelProgress();
    ASSERT_EQ(game.GetLevel(), 4);
    ASSERT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_LINEAR));

    SetGameState(STATE_MENU);
    game.Update();
    game.Update();  // the level's density follows from the menu's second frame
    EXPECT_EQ(game.GetLevel(), 1);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_EXP));
    EXPECT_FLOAT_EQ(FogDensity(), 0.0f);

    // Level 2's density then fogs as it should.
    SetGameState(STATE_PLAYING);
    game.nFlagsLeft = 0;
    game.CheckLevelProgress();
    EXPECT_EQ(game.GetLevel(), 2);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_EXP));
    EXPECT_FLOAT_EQ(FogDensity(), 0.0019f);
}

struct UnfinishedCase {
    int level;
    int state;
    float density;  // after the check
};

class LevelNotWon : public LevelTest, public ::testing::WithParamInterface<UnfinishedCase> {};

// Flags still standing, or a level outside the game's: only the first
// level's fog is set, on every call and in every state.
TEST_P(LevelNotWon, ChangesNothingButTheFirstLevelsFog) {
    const UnfinishedCase& c = GetParam();
    game.SetLevel(c.level);
    SetGameState(c.state);
    game.nFlagsLeft = c.level >= 1 && c.level <= 5 ? 1 : 0;
    game.CheckLevelProgress();
    EXPECT_EQ(game.GetLevel(), c.level);
    EXPECT_EQ(GetGameState(), c.state);
    EXPECT_FLOAT_EQ(FogDensity(), c.density);
    EXPECT_EQ(RenderState(D3DRS_FOGVERTEXMODE), static_cast<DWORD>(D3DFOG_EXP2));
    EXPECT_EQ(g_pPlayerTank->nLives, 2) << "no reset";
    EXPECT_FALSE(g_vecFlags[3]->bActive);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelNotWon,
                         ::testing::Values(UnfinishedCase{1, STATE_PLAYING, 0.0f}, UnfinishedCase{1, STATE_MENU, 0.0f},
                                           UnfinishedCase{1, STATE_SCORES, 0.0f},
                                           UnfinishedCase{3, STATE_PLAYING, 0.5f},
                                           UnfinishedCase{5, STATE_PLAYING, 0.5f},
                                           UnfinishedCase{0, STATE_PLAYING, 0.5f},
                                           UnfinishedCase{6, STATE_PLAYING, 0.5f}));

struct DeathCase {
    const char* name;
    int lives;
    float health;
    bool respawn;
    int livesAfter;
    int stateAfter;
};

class PlayerDeath : public LevelTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(PlayerDeath, TakesALifeAndBringsTheTankBackOrEndsTheGame) {
    const DeathCase& c = GetParam();
    g_pPlayerTank->nLives = c.lives;
    g_pPlayerTank->fHealth = c.health;
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) g_pEnemyTanks[i]->SetPosition(D3DXVECTOR3(-50.0f * i, 5, 33));
    g_pEnemyTanks[4]->SetState(ENEMY_TANK_DEAD);
    g_pEnemyTanks[4]->nHealth = -10;
    const D3DXVECTOR3 vOldStart = game.vPlayerStart;

    game.CheckPlayerDeath();

    EXPECT_EQ(g_pPlayerTank->nLives, c.livesAfter);
    EXPECT_EQ(GetGameState(), c.stateAfter);
    D3DXVECTOR3 v;
    g_pPlayerTank->GetPosition(v);
    if (c.respawn) {
        EXPECT_TRUE(VecNear(v, vOldStart, 0)) << "the tank goes to the start as it stood";
        EXPECT_FLOAT_EQ(game.vPlayerStart.y, g_pTerrain->getHeight(vOldStart.x, vOldStart.z) + 10.0f);
        EXPECT_FLOAT_EQ(g_pPlayerTank->fHealth, 100.0f);
        ASSERT_EQ(game.vecRespawnParticles.size(), 1u);
        EXPECT_TRUE(VecNear(game.vecRespawnParticles[0]->vEmitterPosition, game.vPlayerStart, 0));
        // Every enemy goes back, hidden ones too; nothing else of theirs changes.
        for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
            g_pEnemyTanks[i]->GetPosition(v);
            EXPECT_TRUE(VecNear(v, game.vEnemyStart[i], 0)) << "tank " << i;
        }
        EXPECT_FALSE(g_pEnemyTanks[3]->bActive);
        EXPECT_EQ(g_pEnemyTanks[4]->GetState(), ENEMY_TANK_DEAD);
        EXPECT_EQ(g_pEnemyTanks[4]->nHealth, -10);
    } else {
        EXPECT_TRUE(VecNear(v, D3DXVECTOR3(100, 20, 100), 0));
        EXPECT_FLOAT_EQ(g_pPlayerTank->fHealth, c.health);
        EXPECT_TRUE(VecNear(game.vPlayerStart, vOldStart, 0));
        EXPECT_TRUE(game.vecRespawnParticles.empty());
        g_pEnemyTanks[1]->GetPosition(v);
        EXPECT_TRUE(VecNear(v, D3DXVECTOR3(-50, 5, 33), 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerDeath,
    ::testing::Values(DeathCase{"Alive", 3, 0.5f, false, 3, STATE_PLAYING},
                      DeathCase{"HealthExactlyZero", 3, 0.0f, true, 2, STATE_PLAYING},
                      DeathCase{"LastLifeBelowZero", 1, -5.0f, true, 0, STATE_PLAYING},
                      DeathCase{"NoLivesLeft", 0, 100.0f, false, 0, STATE_HIGH_SCORE_CHECK},
                      DeathCase{"NoLivesLeftAndDead", 0, -5.0f, false, 0, STATE_HIGH_SCORE_CHECK},
                      DeathCase{"NegativeLives", -1, 0.0f, false, -1, STATE_PLAYING}),
    [](const ::testing::TestParamInfo<DeathCase>& info) { return info.param.name; });

// With three lives the third death ends the game, on the check after it.
TEST_F(LevelTest, TheThirdDeathEndsTheGameOnTheNextCheck) {
    g_pPlayerTank->nLives = PLAYER_LIVES;
    for (int nDeath = 1; nDeath <= 3; nDeath++) {
        g_pPlayerTank->fHealth = -20.0f;
        game.CheckPlayerDeath();
        EXPECT_EQ(g_pPlayerTank->nLives, 3 - nDeath);
        EXPECT_FLOAT_EQ(g_pPlayerTank->fHealth, 100.0f);
        EXPECT_EQ(GetGameState(), STATE_PLAYING);
    }
    EXPECT_EQ(game.vecRespawnParticles.size(), 3u);
    game.CheckPlayerDeath();
    EXPECT_EQ(GetGameState(), STATE_HIGH_SCORE_CHECK);
    EXPECT_EQ(game.vecRespawnParticles.size(), 3u);
}

// Five bare enemy hulls on the game's terrain, with no scene around them.
class RespawnTest : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        if (HasFatalFailure()) return;
        pTerrain = new CTerrain(g_pDirectXManager->GetDevice(), "./textures/terrainTEX/map.raw", 64, 64, 10, 0.5f);
        g_pTerrain = pTerrain;
        for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
            g_pEnemyTanks[i] = new CEnemyTank;
            game.vEnemyStart[i] = D3DXVECTOR3(-200.0f + 100.0f * i, 0.0f, 150.0f - 50.0f * i);
            g_pEnemyTanks[i]->SetPosition(D3DXVECTOR3(5.0f * i, 1.0f, 7.0f));
            g_pEnemyTanks[i]->nHealth = 40;
        }
    }
    void TearDown() override {
        for (CEnemyTank*& p : g_pEnemyTanks) {
            delete p;
            p = nullptr;
        }
        for (CParticleSystem* p : game.vecRespawnParticles) delete p;
        game.vecRespawnParticles.clear();
        g_pTerrain = nullptr;
        delete pTerrain;
        GameCoreTest::TearDown();
    }
    CGame game;
    CTerrain* pTerrain = nullptr;
};

TEST_F(RespawnTest, EveryDeadTankComesBackAtItsStartWithAFountainOverTheGround) {
    g_pEnemyTanks[1]->SetState(ENEMY_TANK_DEAD);
    g_pEnemyTanks[1]->nHealth = -20;
    g_pEnemyTanks[3]->SetState(ENEMY_TANK_DEAD);
    g_pEnemyTanks[3]->nHealth = 0;
    g_pEnemyTanks[4]->SetState(ENEMY_TANK_IN_RANGE);
    // Health gone but not yet dead by its own update: this hit does not revive it.
    g_pEnemyTanks[2]->nHealth = 0;
    const D3DXVECTOR3 vStart1 = game.vEnemyStart[1];
    const D3DXVECTOR3 vStart3 = game.vEnemyStart[3];

    game.RespawnEnemyTanks(0);  // the hit tank does not matter

    for (int i : {1, 3}) {
        D3DXVECTOR3 vPos;
        g_pEnemyTanks[i]->GetPosition(vPos);
        EXPECT_TRUE(VecNear(vPos, i == 1 ? vStart1 : vStart3, 0)) << "tank " << i << " stands at its old start";
        EXPECT_EQ(g_pEnemyTanks[i]->nHealth, 100);
        EXPECT_EQ(g_pEnemyTanks[i]->GetState(), ENEMY_TANK_CHASE);
        const D3DXVECTOR3& s = game.vEnemyStart[i];
        EXPECT_FLOAT_EQ(s.y, pTerrain->getHeight(s.x, s.z) + 10.0f) << "the start point is raised";
    }
    ASSERT_EQ(game.vecRespawnParticles.size(), 2u);
    EXPECT_TRUE(VecNear(game.vecRespawnParticles[0]->vEmitterPosition, game.vEnemyStart[1], 0));
    EXPECT_TRUE(VecNear(game.vecRespawnParticles[1]->vEmitterPosition, game.vEnemyStart[3], 0));

    for (int i : {0, 2, 4}) {
        D3DXVECTOR3 vPos;
        g_pEnemyTanks[i]->GetPosition(vPos);
        EXPECT_TRUE(VecNear(vPos, D3DXVECTOR3(5.0f * i, 1.0f, 7.0f), 0)) << "tank " << i << " stays";
        EXPECT_TRUE(VecNear(game.vEnemyStart[i], D3DXVECTOR3(-200.0f + 100.0f * i, 0.0f, 150.0f - 50.0f * i), 0));
    }
    EXPECT_EQ(g_pEnemyTanks[2]->nHealth, 0);
    EXPECT_EQ(g_pEnemyTanks[4]->GetState(), ENEMY_TANK_IN_RANGE);

    // Nobody is dead any more: a second hit brings nothing back.
    game.RespawnEnemyTanks(3);
    EXPECT_EQ(game.vecRespawnParticles.size(), 2u);
}

TEST_F(RespawnTest, ARaisedStartIsWhereTheNextRespawnPutsTheTank) {
    g_pEnemyTanks[0]->SetState(ENEMY_TANK_DEAD);
    game.RespawnEnemyTanks(0);
    const D3DXVECTOR3 vRaised = game.vEnemyStart[0];
    g_pEnemyTanks[0]->SetState(ENEMY_TANK_DEAD);
    game.RespawnEnemyTanks(0);
    D3DXVECTOR3 vPos;
    g_pEnemyTanks[0]->GetPosition(vPos);
    EXPECT_TRUE(VecNear(vPos, vRaised, 0));
    EXPECT_TRUE(VecNear(game.vEnemyStart[0], vRaised, 0)) << "raised once; the height stays";
    EXPECT_EQ(game.vecRespawnParticles.size(), 2u);
}

}  // namespace
