// The scene built at load, the enemy tanks a level shows, the level reset,
// a scene that cannot be built, and shutdown with projectiles in flight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <typeinfo>
#include <unistd.h>
#include <vector>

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
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "render/XMesh.h"

namespace {

using gametest::GameCoreTest;
using gametest::LoadedGameTest;
using gametest::VecNear;
namespace pt = platform::testing;

// What every scene class keeps under its own name.
struct ObjectView {
    // Borrowed from the object that was viewed: the view neither frees the mesh nor outlives its
    // owner's use of it.
    CXMesh* pMesh = nullptr;
    float fScale = 0;
    D3DXVECTOR3 vPlace{0, 0, 0};  // position, or offset for a carried part
};

// The scene list holds base pointers while mesh, scale and place are read through the concrete
// classes, so each class is tried in turn. An object of none of them comes back with a null mesh
// and scale 0, which then fails the caller's scale and mesh checks. A new scene class needs a
// branch here.
ObjectView View(CGameObject* p) {
    ObjectView v;
    if (auto* o = dynamic_cast<CStaticMesh*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetPosition(v.vPlace);
    } else if (auto* o = dynamic_cast<CAIMen*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetPosition(v.vPlace);
    } else if (auto* o = dynamic_cast<CAIMenLauncher*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetPosition(v.vPlace);
    } else if (auto* o = dynamic_cast<CEnemyTank*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetPosition(v.vPlace);
    } else if (auto* o = dynamic_cast<CEnemyTankTower*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        // Towers and guns are carried parts, so their place is read with GetOffset, where hulls
        // and free-standing objects use GetPosition.
        o->GetOffset(v.vPlace);
    } else if (auto* o = dynamic_cast<CEnemyTankCanon*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetOffset(v.vPlace);
    } else if (auto* o = dynamic_cast<CPlayerTank*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetPosition(v.vPlace);
    } else if (auto* o = dynamic_cast<CPlayerTankTower*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetOffset(v.vPlace);
    } else if (auto* o = dynamic_cast<CPlayerTankCanon*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetOffset(v.vPlace);
    } else if (auto* o = dynamic_cast<CSkyBox*>(p)) {
        v = {o->pMesh, o->fScale, {}};
        o->GetPosition(v.vPlace);
    }
    return v;
}

// A mesh came from a file when its vertices are those the file gives.
::testing::AssertionResult MeshIsFile(CXMesh* pMesh, const char* szFile) {
    // Checked before anything is locked, so an object without a mesh gives a readable failure
    // instead of a null dereference.
    if (pMesh == nullptr || pMesh->pD3DXMesh == nullptr) return ::testing::AssertionFailure() << "no mesh loaded";
    // The reference copy is read through the same loader on the same device. A match therefore
    // shows that the object uses this file, not that the loader reads the file correctly.
    CXMesh expected;
    if (!expected.Load(g_pDirectXManager->GetDevice(), szFile))
        return ::testing::AssertionFailure() << szFile << " does not load";
    ID3DXMesh* a = pMesh->pD3DXMesh;
    ID3DXMesh* b = expected.pD3DXMesh;
    // This has to come before the memcmp: the byte count there is taken from the first mesh alone,
    // and equal vertex counts and formats ensure that the second buffer is just as long. The face
    // count also tells apart meshes that share vertices but not their number of triangles.
    if (a->GetNumVertices() != b->GetNumVertices() || a->GetFVF() != b->GetFVF() ||
        a->GetNumFaces() != b->GetNumFaces())
        return ::testing::AssertionFailure() << "the mesh is not " << szFile << "'s shape";
    void* pA = nullptr;
    void* pB = nullptr;
    a->LockVertexBuffer(D3DLOCK_READONLY, &pA);
    b->LockVertexBuffer(D3DLOCK_READONLY, &pB);
    // The result is kept rather than returned at once, so that both buffers are unlocked whether
    // or not the bytes match.
    const bool bSame = std::memcmp(pA, pB, a->GetNumVertices() * a->GetNumBytesPerVertex()) == 0;
    a->UnlockVertexBuffer();
    b->UnlockVertexBuffer();
    if (!bSame) return ::testing::AssertionFailure() << "the vertices are not " << szFile << "'s";
    return ::testing::AssertionSuccess();
}

// A marker, not a height. It is copied unchanged into the rows, so an exact float comparison finds
// it again, and the test then puts the real height in its place.
const float FLAG_Y = -1e9f;  // the flag's place: terrain height + 6

// One expected object. The type is held by pointer because a type_info cannot be copied, and the
// mesh name is opened as it stands, relative to the current folder.
struct SceneRow {
    const std::type_info* type;
    const char* mesh;
    // A pointer rather than a copy, since this table is built during static initialisation, when a
    // string defined elsewhere may not be constructed yet. It is only followed once a test runs.
    const std::string* kind;  // null: empty
    D3DXVECTOR3 place;
    float scale;
};

// A reference, so that &kStatic in the rows is the address of the type_info itself.
const std::type_info& kStatic = typeid(CStaticMesh);
// Rows stand in the order of the scene list, and other tests rely on the resulting indexes: wall
// 0, towers 1-4, flags 5-9, men 10-13, launchers 14-17, enemy hulls 18-22, turrets 23-27, guns
// 28-32, player parts 33-35, sky box 36. Enemy turrets and guns carry their tank's start plus the
// part's offset: the hull at z 200 gives a turret at 200 - 2 = 198 and a gun at 200 + 4 = 204.
// Adding or moving a row shifts the indexes used further down.
const std::vector<SceneRow> kScene = {
    {&kStatic, "wall.X", nullptr, {0, -40, 0}, 1},
    {&kStatic, "tower.X", nullptr, {285, 50, -285}, 1},
    {&kStatic, "tower.X", nullptr, {285, 50, 285}, 1},
    {&kStatic, "tower.X", nullptr, {-285, 50, -285}, 1},
    {&kStatic, "tower.X", nullptr, {-285, 50, 285}, 1},
    {&kStatic, "flag.X", &KIND_FLAGS, {30, FLAG_Y, 20}, 1},
    {&kStatic, "flag.X", &KIND_FLAGS, {280, FLAG_Y, 0}, 1},
    {&kStatic, "flag.X", &KIND_FLAGS, {-280, FLAG_Y, 0}, 1},
    {&kStatic, "flag.X", &KIND_FLAGS, {0, FLAG_Y, 280}, 1},
    {&kStatic, "flag.X", &KIND_FLAGS, {0, FLAG_Y, -280}, 1},
    {&typeid(CAIMen), "missileman.X", &KIND_AI_MEN, {270, 107, -270}, 1},
    {&typeid(CAIMen), "missileman.X", &KIND_AI_MEN, {270, 107, 270}, 1},
    {&typeid(CAIMen), "missileman.X", &KIND_AI_MEN, {-270, 107, -270}, 1},
    {&typeid(CAIMen), "missileman.X", &KIND_AI_MEN, {-270, 107, 270}, 1},
    {&typeid(CAIMenLauncher), "Launcher.X", &KIND_AI_MEN_LAUNCHER, {0, 0, 0}, 1},
    {&typeid(CAIMenLauncher), "Launcher.X", &KIND_AI_MEN_LAUNCHER, {0, 0, 0}, 1},
    {&typeid(CAIMenLauncher), "Launcher.X", &KIND_AI_MEN_LAUNCHER, {0, 0, 0}, 1},
    {&typeid(CAIMenLauncher), "Launcher.X", &KIND_AI_MEN_LAUNCHER, {0, 0, 0}, 1},
    {&typeid(CEnemyTank), "tankBody.X", &KIND_ENEMY_TANK, {300, 0, 200}, 1},
    {&typeid(CEnemyTank), "tankBody.X", &KIND_ENEMY_TANK, {280, 0, 0}, 1},
    {&typeid(CEnemyTank), "tankBody.X", &KIND_ENEMY_TANK, {-280, 0, 0}, 1},
    {&typeid(CEnemyTank), "tankBody.X", &KIND_ENEMY_TANK, {0, 0, 280}, 1},
    {&typeid(CEnemyTank), "tankBody.X", &KIND_ENEMY_TANK, {0, 0, -280}, 1},
    {&typeid(CEnemyTankTower), "AItank_tower.X", &KIND_ENEMY_TANK_TOWER, {300, 2.8f, 198}, 1},
    {&typeid(CEnemyTankTower), "AItank_tower.X", &KIND_ENEMY_TANK_TOWER, {280, 2.8f, -2}, 1},
    {&typeid(CEnemyTankTower), "AItank_tower.X", &KIND_ENEMY_TANK_TOWER, {-280, 2.8f, -2}, 1},
    {&typeid(CEnemyTankTower), "AItank_tower.X", &KIND_ENEMY_TANK_TOWER, {0, 2.8f, 278}, 1},
    {&typeid(CEnemyTankTower), "AItank_tower.X", &KIND_ENEMY_TANK_TOWER, {0, 2.8f, -282}, 1},
    {&typeid(CEnemyTankCanon), "tank_canon.X", &KIND_ENEMY_TANK_CANON, {300, 0, 204}, 1},
    {&typeid(CEnemyTankCanon), "tank_canon.X", &KIND_ENEMY_TANK_CANON, {280, 0, 4}, 1},
    {&typeid(CEnemyTankCanon), "tank_canon.X", &KIND_ENEMY_TANK_CANON, {-280, 0, 4}, 1},
    {&typeid(CEnemyTankCanon), "tank_canon.X", &KIND_ENEMY_TANK_CANON, {0, 0, 284}, 1},
    {&typeid(CEnemyTankCanon), "tank_canon.X", &KIND_ENEMY_TANK_CANON, {0, 0, -276}, 1},
    {&typeid(CPlayerTank), "tankBody.X", nullptr, {0, 0, 0}, 1},
    {&typeid(CPlayerTankTower), "tank_tower.X", nullptr, {0, 3, -2}, 1},
    {&typeid(CPlayerTankCanon), "tank_canon.X", nullptr, {0, 0, 4}, 1},
    {&typeid(CSkyBox), "lobby_skybox.x", &KIND_SKYBOX, {0, 40, 0}, 150},
};

using SceneTest = LoadedGameTest;

// Walks the table and the scene list side by side, so an object of the right sort at the wrong
// position fails as well.
TEST_F(SceneTest, HoldsThirtySevenObjectsInOrderWithTheirKindsPlacesScalesAndMeshes) {
    // The message after << is evaluated only when the check fails, so the first box is not indexed
    // while the list is empty.
    EXPECT_TRUE(pt::MessageBoxes().empty()) << pt::MessageBoxes()[0].text;
    // Fatal, because the loop indexes the scene list by the table's size.
    ASSERT_EQ(game.vecGameObjects.size(), kScene.size());
    for (size_t i = 0; i < kScene.size(); i++) {
        // Positions in failure messages count from 1, so index 18 is reported as 19.
        SCOPED_TRACE("scene position " + std::to_string(i + 1));
        const SceneRow& r = kScene[i];
        CGameObject* p = game.vecGameObjects[i];
        // Fatal, as the lines below dereference p.
        ASSERT_NE(p, nullptr);
        // Compares the exact dynamic type. The casts in View would also accept a derived class.
        EXPECT_EQ(typeid(*p), *r.type) << typeid(*p).name();
        EXPECT_EQ(p->strKind, r.kind ? *r.kind : std::string());
        const ObjectView v = View(p);
        EXPECT_FLOAT_EQ(v.fScale, r.scale);
        D3DXVECTOR3 vPlace = r.place;
        // The marker becomes the terrain height at the flag's own x and z plus 6, so the row {30,
        // FLAG_Y, 20} expects getHeight(30, 20) + 6.
        if (vPlace.y == FLAG_Y) vPlace.y = g_pTerrain->getHeight(vPlace.x, vPlace.z) + 6.0f;
        EXPECT_TRUE(VecNear(v.vPlace, vPlace));
        EXPECT_TRUE(MeshIsFile(v.pMesh, r.mesh));
    }
}

// Rebuilds the scene list from the named pointers, lists and arrays, and compares it by address.
// An object missing, held twice, or stored under the wrong pointer breaks the equality even when
// its type and mesh are right.
TEST_F(SceneTest, KeepsEachObjectInItsPointerOrListAndItsStartsAndOffsets) {
    std::vector<CGameObject*> expected;
    expected.push_back(game.pWall);
    ASSERT_EQ(game.vecTowers.size(), 4u);
    ASSERT_EQ(g_vecFlags.size(), 5u);
    ASSERT_EQ(g_vecAIMen.size(), 4u);
    // Together with the check on the men this makes the two lists equally long, which the last
    // loop needs when it uses a launcher's index for its man.
    ASSERT_EQ(game.vecLaunchers.size(), 4u);
    for (auto* p : game.vecTowers) expected.push_back(p);
    for (auto* p : g_vecFlags) expected.push_back(p);
    for (auto* p : g_vecAIMen) expected.push_back(p);
    for (auto* p : game.vecLaunchers) expected.push_back(p);
    for (auto* p : g_pEnemyTanks) expected.push_back(p);
    for (auto* p : game.pEnemyTankTowers) expected.push_back(p);
    for (auto* p : game.pEnemyTankCanons) expected.push_back(p);
    expected.push_back(g_pPlayerTank);
    expected.push_back(g_pPlayerTankTower);
    expected.push_back(g_pPlayerTankCanon);
    expected.push_back(game.pSkyBox);
    // Pointer equality, order included: these must be the same objects, not equal ones.
    EXPECT_EQ(game.vecGameObjects, expected);

    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        D3DXVECTOR3 v;
        g_pEnemyTanks[i]->GetPosition(v);
        // Tolerance 0: the remembered start must be exactly the position the tank was given, since
        // a reset puts it back from there.
        EXPECT_TRUE(VecNear(game.vEnemyStart[i], v, 0));
        EXPECT_EQ(g_pEnemyTanks[i]->nHealth, 100);
    }
    EXPECT_TRUE(VecNear(game.vPlayerStart, D3DXVECTOR3(0, 0, 0), 0));
    EXPECT_FLOAT_EQ(g_pPlayerTank->fHealth, 100.0f);
    EXPECT_EQ(g_pPlayerTank->nLives, 3);
    EXPECT_TRUE(VecNear(game.vPlayerTowerOffset, D3DXVECTOR3(0, 3, -2), 0));
    EXPECT_TRUE(VecNear(game.vPlayerCanonOffset, D3DXVECTOR3(0, 0, 4), 0));
    // The enemy offsets are relative to the hull, unlike the table's rows, which have the tank's
    // start added in. Every enemy tank shares this one pair.
    EXPECT_TRUE(VecNear(game.vEnemyTowerOffset, D3DXVECTOR3(0, 2.8f, -2), 0));
    EXPECT_TRUE(VecNear(game.vEnemyCanonOffset, D3DXVECTOR3(0, 0, 4), 0));
    for (CStaticMesh* pFlag : g_vecFlags) {
        EXPECT_TRUE(pFlag->bSpin);
        EXPECT_FLOAT_EQ(pFlag->fSpinDivisor, 1000.0f);
    }
    // The launchers ride their men from a defined frame: the man's own.
    for (size_t i = 0; i < game.vecLaunchers.size(); i++)
        EXPECT_EQ(0, std::memcmp(&game.vecLaunchers[i]->matParent, &g_vecAIMen[i]->matWorld, sizeof(D3DXMATRIX)));
}

