// Projectiles: flight in the firing frame (speed per frame, drag and gravity
// per second of frame time), the muzzle point, the world matrix and position
// as drawn, and what a projectile that was never drawn or never loaded meets.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include "entities/Bullet.h"
#include "render/BoundingBox.h"
#include "player_entities_fixture.h"

namespace {

using enttest::MatrixNear;
using enttest::RotationX;
using enttest::RotationY;
using enttest::Scaling;
using enttest::VecNear;

class BulletTest : public enttest::EntityTest {
protected:
    // Set up as the firing code does, in its order.
    std::unique_ptr<CBullet> Fire(const char* file, const D3DXMATRIX& matFrame, D3DXVECTOR3 vStart, float fDrag,
                                  float fGravity, float fSpeed, float fScale = 1.0f) {
        std::unique_ptr<CBullet> p(new CBullet);
        p->SetMeshFile(file);
        p->SetParentMatrix(matFrame);
        p->SetScale(fScale);
        EXPECT_TRUE(p->Load(pDevice));
        p->SetPosition(vStart);
        p->fGravity = fGravity;
        p->fDrag = fDrag;
        p->SetSpeed(fSpeed);
        p->strKind = KIND_BULLET;
        return p;
    }
};

struct Flight {
    const char* name;
    const char* file;
    float fSpeed, fDrag, fGravity;
    D3DXVECTOR3 vStart;
    float fDeltaTime;
    int nUpdates;
    D3DXVECTOR3 vPosition;  // in the firing frame, after the updates
    D3DXVECTOR3 vVelocity;
};

// p0 + (0, 0, n s) + (-drag, gravity, -drag) dt n(n - 1) / 2.
const Flight kFlights[] = {
    {"ShellAtFiftyFramesASecond", "./models/Bullet.X", 3.0f, 0.02f, -0.98f, {0, 0, 8.5f}, 0.02f, 50,
     {-0.49f, -24.01f, 158.01f}, {-0.02f, -0.98f, 2.98f}},
    // The same second at twice the frame rate: twice the frames at the same
    // speed per frame fly farther and, with the gravity summed over more
    // frames, drop further.
    {"ShellAtAHundredFramesASecond", "./models/Bullet.X", 3.0f, 0.02f, -0.98f, {0, 0, 8.5f}, 0.01f, 100,
     {-0.99f, -48.51f, 307.51f}, {-0.02f, -0.98f, 2.98f}},
    {"MissileFliesStraight", "./models/missile.X", 2.0f, 0.0f, 0.0f, {0, 0, 3.0f}, 0.02f, 50, {0, 0, 103.0f},
     {0, 0, 2.0f}},
    {"NoTimeNoDragNoDrop", "./models/Bullet.X", 3.0f, 0.02f, -0.98f, {0, 0, 8.5f}, 0.0f, 10, {0, 0, 38.5f},
     {0, 0, 3.0f}},
};

class BulletFlightTest : public BulletTest, public ::testing::WithParamInterface<Flight> {};

TEST_P(BulletFlightTest, EachUpdateMovesByTheWholeVelocityThenAppliesDragAndGravityPerSecond) {
    const Flight& f = GetParam();
    // The time the frame took to draw never enters the flight.
    for (float fRenderTime : {0.0f, 0.5f, 1e6f}) {
        auto p = Fire(f.file, enttest::Identity(), f.vStart, f.fDrag, f.fGravity, f.fSpeed);
        for (int i = 0; i < f.nUpdates; ++i) p->Update(f.fDeltaTime, fRenderTime);
        EXPECT_TRUE(VecNear(p->vLocalPosition, f.vPosition, 2e-3f)) << fRenderTime;
        D3DXVECTOR3 v;
        p->GetVelocity(v);
        EXPECT_TRUE(VecNear(v, f.vVelocity, 1e-5f)) << fRenderTime;
    }
}

INSTANTIATE_TEST_SUITE_P(Flights, BulletFlightTest, ::testing::ValuesIn(kFlights),
                         [](const ::testing::TestParamInfo<Flight>& info) { return info.param.name; });

TEST_F(BulletTest, ItFliesAlongTheFiringFrameAndIsDrawnThere) {
    // A gun turned a quarter turn to the right (its z along world +x) and
    // raised 30 degrees, standing at (5, 10, -7).
    const D3DXMATRIX matGun =
        enttest::RotationX(-30.0f * enttest::kDegree) * enttest::RotationY(D3DX_PI / 2) * enttest::Translation(5, 10, -7);
    auto p = Fire("./models/Bullet.X", matGun, D3DXVECTOR3(0, 0, 8.5f), 0.02f, -0.98f, 3.0f, 2.0f);
    for (int i = 0; i < 20; ++i) p->Update(0.02f, 0.0f);

    size_t before = Draws();
    p->Render(pDevice);
    ASSERT_GT(Draws(), before);
    const D3DXMATRIX expected = enttest::Scaling(2.0f) *
                                enttest::Translation(p->vLocalPosition.x, p->vLocalPosition.y, p->vLocalPosition.z) *
                                matGun;
    EXPECT_TRUE(MatrixNear(p->matWorld, expected, 1e-4f));
    EXPECT_TRUE(MatrixNear(WorldOfDraw(Draws() - 1), expected, 1e-4f));
    // Still rising along +x: the barrel pointed up and the shell has not yet
    // lost its climb.
    D3DXVECTOR3 vWorld;
    p->GetWorldPosition(vWorld);
    EXPECT_GT(vWorld.x, 5.0f + 8.5f);
    EXPECT_GT(vWorld.y, 10.0f);
    EXPECT_NEAR(vWorld.z, -7.0f, 0.5f);
}

TEST_F(BulletTest, TheWorldPositionIsWhereItWasLastDrawnOneUpdateBehind) {
    auto p = Fire("./models/Bullet.X", enttest::Translation(0, 50, 0), D3DXVECTOR3(0, 0, 8.5f), 0.0f, 0.0f, 3.0f);
    p->Render(pDevice);
    p->Update(0.02f, 0.0f);
    D3DXVECTOR3 v;
    p->GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(0, 50, 8.5f), 1e-5f));
    EXPECT_TRUE(VecNear(p->vWorldPosition, v, 0.0f));
    EXPECT_TRUE(VecNear(p->vLocalPosition, D3DXVECTOR3(0, 0, 11.5f), 1e-5f));
    p->Render(pDevice);
    p->GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(0, 50, 11.5f), 1e-5f));
}

