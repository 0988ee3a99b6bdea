// The frame update and the dispatch by game state.
#include <algorithm>
#include <cmath>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/EnemyTankCanon.h"
#include "entities/EnemyTankTower.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "entities/PlayerTankTower.h"
#include "game/Controls.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "shell/Colours.h"
#include "shell/RenderStates.h"
#include "shell/Sound.h"

namespace {

const float ARENA_BOUND = 290.0f;
const float ENEMY_HOVER_HEIGHT = 2.0f;
const float CAMERA_CLOSE_BOUND = 250.0f;
const float CAMERA_RETURN_BOUND = 240.0f;
const float CHASE_CAMERA_HEIGHT = 20.0f;
const float CHASE_CAMERA_OFFSET = 70.0f;
const float CLOSE_CAMERA_OFFSET = 10.0f;
const float CAMERA_LOOK_Y = -0.01f;
const int POSITION_HISTORY_LENGTH = 3;

D3DXVECTOR3 PlayerPosition() {
    D3DXVECTOR3 v;
    g_pPlayerTank->GetPosition(v);
    return v;
}

float GroundHeight(float x, float z) { return g_pTerrain ? g_pTerrain->getHeight(x, z) : 0.0f; }

// A missile aimed level or upwards never comes down: once a projectile is
// this far out (twice the far plane from the arena's middle), no one can see
// it again and it is done.
const float WORLD_BOUND = 3000.0f;

bool FlownOut(const D3DXVECTOR3& v) {
    const bool bInside = std::fabs(v.x) <= WORLD_BOUND && std::fabs(v.y) <= WORLD_BOUND &&
                         std::fabs(v.z) <= WORLD_BOUND;
    return !bInside;  // a position that is no number at all is out as well
}

// Updates every system of an effect list once; a burst that has finished
// (all released, none left alive) is deleted and taken out, the others keep
// their order.
void UpdateParticles(CGame* pGame, std::vector<CParticleSystem*>& vecSystems) {
    for (size_t i = 0; i < vecSystems.size();) {
        CParticleSystem* pSystem = vecSystems[i];
        if (pSystem) pSystem->Update(pGame->fDeltaTime);
        if (!pSystem || !pSystem->IsFinished()) {
            i++;
        } else if (&vecSystems == &pGame->vecFireParticles) {
            pGame->DeleteFireParticles(pSystem);
        } else {
            vecSystems.erase(vecSystems.begin() + static_cast<std::ptrdiff_t>(i));
            delete pSystem;
        }
    }
}

}  // namespace

// Moves every projectile of a list once; one that has reached the ground is
// spent: taken out of its list and the scene and deleted, heard and seen
// bursting. A player shell takes its own muzzle flash with it if that still
// burns.
static void MoveProjectiles(CGame* pGame, std::vector<CBullet*>& vecList, D3DXVECTOR3& vPosition,
                            bool bTakesFlash) {
    for (size_t i = 0; i < vecList.size();) {
        CBullet* pBullet = vecList[i];
        pBullet->Update(pGame->fDeltaTime, pGame->fRenderTime);
        pBullet->GetWorldPosition(vPosition);
        const bool bLanded = vPosition.y <= GroundHeight(vPosition.x, vPosition.z);
        if (!bLanded && !FlownOut(vPosition)) {
            i++;
            continue;
        }
        vecList.erase(vecList.begin() + static_cast<std::ptrdiff_t>(i));
        if (bTakesFlash) pGame->DeleteFireParticles(pBullet->pMuzzleFlash);
        pGame->DeleteProjectile(pBullet);
        if (!bLanded) continue;  // gone unseen, far beyond the wall
        FSOUND_PlaySound(FSOUND_FREE, g_pExplode4Sample);
        pGame->AddFloorParticles(vPosition);
    }
}

