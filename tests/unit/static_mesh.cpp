// The skybox and the static meshes: where and how they are drawn, the
// skybox's clamped texture addressing, the flags' spin by the multimedia
// clock, the turn towards a target, and their world boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "entities/SkyBox.h"
#include "entities/StaticMesh.h"
#include "player_entities_fixture.h"

namespace {

using enttest::MatrixNear;
using enttest::VecNear;
namespace pt = platform::testing;

class StaticMeshTest : public enttest::EntityTest {
protected:
    // The mesh file and scale go in before Load and the position after it. The function returns a
    // value, so a failed Load is reported with EXPECT; ASSERT compiles only in functions returning
    // void.
    std::unique_ptr<CStaticMesh> Make(const char* file, D3DXVECTOR3 vAt, float fScale = 1.0f) {
        std::unique_ptr<CStaticMesh> p(new CStaticMesh);
        p->SetMeshFile(file);
        p->SetScale(fScale);
        EXPECT_TRUE(p->Load(pDevice));
        p->SetPosition(vAt);
        return p;
    }
    // The world matrix of the object's last draw.
    D3DMATRIX DrawnWorld(CGameObject* p) {
        // The count is taken first to prove that this Render drew something. If it drew nothing, a
        // zero matrix comes back, rather than an older draw's matrix or a read at index -1.
        size_t before = Draws();
        p->Render(pDevice);
        EXPECT_GT(Draws(), before);
        return Draws() > before ? WorldOfDraw(Draws() - 1) : D3DMATRIX{};
    }
    // The fake clock counts microseconds, so 1000 ms is passed on as 1000000.
    static void SetClockMs(uint64_t ms) { pt::SetFakeTimeMicroseconds(static_cast<int64_t>(ms) * 1000); }
};

TEST_F(StaticMeshTest, TheSkyIsPlacedAfterLoadAndDrawnScaledAboutItsOwnOrigin) {
    CSkyBox sky;
    sky.SetScale(150.0f);
    // This position is lost: Load puts the sky back at the origin, so a caller has to place it
    // afterwards.
    sky.SetPosition(D3DXVECTOR3(7, 8, 9));
    ASSERT_TRUE(sky.Load(pDevice));
    D3DXVECTOR3 v;
    sky.GetPosition(v);
    EXPECT_EQ(v, D3DXVECTOR3(0, 0, 0));

    sky.SetPosition(D3DXVECTOR3(0, 40, 0));
    // Vectors are rows, so the left matrix acts first: the sky is scaled, then lifted by 40. In
    // the other order the lift would be scaled too, to 6000.
    EXPECT_TRUE(MatrixNear(DrawnWorld(&sky), enttest::Scaling(150.0f) * enttest::Translation(0, 40, 0), 1e-4f));
    AABB box;
    sky.GetBoundingBox(box);
    // The world box is the local box moved by the position, with no further factor of 150 between
    // them.
    EXPECT_TRUE(VecNear(box.vWorldMin, box.vLocalMin + D3DXVECTOR3(0, 40, 0), 1e-2f));
    EXPECT_TRUE(VecNear(box.vWorldMax, box.vLocalMax + D3DXVECTOR3(0, 40, 0), 1e-2f));
}

TEST_F(StaticMeshTest, TheSkyIsDrawnWithClampedAddressingAndLeavesWrapBehind) {
    CSkyBox sky;
    sky.SetScale(150.0f);
    ASSERT_TRUE(sky.Load(pDevice));
    // None of the starting modes is WRAP, so finding WRAP afterwards shows that Render sets it
    // itself and does not restore what the caller had.
    for (DWORD before : {DWORD(D3DTADDRESS_MIRROR), DWORD(D3DTADDRESS_CLAMP), DWORD(D3DTADDRESS_BORDER)}) {
        pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, before);
        pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, before);
        size_t first = Draws();
        sky.Render(pDevice);
        ASSERT_GT(Draws(), first);
        for (size_t i = first; i < Draws(); ++i) {
            EXPECT_EQ(Record().frameDraws[i].state.samplerStates[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_CLAMP));
            EXPECT_EQ(Record().frameDraws[i].state.samplerStates[0][D3DSAMP_ADDRESSV], DWORD(D3DTADDRESS_CLAMP));
        }
        EXPECT_EQ(Record().state.samplerStates[0][D3DSAMP_ADDRESSU], DWORD(D3DTADDRESS_WRAP)) << before;
        EXPECT_EQ(Record().state.samplerStates[0][D3DSAMP_ADDRESSV], DWORD(D3DTADDRESS_WRAP)) << before;
    }
}

