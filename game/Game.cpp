#include "game/Game.h"

#include "game/Controls.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "overlays/HudText.h"
#include "render/ParticleSystem.h"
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
    g_pPlayerTank = nullptr;
    g_pPlayerTankTower = nullptr;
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

int CGame::GetLevel() { return nLevel; }

void CGame::SetLevel(int nNewLevel) { nLevel = nNewLevel; }

bool CGame::Load(HWND) {
    QueryPerformanceFrequency(&liFrequency);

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

    SetGameState(STATE_MENU);
    SetInputMode(INPUT_MODE_MENU);
    InitialiseScoreTable();

    InitialiseFog();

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

// The respawn fountains are left alone: a level reset keeps them playing.
void CGame::ClearEffects() {
    DeleteParticleSystems(vecFireParticles);
    DeleteParticleSystems(vecFloorParticles);
    DeleteParticleSystems(vecTankParticles);
    DeleteParticleSystems(vecWheelParticles);
}

void CGame::Shutdown() {
    ShutdownSound();
    vecGameObjects.clear();
    g_pTerrain = nullptr;
    pSkyBox = nullptr;
    g_pPlayerTank = nullptr;
    g_pPlayerTankCanon = nullptr;
    g_pPlayerTankTower = nullptr;
    pWall = nullptr;
    vecPlayerBullets.clear();
    vecMissiles.clear();
    vecEnemyBullets.clear();
    g_vecFlags.clear();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i] = nullptr;
        pEnemyTankTowers[i] = nullptr;
        pEnemyTankCanons[i] = nullptr;
    }
    g_vecAIMen.clear();
    vecLaunchers.clear();
    // Released without unacquiring; the pointers keep their values.
    if (g_pDirectInput) g_pDirectInput->Release();
    if (g_pKeyboard) g_pKeyboard->Release();
    if (g_pDirectXManager->pHudFont) {
        g_pDirectXManager->pHudFont->Release();
        g_pDirectXManager->pHudFont = nullptr;
    }
    ClearEffects();
    ReleaseFonts();
    ReleaseScoreFont();
    g_pDirectXManager->Release();
}
