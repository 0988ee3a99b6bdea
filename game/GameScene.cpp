// The arena's population, built once from constants, and the steps that put
// a level back to its start and show the enemy tanks it uses.
#include <algorithm>
#include <unordered_set>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/EnemyTankCanon.h"
#include "entities/EnemyTankTower.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "entities/PlayerTankTower.h"
#include "entities/SkyBox.h"
#include "entities/StaticMesh.h"
#include "game/Game.h"
#include "render/Terrain.h"
#include "shell/Colours.h"

const int TOWER_COUNT = 4;

// The towers stand in the corners; the missile men by them, at the height
// of the tower tops, a little further in.
static const D3DXVECTOR3 TOWER_POSITIONS[TOWER_COUNT] = {
    D3DXVECTOR3(285.0f, 50.0f, -285.0f), D3DXVECTOR3(285.0f, 50.0f, 285.0f),
    D3DXVECTOR3(-285.0f, 50.0f, -285.0f), D3DXVECTOR3(-285.0f, 50.0f, 285.0f)};
// Flag heights come from the terrain under them.
static const D3DXVECTOR3 FLAG_POSITIONS[FLAG_COUNT] = {
    D3DXVECTOR3(30.0f, 0.0f, 20.0f), D3DXVECTOR3(280.0f, 0.0f, 0.0f), D3DXVECTOR3(-280.0f, 0.0f, 0.0f),
    D3DXVECTOR3(0.0f, 0.0f, 280.0f), D3DXVECTOR3(0.0f, 0.0f, -280.0f)};
static const D3DXVECTOR3 AI_MEN_POSITIONS[AI_MEN_COUNT] = {
    D3DXVECTOR3(270.0f, 107.0f, -270.0f), D3DXVECTOR3(270.0f, 107.0f, 270.0f),
    D3DXVECTOR3(-270.0f, 107.0f, -270.0f), D3DXVECTOR3(-270.0f, 107.0f, 270.0f)};
// On the flags' places, except the first, which keeps off the central flag.
static const D3DXVECTOR3 ENEMY_TANK_POSITIONS[ENEMY_TANK_COUNT] = {
    D3DXVECTOR3(300.0f, 0.0f, 200.0f), D3DXVECTOR3(280.0f, 0.0f, 0.0f), D3DXVECTOR3(-280.0f, 0.0f, 0.0f),
    D3DXVECTOR3(0.0f, 0.0f, 280.0f), D3DXVECTOR3(0.0f, 0.0f, -280.0f)};

static const float FLAG_HEIGHT_OVER_GROUND = 6.0f;
static const float FLAG_SPIN_DIVISOR = 1000.0f;  // one radian per second
static const float SKYBOX_SCALE = 150.0f;

int CGame::GetLevel() { return nLevel; }

void CGame::SetLevel(int nNewLevel) { nLevel = nNewLevel; }