TEST_F(StaticMeshTest, AMeshThatDoesNotSpinAndHasNoTargetIsDrawnUnrotatedWhateverTheClock) {
    auto p = Make("tower.X", D3DXVECTOR3(250, 60, -250), 2.0f);
    SetClockMs(123456);
    EXPECT_TRUE(MatrixNear(DrawnWorld(p.get()), enttest::Scaling(2.0f) * enttest::Translation(250, 60, -250), 1e-4f));
    // The scale leaves the base's position alone: the class keeps its own.
    EXPECT_EQ(p->vPosition, D3DXVECTOR3(0, 0, 0));
}

TEST_F(StaticMeshTest, SetHeightMovesOnlyUpAndDown) {
    auto p = Make("flag.X", D3DXVECTOR3(-120, 0, 75));
    p->SetHeight(31.5f);
    D3DXVECTOR3 v;
    p->GetPosition(v);
    EXPECT_EQ(v, D3DXVECTOR3(-120, 31.5f, 75));
}

// The expected yaw is the clock in milliseconds divided by fDivisor, in radians: 2500 / 500 gives
// 5.
struct Spin {
    const char* name;
    uint64_t clockMs;  // fake time since start-up; the clock itself keeps 32 bits
    float fDivisor;
    float fYaw;
};

// The angle is not brought back below a full turn. At 4294967295 ms the quotient is 4294967.295,
// and floats of that size are 0.5 apart, so 4294967.5 is the nearest. One tick later the 32-bit
// count is 0 again, and 500 ms after that the yaw is 0.5.
const Spin kSpins[] = {
    {"AtStartUp", 0, 1000.0f, 0.0f},
    {"OneRadianASecond", 1000, 1000.0f, 1.0f},
    {"NotReducedToOneTurn", 20000, 1000.0f, 20.0f},
    {"OtherDivisor", 2500, 500.0f, 5.0f},
    // After about 49.7 days the clock runs over and the angle starts again.
    {"LastTickBeforeTheClockWraps", 0xffffffffull, 1000.0f, 4294967.5f},
    {"AfterTheClockWraps", 0x100000000ull + 500, 1000.0f, 0.5f},
};

class StaticMeshSpinTest : public StaticMeshTest, public ::testing::WithParamInterface<Spin> {};

