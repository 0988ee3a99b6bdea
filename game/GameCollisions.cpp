// The collision rules of a frame of play: flags taken, the player stopped by
// towers and enemy tanks, the player's shells hitting towers, missile men and
// enemy tanks, enemy tanks kept apart, and enemy fire hurting the player.
// Every box is the one computed when its owner was last drawn; boxes that
// only touch count as meeting.
#include <algorithm>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "entities/StaticMesh.h"
#include "game/Game.h"
#include "shell/Sound.h"

namespace {

const int FLAG_SCORE = 10;
const int AI_MEN_SCORE = 20;
const int ENEMY_TANK_HIT_SCORE = 20;
const int ENEMY_TANK_HIT_DAMAGE = 20;
const float ENEMY_SHELL_DAMAGE = 20.0f;
const float MISSILE_DAMAGE = 5.0f;

void PlaySample(FSOUND_SAMPLE* pSample) { FSOUND_PlaySound(FSOUND_FREE, pSample); }

// Sends the player back along the ring of recent positions: normally to where
// the tank stood at the start of the frame before last. Two contacts in one
// pass step through the ring in turn.
void PushPlayerBack(const D3DXVECTOR3 vHistory[3]) {
    if (g_nHistoryIndex == 2) {
        g_pPlayerTank->SetPosition(vHistory[0]);
        return;
    }
    // The ring index is 0 to 2; anything else would read outside the ring.
    if (g_nHistoryIndex < 0 || g_nHistoryIndex > 2) g_nHistoryIndex = 0;
    const D3DXVECTOR3 vBack = vHistory[g_nHistoryIndex];
    g_nHistoryIndex++;
    g_pPlayerTank->SetPosition(vBack);
}

D3DXVECTOR3 WorldPosition(CBullet* pProjectile) {
    D3DXVECTOR3 vPosition;
    pProjectile->GetWorldPosition(vPosition);
    return vPosition;
}

}  // namespace

