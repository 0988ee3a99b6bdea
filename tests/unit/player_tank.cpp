// The player's hull: throttle, brake and turns per call, thrust per second
// of frame time, friction and the speed gate per frame, the corners of its
// footprint, resting on flat and sloping ground, and its world matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "entities/PlayerTank.h"
#include "player_entities_fixture.h"

namespace {

using enttest::MatrixNear;
using enttest::VecNear;

// Checks the player's hull by setting its public members, calling one step at a time and comparing
// the results with numbers worked out by hand. ApplyControls writes heading and thrust and brakes
// the velocity; Move then adds thrust times frame time to the velocity, adds the velocity to the
// position, applies friction and derives the yaw from the heading. FollowTerrain reads the global
// terrain, so tests on ground call MakeTerrain first. It sets corners, slopes and resting height,
// from which Render builds the world matrix and the up direction that the next FollowTerrain
// starts from.
class PlayerTankTest : public enttest::EntityTest {
protected:
    // Drives one frame as the game does: Move, then the keys.
    static void Frame(CPlayerTank& tank, float dt, bool bForward, bool bBackward = false, bool bBrake = false) {
        // Because Move runs first, a key pressed in this frame changes the position one frame
        // later.
        tank.Move(dt);
        // ApplyControls takes the brake before backward, the reverse of this helper's own
        // parameters; both are bool, so a swapped pair would still compile.
        tank.ApplyControls(false, false, bForward, bBrake, bBackward, dt);
    }
    // Turns the hull to a heading in degrees (0 along +z, 90 along +x) and
    // lets Move take it as the yaw, without moving.
    static void Face(CPlayerTank& tank, float fDegrees) {
        // The angle is measured from +z towards +x, so sine gives x and cosine gives z: 90 degrees
        // becomes (1, 0, 0).
        const float a = fDegrees * enttest::kDegree;
        tank.vDirection = D3DXVECTOR3(std::sin(a), 0, std::cos(a));
        // A zero frame time removes the thrust but not the velocity, which is in units per frame.
        // The hull therefore stays in place only if its velocity is zero when this is called.
        tank.Move(0.0f);
    }
    std::unique_ptr<CPlayerTank> Loaded() {
        std::unique_ptr<CPlayerTank> p(new CPlayerTank);
        p->fHealth = FULL_HEALTH;
        p->SetScale(1.0f);
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // recorded here and the hull is returned all the same.
        EXPECT_TRUE(p->Load(pDevice));
        return p;
    }
};

// Other tests build on these starting values: with zero velocity and a heading along +z they can
// predict positions without setting up the hull first.
TEST_F(PlayerTankTest, ANewHullStandsStillFacingAlongZWithNoScoreOrLives) {
    CPlayerTank tank;
    EXPECT_EQ(tank.nScore, 0);
    EXPECT_EQ(tank.nLives, 0);
    EXPECT_EQ(tank.vVelocity, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(tank.vThrust, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(tank.vDirection, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(tank.vReferenceAxis, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(tank.fYaw, 0.0f);
    EXPECT_TRUE(tank.strKind.empty());
    EXPECT_EQ(tank.pBoundingBox, nullptr);
    // Level until it is first drawn.
    D3DXVECTOR3 vUp;
    tank.GetUpDirection(vUp);
    EXPECT_EQ(vUp, D3DXVECTOR3(0, 1, 0));
}

struct Throttle {
    bool bForward, bBackward;
    float fThrottle;
};

TEST_F(PlayerTankTest, TheThrottleFollowsTheKeysAndBackwardWins) {
    const Throttle kCases[] = {{false, false, 0.0f}, {true, false, 1.0f}, {false, true, -1.0f}, {true, true, -1.0f}};
    for (const Throttle& c : kCases) {
        CPlayerTank tank;
        // At 30 degrees the heading has both an x and a z part, about (0.5, 0, 0.866), so thrust
        // laid along a world axis would not pass.
        Face(tank, 30.0f);
        const D3DXVECTOR3 vHeading = tank.vDirection;
        tank.ApplyControls(false, false, c.bForward, false, c.bBackward, 0.02f);
        EXPECT_EQ(tank.fThrottle, c.fThrottle) << c.bForward << c.bBackward;
        // Multiplying by 0, 1 or -1 is exact in floating point, which is why a tolerance of zero
        // works.
        EXPECT_TRUE(VecNear(tank.vThrust, vHeading * c.fThrottle, 0.0f)) << c.bForward << c.bBackward;
    }
}

// Call counts for one turning case, with the heading expected after them and the yaw in radians
// that the next Move derives from it.
struct Turn {
    const char* name;
    int nRight, nLeft, nBoth;  // calls with only right, only left, both flags
    D3DXVECTOR3 vDirection;
    float fYaw;
};

// The expected values come from 0.7 degrees a call. Ten calls to the right give 7 degrees, or
// 0.12217 radians; ten to the left give 353 degrees, or 6.16101, because the yaw is kept from zero
// to a full turn. Likewise 128 calls to the left are 89.6 degrees, leaving 270.4.
const Turn kTurns[] = {
    {"TenRight", 10, 0, 0, {0.12187f, 0, 0.99255f}, 0.12217f},
    {"TenLeft", 0, 10, 0, {-0.12187f, 0, 0.99255f}, 6.16101f},
    {"BothCancel", 0, 0, 50, {0, 0, 1}, 0.0f},
    {"RightPastTheHalfTurn", 300, 0, 0, {-0.5f, 0, -0.86603f}, 210.0f * 0.0174532924f},
    {"LeftNearlyAQuarterTurn", 0, 128, 0, {-0.99998f, 0, 0.0069813f}, 270.4f * 0.0174532924f},
};

class PlayerTankTurnTest : public PlayerTankTest, public ::testing::WithParamInterface<Turn> {};

TEST_P(PlayerTankTurnTest, EachCallTurnsAFixedAngleWhateverTheFrameTimeAndTheNextMoveTakesTheYaw) {
    const Turn& t = GetParam();
    // The frame times differ by a factor of 500 while the expected angles stay the same, so a turn
    // scaled by dt would fail here.
    for (float dt : {0.001f, 0.02f, 0.5f}) {
        CPlayerTank tank;
        for (int i = 0; i < t.nRight; ++i) tank.ApplyControls(true, false, false, false, false, dt);
        for (int i = 0; i < t.nLeft; ++i) tank.ApplyControls(false, true, false, false, false, dt);
        for (int i = 0; i < t.nBoth; ++i) tank.ApplyControls(true, true, false, false, false, dt);
        EXPECT_TRUE(VecNear(tank.vDirection, t.vDirection, 2e-4f)) << dt;
        EXPECT_NEAR(D3DXVec3Length(&tank.vDirection), 1.0f, 1e-5f);
        // The turn reaches the yaw only with the next Move.
        EXPECT_EQ(tank.fYaw, 0.0f);
        tank.Move(dt);
        EXPECT_NEAR(tank.fYaw, t.fYaw, 2e-4f) << dt;
        EXPECT_GE(tank.fYaw, 0.0f);
        EXPECT_LE(tank.fYaw, 6.28318548f);
    }
}

INSTANTIATE_TEST_SUITE_P(Turns, PlayerTankTurnTest, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<Turn>& info) { return info.param.name; });

// A long game turns the hull millions of times: the heading stays a unit
// vector, so the thrust and the settled speed stay what one turn gives.
TEST_F(PlayerTankTest, TheHeadingStaysAUnitVectorAfterMillionsOfTurns) {
    CPlayerTank tank;
    // Four calls in five turn right and one turns left, a net 2.1 degrees every five calls. The
    // heading goes round many times in both directions, giving rounding errors the chance to build
    // up in its length.
    for (int i = 0; i < 2000000; ++i) tank.ApplyControls(i % 5 != 0, i % 5 == 0, false, false, false, 0.02f);
    EXPECT_NEAR(D3DXVec3Length(&tank.vDirection), 1.0f, 1e-5f);
    // Turning about the vertical must leave y at exactly zero, or the thrust would gain a part
    // that lifts or sinks the hull.
    EXPECT_EQ(tank.vDirection.y, 0.0f);
    tank.ApplyControls(false, false, true, false, false, 0.02f);
    EXPECT_NEAR(D3DXVec3Length(&tank.vThrust), 1.0f, 1e-5f);
}

class PlayerTankThrustTest : public PlayerTankTest, public ::testing::WithParamInterface<float> {};

TEST_P(PlayerTankThrustTest, ThrustIsPerSecondAndTheHullSettlesAtTheSameSpeedPerSecond) {
    const float dt = GetParam();
    CPlayerTank tank;
    Face(tank, 90.0f);
    tank.ApplyControls(false, false, true, false, false, dt);
    tank.Move(dt);
    // One frame of thrust moves the hull by it at once, then friction takes 3%.
    EXPECT_TRUE(VecNear(tank.vPosition, D3DXVECTOR3(dt, 0, 0), 1e-6f));
    // The velocity starts at zero and becomes dt, the position takes all of it, and 0.97 dt
    // remains. At 0.02 seconds the hull moves 0.02 and keeps 0.0194.
    EXPECT_TRUE(VecNear(tank.vVelocity, D3DXVECTOR3(0.97f * dt, 0, 0), 1e-6f));

    for (int i = 0; i < 3000; ++i) Frame(tank, dt, true);
    // The settled velocity v satisfies v = 0.97 (v + dt), which gives 0.97 / 0.03 dt, about 32.33
    // dt. The movement in a frame is v + dt, or dt / 0.03, because it happens before friction.
    // 3000 frames are ample for the start to die away, as 0.97 to that power is practically zero.
    EXPECT_NEAR(tank.vVelocity.x, 0.97f / 0.03f * dt, 1e-4f);
    // Over one second of steady driving: a third of a hundred units at any
    // frame rate within the gate.
    const float fStart = tank.vPosition.x;
    // The count is rounded, so the time driven may not be exactly one second: at 0.03 it is 33
    // frames or 0.99 seconds. The distance is therefore divided by nFrames * dt.
    const int nFrames = static_cast<int>(std::lround(1.0f / dt));
    for (int i = 0; i < nFrames; ++i) Frame(tank, dt, true);
    EXPECT_NEAR((tank.vPosition.x - fStart) / (nFrames * dt), 1.0f / 0.03f, 0.01f);
    EXPECT_NEAR(tank.vPosition.z, 0.0f, 1e-3f);
}

// At 0.03 the velocity settles at 0.97, just inside the gate of 1. A noticeably longer frame time
// would meet the gate and no longer give the same speed per second.
INSTANTIATE_TEST_SUITE_P(FrameTimes, PlayerTankThrustTest, ::testing::Values(0.005f, 0.01f, 0.02f, 0.03f));

// Without the gate, frames of 0.05 seconds would settle at 0.97 / 0.03 * 0.05, about 1.62 units
// per frame.
TEST_F(PlayerTankTest, AtLongFramesTheGateHoldsTheHullNearOneUnitPerFrame) {
    CPlayerTank tank;
    float fFastest = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        Frame(tank, 0.05f, true);
        fFastest = std::max(fFastest, D3DXVec3Length(&tank.vVelocity));
    }
    // Thrust stops above 1 unit per frame and friction brings it back.
    EXPECT_LE(fFastest, 0.97f * (1.0f + 0.05f) + 1e-5f);
    EXPECT_GT(fFastest, 1.0f);
}

// A velocity set before the frame, and whether thrust should still be added to it.
struct Gate {
    const char* name;
    D3DXVECTOR3 vVelocity;
    bool bThrust;
};

// The gate looks at the speed before thrust is added, whatever its direction. Sideways at exactly
// 1, thrust is accepted although the sum is longer than 1; at 1.5 forward, even reverse thrust
// that would slow the hull is refused.
TEST_F(PlayerTankTest, ThrustIsAddedUpToExactlyOneUnitPerFrameAndNotBeyond) {
    const Gate kGates[] = {
        {"AtTheLimit", {0, 0, 1.0f}, true},
        {"Sideways", {-1.0f, 0, 0}, true},
        {"JustOver", {0, 0, 1.0001f}, false},
        {"ReverseAboveTheLimit", {0, 0, 1.5f}, false},
    };
    for (const Gate& g : kGates) {
        for (bool bBackward : {false, true}) {
            CPlayerTank tank;
            tank.vVelocity = g.vVelocity;
            tank.ApplyControls(false, false, !bBackward, false, bBackward, 0.02f);
            tank.Move(0.02f);
            const D3DXVECTOR3 vThrust(0, 0, g.bThrust ? (bBackward ? -0.02f : 0.02f) : 0.0f);
            EXPECT_TRUE(VecNear(tank.vPosition, g.vVelocity + vThrust, 1e-6f)) << g.name << bBackward;
            EXPECT_TRUE(VecNear(tank.vVelocity, (g.vVelocity + vThrust) * 0.97f, 1e-6f)) << g.name << bBackward;
        }
    }
}

TEST_F(PlayerTankTest, TheBrakeTakesEightPercentAndFrictionThreeEveryFrame) {
    CPlayerTank tank;
    tank.vVelocity = D3DXVECTOR3(0, 0, 1);
    float fExpected = 1.0f;
    float fTravelled = 0.0f;
    for (int i = 0; i < 5; ++i) {
        // The brake acts on the velocity at once, so the following Move already travels the
        // reduced distance: 0.92 in the first frame, after which friction leaves 0.8924.
        tank.ApplyControls(false, false, false, true, false, 0.02f);
        fExpected *= 0.92f;
        EXPECT_NEAR(tank.vVelocity.z, fExpected, 1e-6f);
        tank.Move(0.02f);
        fTravelled += fExpected;
        fExpected *= 0.97f;
        EXPECT_NEAR(tank.vPosition.z, fTravelled, 1e-5f);
    }
    EXPECT_NEAR(tank.vVelocity.z, std::pow(0.8924f, 5.0f), 1e-5f);
}

TEST_F(PlayerTankTest, AHullAtRestWithNoThrottleStaysWhereItIs) {
    CPlayerTank tank;
    tank.SetPosition(D3DXVECTOR3(4, 5, 6));
    // The brake is on in every other frame; as it scales the velocity, it must leave a zero
    // velocity at exactly zero.
    for (int i = 0; i < 20; ++i) Frame(tank, 0.02f, false, false, i % 2 == 0);
    EXPECT_EQ(tank.vPosition, D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(tank.vVelocity, D3DXVECTOR3(0, 0, 0));
}

TEST_F(PlayerTankTest, AfterAPushBackTheNextMoveIsTheThrustAlone) {
    CPlayerTank tank;
    for (int i = 0; i < 100; ++i) Frame(tank, 0.02f, true);
    tank.vVelocity = D3DXVECTOR3(0, 0, 0);
    const D3DXVECTOR3 vBefore = tank.vPosition;
    // Clearing the velocity does not clear the thrust left by the last ApplyControls, so this Move
    // starts from zero and adds 1 * 0.02 along +z.
    tank.Move(0.02f);
    EXPECT_TRUE(VecNear(tank.vPosition - vBefore, D3DXVECTOR3(0, 0, 0.02f), 1e-6f));
}

// A heading in degrees and a centre, with the unit vector to the hull's right and the corners in
// the order front left, front right, rear left, rear right.
struct Footprint {
    const char* name;
    float fHeading;
    D3DXVECTOR3 vPosition;
    D3DXVECTOR3 vSide;
    D3DXVECTOR3 vCorners[4];
};

// The corners lie 5.2 ahead or behind, 4.74 to either side and 2.11 above the centre. Facing +x
// from (10, 0, 20), the front left corner is at x = 10 + 5.2 and z = 20 + 4.74.
TEST_F(PlayerTankTest, TheCornersLieHalfALengthAlongAndHalfAWidthAcrossAboveTheCentre) {
    const Footprint kFootprints[] = {
        {"AlongZ", 0.0f, {0, 2.11f, 0}, {1, 0, 0},
         {{-4.74f, 4.22f, 5.2f}, {4.74f, 4.22f, 5.2f}, {-4.74f, 4.22f, -5.2f}, {4.74f, 4.22f, -5.2f}}},
        // Facing +x, the hull's right is -z.
        {"AlongX", 90.0f, {10, 0, 20}, {0, 0, -1},
         {{15.2f, 2.11f, 24.74f}, {15.2f, 2.11f, 15.26f}, {4.8f, 2.11f, 24.74f}, {4.8f, 2.11f, 15.26f}}},
    };
    for (const Footprint& f : kFootprints) {
        CPlayerTank tank;
        Face(tank, f.fHeading);
        tank.SetPosition(f.vPosition);
        tank.ComputeCorners();
        EXPECT_TRUE(VecNear(tank.vUp, D3DXVECTOR3(0, 1, 0), 0.0f)) << f.name;
        EXPECT_TRUE(VecNear(tank.vSide, f.vSide, 1e-6f)) << f.name;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(VecNear(tank.vCorners[i], f.vCorners[i], 1e-5f)) << f.name << i;
    }
}

TEST_F(PlayerTankTest, OnLevelGroundTheHullTurnsOnlyAboutUpAndRestsItsCentreAboveTheGround) {
    MakeTerrain([](int, int) { return 200; });  // height 100 everywhere
    // Starting below, near and above the ground shows that the resting height comes from the
    // terrain alone, not from the old y.
    for (float fStartY : {-50.0f, 0.0f, 500.0f}) {
        CPlayerTank tank;
        Face(tank, 37.0f);
        tank.SetPosition(D3DXVECTOR3(-40, fStartY, 120));
        tank.FollowTerrain();
        EXPECT_TRUE(VecNear(tank.vGroundNormal, D3DXVECTOR3(0, 1, 0), 1e-6f));
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(tank.vCorners[i].y, 100.0f);
            // The corner normals are not unit vectors: their length is the area of the footprint,
            // as the cross product of two perpendicular edges gives. The ground normal checked
            // above is normalised.
            EXPECT_TRUE(VecNear(tank.vCornerNormals[i], D3DXVECTOR3(0, TANK_LENGTH * TANK_WIDTH, 0), 1e-3f)) << i;
        }
        EXPECT_NEAR(tank.fSideSlope, 0.0f, 1e-6f);
        EXPECT_NEAR(tank.fForwardSlope, 0.0f, 1e-6f);
        D3DXMATRIX matRotation;
        tank.GetRotationMatrix(matRotation);
        EXPECT_TRUE(MatrixNear(matRotation, enttest::RotationY(tank.fYaw), 1e-6f));
        // The map byte 200 is halved to a height of 100, and the centre rests 2.11 above it.
        EXPECT_FLOAT_EQ(tank.vPosition.y, 102.11f);
        EXPECT_EQ(tank.vPosition.x, -40.0f);
        EXPECT_EQ(tank.vPosition.z, 120.0f);
    }
}

struct Slope {
    const char* name;
    float fHeading;  // degrees
    float fSide;     // expected rise to the right, radians
    float fForward;  // expected rise ahead
};

// Ground rising one unit in ten towards +x.
const float kRamp = 0.0996686525f;  // atan(0.1)

// A rise is positive towards the hull's right or nose. Turned to 180 degrees, its right is -x,
// where the ramp falls, so the side slope becomes negative.
const Slope kSlopes[] = {
    {"FacingZRampToTheRight", 0.0f, kRamp, 0.0f},
    {"FacingXRampAhead", 90.0f, 0.0f, kRamp},
    {"FacingBackRampToTheLeft", 180.0f, -kRamp, 0.0f},
    {"FacingMinusXRampBehind", 270.0f, 0.0f, -kRamp},
};

class PlayerTankSlopeTest : public PlayerTankTest, public ::testing::WithParamInterface<Slope> {};

TEST_P(PlayerTankSlopeTest, OnARampTheHullLiesOnTheGroundUnderItsCorners) {
    const Slope& s = GetParam();
    // Column c (x = -315 + 10 c) at height c.
    CTerrain* pGround = MakeTerrain([](int, int c) { return static_cast<unsigned char>(2 * c); });
    auto p = Loaded();
    Face(*p, s.fHeading);
    // x = 5 is column 32, whose byte 64 gives height 32, the ground level expected below.
    p->SetPosition(D3DXVECTOR3(5, 0, -35));
    D3DXVECTOR3 vNormal(-0.1f, 1.0f, 0.0f);
    D3DXVec3Normalize(&vNormal, &vNormal);

    // A few frames: from the second on, the corners are taken under the
    // tilted hull, which must not change where it rests.
    for (int frame = 0; frame < 3; ++frame) {
        p->FollowTerrain();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(p->vCorners[i].y, pGround->getHeight(p->vCorners[i].x, p->vCorners[i].z));
        EXPECT_TRUE(VecNear(p->vGroundNormal, vNormal, 1e-5f)) << frame;
        EXPECT_NEAR(p->fSideSlope, s.fSide, 1e-4f) << frame;
        EXPECT_NEAR(p->fForwardSlope, s.fForward, 1e-4f) << frame;
        // The 2.11 is added straight up rather than along the slope's normal, so tilting does not
        // change the resting height.
        EXPECT_FLOAT_EQ(p->vPosition.y, 32.0f + 2.11f);
        // Drawing belongs in the loop: it updates the hull's up direction, so the next
        // FollowTerrain begins from a tilted hull.
        p->Render(pDevice);
    }

    // Drawn: up along the ground's normal, nose and right side raised by
    // the slopes, the heading kept.
    const D3DXMATRIX& m = p->matWorld;
    EXPECT_TRUE(VecNear(enttest::Row(m, 1), vNormal, 1e-5f));
    // Row vectors are used and the scale is 1, so the third row is the unit nose direction and its
    // y is the sine of the forward slope. The first row does the same for the right side.
    EXPECT_NEAR(m._32, std::sin(s.fForward), 1e-5f);
    EXPECT_NEAR(m._12, std::sin(s.fSide), 1e-5f);
    const float a = s.fHeading * enttest::kDegree;
    // Tilting shortens the horizontal part of the nose, so it is flattened and made unit length
    // again before it is compared with the heading.
    D3DXVECTOR3 vNoseFlat(m._31, 0, m._33);
    D3DXVec3Normalize(&vNoseFlat, &vNoseFlat);
    EXPECT_TRUE(VecNear(vNoseFlat, D3DXVECTOR3(std::sin(a), 0, std::cos(a)), 1e-5f));
    EXPECT_TRUE(VecNear(enttest::Row(m, 3), p->vPosition, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Headings, PlayerTankSlopeTest, ::testing::ValuesIn(kSlopes),
                         [](const ::testing::TestParamInfo<Slope>& info) { return info.param.name; });

TEST_F(PlayerTankTest, WithTheGroundRisingAheadAndSidewaysTheHullStillLiesAlongIt) {
    // Ground rising one in ten towards +x and towards +z; the hull faces +x,
    // so the ground rises ahead and falls to its right (-z).
    MakeTerrain([](int r, int c) { return static_cast<unsigned char>(2 * c + (126 - 2 * r)); });
    auto p = Loaded();
    Face(*p, 90.0f);
    // The height here is 63 + 0.1 x + 0.1 z, which also gives the normal below. The largest map
    // byte is 252, so the rule never overflows a byte.
    p->SetPosition(D3DXVECTOR3(20, 0, 20));
    D3DXVECTOR3 vNormal(-0.1f, 1.0f, -0.1f);
    D3DXVec3Normalize(&vNormal, &vNormal);
    float fSide = 0.0f, fForward = 0.0f;
    for (int frame = 0; frame < 4; ++frame) {
        p->FollowTerrain();
        p->Render(pDevice);
        // Standing still, it rests the same way every frame.
        if (frame > 0) {
            EXPECT_NEAR(p->fSideSlope, fSide, 1e-5f) << frame;
            EXPECT_NEAR(p->fForwardSlope, fForward, 1e-5f) << frame;
        }
        // Kept for the comparison in the next frame; the first frame has nothing to compare with
        // and starts from a level hull.
        fSide = p->fSideSlope;
        fForward = p->fForwardSlope;
    }
    EXPECT_TRUE(VecNear(p->vGroundNormal, vNormal, 1e-5f));
    // Both rises are about 0.1 / sqrt(1.02), the size of the unit normal's x and z parts. The side
    // is negative because the hull's right is -z, where the ground falls.
    EXPECT_NEAR(fForward, 0.0990, 1e-3f);
    EXPECT_NEAR(fSide, -0.0990, 1e-3f);
    D3DXVECTOR3 vUp;
    p->GetUpDirection(vUp);
    // Rounding can push the dot product of two unit vectors slightly above 1, where acos returns
    // NaN and the comparison would fail, so it is capped at 1.
    EXPECT_LT(std::acos(std::min(1.0f, D3DXVec3Dot(&vUp, &vNormal))), 0.002f);
}

TEST_F(PlayerTankTest, AtTheEdgeOfTheGroundTheCornersOffItStillGetAHeight) {
    MakeTerrain([](int r, int c) { return static_cast<unsigned char>((r * 7 + c * 3) % 200); });
    // The ground reaches from -315 to 315 on both axes. The first two positions put part of the
    // footprint over the edge and the third puts all of it outside.
    for (D3DXVECTOR3 vAt : {D3DXVECTOR3(314, 0, 314), D3DXVECTOR3(-315, 0, -314), D3DXVECTOR3(0, 0, 400)}) {
        CPlayerTank tank;
        Face(tank, 45.0f);
        tank.SetPosition(vAt);
        tank.FollowTerrain();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(tank.vCorners[i].y));
        EXPECT_TRUE(std::isfinite(tank.vPosition.y));
        EXPECT_TRUE(std::isfinite(tank.fSideSlope) && std::isfinite(tank.fForwardSlope));
    }
}

// No terrain is made here and TearDown clears the global pointer after each test, so FollowTerrain
// finds it null and must return without touching the position.
TEST_F(PlayerTankTest, WithoutGroundFollowingLeavesTheHullAlone) {
    CPlayerTank tank;
    tank.SetPosition(D3DXVECTOR3(1, 2, 3));
    tank.FollowTerrain();
    EXPECT_EQ(tank.vPosition, D3DXVECTOR3(1, 2, 3));
}

TEST_F(PlayerTankTest, TheHullIsDrawnScaledTurnedAndPlacedAndItsBoxTurnsWithIt) {
    MakeTerrain([](int, int) { return 20; });  // height 10
    std::unique_ptr<CPlayerTank> p(new CPlayerTank);
    p->SetScale(1.5f);
    ASSERT_TRUE(p->Load(pDevice));
    Face(*p, 90.0f);
    p->SetPosition(D3DXVECTOR3(-60, 0, 80));
    p->FollowTerrain();
    size_t before = Draws();
    p->Render(pDevice);
    // This must be fatal, because the index of the last draw below is valid only if something was
    // drawn.
    ASSERT_GT(Draws(), before);
    // With row vectors the leftmost matrix acts first: scale, then turn, then place. The resting
    // height stays 10 + 2.11 although the hull is scaled by 1.5.
    const D3DXMATRIX expected = enttest::Scaling(1.5f) * enttest::RotationY(D3DX_PI / 2) *
                                enttest::Translation(-60, 12.11f, 80);
    EXPECT_TRUE(MatrixNear(p->matWorld, expected, 1e-4f));
    EXPECT_TRUE(MatrixNear(WorldOfDraw(Draws() - 1), expected, 1e-4f));

    // A quarter turn to the right: the model's x runs along -z, its z along x.
    AABB box;
    p->GetBoundingBox(box);
    const D3DXVECTOR3 lo = box.vLocalMin, hi = box.vLocalMax, at(-60, 12.11f, 80);
    // The turn maps x to z and z to -x, so the lowest world z comes from the highest local x: a
    // local x from -4 to 5 would span z from -5 to 4. No factor of 1.5 appears because the local
    // box is expected to include the scale.
    EXPECT_TRUE(VecNear(box.vWorldMin, at + D3DXVECTOR3(lo.z, lo.y, -hi.x), 1e-3f));
    EXPECT_TRUE(VecNear(box.vWorldMax, at + D3DXVECTOR3(hi.z, hi.y, -lo.x), 1e-3f));

    D3DXVECTOR3 v;
    p->GetDirection(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(1, 0, 0), 1e-6f));
    p->GetUpDirection(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(0, 1, 0), 1e-6f));
    p->GetPosition(v);
    EXPECT_EQ(v, at);
}

}  // namespace
