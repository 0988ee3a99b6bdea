// The enemy hull on the null device: loading, the AI states and the fixed
// chasing step, the heading, and settling on a small generated terrain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "enemy_scene_test.h"
#include "entities/EnemyTank.h"

namespace pt = platform::testing;
using enemytest::MatrixNear;
using enemytest::PI;
using enemytest::Row;
using enemytest::VectorNear;

namespace {

class EnemyTankTest : public enemytest::SceneTest {};

TEST_F(EnemyTankTest, ANewHullChasesWithFullHealth) {
    CEnemyTank tank;
    EXPECT_EQ(tank.GetState(), ENEMY_TANK_CHASE);
    EXPECT_EQ(tank.nHealth, FULL_HEALTH);
    EXPECT_EQ(tank.vDirection, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(tank.vStep, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(tank.pBoundingBox, nullptr);
}

TEST_F(EnemyTankTest, LoadReadsTheHullAndItsBoxIsAboutTheTankSize) {
    UseRunFolder();
    CEnemyTank tank;
    tank.SetScale(1.0f);
    ASSERT_TRUE(tank.Load(pDevice));
    EXPECT_TRUE(pt::MessageBoxes().empty());
    AABB box;
    tank.GetBoundingBox(box);
    D3DXVECTOR3 vSize = box.vLocalMax - box.vLocalMin;
    EXPECT_NEAR(vSize.x, TANK_WIDTH, 0.5f);
    EXPECT_NEAR(vSize.z, TANK_LENGTH, 0.5f);
}

TEST_F(EnemyTankTest, AMissingMeshFailsTheLoadAndBuildsNoBox) {
    UseScratchFolder();
    CEnemyTank tank;
    tank.SetScale(1.0f);
    EXPECT_FALSE(tank.Load(pDevice));
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "X mesh loading FAILED: tankBody.X");
    EXPECT_EQ(tank.pBoundingBox, nullptr);
}

// ---------------------------------------------------------------- states

struct StateCase {
    const char* name;
    int nState;
    float fDistance;
    int nHealth;
    int nNext;
};

class EnemyTankStateTest : public EnemyTankTest, public ::testing::WithParamInterface<StateCase> {};

// Through Update: the target straight ahead at the distance, measured before
// the step; only a chasing tank takes the step.
TEST_P(EnemyTankStateTest, UpdateStepsTheStateAndOnlyAChaserMoves) {
    const StateCase& c = GetParam();
    EXPECT_EQ(NextEnemyTankState(c.nState, c.fDistance, c.nHealth), c.nNext);

    CEnemyTank tank;
    const D3DXVECTOR3 vStart(40, 12, -30);
    tank.SetPosition(vStart);
    tank.SetState(c.nState);
    tank.nHealth = c.nHealth;
    tank.Update(0.02f, vStart + D3DXVECTOR3(0, 0, c.fDistance));
    EXPECT_EQ(tank.GetState(), c.nNext);
    EXPECT_FLOAT_EQ(tank.fTargetDistance, c.fDistance);
    D3DXVECTOR3 vMoved = c.nState == ENEMY_TANK_CHASE ? D3DXVECTOR3(0, 0, ENEMY_TANK_SPEED) : D3DXVECTOR3(0, 0, 0);
    EXPECT_TRUE(VectorNear(tank.vPosition, vStart + vMoved, 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, EnemyTankStateTest,
    ::testing::Values(StateCase{"ChaseFarAway", ENEMY_TANK_CHASE, 200.0f, 100, ENEMY_TANK_CHASE},
                      StateCase{"ChaseJustBeyond", ENEMY_TANK_CHASE, 50.01f, 100, ENEMY_TANK_CHASE},
                      StateCase{"ChaseAtTheRange", ENEMY_TANK_CHASE, 50.0f, 100, ENEMY_TANK_IN_RANGE},
                      StateCase{"ChaseClose", ENEMY_TANK_CHASE, 3.0f, 20, ENEMY_TANK_IN_RANGE},
                      StateCase{"ChaseKilled", ENEMY_TANK_CHASE, 200.0f, 0, ENEMY_TANK_DEAD},
                      StateCase{"ChaseKilledInRange", ENEMY_TANK_CHASE, 30.0f, -20, ENEMY_TANK_DEAD},
                      StateCase{"InRangeAtTheRange", ENEMY_TANK_IN_RANGE, 50.0f, 100, ENEMY_TANK_IN_RANGE},
                      StateCase{"InRangeJustBeyond", ENEMY_TANK_IN_RANGE, 50.01f, 100, ENEMY_TANK_CHASE},
                      StateCase{"InRangeKilled", ENEMY_TANK_IN_RANGE, 20.0f, 0, ENEMY_TANK_DEAD},
                      StateCase{"InRangeKilledBeyond", ENEMY_TANK_IN_RANGE, 90.0f, -40, ENEMY_TANK_DEAD},
                      // Full health does not bring a dead tank back; only the game's SetState does.
                      StateCase{"DeadHealed", ENEMY_TANK_DEAD, 200.0f, 100, ENEMY_TANK_DEAD},
                      StateCase{"DeadInRange", ENEMY_TANK_DEAD, 10.0f, 100, ENEMY_TANK_DEAD},
                      StateCase{"UnknownState", 9, 10.0f, 0, 9}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- heading and step

struct HeadingCase {
    const char* name;
    D3DXVECTOR3 vToTarget;
    float fYaw;
    D3DXVECTOR3 vStep;  // the chasing move of one Update
};

class EnemyTankHeadingTest : public EnemyTankTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(EnemyTankHeadingTest, FacesTheTargetAndStepsAFixedFifthOfTheUnitVector) {
    const HeadingCase& c = GetParam();
    CEnemyTank tank;
    const D3DXVECTOR3 vStart(-100, 30, 100);
    tank.SetPosition(vStart);
    tank.Update(0.02f, vStart + c.vToTarget);
    EXPECT_NEAR(tank.fYaw, c.fYaw, 1e-5f);
    EXPECT_TRUE(VectorNear(tank.vStep, c.vStep, 1e-5f));
    EXPECT_TRUE(VectorNear(tank.vPosition, vStart + c.vStep, 1e-4f));
}

INSTANTIATE_TEST_SUITE_P(
    Sides, EnemyTankHeadingTest,
    ::testing::Values(HeadingCase{"AlongPlusZ", {0, 0, 90}, 0.0f, {0, 0, 0.2f}},
                      HeadingCase{"AlongPlusX", {90, 0, 0}, PI / 2, {0.2f, 0, 0}},
                      HeadingCase{"AlongMinusX", {-90, 0, 0}, -PI / 2, {-0.2f, 0, 0}},
                      HeadingCase{"AlongMinusZ", {0, 0, -90}, PI, {0, 0, -0.2f}},
                      HeadingCase{"Diagonal", {-60, 0, 60}, -PI / 4, {-0.141421f, 0, 0.141421f}},
                      // 60 up and 80 across: the horizontal step shrinks to 0.16 and
                      // the whole unit rise is taken.
                      HeadingCase{"AboveAndAway", {80, 60, 0}, PI / 2, {0.16f, 0.6f, 0}},
                      HeadingCase{"BelowAndAway", {0, -60, -80}, PI, {0, -0.6f, -0.16f}}),
    [](const ::testing::TestParamInfo<HeadingCase>& info) { return std::string(info.param.name); });

TEST_F(EnemyTankTest, EveryUpdateStepsTheSameWhateverTheFrameTime) {
    const float frameTimes[] = {0.001f, 0.016f, 0.1f, 1.0f};
    for (float dt : frameTimes) {
        CEnemyTank tank;
        tank.SetPosition(D3DXVECTOR3(0, 0, 0));
        for (int i = 0; i < 100; i++) tank.Update(dt, D3DXVECTOR3(300, 0, 0));
        EXPECT_NEAR(tank.vPosition.x, 20.0f, 1e-3f) << dt;
        EXPECT_EQ(tank.GetState(), ENEMY_TANK_CHASE) << dt;
    }
}

TEST_F(EnemyTankTest, AChaserClosesInAndStopsWithinRange) {
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 vTarget(60.06f, 0, 80.08f);  // 100.1 away
    int nUpdates = 0;
    while (tank.GetState() == ENEMY_TANK_CHASE && nUpdates < 1000) {
        tank.Update(0.02f, vTarget);
        nUpdates++;
    }
    ASSERT_EQ(tank.GetState(), ENEMY_TANK_IN_RANGE);
    // It turns in range on the Update that measured 50 or less, after that
    // Update's step: 252 steps of 0.2 cover 50.4.
    EXPECT_EQ(nUpdates, 252);
    D3DXVECTOR3 vStopped = tank.vPosition;
    D3DXVECTOR3 vLeft = vTarget - vStopped;
    EXPECT_NEAR(D3DXVec3Length(&vLeft), 49.7f, 1e-3f);
    for (int i = 0; i < 20; i++) tank.Update(0.02f, vTarget);
    EXPECT_EQ(tank.vPosition, vStopped);
    EXPECT_EQ(tank.GetState(), ENEMY_TANK_IN_RANGE);
    // The target backs off: one Update to turn to the chase, then it moves.
    tank.Update(0.02f, vTarget + D3DXVECTOR3(6, 0, 8));
    EXPECT_EQ(tank.GetState(), ENEMY_TANK_CHASE);
    EXPECT_EQ(tank.vPosition, vStopped);
    tank.Update(0.02f, vTarget + D3DXVECTOR3(6, 0, 8));
    EXPECT_NE(tank.vPosition, vStopped);
}

TEST_F(EnemyTankTest, ADeadTankStandsButStillTurnsToTheTarget) {
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(10, 2, 10));
    tank.nHealth = 0;
    tank.Update(0.02f, D3DXVECTOR3(10, 2, 200));
    ASSERT_EQ(tank.GetState(), ENEMY_TANK_DEAD);
    D3DXVECTOR3 vDeadAt = tank.vPosition;
    tank.nHealth = FULL_HEALTH;
    tank.Update(0.02f, D3DXVECTOR3(200, 2, 10.2f));
    EXPECT_EQ(tank.vPosition, vDeadAt);
    EXPECT_NEAR(tank.fYaw, PI / 2, 1e-5f);
    EXPECT_EQ(tank.GetState(), ENEMY_TANK_DEAD);
    // The game's revival.
    tank.SetState(ENEMY_TANK_CHASE);
    tank.Update(0.02f, D3DXVECTOR3(200, 2, 10.2f));
    EXPECT_TRUE(VectorNear(tank.vPosition, vDeadAt + D3DXVECTOR3(0.2f, 0, 0), 1e-5f));
}

// The player's tank pushed right onto the hull: nothing may turn into NaN.
TEST_F(EnemyTankTest, ATargetOnTheHullKeepsItsHeadingAndMovesItNowhere) {
    MakeTerrain([](float, float) { return 20.0f; });
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(5, 22.11f, 5));
    tank.Update(0.02f, D3DXVECTOR3(5, 22.11f, 50));
    tank.FollowTerrain();
    tank.Render(pDevice);
    D3DXVECTOR3 vHere = tank.vPosition;
    tank.Update(0.02f, vHere);
    tank.FollowTerrain();
    tank.Render(pDevice);
    EXPECT_TRUE(VectorNear(tank.vPosition, vHere, 1e-4f));
    EXPECT_NEAR(tank.fYaw, 0.0f, 1e-5f);
    EXPECT_EQ(tank.vDirection, D3DXVECTOR3(0, 0, 1));
    for (int i = 0; i < 16; i++) EXPECT_FALSE(std::isnan((&tank.matWorld._11)[i])) << i;
}

// ---------------------------------------------------------------- terrain

// One frame of the game for a hull: Update, SetHeight, FollowTerrain, Render.
void Frame(CEnemyTank& tank, IDirect3DDevice9* pDevice, D3DXVECTOR3 vTarget) {
    tank.Update(0.02f, vTarget);
    tank.SetHeight(g_pTerrain->getHeight(tank.vPosition.x, tank.vPosition.z) + 2.0f);
    tank.FollowTerrain();
    tank.Render(pDevice);
}

TEST_F(EnemyTankTest, OnLevelGroundTheHullStandsUprightHalfItsHeightUp) {
    MakeTerrain([](float, float) { return 40.0f; });
    CEnemyTank tank;
    tank.SetScale(1.0f);
    tank.SetPosition(D3DXVECTOR3(-20, 42.11f, 30));
    const D3DXVECTOR3 vTarget(180, 42.11f, 230);  // level with the hull once it rests
    tank.Update(0.02f, vTarget);
    tank.SetHeight(123.0f);
    tank.FollowTerrain();
    EXPECT_NEAR(tank.vPosition.y, 40.0f + TANK_HEIGHT / 2, 1e-4f);
    EXPECT_TRUE(VectorNear(tank.vGroundNormal, D3DXVECTOR3(0, 1, 0)));
    // Each corner normal of a level square footprint is the footprint's area, straight up.
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(VectorNear(tank.vCornerNormals[i], D3DXVECTOR3(0, TANK_LENGTH * TANK_WIDTH, 0), 1e-3f)) << i;
    EXPECT_NEAR(tank.fSideSlope, 0.0f, 1e-4f);
    EXPECT_NEAR(tank.fForwardSlope, 0.0f, 1e-3f);
    D3DXMATRIX matRotation;
    tank.GetRotationMatrix(matRotation);
    EXPECT_TRUE(MatrixNear(matRotation, enemytest::RotationY(PI / 4), 1e-3f));
}

TEST_F(EnemyTankTest, CornersLieAroundTheFootprintInTheirOrder) {
    MakeTerrain([](float, float) { return 0.0f; });
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(0, 2.11f, 0));
    tank.Update(0.02f, D3DXVECTOR3(0, 2.11f, 100));
    tank.FollowTerrain();
    const float l = TANK_LENGTH / 2, w = TANK_WIDTH / 2;
    // Front left, front right, rear left, rear right, on the ground around
    // the hull, which has taken one step along +z.
    const D3DXVECTOR3 expected[4] = {{-w, 0, l}, {w, 0, l}, {-w, 0, -l}, {w, 0, -l}};
    const D3DXVECTOR3 vStepped(0, 0, ENEMY_TANK_SPEED);
    for (int i = 0; i < 4; i++) EXPECT_TRUE(VectorNear(tank.vCorners[i], expected[i] + vStepped, 1e-4f)) << i;
    EXPECT_TRUE(VectorNear(tank.vSide, D3DXVECTOR3(1, 0, 0)));
}

// The hull lies on the ground whatever the height of its target: a player
// 30 degrees above or below it on level ground leaves it level.
TEST_F(EnemyTankTest, ATargetAboveOrBelowLevelGroundLeavesTheHullLevel) {
    for (float fAngle : {PI / 6, -PI / 6}) {
        SCOPED_TRACE(fAngle);
        MakeTerrain([](float, float) { return 100.0f; });
        CEnemyTank tank;
        tank.SetPosition(D3DXVECTOR3(0, 102.11f, 0));
        const D3DXVECTOR3 vTarget(0, 102.11f + 100.0f * std::tan(fAngle), 100);
        for (int nFrame = 0; nFrame < 3; nFrame++) Frame(tank, pDevice, vTarget);
        EXPECT_NEAR(tank.fForwardSlope, 0.0f, 1e-4f);
        EXPECT_NEAR(tank.fSideSlope, 0.0f, 1e-4f);
        EXPECT_TRUE(VectorNear(Row(tank.matWorld, 1), D3DXVECTOR3(0, 1, 0), 1e-4f));
        EXPECT_TRUE(VectorNear(Row(tank.matWorld, 2), D3DXVECTOR3(0, 0, 1), 1e-4f));
    }
}

struct SlopeCase {
    const char* name;
    float fRiseX;  // ground rise per unit towards +x
    float fRiseZ;  // and towards +z
    D3DXVECTOR3 vToTarget;  // far away; its height is the test's
    float fSideSlope;
    float fForwardSlope;
};

class EnemyTankGroundTargetTest : public EnemyTankTest, public ::testing::WithParamInterface<SlopeCase> {};

// The player drives on the same ground as the hull, so on a ramp he is above
// or below it: the hull still lies along the ground, its up axis on the
// ground normal, the slopes read along its level heading and across it.
TEST_P(EnemyTankGroundTargetTest, TheHullLiesOnTheRampItShares) {
    const SlopeCase& c = GetParam();
    MakeTerrain([&c](float x, float z) { return 128.0f + c.fRiseX * x + c.fRiseZ * z; });
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(0, 0, 0));
    D3DXVECTOR3 vNormal(-c.fRiseX, 1.0f, -c.fRiseZ);
    D3DXVec3Normalize(&vNormal, &vNormal);
    for (int nFrame = 0; nFrame < 6; nFrame++) {
        D3DXVECTOR3 vTarget = tank.vPosition + c.vToTarget;
        vTarget.y = g_pTerrain->getHeight(vTarget.x, vTarget.z) + TANK_HEIGHT / 2;
        Frame(tank, pDevice, vTarget);
        SCOPED_TRACE(nFrame);
        if (nFrame < 2) continue;
        EXPECT_NEAR(tank.fSideSlope, c.fSideSlope, 1e-4f);
        EXPECT_NEAR(tank.fForwardSlope, c.fForwardSlope, 1e-4f);
        // Up along the normal; nose and right side in the ground's plane, the
        // nose turned to the target. Where the ground slopes both ahead and
        // sideways, the two slopes taken as pitch and roll leave the hull off
        // the ground's plane by a sliver (a thousandth of a radian here), as
        // the player's hull is.
        const D3DXVECTOR3 vRight = Row(tank.matWorld, 0), vUp = Row(tank.matWorld, 1), vNose = Row(tank.matWorld, 2);
        EXPECT_LT(std::acos(std::min(1.0f, D3DXVec3Dot(&vUp, &vNormal))), 2e-3f);
        EXPECT_NEAR(D3DXVec3Dot(&vRight, &vNormal), 0.0f, 2e-3f);
        EXPECT_NEAR(D3DXVec3Dot(&vNose, &vNormal), 0.0f, 2e-3f);
        EXPECT_NEAR(std::atan2(vNose.x, vNose.z), std::atan2(c.vToTarget.x, c.vToTarget.z), 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, EnemyTankGroundTargetTest,
    ::testing::Values(SlopeCase{"UpTheRampAhead", 0, 0.2f, {0, 0, 200}, 0, 0.197396f},
                      SlopeCase{"DownTheRampAhead", 0, -0.2f, {0, 0, 200}, 0, -0.197396f},
                      // Facing +x: the ground rises ahead and falls to the right (-z).
                      SlopeCase{"RisingAheadAndToTheLeft", 0.1f, 0.1f, {200, 0, 0}, -0.0991773f, 0.0991773f},
                      // Facing along +x +z on ground rising towards +x: up ahead and to the right.
                      SlopeCase{"RisingAcrossADiagonal", 0.2f, 0, {150, 0, 150}, 0.139123f, 0.139123f}),
    [](const ::testing::TestParamInfo<SlopeCase>& info) { return std::string(info.param.name); });

// The side slope is read across the heading the hull has now, not the one it
// was last drawn with: when the player passes behind it, the hull turns round
// and lies on the ramp at once, without a frame rolled the wrong way.
TEST_F(EnemyTankTest, AfterTurningRoundTheHullRollsTheRightWayAtOnce) {
    MakeTerrain([](float x, float) { return 128.0f + 0.2f * x; });
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(0, 130.11f, 0));
    for (int nFrame = 0; nFrame < 4; nFrame++) Frame(tank, pDevice, tank.vPosition + D3DXVECTOR3(0, 0, 200));
    EXPECT_NEAR(tank.fSideSlope, std::atan(0.2f), 1e-4f);
    // Facing -z, the ground falls to the right.
    Frame(tank, pDevice, tank.vPosition + D3DXVECTOR3(0, 0, -200));
    EXPECT_NEAR(tank.fSideSlope, -std::atan(0.2f), 1e-4f);
    EXPECT_NEAR(std::asin(Row(tank.matWorld, 0).y), -std::atan(0.2f), 1e-4f);
    D3DXVECTOR3 vNormal(-0.2f, 1.0f, 0.0f);
    D3DXVec3Normalize(&vNormal, &vNormal);
    EXPECT_TRUE(VectorNear(Row(tank.matWorld, 1), vNormal, 1e-4f));
}

class EnemyTankSlopeTest : public EnemyTankTest, public ::testing::WithParamInterface<SlopeCase> {};

// On a ramp the hull comes to lie on the ground: its up axis along the
// ground normal, its nose and right side raised by the slopes, and it stays
// so frame after frame, with the target level with it. The corners are set
// out along the hull's up axis as last drawn, so a hull takes a frame or two
// to settle; the checks start after that.
TEST_P(EnemyTankSlopeTest, TheHullLiesOnARampFrameAfterFrame) {
    const SlopeCase& c = GetParam();
    MakeTerrain([&c](float x, float z) { return 128.0f + c.fRiseX * x + c.fRiseZ * z; });
    CEnemyTank tank;
    tank.SetScale(1.0f);
    tank.SetPosition(D3DXVECTOR3(0, 0, 0));
    D3DXVECTOR3 vNormal(-c.fRiseX, 1.0f, -c.fRiseZ);
    D3DXVec3Normalize(&vNormal, &vNormal);
    for (int nFrame = 0; nFrame < 8; nFrame++) {
        D3DXVECTOR3 vTarget = tank.vPosition + c.vToTarget;
        vTarget.y = tank.vPosition.y;
        Frame(tank, pDevice, vTarget);
        SCOPED_TRACE(nFrame);
        EXPECT_TRUE(VectorNear(tank.vGroundNormal, vNormal, 1e-3f));
        EXPECT_NEAR(tank.vPosition.y, g_pTerrain->getHeight(tank.vPosition.x, tank.vPosition.z) + 2.11f, 1e-3f);
        if (nFrame < 3) continue;
        EXPECT_NEAR(tank.fSideSlope, c.fSideSlope, 1e-3f);
        EXPECT_NEAR(tank.fForwardSlope, c.fForwardSlope, 1e-3f);
        EXPECT_TRUE(VectorNear(Row(tank.matWorld, 1), vNormal, 1e-3f));
        EXPECT_NEAR(std::asin(Row(tank.matWorld, 2).y), c.fForwardSlope, 1e-3f);
        EXPECT_NEAR(std::asin(Row(tank.matWorld, 0).y), c.fSideSlope, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ramps, EnemyTankSlopeTest,
    ::testing::Values(SlopeCase{"RisingToTheRight", 0.2f, 0, {0, 0, 200}, std::atan(0.2f), 0},
                      SlopeCase{"FallingToTheRight", -0.2f, 0, {0, 0, 200}, -std::atan(0.2f), 0},
                      SlopeCase{"RisingAhead", 0, 0.2f, {0, 0, 200}, 0, std::atan(0.2f)},
                      SlopeCase{"FallingAheadFacingMinusX", 0.2f, 0, {-200, 0, 0}, 0, -std::atan(0.2f)},
                      SlopeCase{"RisingToTheRightFacingMinusZ", -0.2f, 0, {0, 0, -200}, std::atan(0.2f), 0}),
    [](const ::testing::TestParamInfo<SlopeCase>& info) { return std::string(info.param.name); });

TEST_F(EnemyTankTest, RenderBuildsScaleRotationTranslationAndMovesTheBox) {
    UseRunFolder();
    MakeTerrain([](float, float) { return 0.0f; });
    AABB unscaled;
    for (float fScale : {1.0f, 2.0f}) {
        SCOPED_TRACE(fScale);
        CEnemyTank tank;
        tank.SetScale(fScale);
        ASSERT_TRUE(tank.Load(pDevice));
        tank.SetPosition(D3DXVECTOR3(50, 2.11f, -40));
        Frame(tank, pDevice, D3DXVECTOR3(50, 2.11f, 200));  // straight along +z
        const D3DXVECTOR3 vAt(50, 2.11f, -39.8f);
        D3DXMATRIX expected = enemytest::Scaling(fScale) * tank.matRotation * enemytest::Translation(vAt.x, vAt.y, vAt.z);
        EXPECT_TRUE(MatrixNear(tank.matWorld, expected));
        EXPECT_EQ(D3DXMATRIX(Record().frameDraws.back().state.world), tank.matWorld);
        // The world box is the drawn hull's: the measured box, scaled once, moved.
        AABB box;
        tank.GetBoundingBox(box);
        if (fScale == 1.0f) unscaled = box;
        EXPECT_TRUE(VectorNear(box.vLocalMin, unscaled.vLocalMin * fScale, 1e-4f));
        EXPECT_TRUE(VectorNear(box.vWorldMin, box.vLocalMin + vAt, 1e-3f));
        EXPECT_TRUE(VectorNear(box.vWorldMax, box.vLocalMax + vAt, 1e-3f));
        D3DXVECTOR3 vPosition, vForward;
        tank.GetPosition(vPosition);
        EXPECT_EQ(vPosition, tank.vPosition);
        tank.GetForwardDirection(vForward);
        EXPECT_TRUE(VectorNear(vForward, D3DXVECTOR3(0, 0, 1)));
    }
}

TEST_F(EnemyTankTest, WithoutATerrainFollowTerrainLeavesTheHullAlone) {
    CEnemyTank tank;
    tank.SetPosition(D3DXVECTOR3(1, 2, 3));
    tank.Update(0.02f, D3DXVECTOR3(1, 2, 100));
    D3DXVECTOR3 vBefore = tank.vPosition;
    tank.FollowTerrain();
    EXPECT_EQ(tank.vPosition, vBefore);
}

}  // namespace