static void PlayFrame(CGame* pGame) {
    if (!g_bHitTower) {
        g_pPlayerTank->GetPosition(pGame->vPlayerLastPosition);
        pGame->vPositionHistory[g_nHistoryIndex] = pGame->vPlayerLastPosition;
        g_nHistoryIndex++;
        if (g_nHistoryIndex == POSITION_HISTORY_LENGTH) g_nHistoryIndex = 0;
    }
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        if (g_pEnemyTanks[i]) g_pEnemyTanks[i]->GetPosition(pGame->vEnemyLastPosition[i]);
    }
    SetInputMode(INPUT_MODE_PLAYING);
    pGame->CheckPlayerDeath();
    StopSpareSound();
    if (pGame->bPlayPrepareSound) {
        PlayGameSound(SOUND_PREPARE);
        pGame->bPlayPrepareSound = false;
    }

    // Move first: this frame's controls give thrust that the next frame's Move applies.
    g_pPlayerTank->Move(pGame->fDeltaTime);
    g_pPlayerTank->ApplyControls(g_bTurnRight, g_bTurnLeft, g_bForward, g_bBrake, g_bBackward,
                                 pGame->fDeltaTime);
    pGame->vPlayerPosition = PlayerPosition();
    g_pPlayerTankTower->Update(pGame->fDeltaTime, pGame->vPlayerTowerOffset, g_bTowerLeft,
                               g_bTowerRight);
    g_pPlayerTankCanon->Update(pGame->fDeltaTime, pGame->vPlayerCanonOffset, g_bCanonDown,
                               g_bCanonUp);
    pGame->vPlayerPosition = PlayerPosition();

    const D3DXVECTOR3& v = pGame->vPlayerPosition;
    const bool bInside =
        -ARENA_BOUND < v.x && v.x < ARENA_BOUND && -ARENA_BOUND < v.z && v.z < ARENA_BOUND;
    if (!bInside) g_pPlayerTank->SetPosition(pGame->vPlayerLastPosition);

    g_pPlayerTank->FollowTerrain();

    if (pGame->bAddWheelParticles) {
        pGame->AddWheelParticles(g_pPlayerTank->vCorners[2]);
        pGame->AddWheelParticles(g_pPlayerTank->vCorners[3]);
        pGame->bAddWheelParticles = false;
    }

    if (!g_bPlayStarted) return;

    for (int i = 0; i < pGame->nActiveEnemies && i < ENEMY_TANK_COUNT; i++) {
        CEnemyTank* pTank = g_pEnemyTanks[i];
        if (!pTank) continue;
        pGame->vPlayerPosition = PlayerPosition();
        pTank->Update(pGame->fDeltaTime, pGame->vPlayerPosition);
        D3DXVECTOR3 EnemyPos;
        pTank->GetPosition(EnemyPos);
        pTank->SetHeight(GroundHeight(EnemyPos.x, EnemyPos.z) + ENEMY_HOVER_HEIGHT);
        // The turret and gun take their parents' matrices from the last Render: one frame late.
        pGame->pEnemyTankTowers[i]->Update(pGame->fDeltaTime, pGame->vEnemyTowerOffset,
                                           pTank->matWorld);
        pGame->pEnemyTankCanons[i]->Update(pGame->fDeltaTime, pGame->vEnemyCanonOffset, false,
                                           false, pGame->pEnemyTankTowers[i]->matWorld);
        pTank->FollowTerrain();
    }

    const D3DXVECTOR3 offset1(2.0f, 2.7f, 0.7f);
    for (size_t i = 0; i < g_vecAIMen.size() && i < pGame->vecLaunchers.size(); i++) {
        if (!g_vecAIMen[i]) continue;
        g_vecAIMen[i]->Update(pGame->fDeltaTime, pGame->vPlayerPosition);
        pGame->vecLaunchers[i]->Update(offset1, pGame->vPlayerPosition, g_vecAIMen[i]->matWorld);
    }

    UpdateParticles(pGame, pGame->vecFireParticles);
    UpdateParticles(pGame, pGame->vecFloorParticles);
    UpdateParticles(pGame, pGame->vecTankParticles);
    UpdateParticles(pGame, pGame->vecRespawnParticles);
    // The wheel dust recycles and lasts the level; its two emitters keep
    // their places in the list, rear-left first.
    for (size_t i = 0; i < pGame->vecWheelParticles.size(); i++) {
        CParticleSystem* pSystem = pGame->vecWheelParticles[i];
        if (!pSystem) continue;
        pSystem->Update(pGame->fDeltaTime);
        if (i == 0) pSystem->SetEmitterPosition(g_pPlayerTank->vCorners[2]);
        if (i == 1) pSystem->SetEmitterPosition(g_pPlayerTank->vCorners[3]);
    }

    MoveProjectiles(pGame, pGame->vecMissiles, pGame->vMissilePosition, false);
    MoveProjectiles(pGame, pGame->vecPlayerBullets, pGame->vPlayerBulletPosition, true);
    MoveProjectiles(pGame, pGame->vecEnemyBullets, pGame->vEnemyBulletPosition, false);

    if (g_bFire) pGame->PlayerFire();
    for (int i = 0; i < pGame->nActiveEnemies && i < ENEMY_TANK_COUNT; i++) {
        if (g_pEnemyTanks[i] && g_pEnemyTanks[i]->GetState() == ENEMY_TANK_IN_RANGE)
            pGame->EnemyFire(i, true, false);
    }
    for (size_t i = 0; i < g_vecAIMen.size(); i++) {
        if (g_vecAIMen[i] && g_vecAIMen[i]->bActive && g_vecAIMen[i]->GetState() == AI_MEN_IN_RANGE)
            pGame->EnemyFire(static_cast<int>(i), false, true);
    }

    pGame->vPlayerPosition = PlayerPosition();
    if (!g_bRestartGetReady) pGame->CheckCollisions();

    // The camera looks along the turret from above and behind the tank; near
    // the wall it comes in close, with some hysteresis before it goes back.
    g_camera.GetPosition(&g_vCameraPosition);
    if (g_vCameraPosition.x < -CAMERA_CLOSE_BOUND || g_vCameraPosition.x > CAMERA_CLOSE_BOUND ||
        g_vCameraPosition.z < -CAMERA_CLOSE_BOUND || g_vCameraPosition.z > CAMERA_CLOSE_BOUND)
        g_nCameraMode = CAMERA_MODE_CLOSE;

    D3DXVECTOR3 vCamDir = g_pPlayerTankTower->vAimDirection;
    vCamDir.y = CAMERA_LOOK_Y;
    g_camera.SetLook(&vCamDir);

    D3DXVECTOR3 vCamPos = pGame->vPlayerPosition;
    D3DXVECTOR3 vCamOffset(0, 0, 0);
    if (g_nCameraMode == CAMERA_MODE_CHASE) {
        vCamPos.y += CHASE_CAMERA_HEIGHT;
        vCamOffset = D3DXVECTOR3(0, 0, CHASE_CAMERA_OFFSET);
    } else if (g_nCameraMode == CAMERA_MODE_CLOSE) {
        vCamPos.y += g_fCloseCameraHeight;
        vCamOffset = D3DXVECTOR3(0, 0, CLOSE_CAMERA_OFFSET);
        if (-CAMERA_RETURN_BOUND < vCamPos.x && vCamPos.x < CAMERA_RETURN_BOUND &&
            -CAMERA_RETURN_BOUND < vCamPos.z && vCamPos.z < CAMERA_RETURN_BOUND)
            g_nCameraMode = CAMERA_MODE_CHASE;
    }
    D3DXMATRIX V;
    g_camera.SetViewOffset(&vCamOffset);
    g_camera.SetPosition(&vCamPos);
    g_camera.BuildViewMatrix(&V);
    g_pDirectXManager->GetDevice()->SetTransform(D3DTS_VIEW, &V);
}

