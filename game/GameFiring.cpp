// Firing: the player's shells, the enemy tanks' shells and the missile men's
// missiles, each shooter gated by a fire-rate timer of its own. A shot starts
// in the frame of the gun or launcher as it was last drawn.
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTankCanon.h"
#include "entities/PlayerTankCanon.h"
#include "game/Game.h"
#include "shell/Colours.h"
#include "shell/Sound.h"

namespace {

const char* const SHELL_MESH_FILE = "./models/Bullet.X";
const char* const MISSILE_MESH_FILE = "./models/missile.X";

// Shells: units per frame for the speed, per second for gravity and drag.
const float SHELL_SPEED = 3.0f;
const float SHELL_GRAVITY = -0.98f;
const float SHELL_DRAG = 0.02f;
// Missiles fly straight from a point ahead of the launcher.
const float MISSILE_SPEED = 2.0f;
const float MISSILE_START = 3.0f;

// Whole seconds a shooter's timer must have passed since its last shot.
const int PLAYER_FIRE_GAP = 1;
const int ENEMY_FIRE_GAP = 3;

// A refused shot leaves the timer alone; an allowed one starts the count anew.
bool TimerAllowsShot(CD3DTimer& timer, int nGap) {
    if (timer.GetSeconds() > nGap) {
        timer.ResetSeconds();
        return true;
    }
    return false;
}

// A projectile in the frame of its gun or launcher, loaded with the mesh
// every shot of its file shares; that mesh may have failed, which leaves the
// projectile without a box.
CBullet* MakeProjectile(CProjectileMeshes& meshes, const char* szMeshFile, const D3DXMATRIX& matFrame) {
    CBullet* pProjectile = new CBullet;
    pProjectile->SetMeshFile(szMeshFile);
    pProjectile->SetParentMatrix(matFrame);
    pProjectile->SetScale(1.0f);
    pProjectile->LoadShared(g_pDirectXManager->GetDevice(), meshes);
    return pProjectile;
}

}  // namespace

bool CGame::CanPlayerFire() { return TimerAllowsShot(playerFireTimer, PLAYER_FIRE_GAP); }

bool CGame::CanEnemyTankFire(int i) {
    if (i < 0 || i >= ENEMY_TANK_COUNT) return false;
    return TimerAllowsShot(enemyTankFireTimers[i], ENEMY_FIRE_GAP);
}

bool CGame::CanAIMenFire(int i) {
    if (i < 0 || i >= AI_MEN_COUNT) return false;
    return TimerAllowsShot(aiMenFireTimers[i], ENEMY_FIRE_GAP);
}

void CGame::PlayerFire() {
    if (g_pPlayerTankCanon == nullptr || !CanPlayerFire()) return;

    CBullet* pBullet = MakeProjectile(projectileMeshes, SHELL_MESH_FILE, g_pPlayerTankCanon->matWorld);
    pBullet->SetPosition(D3DXVECTOR3(0.0f, 0.0f, g_pPlayerTankCanon->fMuzzleDistance));
    pBullet->fGravity = SHELL_GRAVITY;
    pBullet->fDrag = SHELL_DRAG;
    pBullet->SetSpeed(SHELL_SPEED);
    pBullet->strKind = KIND_BULLET;
    vecPlayerBullets.push_back(pBullet);
    vecGameObjects.push_back(pBullet);
    AddFireParticles(pBullet->vMuzzlePosition);
    // The shell knows its own flash: it takes that one if it lands while the
    // flash still burns.
    pBullet->pMuzzleFlash = vecFireParticles.back();
    FSOUND_PlaySound(FSOUND_FREE, g_pFireSample);
}

void CGame::EnemyFire(int i, bool bTank, bool bAIMen) {
    // A shooter that does not exist cannot fire, and its timer is not asked.
    const bool bTankExists = i >= 0 && i < ENEMY_TANK_COUNT && pEnemyTankCanons[i] != nullptr;
    if (bTank && bTankExists && CanEnemyTankFire(i)) {
        CEnemyTankCanon* pCanon = pEnemyTankCanons[i];
        CBullet* pEBullet = MakeProjectile(projectileMeshes, SHELL_MESH_FILE, pCanon->matWorld);
        vecEnemyBullets.push_back(pEBullet);
        pEBullet->SetPosition(D3DXVECTOR3(0.0f, 0.0f, pCanon->fMuzzleDistance));
        vecGameObjects.push_back(pEBullet);
        pEBullet->fGravity = SHELL_GRAVITY;
        pEBullet->fDrag = SHELL_DRAG;
        pEBullet->SetSpeed(SHELL_SPEED);
        pEBullet->strKind = KIND_BULLET;
        FSOUND_PlaySound(FSOUND_FREE, g_pFireSample);
        AddFireParticles(pEBullet->vMuzzlePosition);
    }

    const bool bLauncherExists = i >= 0 && i < AI_MEN_COUNT && i < static_cast<int>(vecLaunchers.size()) &&
                                 vecLaunchers[i] != nullptr;
    if (bAIMen && bLauncherExists && CanAIMenFire(i)) {
        CBullet* pMissile = MakeProjectile(projectileMeshes, MISSILE_MESH_FILE, vecLaunchers[i]->matWorld);
        vecMissiles.push_back(pMissile);
        pMissile->SetPosition(D3DXVECTOR3(0.0f, 0.0f, MISSILE_START));
        vecGameObjects.push_back(pMissile);
        pMissile->fGravity = 0.0f;
        pMissile->fDrag = 0.0f;
        pMissile->SetSpeed(MISSILE_SPEED);
        pMissile->strKind = KIND_BULLET;
        // A missile leaves no muzzle flash.
        FSOUND_PlaySound(FSOUND_FREE, g_pRocketLauncherSample);
    }
}
