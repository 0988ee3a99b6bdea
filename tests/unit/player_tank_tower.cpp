// The player's turret and gun: the turret's 50 degrees per second and its
// limit, the gun's fixed tilt per call and its limits, the aim taken from
// the last drawing, and the carried world matrices read from the carrier as
// it was drawn in the same frame, down to the muzzle a shell starts from.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "entities/Bullet.h"
#include "entities/PlayerTank.h"
#include "entities/PlayerTankCanon.h"
#include "entities/PlayerTankTower.h"
#include "player_entities_fixture.h"

namespace {

using enttest::kDegree;
using enttest::MatrixNear;
using enttest::VecNear;

const D3DXVECTOR3 kTowerOffset(0, 3, -2);
const D3DXVECTOR3 kCanonOffset(0, 0, 4);

// The hull, turret and gun as the game builds them, set in the scene globals.
class PlayerTankPartsTest : public enttest::EntityTest {
protected:
    void SetUp() override {
        enttest::EntityTest::SetUp();
        if (HasFatalFailure()) return;
        pHull.reset(new CPlayerTank);
        pHull->SetScale(1.0f);
        ASSERT_TRUE(pHull->Load(pDevice));
        pTower.reset(new CPlayerTankTower);
        pTower->SetScale(1.0f);
        pTower->SetMeshFile("tank_tower.X");
        ASSERT_TRUE(pTower->Load(pDevice));
        pTower->SetOffset(kTowerOffset);
        pCanon.reset(new CPlayerTankCanon);
        pCanon->SetScale(1.0f);
        pCanon->SetMeshFile("tank_canon.X");
        ASSERT_TRUE(pCanon->Load(pDevice));
        pCanon->SetOffset(kCanonOffset);
        g_pPlayerTank = pHull.get();
        g_pPlayerTankTower = pTower.get();
        g_pPlayerTankCanon = pCanon.get();
    }
    void TearDown() override {
        pCanon.reset();
        pTower.reset();
        pHull.reset();
        enttest::EntityTest::TearDown();
    }
    // The draws of one frame, in the game's order.
    void DrawAll() {
        pHull->Render(pDevice);
        pTower->Render(pDevice);
        pCanon->Render(pDevice);
    }

    std::unique_ptr<CPlayerTank> pHull;
    std::unique_ptr<CPlayerTankTower> pTower;
    std::unique_ptr<CPlayerTankCanon> pCanon;
};

struct TowerTurn {
    const char* name;
    float fStart;
    float fDeltaTime;
    bool bLeft, bRight;
    int nCalls;
    float fYaw;
};

const TowerTurn kTowerTurns[] = {
    {"OneDegreeAFrameToTheLimit", 0.0f, 0.02f, false, true, 100, 100.0f},
    // The limit is tested before the step: at the limit it still steps...
    {"AtTheLimitStillStepsPast", 0.0f, 0.02f, false, true, 101, 101.0f},
    // ...and the next call puts it back.
    {"BeyondTheLimitIsPutBack", 0.0f, 0.02f, false, true, 102, 100.0f},
    {"AndStepsPastAgain", 0.0f, 0.02f, false, true, 103, 101.0f},
    {"LeftFromBeyondOnlyClamps", -100.5f, 0.02f, true, false, 1, -100.0f},
    {"LeftAtTheLimitSteps", -100.0f, 0.02f, true, false, 1, -101.0f},
    {"FiftyDegreesPerSecond", 0.0f, 0.05f, false, true, 10, 25.0f},
    {"OneLongFrame", 10.0f, 0.5f, true, false, 1, -15.0f},
    {"NoFrameTimeNoTurn", 40.0f, 0.0f, true, false, 30, 40.0f},
    {"BothCancel", 30.0f, 0.02f, true, true, 5, 30.0f},
    // Right first: it clamps to 100, then left takes its step.
    {"BothBeyondTheRightLimit", 100.5f, 0.02f, true, true, 1, 99.0f},
};

class PlayerTowerTurnTest : public PlayerTankPartsTest, public ::testing::WithParamInterface<TowerTurn> {};

TEST_P(PlayerTowerTurnTest, TheTurretTurnsByTheFrameTimeAndIsHeldNearItsLimit) {
    const TowerTurn& t = GetParam();
    pTower->fYaw = t.fStart;
    for (int i = 0; i < t.nCalls; ++i) pTower->Update(t.fDeltaTime, kTowerOffset, t.bLeft, t.bRight);
    EXPECT_NEAR(pTower->fYaw, t.fYaw, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Turns, PlayerTowerTurnTest, ::testing::ValuesIn(kTowerTurns),
                         [](const ::testing::TestParamInfo<TowerTurn>& info) { return info.param.name; });

struct Aim {
    const char* name;
    D3DXMATRIX matHull;  // the hull's world matrix as drawn
    float fYaw;
    D3DXVECTOR3 vAim;
};

const Aim kAims[] = {
    {"LevelHullStraightAhead", enttest::Identity(), 0.0f, {0, 0, 1}},
    {"LevelHullTurretRight", enttest::Identity(), 90.0f, {1, 0, 0}},
    {"TurnedHullTurretRight", enttest::RotationY(D3DX_PI / 2) * enttest::Translation(50, 7, -20), 90.0f, {0, 0, -1}},
    {"HullNoseUpTurretAhead", enttest::RotationX(-10 * kDegree) * enttest::Translation(0, 2, 0), 0.0f,
     {0, 0.173648f, 0.984808f}},
    // The hull's scale does not lengthen the aim.
    {"ScaledHull", enttest::Scaling(3.0f), -45.0f, {-0.707107f, 0, 0.707107f}},
};

class PlayerTowerAimTest : public PlayerTankPartsTest, public ::testing::WithParamInterface<Aim> {};

TEST_P(PlayerTowerAimTest, TheTurretIsDrawnOnTheHullAndAimsAsItWasLastDrawn) {
    const Aim& a = GetParam();
    pHull->matWorld = a.matHull;
    pTower->fYaw = a.fYaw;
    size_t before = Draws();
    pTower->Render(pDevice);
    ASSERT_GT(Draws(), before);
    const D3DXMATRIX expected =
        enttest::RotationY(a.fYaw * kDegree) * enttest::Translation(0, 3, -2) * a.matHull;
    EXPECT_TRUE(MatrixNear(pTower->matWorld, expected, 1e-5f));
    EXPECT_TRUE(MatrixNear(WorldOfDraw(Draws() - 1), expected, 1e-5f));
    D3DXVECTOR3 v;
    pTower->GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, enttest::Row(expected, 3), 0.0f));