void CGame::CheckCollisions() {
    if (g_pPlayerTank == nullptr) return;

    // One copy serves every rule, also after a push-back has moved the tank.
    g_pPlayerTank->GetBoundingBox(boxPlayer);
    g_bHitTower = false;
    const int nTanks = std::clamp(nActiveEnemies, 0, ENEMY_TANK_COUNT);

    // 1. Flags taken.
    for (CStaticMesh* pFlag : g_vecFlags) {
        if (!pFlag->bActive) continue;
        pFlag->GetBoundingBox(boxFlag);
        if (BoxesOverlap(&boxPlayer, &boxFlag)) {
            pFlag->bActive = false;
            nFlagsLeft--;
            g_pPlayerTank->nScore += FLAG_SCORE;
            PlaySample(g_pScifi5Sample);
        }
    }

    // 2. The player runs into a tower.
    for (CStaticMesh* pTower : vecTowers) {
        pTower->GetBoundingBox(boxTower);
        if (BoxesOverlap(&boxPlayer, &boxTower)) {
            PushPlayerBack(vPositionHistory);
            g_pPlayerTank->vVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            g_bHitTower = true;
        }
    }

    // 3. A player shell meets a tower. A projectile that hits is done: it
    // leaves its list and the scene and is deleted, so the rules that follow
    // never see it.
    for (size_t b = 0; b < vecPlayerBullets.size();) {
        CBullet* pShell = vecPlayerBullets[b];
        bool bHit = false;
        if (pShell->bActive) {
            pShell->GetBoundingBox(boxPlayerBullet);
            for (CStaticMesh* pTower : vecTowers) {
                pTower->GetBoundingBox(boxTower);
                if (BoxesOverlap(&boxPlayerBullet, &boxTower)) {
                    bHit = true;
                    break;
                }
            }
        }
        if (!bHit) {
            b++;
            continue;
        }
        vecPlayerBullets.erase(vecPlayerBullets.begin() + b);
        PlaySample(g_pExplode5Sample);
        AddTankParticles(WorldPosition(pShell));
        DeleteProjectile(pShell);
    }

    // 4. A player shell meets a missile man; his box stays where he stood, so
    // a man already taken out is hit again.
    for (size_t b = 0; b < vecPlayerBullets.size();) {
        CBullet* pShell = vecPlayerBullets[b];
        int nMan = -1;
        if (pShell->bActive) {
            pShell->GetBoundingBox(boxPlayerBullet);
            for (size_t m = 0; m < g_vecAIMen.size(); m++) {
                g_vecAIMen[m]->GetBoundingBox(boxAIMen);
                if (BoxesOverlap(&boxPlayerBullet, &boxAIMen)) {
                    nMan = static_cast<int>(m);
                    break;
                }
            }
        }
        if (nMan < 0) {
            b++;
            continue;
        }
        g_vecAIMen[nMan]->bActive = false;
        if (nMan < static_cast<int>(vecLaunchers.size())) vecLaunchers[nMan]->bActive = false;
        g_pPlayerTank->nScore += AI_MEN_SCORE;
        vecPlayerBullets.erase(vecPlayerBullets.begin() + b);
        PlaySample(g_pExplode5Sample);
        AddTankParticles(WorldPosition(pShell));
        DeleteProjectile(pShell);
    }

    // 5. The player runs into an enemy tank.
    for (int i = 0; i < nTanks; i++) {
        if (g_pEnemyTanks[i] == nullptr) continue;
        g_pEnemyTanks[i]->GetBoundingBox(boxEnemyTank);
        if (BoxesOverlap(&boxPlayer, &boxEnemyTank)) {
            PushPlayerBack(vPositionHistory);
            g_pPlayerTank->vVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        }
    }

    // 6. Enemy tanks kept apart: the lower-numbered one goes back to where it
    // stood at the start of the frame.
    for (int i = 0; i < nTanks; i++) {
        if (g_pEnemyTanks[i] == nullptr) continue;
        for (int j = i + 1; j < nTanks; j++) {
            if (g_pEnemyTanks[j] == nullptr) continue;
            g_pEnemyTanks[i]->GetBoundingBox(boxEnemyTank);
            g_pEnemyTanks[j]->GetBoundingBox(boxOtherEnemyTank);
            if (BoxesOverlap(&boxEnemyTank, &boxOtherEnemyTank))
                g_pEnemyTanks[i]->SetPosition(vEnemyLastPosition[i]);
        }
    }

    // 7. A player shell hits an enemy tank, whatever its health or state.
    for (size_t b = 0; b < vecPlayerBullets.size();) {
        CBullet* pShell = vecPlayerBullets[b];
        int nTank = -1;
        if (pShell->bActive) {
            pShell->GetBoundingBox(boxPlayerBullet);
            for (int i = 0; i < nTanks; i++) {
                if (g_pEnemyTanks[i] == nullptr) continue;
                g_pEnemyTanks[i]->GetBoundingBox(boxEnemyTank);
                if (BoxesOverlap(&boxPlayerBullet, &boxEnemyTank)) {
                    nTank = i;
                    break;
                }
            }
        }
        if (nTank < 0) {
            b++;
            continue;
        }
        vecPlayerBullets.erase(vecPlayerBullets.begin() + b);
        g_pEnemyTanks[nTank]->nHealth -= ENEMY_TANK_HIT_DAMAGE;
        g_pPlayerTank->nScore += ENEMY_TANK_HIT_SCORE;
        RespawnEnemyTanks(nTank);
        PlaySample(g_pExplode5Sample);
        AddTankParticles(WorldPosition(pShell));
        DeleteProjectile(pShell);
    }

    // 8. An enemy shell hits the player: at most one per pass.
    for (size_t b = 0; b < vecEnemyBullets.size(); b++) {
        CBullet* pShell = vecEnemyBullets[b];
        if (!pShell->bActive) continue;
        pShell->GetBoundingBox(boxEnemyBullet);
        if (!BoxesOverlap(&boxEnemyBullet, &boxPlayer)) continue;
        vecEnemyBullets.erase(vecEnemyBullets.begin() + b);
        g_pPlayerTank->fHealth -= ENEMY_SHELL_DAMAGE;
        PlaySample(g_pExplode5Sample);
        AddTankParticles(WorldPosition(pShell));
        DeleteProjectile(pShell);
        break;
    }

    // 9. A missile hits the player: at most one per pass.
    for (size_t b = 0; b < vecMissiles.size(); b++) {
        CBullet* pMissile = vecMissiles[b];
        if (!pMissile->bActive) continue;
        pMissile->GetBoundingBox(boxMissile);
        if (!BoxesOverlap(&boxMissile, &boxPlayer)) continue;
        vecMissiles.erase(vecMissiles.begin() + b);
        g_pPlayerTank->fHealth -= MISSILE_DAMAGE;
        PlaySample(g_pExplode5Sample);
        AddTankParticles(WorldPosition(pMissile));
        DeleteProjectile(pMissile);
        break;
    }
}
