#include "game/Game.h"

#include <algorithm>
#include <unordered_set>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/EnemyTankCanon.h"
#include "entities/EnemyTankTower.h"
#include "entities/GameObject.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "entities/PlayerTankTower.h"
#include "entities/SkyBox.h"
#include "entities/StaticMesh.h"
#include "game/Controls.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/Screens.h"
#include "overlays/Hud.h"
#include "overlays/HudText.h"
#include "overlays/MiniMap.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "render/XMesh.h"
#include "shell/Colours.h"
#include "shell/Keyboard.h"
#include "shell/RenderStates.h"
#include "shell/Sound.h"

CTerrain* g_pTerrain = nullptr;
CPlayerTank* g_pPlayerTank = nullptr;
CPlayerTankTower* g_pPlayerTankTower = nullptr;
CPlayerTankCanon* g_pPlayerTankCanon = nullptr;
CEnemyTank* g_pEnemyTanks[ENEMY_TANK_COUNT] = {};
std::vector<CStaticMesh*> g_vecFlags;
std::vector<CAIMen*> g_vecAIMen;
CCamera g_camera(CAMERA_EXTERNAL);
D3DXVECTOR3 g_vCameraPosition(0, 0, 0);
int g_nCameraMode = CAMERA_MODE_CHASE;
float g_fCloseCameraHeight = 7.0f;
D3DXMATRIX g_matProjection;  // zero until Load, as static storage is
CD3DTimer g_frameTimer;
bool g_bPlayStarted = false;
bool g_bStartRequested = false;
int g_nHistoryIndex = 0;
bool g_bHitTower = false;
bool g_bRestartGetReady = true;

const std::string KIND_SKYBOX = "SkyBox";
const std::string KIND_BULLET = "Bullet";
const std::string KIND_FLAGS = "Flags";
const std::string KIND_ENEMY_TANK = "EnemyTank";
const std::string KIND_ENEMY_TANK_TOWER = "EnemyTankTower";
const std::string KIND_ENEMY_TANK_CANON = "EnemyTankCanon";
const std::string KIND_AI_MEN = "AIMen";
const std::string KIND_AI_MEN_LAUNCHER = "AIMenLauncher";
const std::string KIND_ANIMATED_MESH = "AnimatedMesh";

CGame::CGame()
    : fLastTick(0),
      fCurrentTick(0),
      fElapsedMs(0),
      fDeltaTime(0),
      liRenderStart(),
      liRenderEnd(),
      liFrequency(),
      fRenderTime(0),
      bPlayPrepareSound(true),
      bPlayGameOverSound(true),
      nActiveEnemies(1),
      nFlagsLeft(FLAG_COUNT),
      vMissilePosition(0, 0, 0),
      nLevel(1),
      pSkyBox(nullptr),
      pWall(nullptr),
      pEnemyTankTowers(),
      pEnemyTankCanons(),
      bAddWheelParticles(true) {
    pSkyBox = nullptr;
    // Nothing of an earlier game's scene is this one's to let go.
    g_pPlayerTank = nullptr;
    g_pPlayerTankTower = nullptr;
    g_pPlayerTankCanon = nullptr;
    g_vecFlags.clear();
    g_vecAIMen.clear();
    pWall = nullptr;
    SetLevel(1);
    nActiveEnemies = GetLevel();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i] = nullptr;
        pEnemyTankTowers[i] = nullptr;
        pEnemyTankCanons[i] = nullptr;
    }
    bPlayPrepareSound = true;
    bPlayGameOverSound = true;
    nFlagsLeft = FLAG_COUNT;
    g_nCameraMode = CAMERA_MODE_CHASE;
    bAddWheelParticles = true;
    vMissilePosition = D3DXVECTOR3(0, 0, 0);
    fDeltaTime = 0;
}

CGame::~CGame() = default;

bool CGame::Load(HWND hWnd) {
    QueryPerformanceFrequency(&liFrequency);

    // A missing height map is reported by the terrain itself, which also asks
    // the program to quit; loading goes on and the frame loop ends the run,
    // as a start-up that failed.
    g_pTerrain = new CTerrain(g_pDirectXManager->GetDevice(), "./textures/terrainTEX/map.raw", 64.0f, 64.0f,
                              10.0f, 0.5f);
    g_pTerrain->loadTextures("./textures/terrainTEX/ground.tga", "./textures/terrainTEX/t1.bmp");

    // Only a mesh that would not load stops the scene.
    if (!CreateGameObjects()) {
        const std::string strText = "Unable to create GameObjects: " + CXMesh::strLastFailedFile;
        MessageBoxA(hWnd, strText.c_str(), "ERROR", MB_OK);
        return false;
    }

    g_frameTimer.Init();
    playerFireTimer.Init();
    playerFireTimer.ResetSeconds();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        enemyTankFireTimers[i].Init();
        enemyTankFireTimers[i].ResetSeconds();
    }
    for (int i = 0; i < AI_MEN_COUNT; i++) {
        aiMenFireTimers[i].Init();
        aiMenFireTimers[i].ResetSeconds();
    }

    InitialiseSound();

    // Every enemy tank starts hidden; the menu shows the first level's.
    for (CGameObject* pObject : vecGameObjects) pObject->bActive = true;
    for (CGameObject* pObject : vecGameObjects) {
        if (pObject->strKind == KIND_ENEMY_TANK || pObject->strKind == KIND_ENEMY_TANK_TOWER ||
            pObject->strKind == KIND_ENEMY_TANK_CANON)
            pObject->bActive = false;
    }

    InitialiseHudColours();
    LoadScreens();
    SetGameState(STATE_MENU);
    SetInputMode(INPUT_MODE_MENU);
    InitialiseScoreTable();

    g_pPlayerTank->nLives = PLAYER_LIVES;

    InitialiseFog();
    InitialiseMiniMap();
    InitialiseHud();

    D3DXMatrixPerspectiveFovLH(&g_matProjection, D3DX_PI / 4, 1024.0f / 768.0f, 1.0f, 1500.0f);
    g_pDirectXManager->GetDevice()->SetTransform(D3DTS_PROJECTION, &g_matProjection);
    return true;
}