// Mesh file and scale go in before Load, the place after it: some Loads
// measure the scaled mesh and the skybox's Load puts it back at the origin.
bool CGame::CreateGameObjects() {
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    vecGameObjects.clear();

    pWall = new CStaticMesh;
    pWall->SetMeshFile("wall.X");
    pWall->SetScale(1.0f);
    if (!pWall->Load(pDevice)) return false;
    pWall->SetPosition(D3DXVECTOR3(0.0f, -40.0f, 0.0f));
    vecGameObjects.push_back(pWall);

    vecTowers.resize(TOWER_COUNT, nullptr);
    for (size_t i = 0; i < vecTowers.size(); i++) {
        vecTowers[i] = new CStaticMesh;
        vecTowers[i]->SetMeshFile("tower.X");
        vecTowers[i]->SetScale(1.0f);
        if (!vecTowers[i]->Load(pDevice)) return false;
        vecTowers[i]->SetPosition(TOWER_POSITIONS[i]);
        vecGameObjects.push_back(vecTowers[i]);
    }

    g_vecFlags.resize(FLAG_COUNT, nullptr);
    for (size_t i = 0; i < g_vecFlags.size(); i++) {
        g_vecFlags[i] = new CStaticMesh;
        g_vecFlags[i]->SetMeshFile("flag.X");
        g_vecFlags[i]->SetScale(1.0f);
        if (!g_vecFlags[i]->Load(pDevice)) return false;
        g_vecFlags[i]->SetPosition(FLAG_POSITIONS[i]);
        D3DXVECTOR3 vFlagPos;
        g_vecFlags[i]->GetPosition(vFlagPos);
        g_vecFlags[i]->SetHeight(g_pTerrain->getHeight(vFlagPos.x, vFlagPos.z) + FLAG_HEIGHT_OVER_GROUND);
        g_vecFlags[i]->SetSpin(FLAG_SPIN_DIVISOR, true);
        g_vecFlags[i]->strKind = KIND_FLAGS;
        vecGameObjects.push_back(g_vecFlags[i]);
    }

    g_vecAIMen.resize(AI_MEN_COUNT, nullptr);
    for (size_t i = 0; i < g_vecAIMen.size(); i++) {
        g_vecAIMen[i] = new CAIMen;
        g_vecAIMen[i]->SetScale(1.0f);
        if (!g_vecAIMen[i]->Load(pDevice)) return false;
        g_vecAIMen[i]->SetPosition(AI_MEN_POSITIONS[i]);
        vecGameObjects.push_back(g_vecAIMen[i]);
        g_vecAIMen[i]->strKind = KIND_AI_MEN;
    }

    vecLaunchers.resize(AI_MEN_COUNT, nullptr);
    for (size_t i = 0; i < vecLaunchers.size(); i++) {
        vecLaunchers[i] = new CAIMenLauncher;
        vecLaunchers[i]->SetScale(1.0f);
        if (!vecLaunchers[i]->Load(pDevice)) return false;
        // The man has not been drawn yet: his world matrix is still the
        // identity his constructor gave, a defined frame for the first draws.
        vecLaunchers[i]->matParent = g_vecAIMen[i]->matWorld;
        vecLaunchers[i]->SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
        vecGameObjects.push_back(vecLaunchers[i]);
        vecLaunchers[i]->strKind = KIND_AI_MEN_LAUNCHER;
    }

    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i] = new CEnemyTank;
        g_pEnemyTanks[i]->nHealth = FULL_HEALTH;
        g_pEnemyTanks[i]->SetScale(1.0f);
        if (!g_pEnemyTanks[i]->Load(pDevice)) return false;
        g_pEnemyTanks[i]->SetPosition(ENEMY_TANK_POSITIONS[i]);
        g_pEnemyTanks[i]->GetPosition(vEnemyStart[i]);
        g_pEnemyTanks[i]->strKind = KIND_ENEMY_TANK;
        vecGameObjects.push_back(g_pEnemyTanks[i]);
    }

    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        D3DXVECTOR3 vEnemyPos;
        g_pEnemyTanks[i]->GetPosition(vEnemyPos);
        pEnemyTankTowers[i] = new CEnemyTankTower;
        pEnemyTankTowers[i]->SetScale(1.0f);
        pEnemyTankTowers[i]->SetMeshFile("AItank_tower.X");
        if (!pEnemyTankTowers[i]->Load(pDevice)) return false;
        vEnemyTowerOffset = D3DXVECTOR3(0.0f, 2.8f, -2.0f);
        pEnemyTankTowers[i]->SetOffset(vEnemyPos + vEnemyTowerOffset);
        pEnemyTankTowers[i]->strKind = KIND_ENEMY_TANK_TOWER;
        vecGameObjects.push_back(pEnemyTankTowers[i]);
    }

    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        D3DXVECTOR3 vEnemyPos;
        g_pEnemyTanks[i]->GetPosition(vEnemyPos);
        pEnemyTankCanons[i] = new CEnemyTankCanon;
        pEnemyTankCanons[i]->SetScale(1.0f);
        pEnemyTankCanons[i]->SetMeshFile("tank_canon.X");
        if (!pEnemyTankCanons[i]->Load(pDevice)) return false;
        vEnemyCanonOffset = D3DXVECTOR3(0.0f, 0.0f, 4.0f);
        pEnemyTankCanons[i]->SetOffset(vEnemyPos + vEnemyCanonOffset);
        pEnemyTankCanons[i]->strKind = KIND_ENEMY_TANK_CANON;
        vecGameObjects.push_back(pEnemyTankCanons[i]);
    }

    g_pPlayerTank = new CPlayerTank;
    g_pPlayerTank->fHealth = static_cast<float>(FULL_HEALTH);
    g_pPlayerTank->SetScale(1.0f);
    if (!g_pPlayerTank->Load(pDevice)) return false;
    g_pPlayerTank->SetPosition(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    g_pPlayerTank->GetPosition(vPlayerStart);
    vecGameObjects.push_back(g_pPlayerTank);

    D3DXVECTOR3 vTankPos;
    g_pPlayerTank->GetPosition(vTankPos);
    g_pPlayerTankTower = new CPlayerTankTower;
    g_pPlayerTankTower->SetScale(1.0f);
    g_pPlayerTankTower->SetMeshFile("tank_tower.X");
    if (!g_pPlayerTankTower->Load(pDevice)) return false;
    vPlayerTowerOffset = D3DXVECTOR3(0.0f, 3.0f, -2.0f);
    g_pPlayerTankTower->SetOffset(vTankPos + vPlayerTowerOffset);
    vecGameObjects.push_back(g_pPlayerTankTower);

    g_pPlayerTank->GetPosition(vTankPos);
    g_pPlayerTankCanon = new CPlayerTankCanon;
    g_pPlayerTankCanon->SetScale(1.0f);
    g_pPlayerTankCanon->SetMeshFile("tank_canon.X");
    if (!g_pPlayerTankCanon->Load(pDevice)) return false;
    vPlayerCanonOffset = D3DXVECTOR3(0.0f, 0.0f, 4.0f);
    g_pPlayerTankCanon->SetOffset(vTankPos + vPlayerCanonOffset);
    vecGameObjects.push_back(g_pPlayerTankCanon);

    pSkyBox = new CSkyBox;
    pSkyBox->SetScale(SKYBOX_SCALE);
    if (!pSkyBox->Load(pDevice)) return false;
    pSkyBox->SetPosition(D3DXVECTOR3(0.0f, 40.0f, 0.0f));
    vecGameObjects.push_back(pSkyBox);
    pSkyBox->strKind = KIND_SKYBOX;

    return true;
}