// Checks only the active flags after the load. Which enemy tanks appear is decided later, by
// ActivateEnemies.
TEST_F(SceneTest, LoadHidesEveryEnemyPartAndShowsEverythingElse) {
    for (size_t i = 0; i < game.vecGameObjects.size(); i++) {
        // The wall, 4 towers, 5 flags, 4 men and 4 launchers fill indexes 0 to 17. The 15 parts of
        // the five enemy tanks follow at 18 to 32, and the player's hull is at 33. The missile men
        // and their launchers are not counted here and must be shown.
        const bool bEnemy = i >= 18 && i < 33;
        EXPECT_EQ(game.vecGameObjects[i]->bActive, !bEnemy) << "scene position " << i + 1;
    }
}

// The flags stand 6 over the terrain under them, wherever that is.
TEST_F(SceneTest, FlagsStandSixOverTheGroundUnderThem) {
    // Guards against a check that proves nothing: on entirely flat ground at height 0 every flag
    // would stand at 6 and the equality alone would still hold.
    bool bSomeHigher = false;
    for (CStaticMesh* pFlag : g_vecFlags) {
        D3DXVECTOR3 v;
        pFlag->GetPosition(v);
        EXPECT_FLOAT_EQ(v.y, g_pTerrain->getHeight(v.x, v.z) + 6.0f);
        // A flag above 6.5 means ground above 0.5, well clear of rounding.
        if (v.y > 6.5f) bSomeHigher = true;
    }
    EXPECT_TRUE(bSomeHigher) << "the generated terrain should raise at least one flag";
}

