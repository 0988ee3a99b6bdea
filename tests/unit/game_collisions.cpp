// The collision rules on placed boxes: each rule with boxes that overlap,
// touch or stay apart, then the ways the rules meet within one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entities/AIMen.h"
#include "entities/AIMenLauncher.h"
#include "entities/Bullet.h"
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "entities/StaticMesh.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "shell/Sound.h"

namespace {

using gametest::GameCoreTest;
using gametest::VecNear;
namespace pt = platform::testing;

// Gives the object a world box centred on vCentre, fHalf to each side.
template <class T>
T* PlaceBox(T* pObject, D3DXVECTOR3 vCentre, float fHalf) {
    // The box is made on the first call and moved on later ones, so a test can shift an object the
    // fixture has already placed. The object's own position stays as it was, which is how the
    // tests tell a rule that moves an object from the mere placing of its box.
    if (pObject->pBoundingBox == nullptr) pObject->pBoundingBox = new CBoundingBox;
    pObject->pBoundingBox->aabb.vWorldMin = vCentre - D3DXVECTOR3(fHalf, fHalf, fHalf);
    pObject->pBoundingBox->aabb.vWorldMax = vCentre + D3DXVECTOR3(fHalf, fHalf, fHalf);
    return pObject;
}

// These halves and the whole-number centres are exact in floating point, so boxes meant to touch
// share a face exactly. A target beside the player touches at 5 + 3 = 8 and a shot at 5 + 0.5 =
// 5.5.
const float PLAYER_HALF = 5.0f;
const float TARGET_HALF = 3.0f;
const float SHOT_HALF = 0.5f;

// A scene of boxes only: the player at the origin, and every flag, tower,
// missile man and enemy tank far away and apart from one another, on the
// game's terrain (a respawn raises its fountain over it).
class CollisionTest : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        // An ASSERT that fails in the base set-up leaves that function alone, so without this
        // check the terrain would be built on a device that was never made.
        if (HasFatalFailure()) return;
        // The counter is static and outlives a test, so it starts from zero here.
        CountedBullet::nDeleted = 0;
        pt::ResetSound();
        InitialiseSound();
        pTerrain = new CTerrain(g_pDirectXManager->GetDevice(), "./textures/terrainTEX/map.raw", 64, 64, 10, 0.5f);
        g_pTerrain = pTerrain;