    // The turn of this update shows in the aim only after the next drawing.
    pTower->Update(0.5f, kTowerOffset, false, true);
    EXPECT_TRUE(VecNear(pTower->vAimDirection, a.vAim, 1e-5f));
    pTower->Update(0.5f, kTowerOffset, false, false);
    EXPECT_TRUE(VecNear(pTower->vAimDirection, a.vAim, 1e-5f));
    pTower->Render(pDevice);
    pTower->Update(0.0f, kTowerOffset, false, false);
    EXPECT_FALSE(VecNear(pTower->vAimDirection, a.vAim, 1e-3f));
    EXPECT_NEAR(D3DXVec3Length(&pTower->vAimDirection), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Aims, PlayerTowerAimTest, ::testing::ValuesIn(kAims),
                         [](const ::testing::TestParamInfo<Aim>& info) { return info.param.name; });

TEST_F(PlayerTankPartsTest, BeforeItsFirstDrawingTheTurretAimsStraightAhead) {
    pTower->Update(0.02f, kTowerOffset, false, false);
    EXPECT_EQ(pTower->vAimDirection, D3DXVECTOR3(0, 0, 1));
}

TEST_F(PlayerTankPartsTest, UpdatesStoreTheOffsetsTheGameHandsThem) {
    pTower->Update(0.02f, D3DXVECTOR3(1, 2, 3), false, false);
    pCanon->Update(0.02f, D3DXVECTOR3(4, 5, 6), false, false);
    D3DXVECTOR3 v;
    pTower->GetOffset(v);
    EXPECT_EQ(v, D3DXVECTOR3(1, 2, 3));
    pCanon->GetOffset(v);
    EXPECT_EQ(v, D3DXVECTOR3(4, 5, 6));
}

struct Tilt {
    const char* name;
    float fStart;
    bool bLower, bRaise;
    int nCalls;
    float fElevation;
};

const Tilt kTilts[] = {
    {"FiftyRaisesReachTheTop", 0.0f, false, true, 50, -25.0f},
    {"NeverPastTheTop", 0.0f, false, true, 51, -25.0f},
    {"EightLowersReachTheBottom", 0.0f, true, false, 8, 4.0f},
    {"NeverPastTheBottom", 0.0f, true, false, 9, 4.0f},
    {"BothTogetherHold", 2.5f, true, true, 10, 2.5f},
    {"NeitherHolds", -7.0f, false, false, 10, -7.0f},
    {"FromTheTopAllTheWayDown", -25.0f, true, false, 100, 4.0f},
};

class PlayerCanonTiltTest : public PlayerTankPartsTest, public ::testing::WithParamInterface<Tilt> {};

TEST_P(PlayerCanonTiltTest, TheGunTiltsHalfADegreePerCallWithinItsLimitsWhateverTheFrameTime) {
    const Tilt& t = GetParam();
    for (float dt : {0.001f, 0.02f, 1.0f}) {
        pCanon->fElevation = t.fStart;
        for (int i = 0; i < t.nCalls; ++i) pCanon->Update(dt, kCanonOffset, t.bLower, t.bRaise);
        EXPECT_EQ(pCanon->fElevation, t.fElevation) << dt;
    }
}

INSTANTIATE_TEST_SUITE_P(Tilts, PlayerCanonTiltTest, ::testing::ValuesIn(kTilts),
                         [](const ::testing::TestParamInfo<Tilt>& info) { return info.param.name; });

TEST_F(PlayerTankPartsTest, LoadingTheGunSetsItsMuzzleAndAFailedLoadDoesNot) {
    EXPECT_EQ(pCanon->fMuzzleDistance, 8.5f);
    D3DXVECTOR3 v;
    pCanon->GetDirection(v);
    EXPECT_EQ(v, D3DXVECTOR3(0, 0, 1));

    UseEmptyFolder();
    CPlayerTankCanon gun;
    gun.SetScale(1.0f);
    gun.SetMeshFile("tank_canon.X");
    EXPECT_FALSE(gun.Load(pDevice));
    EXPECT_EQ(gun.fMuzzleDistance, 0.0f);
}

TEST_F(PlayerTankPartsTest, EachPartIsDrawnOnItsCarrierAsDrawnInTheSameFrame) {
    // The hull stands level at (10, 2.11, 20) facing +z, the gun raised 10 degrees.
    pHull->SetPosition(D3DXVECTOR3(10, 2.11f, 20));
    pCanon->fElevation = -10.0f;
    size_t before = Draws();
    DrawAll();
    ASSERT_GT(Draws(), before);
    const D3DXMATRIX expectedCanon = enttest::RotationX(-10 * kDegree) * enttest::Translation(0, 0, 4) * pTower->matWorld;
    EXPECT_TRUE(MatrixNear(pCanon->matWorld, expectedCanon, 1e-5f));
    EXPECT_TRUE(MatrixNear(WorldOfDraw(Draws() - 1), expectedCanon, 1e-5f));
    D3DXVECTOR3 v;
    pCanon->GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(10, 5.11f, 22), 1e-5f));

    // A shell fired from the gun starts at its muzzle: 8.5 along the raised barrel.
    CBullet shell;
    shell.SetMeshFile("./models/Bullet.X");
    shell.SetParentMatrix(pCanon->matWorld);
    shell.SetScale(1.0f);
    ASSERT_TRUE(shell.Load(pDevice));
    shell.SetPosition(D3DXVECTOR3(0, 0, pCanon->fMuzzleDistance));
    EXPECT_TRUE(VecNear(shell.vMuzzlePosition, D3DXVECTOR3(10, 6.58601f, 30.37087f), 1e-4f));

    // The hull moves and turns: the turret and gun follow in the same frame.
    pHull->SetPosition(D3DXVECTOR3(-30, 12.11f, 5));
    pHull->vDirection = D3DXVECTOR3(1, 0, 0);
    pHull->Move(0.0f);
    pHull->BuildRotation();
    pTower->fYaw = -90.0f;
    DrawAll();
    // Turret turned back left onto +z: the gun and the barrel aim along +z again.
    EXPECT_TRUE(VecNear(enttest::Row(pTower->matWorld, 2), D3DXVECTOR3(0, 0, 1), 1e-5f));
    EXPECT_TRUE(VecNear(enttest::Row(pTower->matWorld, 3), D3DXVECTOR3(-30 - 2, 15.11f, 5), 1e-5f));
    pCanon->GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(-32, 15.11f, 9), 1e-5f));
}

TEST_F(PlayerTankPartsTest, APositiveElevationPointsTheBarrelDown) {
    for (float fElevation : {-25.0f, -0.5f, 0.0f, 0.5f, 4.0f}) {
        pCanon->fElevation = fElevation;
        DrawAll();
        const float fNoseY = pCanon->matWorld._32;
        EXPECT_NEAR(fNoseY, -std::sin(fElevation * kDegree), 1e-6f) << fElevation;
    }
}

}  // namespace