static bool IsEnemyKind(const std::string& strKind) {
    return strKind == KIND_ENEMY_TANK || strKind == KIND_ENEMY_TANK_TOWER || strKind == KIND_ENEMY_TANK_CANON;
}

// Each kind's five objects stand together in the list, tank 0 first, so the
// first nActiveEnemies of each kind are those of tanks 0 to nActiveEnemies - 1.
void CGame::ActivateEnemies() {
    for (CGameObject* pObject : vecGameObjects)
        if (pObject != nullptr && IsEnemyKind(pObject->strKind)) pObject->bActive = false;

    // Never more than the five there are, however the count was set.
    const int nShown = std::max(0, std::min(nActiveEnemies, ENEMY_TANK_COUNT));
    for (const std::string* pKind : {&KIND_ENEMY_TANK, &KIND_ENEMY_TANK_TOWER, &KIND_ENEMY_TANK_CANON}) {
        for (size_t i = 0; i < vecGameObjects.size(); i++) {
            if (vecGameObjects[i] == nullptr || vecGameObjects[i]->strKind != *pKind) continue;
            for (size_t j = i; j < vecGameObjects.size() && j < i + nShown; j++)
                if (vecGameObjects[j] != nullptr) vecGameObjects[j]->bActive = true;
            break;
        }
    }
}

void CGame::ResetLevel() {
    g_pPlayerTank->SetPosition(vPlayerStart);
    g_pPlayerTank->fHealth = static_cast<float>(FULL_HEALTH);
    g_pPlayerTank->nLives = PLAYER_LIVES;

    nFlagsLeft = FLAG_COUNT;

    bPlayPrepareSound = true;
    bPlayGameOverSound = true;

    ClearEffects();

    g_bRestartGetReady = true;

    bAddWheelParticles = true;

    // Every shell and missile leaves the scene and is deleted, those in
    // flight as well: nothing of the last level flies on. Each goes once,
    // whichever lists hold it; the other objects keep their order.
    std::unordered_set<CGameObject*> setProjectiles;
    for (CGameObject* pObject : vecGameObjects)
        if (pObject != nullptr && pObject->strKind == KIND_BULLET) setProjectiles.insert(pObject);
    for (std::vector<CBullet*>* pList : {&vecPlayerBullets, &vecEnemyBullets, &vecMissiles})
        for (CBullet* pProjectile : *pList)
            if (pProjectile != nullptr) setProjectiles.insert(pProjectile);
    vecGameObjects.erase(std::remove_if(vecGameObjects.begin(), vecGameObjects.end(),
                                        [&](CGameObject* p) { return setProjectiles.count(p) != 0; }),
                         vecGameObjects.end());
    vecPlayerBullets.clear();
    vecEnemyBullets.clear();
    vecMissiles.clear();
    for (CGameObject* pProjectile : setProjectiles) delete pProjectile;

    for (CGameObject* pObject : vecGameObjects) {
        if (pObject == nullptr) continue;
        if (pObject->strKind == KIND_AI_MEN || pObject->strKind == KIND_AI_MEN_LAUNCHER ||
            pObject->strKind == KIND_FLAGS)
            pObject->bActive = true;
    }

    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i]->SetPosition(vEnemyStart[i]);
        g_pEnemyTanks[i]->nHealth = FULL_HEALTH;
    }
}
