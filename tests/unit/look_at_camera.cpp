// CLookAtCamera: the view, its rotation-only inverse and the projection for
// known placements and lenses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "render/LookAtCamera.h"
#include "support/near.h"

namespace {

using testsupport::Near;

const D3DXMATRIX IDENTITY(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

TEST(LookAtCamera, ANewCameraLooksAlongZWithAQuarterTurnLens) {
    CLookAtCamera camera;
    EXPECT_EQ(camera.vEye, D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(camera.vTarget, D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(camera.vUp, D3DXVECTOR3(0, 1, 0));
    EXPECT_TRUE(Near(camera.vViewDir, D3DXVECTOR3(0, 0, 1)));
    EXPECT_TRUE(Near(camera.vSide, D3DXVECTOR3(-1, 0, 0)));
    EXPECT_TRUE(Near(camera.matView, IDENTITY));
    EXPECT_TRUE(Near(camera.matViewInverse, IDENTITY));
    EXPECT_FLOAT_EQ(camera.fFieldOfView, 0.7853982f);
    EXPECT_EQ(camera.fAspect, 1.0f);
    EXPECT_EQ(camera.fNear, 1.0f);
    EXPECT_EQ(camera.fFar, 100.0f);
    // 1 / tan(pi / 8) on both axes; depth 100 / 99 with the near plane at 0.
    const float s = 2.4142136f, q = 100.0f / 99.0f;
    EXPECT_TRUE(Near(camera.matProjection, D3DXMATRIX(s, 0, 0, 0, 0, s, 0, 0, 0, 0, q, 1, 0, 0,
                                                      -q, 0)));
}

struct ViewCase {
    const char* name;
    D3DXVECTOR3 eye, target, up;
    D3DXVECTOR3 viewDir, side;
    D3DXMATRIX view, viewInverse;
};

const ViewCase VIEW_CASES[] = {
    // Straight ahead from behind: the view translates, the inverse rotation
    // is the identity.
    {"from behind the origin", {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0},
     D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1), IDENTITY},
    // Looking along -x: the view's rotation is transposed in the inverse,
    // and the side vector keeps the length of the up vector passed in.
    {"along minus x with a long up", {5, 0, 0}, {0, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {0, 0, -2},
     D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 5, 1),
     D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1)},
    // Looking down at 45 degrees from (0, 4, -4).
    {"down at the origin", {0, 4, -4}, {0, 0, 0}, {0, 1, 0}, {0, -0.70710678f, 0.70710678f},
     {-0.70710678f, 0, 0},
     D3DXMATRIX(1, 0, 0, 0, 0, 0.70710678f, -0.70710678f, 0, 0, 0.70710678f, 0.70710678f, 0, 0,
                0, 5.6568542f, 1),
     D3DXMATRIX(1, 0, 0, 0, 0, 0.70710678f, 0.70710678f, 0, 0, -0.70710678f, 0.70710678f, 0, 0,
                0, 0, 1)},
};

TEST(LookAtCamera, SetViewKeepsThePlacementAndBuildsBothMatrices) {
    for (const ViewCase& c : VIEW_CASES) {
        CLookAtCamera camera;
        camera.SetView(&c.eye, &c.target, &c.up);
        EXPECT_EQ(camera.vEye, c.eye) << c.name;
        EXPECT_EQ(camera.vTarget, c.target) << c.name;
        EXPECT_EQ(camera.vUp, c.up) << c.name;
        EXPECT_TRUE(Near(camera.vViewDir, c.viewDir)) << c.name;
        EXPECT_TRUE(Near(camera.vSide, c.side)) << c.name;
        EXPECT_TRUE(Near(camera.matView, c.view)) << c.name;
        EXPECT_TRUE(Near(camera.matViewInverse, c.viewInverse)) << c.name;
        // The eye lands at the view's origin and the target straight ahead.
        D3DXVECTOR3 v;
        D3DXVec3TransformCoord(&v, &c.eye, &camera.matView);
        EXPECT_TRUE(Near(v, D3DXVECTOR3(0, 0, 0))) << c.name;
        D3DXVec3TransformCoord(&v, &c.target, &camera.matView);
        const D3DXVECTOR3 vToTarget = c.target - c.eye;
        EXPECT_TRUE(Near(v, D3DXVECTOR3(0, 0, D3DXVec3Length(&vToTarget)))) << c.name;
    }
}

TEST(LookAtCamera, SetViewLeavesTheLensAlone) {
    CLookAtCamera camera;
    camera.SetLens(1.0f, 2.0f, 3.0f, 4.0f);
    const D3DXMATRIX before = camera.matProjection;
    const D3DXVECTOR3 vEye(1, 2, 3), vTarget(4, 5, 6), vUp(0, 1, 0);
    camera.SetView(&vEye, &vTarget, &vUp);
    EXPECT_EQ(0, std::memcmp(&before, &camera.matProjection, sizeof before));
    EXPECT_EQ(camera.fFar, 4.0f);
}

TEST(LookAtCamera, SetLensStoresTheLensAndBuildsTheProjection) {
    struct LensCase {
        float fov, aspect, zn, zf;
        D3DXMATRIX projection;
    };
    const LensCase cases[] = {
        // A half-turn field of view: 1 / tan(pi / 4) = 1, halved across for aspect 2.
        {D3DX_PI / 2.0f, 2.0f, 1.0f, 101.0f,
         D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0)},
        // The game's lens: quarter turn, square, 1 to 5000.
        {D3DX_PI / 4.0f, 1.0f, 1.0f, 5000.0f,
         D3DXMATRIX(2.4142136f, 0, 0, 0, 0, 2.4142136f, 0, 0, 0, 0, 5000.0f / 4999.0f, 1, 0, 0,
                    -5000.0f / 4999.0f, 0)},
        {D3DX_PI / 3.0f, 4.0f / 3.0f, 10.0f, 20.0f,
         D3DXMATRIX(1.2990381f, 0, 0, 0, 0, 1.7320508f, 0, 0, 0, 0, 2, 1, 0, 0, -20, 0)},
    };
    for (const LensCase& c : cases) {
        CLookAtCamera camera;
        camera.SetLens(c.fov, c.aspect, c.zn, c.zf);
        EXPECT_EQ(camera.fFieldOfView, c.fov);
        EXPECT_EQ(camera.fAspect, c.aspect);
        EXPECT_EQ(camera.fNear, c.zn);
        EXPECT_EQ(camera.fFar, c.zf);
        EXPECT_TRUE(Near(camera.matProjection, c.projection, 1e-4f)) << c.fov;
        // The view stays as the constructor placed it.
        EXPECT_TRUE(Near(camera.matView, IDENTITY));
    }
}

// With the eye on the target, or up along the view, there is no direction
// to look along; the camera keeps its last placement rather than filling
// its matrices with zeros or NaNs.
TEST(LookAtCamera, APlacementWithoutADirectionKeepsTheLastOne) {
    struct BadCase {
        const char* name;
        D3DXVECTOR3 eye, target, up;
    };
    const BadCase cases[] = {
        {"eye on the target", {3, 3, 3}, {3, 3, 3}, {0, 1, 0}},
        {"up along the view", {0, 0, 0}, {0, 5, 0}, {0, 1, 0}},
        {"up against the view", {0, 5, 0}, {0, 0, 0}, {0, 1, 0}},
        {"no up", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}},
    };
    for (const BadCase& c : cases) {
        CLookAtCamera camera;
        const D3DXVECTOR3 vEye(0, 0, -10), vTarget(0, 0, 0), vUp(0, 1, 0);
        camera.SetView(&vEye, &vTarget, &vUp);
        const CLookAtCamera before = camera;
        camera.SetView(&c.eye, &c.target, &c.up);
        EXPECT_EQ(0, std::memcmp(&before, &camera, sizeof camera)) << c.name;
    }
}

}  // namespace
