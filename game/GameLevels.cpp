// How a game goes on: levels won by their flags, the player's lives, and
// destroyed enemy tanks brought back at their starts.
#include "entities/EnemyTank.h"
#include "game/Game.h"
#include "render/Terrain.h"

// Called at every player hit on an enemy tank, whichever was hit: every dead
// tank comes back, hidden ones too. A tank that dies of this very hit turns
// dead only in its own next update, so it is not brought back here.
void CGame::RespawnEnemyTanks(int /*nHitTank*/) {
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        CEnemyTank* pTank = g_pEnemyTanks[i];
        if (pTank == nullptr || pTank->GetState() != ENEMY_TANK_DEAD) continue;
        pTank->SetPosition(vEnemyStart[i]);
        pTank->nHealth = FULL_HEALTH;
        pTank->SetState(ENEMY_TANK_CHASE);
        // The fountain rises over the ground; the start point keeps that height.
        vEnemyStart[i].y = g_pTerrain->getHeight(vEnemyStart[i].x, vEnemyStart[i].z) + 10.0f;
        AddRespawnParticles(vEnemyStart[i]);
    }
}