TEST_F(BulletTest, SetSpeedBeforeTheFrameIsSetIsLostAndOnlyZChanges) {
    CBullet bullet;
    bullet.SetVelocity(D3DXVECTOR3(1, 2, 3));
    bullet.SetSpeed(9.0f);
    D3DXVECTOR3 v;
    bullet.GetVelocity(v);
    EXPECT_EQ(v, D3DXVECTOR3(1, 2, 9));
    bullet.SetParentMatrix(enttest::Translation(1, 1, 1));
    bullet.GetVelocity(v);
    EXPECT_EQ(v, D3DXVECTOR3(0, 0, 0));
}

struct Muzzle {
    const char* name;
    D3DXMATRIX matFrame;
    float fScale;
    D3DXVECTOR3 vMuzzle;
};

class BulletMuzzleTest : public BulletTest, public ::testing::WithParamInterface<Muzzle> {};

TEST_P(BulletMuzzleTest, TheFirstPositionFixesTheMuzzleInTheWorldAndLaterOnesDoNot) {
    const Muzzle& m = GetParam();
    auto p = Fire("./models/Bullet.X", m.matFrame, D3DXVECTOR3(0, 0, 8.5f), 0.02f, -0.98f, 3.0f, m.fScale);
    EXPECT_TRUE(VecNear(p->vMuzzlePosition, m.vMuzzle, 1e-4f));
    p->SetPosition(D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(p->vLocalPosition, D3DXVECTOR3(4, 5, 6));
    EXPECT_TRUE(VecNear(p->vMuzzlePosition, m.vMuzzle, 1e-4f));
}

const Muzzle kMuzzles[] = {
    {"TranslatedFrame", enttest::Translation(10, 0, 0), 1.0f, {10, 0, 8.5f}},
    {"TheScaleDoesNotMoveIt", enttest::Translation(10, 0, 0), 3.0f, {10, 0, 8.5f}},
    {"TurnedFrame", enttest::RotationY(D3DX_PI / 2) * enttest::Translation(0, 2, 0), 1.0f, {8.5f, 2, 0}},
    {"RaisedFrame", enttest::RotationX(-D3DX_PI / 6) * enttest::Translation(0, 0, 1), 1.0f, {0, 4.25f, 1 + 7.3612f}},
};

INSTANTIATE_TEST_SUITE_P(Frames, BulletMuzzleTest, ::testing::ValuesIn(kMuzzles),
                         [](const ::testing::TestParamInfo<Muzzle>& info) { return info.param.name; });

TEST_F(BulletTest, BeforeItsFirstDrawingItStandsAtTheMuzzleAndMeetsNothing) {
    auto p = Fire("./models/Bullet.X", enttest::Translation(10, 20, 30), D3DXVECTOR3(0, 0, 8.5f), 0.02f, -0.98f,
                  3.0f);
    D3DXVECTOR3 v;
    p->GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(10, 20, 38.5f), 1e-5f));

    AABB everything;
    everything.vWorldMin = D3DXVECTOR3(-1e30f, -1e30f, -1e30f);
    everything.vWorldMax = D3DXVECTOR3(1e30f, 1e30f, 1e30f);
    AABB box;
    p->GetBoundingBox(box);
    EXPECT_FALSE(BoxesOverlap(&box, &everything));
    p->Render(pDevice);
    p->GetBoundingBox(box);
    EXPECT_TRUE(BoxesOverlap(&box, &everything));
}