// Each parameter is the number of enemy tanks a level shows.
class ActivateEnemies : public LoadedGameTest, public ::testing::WithParamInterface<int> {};

// Starts from the loaded scene, where all enemy parts are hidden, and changes two flags first, so
// that the call has something to undo and something to leave alone.
TEST_P(ActivateEnemies, ShowsTheFirstTanksWithTheirTurretsAndGunsOnly) {
    const int n = GetParam();
    // Everything else keeps whatever it had.
    g_vecFlags[2]->bActive = false;
    // Shown beforehand so that the call must also hide parts, not merely show them: with 1 to 4
    // tanks this last gun has to go dark again, and with 5 it stays.
    game.pEnemyTankCanons[4]->bActive = true;
    game.nActiveEnemies = n;
    game.ActivateEnemies();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        // With n = 2, tanks 0 and 1 are shown and 2 to 4 hidden. The turret and gun at the same
        // index must follow their hull.
        EXPECT_EQ(g_pEnemyTanks[i]->bActive, i < n) << "hull " << i;
        EXPECT_EQ(game.pEnemyTankTowers[i]->bActive, i < n) << "turret " << i;
        EXPECT_EQ(game.pEnemyTankCanons[i]->bActive, i < n) << "gun " << i;
    }
    EXPECT_FALSE(g_vecFlags[2]->bActive);
    EXPECT_TRUE(g_pPlayerTank->bActive);
    EXPECT_TRUE(game.pSkyBox->bActive);
}