// Deletes the systems of one effect list and empties it.
static void DeleteParticleSystems(std::vector<CParticleSystem*>& vecSystems) {
    for (CParticleSystem*& pSystem : vecSystems) {
        if (pSystem != nullptr) {
            delete pSystem;
            pSystem = nullptr;
        }
    }
    vecSystems.clear();
}

void CGame::DeleteProjectile(CBullet* pProjectile) {
    if (pProjectile == nullptr) return;
    auto it = std::find(vecGameObjects.begin(), vecGameObjects.end(), pProjectile);
    if (it != vecGameObjects.end()) vecGameObjects.erase(it);
    delete pProjectile;
}

void CGame::DeleteFireParticles(CParticleSystem* pSystem) {
    if (pSystem == nullptr) return;
    auto it = std::find(vecFireParticles.begin(), vecFireParticles.end(), pSystem);
    if (it == vecFireParticles.end()) return;
    vecFireParticles.erase(it);
    for (CBullet* pShell : vecPlayerBullets)
        if (pShell != nullptr && pShell->pMuzzleFlash == pSystem) pShell->pMuzzleFlash = nullptr;
    delete pSystem;
}

// The respawn fountains are left alone: a level reset keeps them playing.
void CGame::ClearEffects() {
    // No shell may keep a link to a flash that goes here.
    for (CBullet* pShell : vecPlayerBullets)
        if (pShell != nullptr) pShell->pMuzzleFlash = nullptr;
    DeleteParticleSystems(vecFireParticles);
    DeleteParticleSystems(vecFloorParticles);
    DeleteParticleSystems(vecTankParticles);
    DeleteParticleSystems(vecWheelParticles);
}

void CGame::Shutdown() {
    ShutdownSound();

    // The scene list owns every object, projectiles included; each goes once.
    std::unordered_set<CGameObject*> setDeleted;
    auto DeleteOnce = [&setDeleted](CGameObject* pObject) {
        if (pObject != nullptr && setDeleted.insert(pObject).second) delete pObject;
    };
    for (CGameObject* pObject : vecGameObjects) DeleteOnce(pObject);
    vecGameObjects.clear();
    // A Load that stopped part-way never put the object whose mesh failed in
    // the list; it is held by its name only. Those after it were never made.
    DeleteOnce(pWall);
    DeleteOnce(pSkyBox);
    DeleteOnce(g_pPlayerTank);
    DeleteOnce(g_pPlayerTankTower);
    DeleteOnce(g_pPlayerTankCanon);
    for (CGameObject* pTower : vecTowers) DeleteOnce(pTower);
    for (CGameObject* pFlag : g_vecFlags) DeleteOnce(pFlag);
    for (CGameObject* pMan : g_vecAIMen) DeleteOnce(pMan);
    for (CGameObject* pLauncher : vecLaunchers) DeleteOnce(pLauncher);
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        DeleteOnce(g_pEnemyTanks[i]);
        DeleteOnce(pEnemyTankTowers[i]);
        DeleteOnce(pEnemyTankCanons[i]);
    }
    vecTowers.clear();

    delete g_pTerrain;
    g_pTerrain = nullptr;
    pSkyBox = nullptr;
    g_pPlayerTank = nullptr;
    g_pPlayerTankCanon = nullptr;
    g_pPlayerTankTower = nullptr;
    pWall = nullptr;
    // Every projectile in flight is in the scene list as well and went with
    // it (a level reset deletes them from both lists); one held by its own
    // list only would go here, and only once.
    for (std::vector<CBullet*>* pList : {&vecPlayerBullets, &vecMissiles, &vecEnemyBullets}) {
        for (CBullet* pProjectile : *pList) DeleteOnce(pProjectile);
        pList->clear();
    }
    g_vecFlags.clear();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i] = nullptr;
        pEnemyTankTowers[i] = nullptr;
        pEnemyTankCanons[i] = nullptr;
    }
    g_vecAIMen.clear();
    vecLaunchers.clear();
    ReleaseDirectInput();
    if (g_pDirectXManager->pHudFont) {
        g_pDirectXManager->pHudFont->Release();
        g_pDirectXManager->pHudFont = nullptr;
    }
    ClearEffects();
    // Fountains outlive level resets, not the game; their buffers must go
    // before the device does.
    for (CParticleSystem* pSystem : vecRespawnParticles) delete pSystem;
    vecRespawnParticles.clear();
    // Every shot has gone; their shared meshes go before the device does.
    projectileMeshes.Release();
    ReleaseFonts();
    ReleaseScoreFont();
    // The D3DX sprites of the HUD and the minimap hold the device: let them go first.
    ReleaseHud();
    ReleaseMiniMap();
    g_pDirectXManager->Release();
}