// The world box of a shell drawn in a gun frame that is scaled by 2, turned
// a quarter about y and moved to (100, 0, 0): a local point (x, y, z) of
// the shell at (0, 0, 8.5) of the frame lands at (2(z + 8.5) + 100, 2y, -2x).
TEST_F(BulletTest, ItsBoxFollowsARotatedAndScaledFrameAndMovesWithTheFlight) {
    const D3DXMATRIX matFrame = Scaling(2) * RotationY(D3DX_PI / 2) * enttest::Translation(100, 0, 0);
    auto p = Fire("./models/Bullet.X", matFrame, D3DXVECTOR3(0, 0, 8.5f), 0.0f, 0.0f, 3.0f);
    ASSERT_NE(p->pBoundingBox, nullptr);
    const D3DXVECTOR3 lo = p->pBoundingBox->aabb.vLocalMin;
    const D3DXVECTOR3 hi = p->pBoundingBox->aabb.vLocalMax;
    ASSERT_LT(lo.x, hi.x);
    ASSERT_LT(lo.z, hi.z);
    ASSERT_NE(hi.x - lo.x, hi.z - lo.z) << "a long shell, so that a missing turn shows";
    const D3DXVECTOR3 vMin(2 * (lo.z + 8.5f) + 100, 2 * lo.y, -2 * hi.x);
    const D3DXVECTOR3 vMax(2 * (hi.z + 8.5f) + 100, 2 * hi.y, -2 * lo.x);

    p->Render(pDevice);
    AABB box;
    p->GetBoundingBox(box);
    EXPECT_TRUE(VecNear(box.vWorldMin, vMin, 1e-3f));
    EXPECT_TRUE(VecNear(box.vWorldMax, vMax, 1e-3f));

    // A box that touches it on one face meets it; one a hair further off does not.
    struct Target {
        const char* name;
        D3DXVECTOR3 vMin, vMax;
        bool meets;
    };
    const Target targets[] = {
        {"touching beyond +x", {vMax.x, vMin.y, vMin.z}, {vMax.x + 5, vMax.y, vMax.z}, true},
        {"just beyond +x", {vMax.x + 0.01f, vMin.y, vMin.z}, {vMax.x + 5, vMax.y, vMax.z}, false},
        {"touching below -z", {vMin.x, vMin.y, vMin.z - 5}, {vMax.x, vMax.y, vMin.z}, true},
        {"just below -z", {vMin.x, vMin.y, vMin.z - 5}, {vMax.x, vMax.y, vMin.z - 0.01f}, false},
        {"over it", {vMin.x, vMax.y + 0.01f, vMin.z}, {vMax.x, vMax.y + 3, vMax.z}, false},
        // Where it would stand in an unturned frame: x and z swapped.
        {"unturned place", {2 * lo.x + 100 - 0.5f, 2 * lo.y, 2 * (lo.z + 8.5f)},
         {2 * hi.x + 100 + 0.5f, 2 * hi.y, 2 * (hi.z + 8.5f)}, false},
    };
    for (const Target& t : targets) {
        AABB other;
        other.vWorldMin = t.vMin;
        other.vWorldMax = t.vMax;
        EXPECT_EQ(BoxesOverlap(&box, &other), t.meets) << t.name;
    }

    // One Update of 3 along the frame's z, drawn: 6 along the world's +x.
    p->Update(0.02f, 0.0f);
    p->Render(pDevice);
    p->GetBoundingBox(box);
    EXPECT_TRUE(VecNear(box.vWorldMin, vMin + D3DXVECTOR3(6, 0, 0), 1e-3f));
    EXPECT_TRUE(VecNear(box.vWorldMax, vMax + D3DXVECTOR3(6, 0, 0), 1e-3f));
}