// From one tank up to the whole array of five.
INSTANTIATE_TEST_SUITE_P(Levels, ActivateEnemies, ::testing::Values(1, 2, 3, 4, 5));

// A projectile as PlayerFire or EnemyFire makes one, in the scene list.
CBullet* NewProjectile(CGame& game, const char* szMesh) {
    // Ownership passes to the game through the raw pointer in the scene list, so the tests do not
    // delete it themselves.
    CBullet* p = new CBullet;
    p->SetMeshFile(szMesh);
    p->SetScale(1.0f);
    // Not an ASSERT, because gtest's fatal checks return without a value and this function returns
    // a pointer.
    EXPECT_TRUE(p->Load(g_pDirectXManager->GetDevice()));
    p->strKind = KIND_BULLET;
    // Only the scene list is filled here. A caller that wants the projectile in flight adds it to
    // the player, enemy or missile list too.
    game.vecGameObjects.push_back(p);
    return p;
}

// Compares addresses and does not follow p, so the question can be asked about an object the scene
// no longer holds.
bool InScene(CGame& game, CGameObject* p) {
    return std::find(game.vecGameObjects.begin(), game.vecGameObjects.end(), p) != game.vecGameObjects.end();
}

using ResetLevelTest = LoadedGameTest;

// Works in three steps: every field is moved off its start value, the level is reset, and then
// three groups are checked: what is restored, what is emptied, and what must be left as the caller
// set it.
TEST_F(ResetLevelTest, PutsTheLevelBackToItsStart) {
    // A level well under way.
    g_pPlayerTank->SetPosition(D3DXVECTOR3(120, 14, -60));
    g_pPlayerTank->fHealth = 20.0f;
    g_pPlayerTank->nLives = 1;
    g_pPlayerTank->nScore = 170;
    // Deliberately independent of the flags hidden below: the count says 2 left while three of the
    // five are still shown. The counter and the flags' own active state are each checked on their
    // own.
    game.nFlagsLeft = 2;
    game.SetLevel(3);
    game.nActiveEnemies = 3;
    game.ActivateEnemies();
    game.bPlayPrepareSound = false;
    game.bPlayGameOverSound = false;
    game.bAddWheelParticles = false;
    g_bRestartGetReady = false;
    g_bPlayStarted = true;
    g_nCameraMode = CAMERA_MODE_CLOSE;
    g_vecFlags[0]->bActive = false;
    g_vecFlags[4]->bActive = false;
    g_vecAIMen[1]->bActive = false;
    game.vecLaunchers[1]->bActive = false;
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i]->SetPosition(D3DXVECTOR3(10.0f * i, 3, 10));
        // Gives -20, 0, 20, 40 and 60, so tanks below, at and above zero health are all covered
        // and none already has the expected 100.
        g_pEnemyTanks[i]->nHealth = 20 * i - 20;
    }
    // Sets the state apart from the health, to show that the reset refills the health but does not
    // touch the state.
    g_pEnemyTanks[2]->SetState(ENEMY_TANK_DEAD);
    game.AddFireParticles(D3DXVECTOR3(0, 0, 0));
    game.AddFloorParticles(D3DXVECTOR3(0, 0, 0));
    game.AddTankParticles(D3DXVECTOR3(0, 0, 0));
    game.AddWheelParticles(D3DXVECTOR3(0, 0, 0));
    game.AddWheelParticles(D3DXVECTOR3(0, 0, 0));
    game.AddRespawnParticles(D3DXVECTOR3(0, 10, 0));
    // Kept so that the check after the reset can tell the surviving system from a newly made one.
    CParticleSystem* pFountain = game.vecRespawnParticles[0];

    // Shells one after another in their lists, a spent shell that only the
    // scene list holds, and a missile in flight.
    CBullet* pShellA = NewProjectile(game, "./models/Bullet.X");
    CBullet* pShellB = NewProjectile(game, "./models/Bullet.X");
    CBullet* pEnemyShell = NewProjectile(game, "./models/Bullet.X");
    CBullet* pSpent = NewProjectile(game, "./models/Bullet.X");
    CBullet* pMissile = NewProjectile(game, "./models/missile.X");
    pSpent->bActive = false;
    // Two neighbours matter: erasing the first moves the second into its place, so a removal loop
    // that steps on regardless would leave pShellB behind.
    game.vecPlayerBullets = {pShellA, pShellB};
    game.vecEnemyBullets = {pEnemyShell};
    game.vecMissiles = {pMissile};
    // NewProjectile appends, so the first 37 entries are still the loaded scene and the five
    // projectiles come after them. The pointers are copied now because the reset changes the list.
    const std::vector<CGameObject*> sceneBefore(game.vecGameObjects.begin(), game.vecGameObjects.begin() + 37);

    game.ResetLevel();

    D3DXVECTOR3 v;
    g_pPlayerTank->GetPosition(v);
    EXPECT_TRUE(VecNear(v, game.vPlayerStart, 0));
    EXPECT_FLOAT_EQ(g_pPlayerTank->fHealth, 100.0f);
    EXPECT_EQ(g_pPlayerTank->nLives, 3);
    EXPECT_EQ(game.nFlagsLeft, 5);
    EXPECT_TRUE(game.bPlayPrepareSound);
    EXPECT_TRUE(game.bPlayGameOverSound);
    EXPECT_TRUE(game.bAddWheelParticles);
    EXPECT_TRUE(g_bRestartGetReady) << "the get-ready countdown is due";

    EXPECT_TRUE(game.vecFireParticles.empty());
    EXPECT_TRUE(game.vecFloorParticles.empty());
    EXPECT_TRUE(game.vecTankParticles.empty());
    EXPECT_TRUE(game.vecWheelParticles.empty());
    // Respawn systems are the exception among the particles: the reset keeps them, while the fire,
    // floor, tank and wheel lists are emptied.
    ASSERT_EQ(game.vecRespawnParticles.size(), 1u);
    EXPECT_EQ(game.vecRespawnParticles[0], pFountain);

    // The scene is the 37 objects again, in their order; no shell anywhere.
    EXPECT_EQ(game.vecGameObjects, sceneBefore);
    EXPECT_TRUE(game.vecPlayerBullets.empty());
    EXPECT_TRUE(game.vecEnemyBullets.empty());
    // The missile in flight is gone too: nothing of the last level flies on.
    EXPECT_TRUE(game.vecMissiles.empty());
    EXPECT_FALSE(InScene(game, pMissile));

    for (CStaticMesh* p : g_vecFlags) EXPECT_TRUE(p->bActive);
    for (CAIMen* p : g_vecAIMen) EXPECT_TRUE(p->bActive);
    for (CAIMenLauncher* p : game.vecLaunchers) EXPECT_TRUE(p->bActive);
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        g_pEnemyTanks[i]->GetPosition(v);
        EXPECT_TRUE(VecNear(v, game.vEnemyStart[i], 0)) << "tank " << i;
        EXPECT_EQ(g_pEnemyTanks[i]->nHealth, 100);
        // The reset leaves visibility as ActivateEnemies set it before, with three tanks: 0 to 2
        // shown, 3 and 4 hidden.
        EXPECT_EQ(g_pEnemyTanks[i]->bActive, i < 3) << "the shown tanks are the caller's business";
    }
    // This tank has its health back at 100 and is still in the dead state, so health and state
    // must not be taken for one another.
    EXPECT_EQ(g_pEnemyTanks[2]->GetState(), ENEMY_TANK_DEAD) << "only a respawn revives";

    // What the callers set stays as it was.
    EXPECT_EQ(game.GetLevel(), 3);
    EXPECT_EQ(game.nActiveEnemies, 3);
    EXPECT_EQ(g_pPlayerTank->nScore, 170);
    EXPECT_TRUE(g_bPlayStarted);
    EXPECT_EQ(g_nCameraMode, CAMERA_MODE_CLOSE);
    // The camera mode is a global that outlives this test's game, so it is put back for tests that
    // run later in the same process.
    g_nCameraMode = CAMERA_MODE_CHASE;
    // Shutdown deletes the missile, now in its list only; the sanitizer
    // build would report it lost, or deleted twice.
}

