// How a game goes on: levels won by their flags, the player's lives, and
// destroyed enemy tanks brought back at their starts.
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "render/Terrain.h"
#include "shell/RenderStates.h"
#include "shell/Sound.h"

const int LEVEL_COUNT = 5;

// Runs at the start of every Update, in every state: the flags taken in one
// frame's collisions end the level at the start of the next. ResetLevel puts
// the flags back, so each level ends once.
void CGame::CheckLevelProgress() {
    const int nCurrentLevel = GetLevel();

    // The first level is clear of fog, whatever the last game left.
    if (nCurrentLevel == 1) SetFogDensity(0.0f);

    if (nCurrentLevel >= 1 && nCurrentLevel < LEVEL_COUNT) {
        if (nFlagsLeft != 0) return;
        StopSpareSound();
        SetLevel(nCurrentLevel + 1);
        ResetLevel();
        nActiveEnemies = nCurrentLevel + 1;
        ActivateEnemies();
        switch (nCurrentLevel + 1) {
            case 2:
                SetFogDensity(0.0019f);
                break;
            case 3:
                SetFogDensity(0.002f);
                break;
            case 4:
                // Linear over the start and end that InitialiseFog set.
                SetFogVertexMode(D3DFOG_LINEAR);
                break;
            case 5:
                SetFogVertexMode(D3DFOG_EXP);
                SetFogDensity(0.0f);
                break;
            default:
                break;
        }
        bAddWheelParticles = true;
    } else if (nCurrentLevel == LEVEL_COUNT) {
        if (nFlagsLeft != 0) return;
        // Won: the level stays the last until the menu starts a new game.
        StopSpareSound();
        SetGameState(STATE_HIGH_SCORE_CHECK);
        ResetLevel();
    }
}

// Lives are tested before health: the death that takes the last life still
// brings the tank back, and the game ends on the next frame of play.
void CGame::CheckPlayerDeath() {
    if (g_pPlayerTank->nLives > 0) {
        if (g_pPlayerTank->fHealth > 0.0f) return;
        g_pPlayerTank->SetPosition(vPlayerStart);
        // This frame's collisions still see the boxes drawn where the tank
        // died, and a push-back sends a tank to where it stood before: after
        // a death, that is its start, for the enemy tanks too.
        for (D3DXVECTOR3& vPast : vPositionHistory) g_pPlayerTank->GetPosition(vPast);
        vPlayerStart.y = g_pTerrain->getHeight(vPlayerStart.x, vPlayerStart.z) + 10.0f;
        AddRespawnParticles(vPlayerStart);
        g_pPlayerTank->fHealth = static_cast<float>(FULL_HEALTH);
        g_pPlayerTank->nLives = g_pPlayerTank->nLives - 1;
        for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
            g_pEnemyTanks[i]->SetPosition(vEnemyStart[i]);
            vEnemyLastPosition[i] = vEnemyStart[i];
        }
    } else if (g_pPlayerTank->nLives == 0) {
        SetGameState(STATE_HIGH_SCORE_CHECK);
    }
}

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