        g_pPlayerTank = PlaceBox(new CPlayerTank, D3DXVECTOR3(0, 0, 0), PLAYER_HALF);
        g_pPlayerTank->fHealth = 100.0f;
        // A velocity other than zero, so that a push-back, which stops the tank, shows up in the
        // checks.
        g_pPlayerTank->vVelocity = D3DXVECTOR3(0.3f, 0.0f, 0.4f);
        g_pPlayerTank->SetPosition(D3DXVECTOR3(0, 0, 0));
        // One counter runs on through flags, towers, men and tanks, so no two share a spot.
        // TankStart works out its index from this order and these counts; change one and the other
        // must follow.
        int nFar = 0;
        for (int i = 0; i < FLAG_COUNT; i++) g_vecFlags.push_back(PlaceBox(new CStaticMesh, Far(nFar++), TARGET_HALF));
        for (int i = 0; i < 4; i++) game.vecTowers.push_back(PlaceBox(new CStaticMesh, Far(nFar++), TARGET_HALF));
        for (int i = 0; i < AI_MEN_COUNT; i++) {
            g_vecAIMen.push_back(PlaceBox(new CAIMen, Far(nFar++), TARGET_HALF));
            // Launcher i belongs to man i by sharing his index: a shell that takes out man 1 is
            // expected to switch off launcher 1 as well.
            game.vecLaunchers.push_back(new CAIMenLauncher);
        }
        for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
            g_pEnemyTanks[i] = PlaceBox(new CEnemyTank, Far(nFar++), TARGET_HALF);
            // The counter has already moved on in the line above, so minus one gives the spot of
            // this tank's box. Box and position agree at the start.
            g_pEnemyTanks[i]->SetPosition(Far(nFar - 1));
            // The last position and the start differ from tank to tank and from the place given
            // above, so a check can tell whether a tank stayed, stepped back or was brought back.
            game.vEnemyLastPosition[i] = D3DXVECTOR3(-10.0f * i, 1.0f, -7.0f);
            game.vEnemyStart[i] = D3DXVECTOR3(-200.0f + 100.0f * i, 0.0f, 150.0f);
        }
        game.nActiveEnemies = ENEMY_TANK_COUNT;
        game.nFlagsLeft = FLAG_COUNT;
        // The slots hold (1, 0, -1), (2, 0, -2) and (3, 0, -3), all different and none at the
        // origin, so the player's final place shows which slot was used.
        for (int i = 0; i < 3; i++) game.vPositionHistory[i] = D3DXVECTOR3(1.0f + i, 0.0f, -(1.0f + i));
        g_nHistoryIndex = 0;
        g_bHitTower = true;  // the pass starts by clearing it
    }
    // Everything made on the device or holding sound goes before the base tear-down, which
    // releases the device manager. The order within matters too: the global terrain pointer is
    // cleared before the terrain is deleted.
    void TearDown() override {
        for (CGameObject* p : game.vecGameObjects) delete p;
        game.vecGameObjects.clear();
        // The projectiles were deleted with the game objects just above, so their lists are
        // emptied without a second delete.
        game.vecPlayerBullets.clear();
        game.vecEnemyBullets.clear();
        game.vecMissiles.clear();
        game.ClearEffects();
        // ClearEffects leaves the respawn fountains alone, so they are deleted here.
        for (CParticleSystem* p : game.vecRespawnParticles) delete p;
        game.vecRespawnParticles.clear();
        for (CStaticMesh* p : g_vecFlags) delete p;
        g_vecFlags.clear();
        for (CStaticMesh* p : game.vecTowers) delete p;
        game.vecTowers.clear();
        for (CAIMen* p : g_vecAIMen) delete p;
        g_vecAIMen.clear();
        for (CAIMenLauncher* p : game.vecLaunchers) delete p;
        game.vecLaunchers.clear();
        // Taken by reference, so that setting p to null clears the global slot and the next test
        // finds no stale tank.
        for (CEnemyTank*& p : g_pEnemyTanks) {
            delete p;
            p = nullptr;
        }
        delete g_pPlayerTank;
        g_pPlayerTank = nullptr;
        g_pTerrain = nullptr;
        delete pTerrain;
        g_nHistoryIndex = 0;
        g_bHitTower = false;
        ShutdownSound();
        pt::ResetSound();
        // No game was loaded, so no Shutdown releases the device's fonts.
        for (ID3DXFont** ppFont : {&g_pDirectXManager->pHudFont, &g_pDirectXManager->pLargeFont}) {
            if (*ppFont) (*ppFont)->Release();
            *ppFont = nullptr;
        }
        GameCoreTest::TearDown();
    }

    // Spots far from the player and 50 apart, so that nothing meets by chance.
    static D3DXVECTOR3 Far(int n) { return D3DXVECTOR3(1000.0f + 50.0f * n, 0.0f, 1000.0f); }

    // A projectile that counts its deletions.
    struct CountedBullet : CBullet {
        // The destructor is virtual, so a shot deleted through a CBullet or CGameObject pointer is
        // still counted.
        ~CountedBullet() override { nDeleted++; }
        static int nDeleted;
    };

    // A projectile in flight whose box is placed at vAt, as its last drawing
    // would have left it; the game objects own it, as they own every shot.
    CBullet* Shot(std::vector<CBullet*>& list, D3DXVECTOR3 vAt) {
        CBullet* p = PlaceBox(new CountedBullet, vAt, SHOT_HALF);
        p->strKind = KIND_BULLET;
        // The world matrix carries the same place as the box. The tests expect the hit burst at
        // this point, so the two must agree.
        D3DXMatrixTranslation(&p->matWorld, vAt.x, vAt.y, vAt.z);
        list.push_back(p);
        // The shot now stands in two lists. The pass has to take it out of both when it hits, or
        // the tear-down would delete it a second time.
        game.vecGameObjects.push_back(p);
        return p;
    }
    // Compares addresses and never looks into p, so it can be asked about a shot that the pass has
    // deleted.
    bool Owned(CBullet* p) const {
        return std::find(game.vecGameObjects.begin(), game.vecGameObjects.end(), p) != game.vecGameObjects.end();
    }
    // Gives the file of each channel that is playing, so a comparison with the expected list also
    // fails on a sound too many.
    static std::vector<std::string> PlayingFiles() {
        std::vector<std::string> files;
        for (int ch : pt::PlayingChannels()) files.push_back(pt::SoundChannelState(ch).file);
        return files;
    }
    static D3DXVECTOR3 PlayerPosition() {
        D3DXVECTOR3 v;
        g_pPlayerTank->GetPosition(v);
        return v;
    }
    // Where enemy tank i was placed by the fixture.
    static D3DXVECTOR3 TankStart(int i) { return Far(FLAG_COUNT + 4 + AI_MEN_COUNT + i); }
    static D3DXVECTOR3 TankPosition(int i) {
        D3DXVECTOR3 v;
        g_pEnemyTanks[i]->GetPosition(v);
        return v;
    }
    // The one hit burst, where the projectile stood.
    void ExpectBurstAt(D3DXVECTOR3 vAt) {
        ASSERT_EQ(game.vecTankParticles.size(), 1u);
        EXPECT_TRUE(VecNear(game.vecTankParticles[0]->vEmitterPosition, vAt, 0));
    }

    CGame game;
    CTerrain* pTerrain = nullptr;
};

