// Levels, lives and enemy respawn: the level won by its flags with the next
// level's enemies and fog, the player's deaths and lives, and destroyed enemy
// tanks brought back at their starts.
#include <gtest/gtest.h>

#include "entities/EnemyTank.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"

namespace {

using gametest::GameCoreTest;
using gametest::VecNear;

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