// Lives come back at every level start, not only at a new game's.
TEST_F(ResetLevelTest, RefillsTheLivesEveryTime) {
    // Several starting values tell setting from adding: a reset that added 3 would pass for 0 but
    // give 4 from 1. Starting at 3 shows that full lives are not changed.
    for (int nLives : {0, 1, 2, 3}) {
        g_pPlayerTank->nLives = nLives;
        game.ResetLevel();
        EXPECT_EQ(g_pPlayerTank->nLives, 3);
    }
}

using ShutdownTest = LoadedGameTest;

// Every projectile goes exactly once, wherever it was held; the sanitizer
// build proves no double delete and no loss, and the null device that every
// mesh, texture and buffer was given back.
TEST_F(ShutdownTest, DeletesEveryObjectAndProjectileOnceAndGivesBackTheDevicesResources) {
    CBullet* pShell = NewProjectile(game, "./models/Bullet.X");
    CBullet* pEnemyShell = NewProjectile(game, "./models/Bullet.X");
    CBullet* pMissile = NewProjectile(game, "./models/missile.X");
    NewProjectile(game, "./models/Bullet.X")->bActive = false;  // spent, in the scene only
    game.vecPlayerBullets = {pShell};
    game.vecEnemyBullets = {pEnemyShell};
    game.vecMissiles = {pMissile};
    // A missile still flying after a reset is in its list only.
    game.ResetLevel();
    // NewProjectile puts this one in the scene list and the next line adds it to the missile list,
    // so Shutdown meets the same pointer twice and may delete it once only.
    CBullet* pLateMissile = NewProjectile(game, "./models/missile.X");
    game.vecMissiles.push_back(pLateMissile);
    game.AddRespawnParticles(D3DXVECTOR3(0, 10, 0));
    game.AddFireParticles(D3DXVECTOR3(0, 10, 0));

    // Not game.Shutdown() directly: after this call the device must be gone too, as the last count
    // below checks.
    Shutdown();

    EXPECT_TRUE(game.vecGameObjects.empty());
    EXPECT_TRUE(game.vecMissiles.empty());
    EXPECT_TRUE(game.vecPlayerBullets.empty());
    EXPECT_TRUE(game.vecEnemyBullets.empty());
    EXPECT_TRUE(game.vecRespawnParticles.empty());
    EXPECT_TRUE(game.vecFireParticles.empty());
    // The globals must be cleared as well as the objects deleted, or later code testing them for
    // null would follow a dangling pointer.
    EXPECT_EQ(g_pTerrain, nullptr);
    EXPECT_EQ(g_pPlayerTank, nullptr);
    EXPECT_TRUE(g_vecFlags.empty());
    EXPECT_TRUE(g_vecAIMen.empty());
    for (CEnemyTank* p : g_pEnemyTanks) EXPECT_EQ(p, nullptr);
    // The record can still be read after the device is released, which is what allows the counts
    // to be checked here.
    const auto& rec = pt::NullDeviceRecord();
    EXPECT_EQ(rec.liveVertexBuffers, 0u);
    EXPECT_EQ(rec.liveIndexBuffers, 0u);
    EXPECT_EQ(rec.liveTextures, 0u);
    EXPECT_EQ(rec.liveDevices, 0u);
}