int CollisionTest::CountedBullet::nDeleted = 0;

// ---------------------------------------------------------------- each rule alone

enum Rule { FLAG, TOWER, SHELL_TOWER, SHELL_MAN, ENEMY_TANK, TANKS_APART, SHELL_TANK, ENEMY_SHELL, MISSILE };

// One rule at one distance. The name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct RuleCase {
    std::string name;
    Rule rule;
    float fGap;  // between the two boxes along x: below 0 they overlap, 0 they touch
};

class EachRule : public CollisionTest, public ::testing::WithParamInterface<RuleCase> {};

// Places one pair of boxes for the rule, runs a single pass and then checks the effects of all the
// rules, not just the one under test. A rule that fires when it should not is caught that way.
TEST_P(EachRule, ActsWhenTheBoxesOverlapOrTouchAndOnlyThen) {
    const RuleCase& c = GetParam();
    // Touching counts as meeting: a gap of 0 must act just as an overlap does, while 0.01 must
    // not.
    const bool bMeet = c.fGap <= 0.0f;
    // Beside the player, beside a target at vTarget, in the +x direction.
    const D3DXVECTOR3 vByPlayer(PLAYER_HALF + TARGET_HALF + c.fGap, 0, 0);
    const D3DXVECTOR3 vShotByPlayer(PLAYER_HALF + SHOT_HALF + c.fGap, 0, 0);
    const D3DXVECTOR3 vTarget(300, 0, 0);
    // For a gap of 0 the shot is centred at x = 300 + 3 + 0.5 = 303.5, so its near face lies at
    // 303, exactly on the target's far face.
    const D3DXVECTOR3 vShotByTarget = vTarget + D3DXVECTOR3(TARGET_HALF + SHOT_HALF + c.fGap, 0, 0);
    const D3DXVECTOR3 vStart = PlayerPosition();
    CBullet* pShot = nullptr;

    switch (c.rule) {
    case FLAG: PlaceBox(g_vecFlags[2], vByPlayer, TARGET_HALF); break;
    case TOWER: PlaceBox(game.vecTowers[1], vByPlayer, TARGET_HALF); break;
    case SHELL_TOWER:
        PlaceBox(game.vecTowers[3], vTarget, TARGET_HALF);
        pShot = Shot(game.vecPlayerBullets, vShotByTarget);
        break;
    case SHELL_MAN:
        PlaceBox(g_vecAIMen[1], vTarget, TARGET_HALF);
        pShot = Shot(game.vecPlayerBullets, vShotByTarget);
        break;
    case ENEMY_TANK: PlaceBox(g_pEnemyTanks[3], vByPlayer, TARGET_HALF); break;
    case TANKS_APART:
        PlaceBox(g_pEnemyTanks[1], vTarget, TARGET_HALF);
        // Both boxes have a half width of 3, so the centres are 6 apart when they touch, 5 when
        // they overlap and 6.01 when they are apart.
        PlaceBox(g_pEnemyTanks[3], vTarget + D3DXVECTOR3(2 * TARGET_HALF + c.fGap, 0, 0), TARGET_HALF);
        break;
    case SHELL_TANK:
        PlaceBox(g_pEnemyTanks[2], vTarget, TARGET_HALF);
        pShot = Shot(game.vecPlayerBullets, vShotByTarget);
        break;
    case ENEMY_SHELL: pShot = Shot(game.vecEnemyBullets, vShotByPlayer); break;
    case MISSILE: pShot = Shot(game.vecMissiles, vShotByPlayer); break;
    }
    // The list the shot was put into. For the rules without a projectile the choice falls through
    // to the player's shells and is not read.
    std::vector<CBullet*>* pList = c.rule == ENEMY_SHELL ? &game.vecEnemyBullets
                                   : c.rule == MISSILE   ? &game.vecMissiles
                                                         : &game.vecPlayerBullets;
    D3DXVECTOR3 vShotAt(0, 0, 0);
    // Read before the pass, because a shot that hits is deleted in it and could not be asked
    // afterwards.
    if (pShot) pShot->GetWorldPosition(vShotAt);

    game.CheckCollisions();

    // What each rule does when its boxes meet; otherwise nothing at all.
    const int nScore = !bMeet ? 0 : c.rule == FLAG ? 10 : (c.rule == SHELL_MAN || c.rule == SHELL_TANK) ? 20 : 0;
    EXPECT_EQ(g_pPlayerTank->nScore, nScore);
    // An enemy shell costs the player 20 of the 100 and a missile 5.
    const float fHealth = !bMeet ? 100.0f : c.rule == ENEMY_SHELL ? 80.0f : c.rule == MISSILE ? 95.0f : 100.0f;
    EXPECT_EQ(g_pPlayerTank->fHealth, fHealth);
    EXPECT_EQ(g_vecFlags[2]->bActive, !(bMeet && c.rule == FLAG));
    EXPECT_EQ(game.nFlagsLeft, bMeet && c.rule == FLAG ? 4 : 5);
    // Tower and enemy tank share the same push-back: the player goes to history slot 0, the index
    // moves to 1 and the velocity drops to zero. The tower differs in also raising g_bHitTower.
    const bool bPushed = bMeet && (c.rule == TOWER || c.rule == ENEMY_TANK);
    EXPECT_TRUE(VecNear(PlayerPosition(), bPushed ? game.vPositionHistory[0] : vStart, 0));
    EXPECT_EQ(g_nHistoryIndex, bPushed ? 1 : 0);
    EXPECT_TRUE(VecNear(g_pPlayerTank->vVelocity, bPushed ? D3DXVECTOR3(0, 0, 0) : D3DXVECTOR3(0.3f, 0, 0.4f), 0));
    EXPECT_EQ(g_bHitTower, bMeet && c.rule == TOWER) << "cleared at the start of every pass";
    EXPECT_EQ(g_vecAIMen[1]->bActive, !(bMeet && c.rule == SHELL_MAN));
    EXPECT_EQ(game.vecLaunchers[1]->bActive, !(bMeet && c.rule == SHELL_MAN));
    EXPECT_EQ(g_pEnemyTanks[2]->nHealth, bMeet && c.rule == SHELL_TANK ? 80 : 100);
    if (c.rule == TANKS_APART) {
        // When tanks 1 and 3 meet, the one with the lower index goes back to its last position,
        // here (-10, 1, -7), and the other keeps its place.
        EXPECT_TRUE(VecNear(TankPosition(1), bMeet ? game.vEnemyLastPosition[1] : TankStart(1), 0));
        EXPECT_TRUE(VecNear(TankPosition(3), TankStart(3), 0)) << "the higher one stays";
    }
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        // Tank 1 was checked above and has rightly moved, so it is left out of the test that the
        // tanks stand still.
        if (c.rule == TANKS_APART && bMeet && i == 1) continue;
        EXPECT_TRUE(VecNear(TankPosition(i), TankStart(i), 0)) << "tank " << i;
    }

    if (pShot) {
        EXPECT_EQ(pList->size(), bMeet ? 0u : 1u) << "a projectile that hit leaves its list";
        EXPECT_EQ(Owned(pShot), !bMeet) << "and the game objects";
        EXPECT_EQ(CountedBullet::nDeleted, bMeet ? 1 : 0) << "and is deleted at once";
        // The shot may be looked into here because without a hit it is still alive.
        if (!bMeet) {
            EXPECT_TRUE(pShot->bActive);
        }
    }
    if (bMeet && pShot)
        ExpectBurstAt(vShotAt);
    else
        EXPECT_TRUE(game.vecTankParticles.empty());
    // The list stays empty unless a flag is taken or a projectile hits, so a push-back or two
    // tanks meeting must be silent.
    std::vector<std::string> sounds;
    if (bMeet && c.rule == FLAG) sounds = {"./Sounds/scifi5.wav"};
    if (bMeet && pShot) sounds = {"./Sounds/explode5.wav"};
    EXPECT_EQ(PlayingFiles(), sounds);
    EXPECT_TRUE(game.vecRespawnParticles.empty()) << "no tank was dead";
}

