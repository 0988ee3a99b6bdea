// CCamera: the view matrix built from its axes, position and view offset,
// and its moves and turns for each camera type.
#include <gtest/gtest.h>

#include <cmath>

#include "render/Camera.h"
#include "support/near.h"

namespace {

const float EPS = 1e-5f;
const float HALF_PI = D3DX_PI / 2.0f;
const float INV_SQRT2 = 0.70710678f;

using testsupport::Near;

D3DXVECTOR3 Look(CCamera& camera) {
    D3DXVECTOR3 v;
    camera.GetLook(&v);
    return v;
}
D3DXVECTOR3 Up(CCamera& camera) {
    D3DXVECTOR3 v;
    camera.GetUp(&v);
    return v;
}
D3DXVECTOR3 Right(CCamera& camera) {
    D3DXVECTOR3 v;
    camera.GetRight(&v);
    return v;
}
D3DXVECTOR3 Position(CCamera& camera) {
    D3DXVECTOR3 v;
    camera.GetPosition(&v);
    return v;
}

D3DXVECTOR3 ToView(const D3DXMATRIX& view, const D3DXVECTOR3& p) {
    D3DXVECTOR3 v;
    D3DXVec3TransformCoord(&v, &p, &view);
    return v;
}

// ---------------------------------------------------------------- construction
TEST(Camera, NewCamerasStartOnTheWorldAxesAtTheOrigin) {
    CCamera free;
    CCamera external(CAMERA_EXTERNAL);
    EXPECT_EQ(free.cameraType, CAMERA_FREE);
    EXPECT_EQ(external.cameraType, CAMERA_EXTERNAL);
    for (CCamera* p : {&free, &external}) {
        EXPECT_EQ(Right(*p), D3DXVECTOR3(1, 0, 0));
        EXPECT_EQ(Up(*p), D3DXVECTOR3(0, 1, 0));
        EXPECT_EQ(Look(*p), D3DXVECTOR3(0, 0, 1));
        EXPECT_EQ(Position(*p), D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(p->vViewOffset, D3DXVECTOR3(0, 0, 0));
    }
    EXPECT_EQ(CAMERA_GROUND, 0);
    EXPECT_EQ(CAMERA_FREE, 1);
    EXPECT_EQ(CAMERA_EXTERNAL, 2);
}

// ---------------------------------------------------------------- view matrix
struct ViewCase {
    const char* name;
    D3DXVECTOR3 position;
    D3DXVECTOR3 look;
    D3DXVECTOR3 offset;
    D3DXMATRIX expected;
};

const ViewCase VIEW_CASES[] = {
    {"new camera", {0, 0, 0}, {0, 0, 1}, {0, 0, 0},
     D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
    // The chase camera's placement: the position lands 70 in front of the eye.
    {"chase height and offset", {0, 20, 0}, {0, 0, 1}, {0, 0, 70},
     D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -20, 70, 1)},
    {"long look is normalised", {0, 0, 0}, {0, 0, 2}, {0, 0, 0},
     D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)},
    // Right = up x look = (0, 0, -1); translation 4 - 3, -5, 6 - 10.
    {"looking along +x with both offsets", {10, 5, -3}, {1, 0, 0}, {4, 9, 6},
     D3DXMATRIX(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, -5, -4, 1)},
    {"looking along -z", {2, 0, 7}, {0, 0, -3}, {0, 0, 0},
     D3DXMATRIX(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 2, 0, 7, 1)},
    {"diagonal look", {0, 0, 0}, {1, 0, 1}, {0, 0, 10},
     D3DXMATRIX(INV_SQRT2, 0, INV_SQRT2, 0, 0, 1, 0, 0, -INV_SQRT2, 0, INV_SQRT2, 0, 0, 0, 10,
                1)},
    // A tilted look keeps up vertical: the view is sheared, not pitched.
    {"tilted look shears", {0, 0, 0}, {0, 0.6f, 0.8f}, {0, 0, 0},
     D3DXMATRIX(1, 0, 0, 0, 0, 1, 0.6f, 0, 0, 0, 0.8f, 0, 0, 0, 0, 1)},
};

class CameraView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(CameraView, BuildsTheRowsFromTheRebuiltAxes) {
    const ViewCase& c = GetParam();
    CCamera camera(CAMERA_EXTERNAL);
    camera.SetPosition(&c.position);
    camera.SetLook(&c.look);
    camera.SetViewOffset(&c.offset);
    D3DXMATRIX view;
    camera.BuildViewMatrix(&view);
    EXPECT_TRUE(Near(view, c.expected));
    // The axes the matrix was built from are kept.
    D3DXVECTOR3 vLook;
    D3DXVec3Normalize(&vLook, &c.look);
    EXPECT_TRUE(Near(Look(camera), vLook));
    EXPECT_EQ(Up(camera), D3DXVECTOR3(0, 1, 0));
    EXPECT_TRUE(Near(Right(camera), D3DXVECTOR3(c.expected._11, c.expected._21, c.expected._31)));
    EXPECT_EQ(Position(camera), c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraView, ::testing::ValuesIn(VIEW_CASES),
                         [](const ::testing::TestParamInfo<ViewCase>& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST(Camera, BuildReplacesAnyEarlierUpAndRight) {
    CCamera camera(CAMERA_FREE);
    camera.vUp = D3DXVECTOR3(0, 0.5f, 0.5f);
    camera.vRight = D3DXVECTOR3(3, 3, 3);
    const D3DXVECTOR3 vLook(0, 0, 2);
    camera.SetLook(&vLook);
    D3DXMATRIX view;
    camera.BuildViewMatrix(&view);
    EXPECT_EQ(Look(camera), D3DXVECTOR3(0, 0, 1));
    EXPECT_EQ(Up(camera), D3DXVECTOR3(0, 1, 0));
    EXPECT_EQ(Right(camera), D3DXVECTOR3(1, 0, 0));
}

// The game's chase placement in the order it makes the calls each frame: the
// eye stands offset.z behind the position along the level look, and the
// position can be read back the next frame.
TEST(Camera, ChasePlacementPutsTheEyeBehindThePositionAlongTheLook) {
    CCamera camera(CAMERA_EXTERNAL);
    D3DXVECTOR3 vLast;
    camera.GetPosition(&vLast);
    EXPECT_EQ(vLast, D3DXVECTOR3(0, 0, 0));
    const D3DXVECTOR3 vLook(0.6f, 0, 0.8f);
    const D3DXVECTOR3 vOffset(0, 0, 70);
    const D3DXVECTOR3 vPosition(100, 20, 50);
    camera.SetLook(&vLook);
    camera.SetViewOffset(&vOffset);
    camera.SetPosition(&vPosition);
    D3DXMATRIX view;
    camera.BuildViewMatrix(&view);
    EXPECT_TRUE(Near(ToView(view, vPosition - vLook * 70.0f), D3DXVECTOR3(0, 0, 0)));
    EXPECT_TRUE(Near(ToView(view, vPosition), D3DXVECTOR3(0, 0, 70)));
    EXPECT_TRUE(Near(ToView(view, vPosition + vLook * 10.0f), D3DXVECTOR3(0, 0, 80)));
    // One unit along the right axis is one unit right; one up is one up.
    EXPECT_TRUE(Near(ToView(view, vPosition + D3DXVECTOR3(0.8f, 0, -0.6f)),
                     D3DXVECTOR3(1, 0, 70)));
    EXPECT_TRUE(Near(ToView(view, vPosition + D3DXVECTOR3(0, 1, 0)), D3DXVECTOR3(0, 1, 70)));
    camera.GetPosition(&vLast);
    EXPECT_EQ(vLast, vPosition);
}

TEST(Camera, APositiveSideOffsetMovesTheEyeLeft) {
    CCamera camera(CAMERA_EXTERNAL);
    const D3DXVECTOR3 vOffset(5, 0, 0);
    camera.SetViewOffset(&vOffset);
    D3DXMATRIX view;
    camera.BuildViewMatrix(&view);
    // The eye sits 5 to the left, so the point there is straight ahead.
    EXPECT_TRUE(Near(ToView(view, D3DXVECTOR3(-5, 0, 3)), D3DXVECTOR3(0, 0, 3)));
}

// A look with no horizontal part has no right axis of its own; the view
// must still be finite, with a unit level right axis.
TEST(Camera, LookWithoutAHorizontalPartStillGivesAFiniteView) {
    const D3DXVECTOR3 looks[] = {{0, 0, 0}, {0, 1, 0}, {0, -3, 0}};
    for (const D3DXVECTOR3& vLook : looks) {
        CCamera camera(CAMERA_EXTERNAL);
        const D3DXVECTOR3 vPosition(1, 2, 3);
        camera.SetPosition(&vPosition);
        camera.SetLook(&vLook);
        D3DXMATRIX view;
        camera.BuildViewMatrix(&view);
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(view[i])) << vLook.y << " " << i;
        EXPECT_TRUE(Near(Right(camera), D3DXVECTOR3(1, 0, 0))) << vLook.y;
        EXPECT_NEAR(D3DXVec3Length(&camera.vLook), 1.0f, EPS) << vLook.y;
    }
    // A zero look keeps facing along the last right axis.
    CCamera camera(CAMERA_EXTERNAL);
    camera.vRight = D3DXVECTOR3(0, 0, -1);
    const D3DXVECTOR3 vZero(0, 0, 0);
    camera.SetLook(&vZero);
    D3DXMATRIX view;
    camera.BuildViewMatrix(&view);
    EXPECT_TRUE(Near(Look(camera), D3DXVECTOR3(1, 0, 0)));
    EXPECT_TRUE(Near(Right(camera), D3DXVECTOR3(0, 0, -1)));
}

// ---------------------------------------------------------------- moves
enum Move { ALONG_LOOK, ALONG_RIGHT, ALONG_UP };

struct MoveCase {
    const char* name;
    int type;
    Move move;
    float units;
    D3DXVECTOR3 expected;  // from (1, 2, 3) with the axes below
};

// Right (0, 0.6, 0.8), up (0.6, 0.8, 0), look (0.6, 0.8, 0): no axis is level.
const MoveCase MOVE_CASES[] = {
    {"ground look uses the level part", CAMERA_GROUND, ALONG_LOOK, 5, {4, 2, 3}},
    {"ground right uses the level part", CAMERA_GROUND, ALONG_RIGHT, 10, {1, 2, 11}},
    {"ground up is straight up", CAMERA_GROUND, ALONG_UP, 4, {1, 6, 3}},
    {"ground backwards", CAMERA_GROUND, ALONG_LOOK, -5, {-2, 2, 3}},
    {"free look", CAMERA_FREE, ALONG_LOOK, 5, {4, 6, 3}},
    {"free right", CAMERA_FREE, ALONG_RIGHT, 10, {1, 8, 11}},
    {"free up", CAMERA_FREE, ALONG_UP, 5, {4, 6, 3}},
    {"external look", CAMERA_EXTERNAL, ALONG_LOOK, 5, {1, 2, 3}},
    {"external right", CAMERA_EXTERNAL, ALONG_RIGHT, 10, {1, 2, 3}},
    {"external up", CAMERA_EXTERNAL, ALONG_UP, 5, {1, 2, 3}},
};

TEST(Camera, MovesFollowTheCameraType) {
    for (const MoveCase& c : MOVE_CASES) {
        CCamera camera(c.type);
        const D3DXVECTOR3 vStart(1, 2, 3);
        camera.SetPosition(&vStart);
        camera.vRight = D3DXVECTOR3(0, 0.6f, 0.8f);
        camera.vUp = D3DXVECTOR3(0.6f, 0.8f, 0);
        camera.vLook = D3DXVECTOR3(0.6f, 0.8f, 0);
        switch (c.move) {
            case ALONG_LOOK: camera.MoveAlongLook(c.units); break;
            case ALONG_RIGHT: camera.MoveAlongRight(c.units); break;
            case ALONG_UP: camera.MoveAlongUp(c.units); break;
        }
        EXPECT_TRUE(Near(Position(camera), c.expected)) << c.name;
        // Moving never turns the camera.
        EXPECT_EQ(Look(camera), D3DXVECTOR3(0.6f, 0.8f, 0)) << c.name;
        EXPECT_EQ(Right(camera), D3DXVECTOR3(0, 0.6f, 0.8f)) << c.name;
    }
}

// ---------------------------------------------------------------- turns
enum Turn { ABOUT_RIGHT, ABOUT_UP, ABOUT_LOOK };

struct TurnCase {
    const char* name;
    int type;
    Turn turn;
    // Axes before the quarter turn, and after it.
    D3DXVECTOR3 right, up, look;
    D3DXVECTOR3 expectedRight, expectedUp, expectedLook;
};

// The "looking up" frame: right (1, 0, 0), up (0, 0, -1), look (0, 1, 0); it
// tells a turn about the world's vertical from one about the camera's up.
const TurnCase TURN_CASES[] = {
    {"ground tilt", CAMERA_GROUND, ABOUT_RIGHT, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"free tilt", CAMERA_FREE, ABOUT_RIGHT, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"external tilt", CAMERA_EXTERNAL, ABOUT_RIGHT, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {"ground turn is about the world vertical", CAMERA_GROUND, ABOUT_UP, {1, 0, 0}, {0, 0, -1},
     {0, 1, 0}, {0, 0, -1}, {0, 0, -1}, {0, 1, 0}},
    {"free turn is about its own up", CAMERA_FREE, ABOUT_UP, {1, 0, 0}, {0, 0, -1}, {0, 1, 0},
     {0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
    {"ground turn level", CAMERA_GROUND, ABOUT_UP, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {"external turn does nothing", CAMERA_EXTERNAL, ABOUT_UP, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"free roll", CAMERA_FREE, ABOUT_LOOK, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    {"ground roll does nothing", CAMERA_GROUND, ABOUT_LOOK, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"external roll does nothing", CAMERA_EXTERNAL, ABOUT_LOOK, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
     {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};

TEST(Camera, QuarterTurnsFollowTheCameraType) {
    for (const TurnCase& c : TURN_CASES) {
        CCamera camera(c.type);
        camera.vRight = c.right;
        camera.vUp = c.up;
        camera.vLook = c.look;
        const D3DXVECTOR3 vStart(4, 5, 6);
        camera.SetPosition(&vStart);
        switch (c.turn) {
            case ABOUT_RIGHT: camera.RotateAboutRight(HALF_PI); break;
            case ABOUT_UP: camera.RotateAboutUp(HALF_PI); break;
            case ABOUT_LOOK: camera.RotateAboutLook(HALF_PI); break;
        }
        EXPECT_TRUE(Near(Right(camera), c.expectedRight)) << c.name;
        EXPECT_TRUE(Near(Up(camera), c.expectedUp)) << c.name;
        EXPECT_TRUE(Near(Look(camera), c.expectedLook)) << c.name;
        EXPECT_EQ(Position(camera), vStart) << c.name;
    }
}

// The third axis is left exactly as it was, even when it no longer fits.
TEST(Camera, TurnsLeaveTheirOwnAxisUntouched) {
    CCamera camera(CAMERA_FREE);
    camera.vRight = D3DXVECTOR3(2, 0, 0);
    camera.vUp = D3DXVECTOR3(0, 3, 0);
    camera.vLook = D3DXVECTOR3(0, 0, 4);
    camera.RotateAboutRight(0.3f);
    EXPECT_EQ(Right(camera), D3DXVECTOR3(2, 0, 0));
    camera.RotateAboutUp(0.3f);
    EXPECT_TRUE(Near(Up(camera), D3DXVECTOR3(0, 3 * std::cos(0.3f), 3 * std::sin(0.3f))));
    // Lengths survive the turns: the axes are not normalised on the way.
    EXPECT_NEAR(D3DXVec3Length(&camera.vLook), 4.0f, 1e-4f);
    EXPECT_NEAR(D3DXVec3Length(&camera.vRight), 2.0f, 1e-4f);
}

TEST(Camera, SetCameraTypeChangesHowItMoves) {
    CCamera camera(CAMERA_EXTERNAL);
    camera.MoveAlongLook(3);
    EXPECT_EQ(Position(camera), D3DXVECTOR3(0, 0, 0));
    camera.SetCameraType(CAMERA_FREE);
    camera.MoveAlongLook(3);
    EXPECT_EQ(Position(camera), D3DXVECTOR3(0, 0, 3));
}

}  // namespace
