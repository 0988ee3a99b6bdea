// CGame: the one game object. It owns the scene, runs the frame update and
// render, and keeps the frame times that WinMain's loop writes.
#pragma once

#include <string>
#include <vector>

#include "entities/Bullet.h"
#include "platform/d3dx9math.h"
#include "render/BoundingBox.h"
#include "render/Camera.h"
#include "shell/D3DTimer.h"
#include "platform/win32.h"

class CGameObject;
class CSkyBox;
class CStaticMesh;
class CParticleSystem;
class CTerrain;
class CPlayerTank;
class CPlayerTankTower;
class CPlayerTankCanon;
class CEnemyTank;
class CEnemyTankTower;
class CEnemyTankCanon;
class CAIMen;
class CAIMenLauncher;

const int ENEMY_TANK_COUNT = 5;
const int AI_MEN_COUNT = 4;
const int FLAG_COUNT = 5;

const int CAMERA_MODE_CHASE = 1;
const int CAMERA_MODE_CLOSE = 3;

class CGame {
public:
    CGame();
    ~CGame();

    bool Load(HWND hWnd);
    void ClearEffects();
    void Shutdown();
    // A projectile that has landed, hit or left: out of the scene list and
    // deleted. Its projectile list must have let it go already.
    void DeleteProjectile(CBullet* pProjectile);
    // A muzzle flash out of its list and deleted; no shell links to it after.
    void DeleteFireParticles(CParticleSystem* pSystem);

    // Frame update and render
    void Update();
    void Render();

    // Scene creation and level reset
    bool CreateGameObjects();
    void ActivateEnemies();
    void ResetLevel();
    int GetLevel();
    void SetLevel(int nLevel);

    // Levels, lives and enemy respawn
    void CheckLevelProgress();
    void CheckPlayerDeath();
    void RespawnEnemyTanks(int nHitTank);

    // Firing and fire-rate timers
    void PlayerFire();
    bool CanPlayerFire();
    void EnemyFire(int i, bool bTank, bool bAIMen);
    bool CanEnemyTankFire(int i);
    bool CanAIMenFire(int i);

    // Collision rules
    void CheckCollisions();

    // Particle effects
    void AddFireParticles(D3DXVECTOR3 vPosition);
    void AddFloorParticles(D3DXVECTOR3 vPosition);
    void AddWheelParticles(D3DXVECTOR3 vPosition);
    void AddTankParticles(D3DXVECTOR3 vPosition);
    void AddRespawnParticles(D3DXVECTOR3 vPosition);

    float fLastTick;
    float fCurrentTick;
    float fElapsedMs;
    float fDeltaTime;
    CD3DTimer playerFireTimer;
    CD3DTimer enemyTankFireTimers[ENEMY_TANK_COUNT];
    CD3DTimer aiMenFireTimers[AI_MEN_COUNT];
    LARGE_INTEGER liRenderStart;
    LARGE_INTEGER liRenderEnd;
    LARGE_INTEGER liFrequency;
    float fRenderTime;
    bool bPlayPrepareSound;
    bool bPlayGameOverSound;
    int nActiveEnemies;
    int nFlagsLeft;
    AABB boxEnemyTank;
    AABB boxOtherEnemyTank;
    AABB boxPlayer;
    AABB boxPlayerBullet;
    AABB boxEnemyBullet;
    AABB boxMissile;
    AABB boxFlag;
    AABB boxTower;
    AABB boxAIMen;
    D3DXVECTOR3 vPlayerPosition;
    D3DXVECTOR3 vPlayerBulletPosition;
    D3DXVECTOR3 vEnemyBulletPosition;
    D3DXVECTOR3 vMissilePosition;
    D3DXVECTOR3 vPlayerStart;
    D3DXVECTOR3 vPlayerLastPosition;
    D3DXVECTOR3 vEnemyStart[ENEMY_TANK_COUNT];
    D3DXVECTOR3 vEnemyLastPosition[ENEMY_TANK_COUNT];
    D3DXVECTOR3 vPlayerTowerOffset;
    D3DXVECTOR3 vPlayerCanonOffset;
    D3DXVECTOR3 vEnemyTowerOffset;
    D3DXVECTOR3 vEnemyCanonOffset;
    int nLevel;
    CSkyBox* pSkyBox;
    CStaticMesh* pWall;
    CEnemyTankTower* pEnemyTankTowers[ENEMY_TANK_COUNT];
    CEnemyTankCanon* pEnemyTankCanons[ENEMY_TANK_COUNT];
    bool bAddWheelParticles;
    D3DXVECTOR3 vPositionHistory[3];
    std::vector<CStaticMesh*> vecTowers;
    std::vector<CAIMenLauncher*> vecLaunchers;
    std::vector<CGameObject*> vecGameObjects;
    std::vector<CBullet*> vecPlayerBullets;
    std::vector<CBullet*> vecEnemyBullets;
    std::vector<CBullet*> vecMissiles;
    std::vector<CParticleSystem*> vecFireParticles;
    std::vector<CParticleSystem*> vecFloorParticles;
    std::vector<CParticleSystem*> vecTankParticles;
    std::vector<CParticleSystem*> vecWheelParticles;
    std::vector<CParticleSystem*> vecRespawnParticles;
    // Every shot of one file flies with the same mesh, read once.
    CProjectileMeshes projectileMeshes;
};

// Scene globals that the entities, the overlays and the game's free
// functions read.
extern CTerrain* g_pTerrain;
extern CPlayerTank* g_pPlayerTank;
extern CPlayerTankTower* g_pPlayerTankTower;
extern CPlayerTankCanon* g_pPlayerTankCanon;
extern CEnemyTank* g_pEnemyTanks[ENEMY_TANK_COUNT];
extern std::vector<CStaticMesh*> g_vecFlags;
extern std::vector<CAIMen*> g_vecAIMen;
extern CCamera g_camera;
extern D3DXVECTOR3 g_vCameraPosition;
extern int g_nCameraMode;
extern float g_fCloseCameraHeight;
extern D3DXMATRIX g_matProjection;
extern CD3DTimer g_frameTimer;
extern bool g_bPlayStarted;
extern bool g_bStartRequested;
extern int g_nHistoryIndex;
extern bool g_bHitTower;
extern bool g_bRestartGetReady;

// The kinds by which scene objects are marked and found.
extern const std::string KIND_SKYBOX;
extern const std::string KIND_BULLET;
extern const std::string KIND_FLAGS;
extern const std::string KIND_ENEMY_TANK;
extern const std::string KIND_ENEMY_TANK_TOWER;
extern const std::string KIND_ENEMY_TANK_CANON;
extern const std::string KIND_AI_MEN;
extern const std::string KIND_AI_MEN_LAUNCHER;
extern const std::string KIND_ANIMATED_MESH;