// Crosses nine rules with three gaps into 27 cases, named like FlagTouching or MissileApart.
std::vector<RuleCase> AllRules() {
    const std::pair<const char*, Rule> rules[] = {{"Flag", FLAG},
                                                  {"Tower", TOWER},
                                                  {"ShellOnTower", SHELL_TOWER},
                                                  {"ShellOnMissileMan", SHELL_MAN},
                                                  {"EnemyTank", ENEMY_TANK},
                                                  {"EnemyTanksApart", TANKS_APART},
                                                  {"ShellOnEnemyTank", SHELL_TANK},
                                                  {"EnemyShell", ENEMY_SHELL},
                                                  {"Missile", MISSILE}};
    const std::pair<const char*, float> gaps[] = {{"Overlapping", -1.0f}, {"Touching", 0.0f}, {"Apart", 0.01f}};
    std::vector<RuleCase> cases;
    for (const auto& r : rules)
        for (const auto& g : gaps) cases.push_back(RuleCase{std::string(r.first) + g.first, r.second, g.second});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, EachRule, ::testing::ValuesIn(AllRules()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------- push-back

struct PushCase {
    const char* name;
    int nIndex;
    bool bTower;
    int nTanks;  // enemy tanks met
    int nSlot;   // where the player ends
    int nIndexAfter;
};

class PushBack : public CollisionTest, public ::testing::WithParamInterface<PushCase> {};

// An index below 2 sends the player to the slot of that number and goes up by one; at 2 the player
// goes to slot 0 and the index stays. Three tanks from index 0 thus give slot 0, slot 1 and slot 0
// again, ending with index 2.
TEST_P(PushBack, StepsBackAlongThePositionHistory) {
    const PushCase& c = GetParam();
    g_nHistoryIndex = c.nIndex;
    // The tower's box reaches from z = 2 to 8 and the tanks' from -6 to -4. Both overlap the
    // player's -5 to 5 but not each other.
    if (c.bTower) PlaceBox(game.vecTowers[0], D3DXVECTOR3(0, 0, PLAYER_HALF), TARGET_HALF);
    // The tanks share one spot, so they also meet one another. That moves tanks and not the
    // player, whose place and index are all that is checked here.
    for (int i = 0; i < c.nTanks; i++) PlaceBox(g_pEnemyTanks[i], D3DXVECTOR3(0, 0, -PLAYER_HALF), 1.0f);
    game.CheckCollisions();
    EXPECT_TRUE(VecNear(PlayerPosition(), game.vPositionHistory[c.nSlot], 0));
    EXPECT_EQ(g_nHistoryIndex, c.nIndexAfter);
    EXPECT_EQ(g_bHitTower, c.bTower);
}

INSTANTIATE_TEST_SUITE_P(Table, PushBack,
                         ::testing::Values(PushCase{"TowerFromSlot0", 0, true, 0, 0, 1},
                                           PushCase{"TowerFromSlot1", 1, true, 0, 1, 2},
                                           PushCase{"TowerAtIndex2GoesToSlot0", 2, true, 0, 0, 2},
                                           PushCase{"TankFromSlot1", 1, false, 1, 1, 2},
                                           PushCase{"TowerThenTank", 0, true, 1, 1, 2},
                                           PushCase{"TowerThenTankFromSlot1", 1, true, 1, 0, 2},
                                           PushCase{"TwoTanks", 0, false, 2, 1, 2},
                                           PushCase{"ThreeTanks", 0, false, 3, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- rules within one pass

TEST_F(CollisionTest, FlagsMetTogetherAreAllTakenAndATakenFlagOnlyOnce) {
    // Both small boxes lie wholly within the player's, so one pass must go on after the first
    // flag: 5 - 2 = 3 are left and the score is 2 * 10 = 20.
    PlaceBox(g_vecFlags[0], D3DXVECTOR3(2, 0, 0), 1.0f);
    PlaceBox(g_vecFlags[4], D3DXVECTOR3(-2, 0, 0), 1.0f);
    game.CheckCollisions();
    EXPECT_EQ(game.nFlagsLeft, 3);
    EXPECT_EQ(g_pPlayerTank->nScore, 20);
    // The boxes have not moved, so the second pass finds the same overlaps. It is the cleared
    // bActive that keeps a flag from being counted again.
    game.CheckCollisions();
    EXPECT_EQ(game.nFlagsLeft, 3);
    EXPECT_EQ(g_pPlayerTank->nScore, 20);
}

// Each shell is tested once per rule, and one taken out is gone for the rules
// after it: the shell in the tower never reaches the man or the tank behind.
TEST_F(CollisionTest, ShellsTakenOutAreGoneForTheRulesThatFollow) {
    const D3DXVECTOR3 vTower(300, 0, 0), vMan(400, 0, 0), vTank(500, 0, 0);
    PlaceBox(game.vecTowers[2], vTower, TARGET_HALF);
    PlaceBox(g_vecAIMen[0], vMan, TARGET_HALF);
    PlaceBox(g_pEnemyTanks[0], vTank, TARGET_HALF);
    PlaceBox(g_vecAIMen[3], vTower, TARGET_HALF);     // the man on the tower
    PlaceBox(g_pEnemyTanks[4], vTower, TARGET_HALF);  // and a tank at its foot
    // The hits come in neighbouring pairs, A and B, then C and D, with a miss between. Removing
    // one from the list must not skip the shell that moves up into its place.
    CBullet* pA = Shot(game.vecPlayerBullets, vTower);
    CBullet* pB = Shot(game.vecPlayerBullets, vTower + D3DXVECTOR3(1, 0, 0));
    CBullet* pMiss = Shot(game.vecPlayerBullets, D3DXVECTOR3(600, 0, 0));
    CBullet* pC = Shot(game.vecPlayerBullets, vMan);
    CBullet* pD = Shot(game.vecPlayerBullets, vTank);
    // It lies in the same box as D. If it counted, tank 0 would end at 60 and not at 80.
    CBullet* pSpent = Shot(game.vecPlayerBullets, vTank);
    pSpent->bActive = false;  // passed over by every rule

    game.CheckCollisions();

    // Compares addresses in order, so the shells left over must also keep the order in which they
    // were fired.
    EXPECT_EQ(game.vecPlayerBullets, (std::vector<CBullet*>{pMiss, pSpent}));
    for (CBullet* p : {pA, pB, pC, pD}) EXPECT_FALSE(Owned(p));
    EXPECT_EQ(game.vecGameObjects, (std::vector<CGameObject*>{pMiss, pSpent}));
    EXPECT_EQ(CountedBullet::nDeleted, 4) << "each shell that hit, once";
    EXPECT_TRUE(g_vecAIMen[3]->bActive) << "the tower took both shells first";
    EXPECT_EQ(g_pEnemyTanks[4]->nHealth, 100);
    EXPECT_FALSE(g_vecAIMen[0]->bActive);
    EXPECT_FALSE(game.vecLaunchers[0]->bActive);
    EXPECT_EQ(g_pEnemyTanks[0]->nHealth, 80);
    // Man 0 and tank 0 bring 20 each. The two shells on the tower bring nothing but still make a
    // burst, hence four bursts below.
    EXPECT_EQ(g_pPlayerTank->nScore, 40);
    EXPECT_EQ(game.vecTankParticles.size(), 4u);
}

TEST_F(CollisionTest, AMissileManTakenOutIsHitAgainWhereHeStood) {
    const D3DXVECTOR3 vMan(300, 0, 0);
    PlaceBox(g_vecAIMen[2], vMan, TARGET_HALF);
    // The rule does not ask whether the man is still active. His box alone stops the shell, and
    // the 20 points are given once more.
    g_vecAIMen[2]->bActive = false;
    game.vecLaunchers[2]->bActive = false;
    Shot(game.vecPlayerBullets, vMan + D3DXVECTOR3(0, 2, 0));
    game.CheckCollisions();
    EXPECT_EQ(g_pPlayerTank->nScore, 20);
    EXPECT_TRUE(game.vecPlayerBullets.empty());
    ExpectBurstAt(vMan + D3DXVECTOR3(0, 2, 0));
}

TEST_F(CollisionTest, EveryHitOnAnEnemyTankCountsAndBringsBackTheDead) {
    const D3DXVECTOR3 vTank(300, 0, 0);
    PlaceBox(g_pEnemyTanks[1], vTank, TARGET_HALF);
    // Being brought back depends on the state, not on the health. Tank 1 has no health left but is
    // not in the dead state, so it takes the hit, goes to -20 and stays where it is.
    g_pEnemyTanks[1]->nHealth = 0;                 // already gone, not yet dead by its update
    g_pEnemyTanks[3]->SetState(ENEMY_TANK_DEAD);  // destroyed earlier
    g_pEnemyTanks[3]->nHealth = -20;
    const D3DXVECTOR3 vStart3 = game.vEnemyStart[3];
    Shot(game.vecPlayerBullets, vTank);

    game.CheckCollisions();

    EXPECT_EQ(g_pEnemyTanks[1]->nHealth, -20);
    EXPECT_EQ(g_pPlayerTank->nScore, 20);
    // No shell touched tank 3, yet the same pass returns it to its start with full health, in the
    // chase state and with one fountain.
    EXPECT_TRUE(VecNear(TankPosition(3), vStart3, 0)) << "the dead tank is back at its start";
    EXPECT_EQ(g_pEnemyTanks[3]->nHealth, 100);
    EXPECT_EQ(g_pEnemyTanks[3]->GetState(), ENEMY_TANK_CHASE);
    EXPECT_EQ(game.vecRespawnParticles.size(), 1u);
    ExpectBurstAt(vTank);
}

// Tanks beyond those taking part in the level meet nothing.
TEST_F(CollisionTest, OnlyTheTanksOfTheLevelTakePart) {
    // Tanks 0 and 1 take part. Each meeting set up below needs a tank with index 2 or more, so
    // none of them may have an effect.
    game.nActiveEnemies = 2;
    PlaceBox(g_pEnemyTanks[2], D3DXVECTOR3(PLAYER_HALF, 0, 0), TARGET_HALF);   // on the player
    PlaceBox(g_pEnemyTanks[1], D3DXVECTOR3(300, 0, 0), TARGET_HALF);           // and on each other
    // Centres 1 apart with halves of 3, so tanks 1 and 3 overlap deeply. Tank 1 is in the level
    // but is not moved back by one that is not.
    PlaceBox(g_pEnemyTanks[3], D3DXVECTOR3(301, 0, 0), TARGET_HALF);
    PlaceBox(g_pEnemyTanks[4], D3DXVECTOR3(400, 0, 0), TARGET_HALF);
    Shot(game.vecPlayerBullets, D3DXVECTOR3(400, 0, 0));

    game.CheckCollisions();

    EXPECT_TRUE(VecNear(PlayerPosition(), D3DXVECTOR3(0, 0, 0), 0));
    EXPECT_EQ(g_nHistoryIndex, 0);
    EXPECT_TRUE(VecNear(TankPosition(1), TankStart(1), 0));
    EXPECT_EQ(g_pEnemyTanks[4]->nHealth, 100);
    EXPECT_EQ(game.vecPlayerBullets.size(), 1u);
}

TEST_F(CollisionTest, AtMostOneEnemyShellAndOneMissileHurtThePlayerInAPass) {
    // Spent ones between them are passed over.
    CBullet* pSpentShell = Shot(game.vecEnemyBullets, D3DXVECTOR3(0, 0, 0));
    pSpentShell->bActive = false;
    Shot(game.vecEnemyBullets, D3DXVECTOR3(1, 0, 0));
    CBullet* pSpentShell2 = Shot(game.vecEnemyBullets, D3DXVECTOR3(0, 0, 1));
    pSpentShell2->bActive = false;
    CBullet* pSecondShell = Shot(game.vecEnemyBullets, D3DXVECTOR3(-1, 0, 0));
    Shot(game.vecMissiles, D3DXVECTOR3(0, 1, 0));
    CBullet* pSpentMissile = Shot(game.vecMissiles, D3DXVECTOR3(0, 0, -1));
    pSpentMissile->bActive = false;
    CBullet* pSecondMissile = Shot(game.vecMissiles, D3DXVECTOR3(0, -1, 0));

    game.CheckCollisions();
    // The first active shell takes 20 and the first active missile 5, so 100 falls to 75. The
    // others overlap the player too but wait for the next pass, which brings 50.
    EXPECT_EQ(g_pPlayerTank->fHealth, 75.0f);
    EXPECT_EQ(game.vecEnemyBullets, (std::vector<CBullet*>{pSpentShell, pSpentShell2, pSecondShell}));
    EXPECT_EQ(game.vecMissiles, (std::vector<CBullet*>{pSpentMissile, pSecondMissile}));
    EXPECT_EQ(game.vecTankParticles.size(), 2u);

    game.CheckCollisions();
    EXPECT_EQ(g_pPlayerTank->fHealth, 50.0f);
    EXPECT_EQ(game.vecEnemyBullets, (std::vector<CBullet*>{pSpentShell, pSpentShell2}));
    EXPECT_EQ(game.vecMissiles, std::vector<CBullet*>{pSpentMissile});
    // After two passes the spent ones are left, still owned by the game objects, while the two
    // shells and two missiles that hit have been deleted.
    EXPECT_EQ(game.vecGameObjects, (std::vector<CGameObject*>{pSpentShell, pSpentShell2, pSpentMissile}));
    EXPECT_EQ(CountedBullet::nDeleted, 4);
}

// The burst starts where the shell that hit stands, not another in flight.
TEST_F(CollisionTest, TheBurstIsAtTheShellThatHit) {
    const D3DXVECTOR3 vTower(300, 0, 0);
    PlaceBox(game.vecTowers[0], vTower, TARGET_HALF);
    // This one is first in the list and far from everything, so a burst placed at the head of the
    // list would show here.
    Shot(game.vecPlayerBullets, D3DXVECTOR3(-300, 0, 0));
    Shot(game.vecPlayerBullets, vTower + D3DXVECTOR3(0, 0, 3));
    game.CheckCollisions();
    ExpectBurstAt(vTower + D3DXVECTOR3(0, 0, 3));
}

// A shell has no world box until it is drawn: fired into a tower, it meets
// nothing in its own frame, and is taken in the pass after its drawing.
TEST_F(CollisionTest, AShellMeetsNothingUntilItIsDrawn) {
    const D3DXVECTOR3 vTower(300, 0, 0);
    PlaceBox(game.vecTowers[0], vTower, TARGET_HALF);
    CBullet* p = new CBullet;
    p->SetMeshFile("./models/Bullet.X");
    D3DXMATRIX matGun;
    D3DXMatrixTranslation(&matGun, vTower.x, vTower.y, vTower.z);
    // The gun matrix stands at the tower and the shell's own position is zero, so its drawing puts
    // the box right on the tower.
    p->SetParentMatrix(matGun);
    ASSERT_TRUE(p->Load(g_pDirectXManager->GetDevice()));
    p->SetPosition(D3DXVECTOR3(0, 0, 0));
    game.vecPlayerBullets.push_back(p);
    game.vecGameObjects.push_back(p);

    // The box is still missing here, so the pass must cope with a shell that has none and leave it
    // in the list.
    game.CheckCollisions();
    EXPECT_EQ(game.vecPlayerBullets.size(), 1u);

    p->Render(g_pDirectXManager->GetDevice());
    game.CheckCollisions();
    EXPECT_TRUE(game.vecPlayerBullets.empty());
    ExpectBurstAt(vTower);
}

}  // namespace