// A scratch copy of the run folder, entered, in which one file is spoilt.
class SpoiltRunFolderTest : public GameCoreTest {
protected:
    // Call this before the game loads anything. The spoiling is done on the copy, so the real run
    // folder stays intact, and the copy becomes the current folder, from which the game's relative
    // paths are then resolved.
    void UseRunFolderWith(const std::function<void(const std::filesystem::path&)>& spoil) {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name contains a slash, as in "StopsTheScene.../Wall", which would
        // otherwise be read as a subfolder.
        std::replace(test.begin(), test.end(), '/', '_');
        // The process id and the test name together keep tests that run at the same time out of
        // each other's copies.
        dir = std::filesystem::temp_directory_path() / ("treadmoor_scene_" + std::to_string(getpid()) + "_" + test);
        // Clears what an earlier run may have left under the same name, since the copy below
        // reports an error for files that already exist.
        std::filesystem::remove_all(dir);
        std::filesystem::copy(TREADMOOR_RUN_DIR, dir, std::filesystem::copy_options::recursive);
        spoil(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        GameCoreTest::TearDown();
        // The overload taking an error code does not throw, so a folder that cannot be removed
        // does not disturb the teardown.
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    // Empty until UseRunFolderWith runs, and then TearDown has nothing to remove.
    std::filesystem::path dir;
};

// One mesh file to spoil and where the load should stop. The file name is relative to the top of
// the run folder and also appears in both expected messages.
struct SpoiltMeshCase {
    const char* name;
    const char* file;
    size_t nBuilt;  // objects in the scene list when the load stops
    // A function instead of a pointer, because the cases are created before any game exists. It is
    // called after the load has failed.
    std::function<CGameObject*(CGame&)> failed;
};

class SpoiltMesh : public SpoiltRunFolderTest, public ::testing::WithParamInterface<SpoiltMeshCase> {};

// Follows a failed load from the message boxes, through the half-built scene, to the shutdown that
// must still clean it up.
TEST_P(SpoiltMesh, StopsTheSceneAndLoadSaysItCannotCreateTheObjects) {
    const SpoiltMeshCase& c = GetParam();
    UseRunFolderWith([&](const std::filesystem::path& d) {
        // The stream is a temporary that closes at the end of the statement, so the spoilt content
        // is on disk before the load. The file still exists; only its content is unusable.
        std::ofstream(d / c.file, std::ios::binary | std::ios::trunc) << "not a mesh";
    });
    CGame game;

    EXPECT_FALSE(game.Load(g_hWnd));

    const auto& boxes = pt::MessageBoxes();
    // Fatal, as both boxes are indexed below. Their order matters: the mesh loader reports first,
    // then the scene load that gave up because of it.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, std::string("X mesh loading FAILED: ") + c.file);
    EXPECT_EQ(boxes[1].text, std::string("Unable to create GameObjects: ") + c.file);
    EXPECT_EQ(boxes[1].caption, "ERROR");
    EXPECT_EQ(boxes[1].owner, g_hWnd);
    EXPECT_EQ(boxes[1].type, static_cast<UINT>(MB_OK));
    // The object that failed is not counted, because it does not reach the scene list.
    EXPECT_EQ(game.vecGameObjects.size(), c.nBuilt);
    CGameObject* pFailed = c.failed(game);
    ASSERT_NE(pFailed, nullptr) << "the object that failed is kept where it was put";
    // Held by its own pointer or list but not by the scene, so a shutdown that walked only the
    // scene list would lose it.
    EXPECT_FALSE(InScene(game, pFailed));

    // The run ends with a Shutdown all the same: it gives back what was
    // built, the object that failed as well, each once (the sanitizer build
    // would report a loss or a second delete).
    game.Shutdown();
    testsupport::ExpectNothingLeftAlive();
    EXPECT_EQ(g_pTerrain, nullptr);
    EXPECT_EQ(g_pPlayerTank, nullptr);
    EXPECT_TRUE(g_vecFlags.empty());
}

// The counts follow from kScene. The first flag fails after the wall and 4 towers, 5 objects. The
// first enemy gun fails after 18 objects, 5 hulls and 5 turrets, 28 in all, long before the
// player's gun, which uses the same file. The sky box is last, after 36.
INSTANTIATE_TEST_SUITE_P(
    Files, SpoiltMesh,
    ::testing::Values(SpoiltMeshCase{"Wall", "wall.X", 0, [](CGame& g) -> CGameObject* { return g.pWall; }},
                      SpoiltMeshCase{"Flag", "flag.X", 5, [](CGame&) -> CGameObject* { return g_vecFlags[0]; }},
                      SpoiltMeshCase{"EnemyGun", "tank_canon.X", 28,
                                     [](CGame& g) -> CGameObject* { return g.pEnemyTankCanons[0]; }},
                      SpoiltMeshCase{"SkyBox", "lobby_skybox.x", 36,
                                     [](CGame& g) -> CGameObject* { return g.pSkyBox; }}),
    [](const ::testing::TestParamInfo<SpoiltMeshCase>& info) { return info.param.name; });

// Without its height map the terrain says so, naming the file, and asks to
// quit as a start-up that failed, but the game still loads: the run ends
// through the frame loop.
TEST_F(SpoiltRunFolderTest, AMissingHeightMapStillLoadsOnFlatGround) {
    UseRunFolderWith([](const std::filesystem::path& d) { std::filesystem::remove(d / "textures/terrainTEX/map.raw"); });
    CGame game;
    // Must succeed despite the message box: a missing height map, unlike a spoilt mesh, does not
    // stop the scene from being built.
    ASSERT_TRUE(game.Load(g_hWnd));
    ASSERT_FALSE(pt::MessageBoxes().empty());
    EXPECT_EQ(pt::MessageBoxes()[0].text, "readRawFile - FAILED: ./textures/terrainTEX/map.raw");
    for (const auto& box : pt::MessageBoxes()) EXPECT_NE(box.text, "Unable to create GameObjects");
    EXPECT_EQ(game.vecGameObjects.size(), 37u);
    D3DXVECTOR3 v;
    g_vecFlags[1]->GetPosition(v);
    // Flat ground has height 0, so the flag stands at 0 + 6.
    EXPECT_FLOAT_EQ(v.y, 6.0f);
    MSG msg;
    bool bQuit = false;
    // Empties the queue completely, so that no quit message is left over for a later test, and
    // passes over messages of other kinds.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message != WM_QUIT) continue;
        bQuit = true;
        // WM_QUIT carries the exit code in wParam, so this is the status the process would end
        // with.
        EXPECT_EQ(msg.wParam, WPARAM(STARTUP_FAILED)) << "the run would end as a success";
    }
    EXPECT_TRUE(bQuit);
    game.Shutdown();
}

}  // namespace