// A tilted frame: the world box encloses all eight turned corners, so it is
// larger than the shell's own box turned.
TEST_F(BulletTest, InATiltedFrameTheBoxEnclosesEveryTurnedCorner) {
    const D3DXMATRIX matFrame = RotationX(-0.4f) * RotationY(0.7f) * enttest::Translation(-30, 12, 45);
    auto p = Fire("./models/Bullet.X", matFrame, D3DXVECTOR3(0, 0, 8.5f), 0.0f, 0.0f, 3.0f);
    ASSERT_NE(p->pBoundingBox, nullptr);
    p->Render(pDevice);
    AABB box;
    p->GetBoundingBox(box);

    const D3DXVECTOR3 lo = p->pBoundingBox->aabb.vLocalMin;
    const D3DXVECTOR3 hi = p->pBoundingBox->aabb.vLocalMax;
    const D3DXMATRIX matWorld = enttest::Translation(0, 0, 8.5f) * matFrame;
    D3DXVECTOR3 vMin(FLT_MAX, FLT_MAX, FLT_MAX), vMax(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < 8; i++) {
        const D3DXVECTOR3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
        D3DXVECTOR3 w;
        D3DXVec3TransformCoord(&w, &c, &matWorld);
        D3DXVec3Minimize(&vMin, &vMin, &w);
        D3DXVec3Maximize(&vMax, &vMax, &w);
    }
    EXPECT_TRUE(VecNear(box.vWorldMin, vMin, 1e-3f));
    EXPECT_TRUE(VecNear(box.vWorldMax, vMax, 1e-3f));
}

TEST_F(BulletTest, AProjectileWhoseMeshFailedHasAnEmptyBoxAndStillFlies) {
    UseEmptyFolder();
    CBullet bullet;
    bullet.SetMeshFile("./models/Bullet.X");
    bullet.SetParentMatrix(enttest::Identity());
    bullet.SetScale(1.0f);
    EXPECT_FALSE(bullet.Load(pDevice));
    bullet.SetPosition(D3DXVECTOR3(0, 0, 8.5f));
    bullet.SetSpeed(3.0f);
    bullet.Render(pDevice);
    bullet.Update(0.02f, 0.0f);
    bullet.Render(pDevice);

    AABB everything;
    everything.vWorldMin = D3DXVECTOR3(-1e30f, -1e30f, -1e30f);
    everything.vWorldMax = D3DXVECTOR3(1e30f, 1e30f, 1e30f);
    AABB box;
    bullet.GetBoundingBox(box);
    EXPECT_FALSE(BoxesOverlap(&box, &everything));
    D3DXVECTOR3 v;
    bullet.GetWorldPosition(v);
    EXPECT_TRUE(VecNear(v, D3DXVECTOR3(0, 0, 11.5f), 1e-5f));
}

}  // namespace