TEST_P(StaticMeshSpinTest, ASpinningMeshTakesItsAngleFromTheClockWhenDrawn) {
    const Spin& s = GetParam();
    auto p = Make("flag.X", D3DXVECTOR3(10, 20, 30));
    p->SetSpin(s.fDivisor, true);
    SetClockMs(s.clockMs);
    // The draw has to come before fYaw is read, because a spinning mesh takes its angle during
    // Render.
    D3DMATRIX world = DrawnWorld(p.get());
    EXPECT_FLOAT_EQ(p->fYaw, s.fYaw);
    EXPECT_TRUE(MatrixNear(world, enttest::RotationY(s.fYaw) * enttest::Translation(10, 20, 30), 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(Clock, StaticMeshSpinTest, ::testing::ValuesIn(kSpins),
                         [](const ::testing::TestParamInfo<Spin>& info) { return info.param.name; });

TEST_F(StaticMeshTest, FlagsInDifferentPlacesTurnInStep) {
    auto pFirst = Make("flag.X", D3DXVECTOR3(100, 10, 0));
    auto pSecond = Make("flag.X", D3DXVECTOR3(-50, 3, 200));
    pFirst->SetSpin(1000.0f, true);
    pSecond->SetSpin(1000.0f, true);
    for (uint64_t ms : {0ull, 777ull, 1600ull, 40000ull}) {
        SetClockMs(ms);
        D3DMATRIX a = DrawnWorld(pFirst.get());
        D3DMATRIX b = DrawnWorld(pSecond.get());
        // Rows 0 to 2 hold the rotation and row 3 the position. A tolerance of zero is fair
        // because both flags are drawn at the same clock value with the same divisor.
        for (int r = 0; r < 3; ++r) EXPECT_TRUE(VecNear(enttest::Row(a, r), enttest::Row(b, r), 0.0f)) << ms;
        EXPECT_TRUE(VecNear(enttest::Row(a, 3), D3DXVECTOR3(100, 10, 0), 0.0f));
        EXPECT_TRUE(VecNear(enttest::Row(b, 3), D3DXVECTOR3(-50, 3, 200), 0.0f));
    }
}

TEST_F(StaticMeshTest, ASpinningFlagsBoxIsMadeAgainFromItsTurnedCorners) {
    const D3DXVECTOR3 vAt(30, 5, -60);
    auto p = Make("flag.X", vAt);
    // A quarter turn at one second: x turns into -z and z into x.
    p->SetSpin(1000.0f / (D3DX_PI / 2), true);
    SetClockMs(1000);
    p->Render(pDevice);
    AABB box;
    p->GetBoundingBox(box);
    const D3DXVECTOR3 lo = box.vLocalMin, hi = box.vLocalMax;
    // World z is minus local x, so the ends change places: a local x from -1 to 3 would give a
    // world z from -3 to 1.
    EXPECT_TRUE(VecNear(box.vWorldMin, vAt + D3DXVECTOR3(lo.z, lo.y, -hi.x), 1e-3f));
    EXPECT_TRUE(VecNear(box.vWorldMax, vAt + D3DXVECTOR3(hi.z, hi.y, -lo.x), 1e-3f));

    // Back at angle 0 the box must equal the moved local box again, so nothing of the quarter turn
    // may be carried over from the last draw.
    SetClockMs(0);
    p->Render(pDevice);
    p->GetBoundingBox(box);
    EXPECT_TRUE(VecNear(box.vWorldMin, vAt + lo, 1e-4f));
    EXPECT_TRUE(VecNear(box.vWorldMax, vAt + hi, 1e-4f));
}

struct Facing {
    const char* name;
    D3DXVECTOR3 vTarget;  // from a mesh at (10, 0, 10)
    float fYaw;
    float fDistance;
};

// Yaw is measured from +z towards +x. In the last row the offset is (3, 12, 4): the yaw is atan(3
// / 4) = 0.643501 and the distance is the root of 9 + 144 + 16, which is 13.
const Facing kFacings[] = {
    {"AheadAlongZ", {10, 0, 15}, 0.0f, 5.0f},
    {"ToTheRight", {15, 0, 10}, D3DX_PI / 2, 5.0f},
    {"ToTheLeft", {5, 0, 10}, -D3DX_PI / 2, 5.0f},
    {"Behind", {10, 0, 5}, D3DX_PI, 5.0f},
    // The height of the target counts in the distance, not in the turn.
    {"AboveAndDiagonal", {13, 12, 14}, 0.643501f, 13.0f},
};

class StaticMeshFacingTest : public StaticMeshTest, public ::testing::WithParamInterface<Facing> {};

TEST_P(StaticMeshFacingTest, UpdateTurnsTheMeshToFaceTheTarget) {
    const Facing& f = GetParam();
    auto p = Make("tower.X", D3DXVECTOR3(10, 0, 10));
    p->Update(0.02f, f.vTarget);
    EXPECT_NEAR(p->fYaw, f.fYaw, 1e-5f);
    EXPECT_NEAR(p->fTargetDistance, f.fDistance, 1e-4f);
    EXPECT_EQ(p->vToTarget, f.vTarget - D3DXVECTOR3(10, 0, 10));
    // The model's nose, +z, is drawn pointing at the target.
    D3DXVECTOR3 vNose = enttest::Row(DrawnWorld(p.get()), 2);
    // The height is dropped before normalizing, since the mesh turns about y alone: (3, 12, 4)
    // becomes (0.6, 0, 0.8). The mesh has scale 1, so row 2 has unit length as well.
    D3DXVECTOR3 vFlat(f.vTarget.x - 10, 0, f.vTarget.z - 10);
    D3DXVec3Normalize(&vFlat, &vFlat);
    EXPECT_TRUE(VecNear(vNose, vFlat, 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(Targets, StaticMeshFacingTest, ::testing::ValuesIn(kFacings),
                         [](const ::testing::TestParamInfo<Facing>& info) { return info.param.name; });

TEST_F(StaticMeshTest, WhileSpinningTheClockWinsOverTheTarget) {
    auto p = Make("flag.X", D3DXVECTOR3(0, 0, 0));
    p->SetSpin(1000.0f, true);
    SetClockMs(2000);
    p->Update(0.02f, D3DXVECTOR3(5, 0, 0));
    // Update still turns a spinning mesh to the target, here along +x. The next Render then
    // replaces that yaw with 2000 / 1000 = 2, so the value read depends on which call came last.
    EXPECT_NEAR(p->fYaw, D3DX_PI / 2, 1e-5f);
    p->Render(pDevice);
    EXPECT_FLOAT_EQ(p->fYaw, 2.0f);
}

}  // namespace