void CGame::Update() {
    HandleInput();
    CheckLevelProgress();
    if (GetPauseState() == 1) {
        SetInputMode(INPUT_MODE_PAUSED);
        PauseSound();
    }

    switch (GetGameState()) {
        case STATE_MENU:
            SetInputMode(INPUT_MODE_MENU);
            // A new game starts with the first level's exponential fog,
            // whatever mode the last game's level left.
            SetFogVertexMode(D3DFOG_EXP);
            ResetLevel();
            SetLevel(1);
            nActiveEnemies = GetLevel();
            ActivateEnemies();
            if (g_pPlayerTank) g_pPlayerTank->nScore = 0;
            g_bPlayStarted = false;
            break;
        case STATE_INSTRUCTIONS:
            SetInputMode(INPUT_MODE_INSTRUCTIONS);
            break;
        case STATE_CONTROLS:
            SetInputMode(INPUT_MODE_CONTROLS);
            break;
        case STATE_PLAYING:
            // Play needs its scene; without one (a failed load) nothing moves.
            if (GetPauseState() == 0 && g_pPlayerTank && g_pPlayerTankTower && g_pPlayerTankCanon)
                PlayFrame(this);
            break;
        case STATE_EXIT_CONFIRM:
            SetInputMode(INPUT_MODE_EXIT_CONFIRM);
            PauseSound();
            break;
        case STATE_GAME_OVER:
            SetInputMode(INPUT_MODE_GAME_OVER);
            if (bPlayGameOverSound) {
                PlayGameSound(SOUND_GAME_OVER);
                bPlayGameOverSound = false;
            }
            break;
        case STATE_SCORES:
            ReadScoreFile();
            SetInputMode(INPUT_MODE_SCORES);
            break;
        case STATE_HIGH_SCORE_CHECK:
            SetGameState(IsHighScore(g_pPlayerTank ? g_pPlayerTank->nScore : 0) ? STATE_ENTER_NAME
                                                                                  : STATE_GAME_OVER);
            break;
        case STATE_ENTER_NAME:
            if (bPlayGameOverSound) {
                PlayGameSound(SOUND_GAME_OVER);
                bPlayGameOverSound = false;
            }
            UpdateNameEntry();
            break;
        default:
            break;
    }
}
