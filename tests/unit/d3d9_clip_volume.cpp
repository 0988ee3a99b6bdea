// The test the OpenGL device uses to leave out draws that clipping would
// empty: a box of vertex positions against the clip volume of a world,
// view and projection. Leaving out a box that shows would lose pixels;
// drawing one that cannot only costs time, so every doubtful case must
// come out "inside".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "../../platform/src/d3d9_core.h"
#include "support/matrices.h"

using platform::d3d9::BoxAround;
using platform::d3d9::Multiply;
using platform::d3d9::OutsideClipVolume;
using platform::d3d9::VertexBox;
using testsupport::Translation;

namespace {

// A perspective view down +z from the origin, 90 degrees wide and high,
// near plane 1, far plane 100, as Direct3D's left-handed projection has it.
D3DMATRIX Perspective() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    const float zf = 100, zn = 1;
    m._11 = 1;
    m._22 = 1;
    m._33 = zf / (zf - zn);
    m._34 = 1;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

VertexBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    VertexBox b;
    b.min[0] = x0, b.min[1] = y0, b.min[2] = z0;
    b.max[0] = x1, b.max[1] = y1, b.max[2] = z1;
    b.finite = true;
    return b;
}

// A hundredth of w on each side.
const float kMargin = 0.01f;

struct ClipCase {
    const char* name;
    VertexBox box;
    bool outside;
};

// At depth d the view spans x and y from -d to d.
const ClipCase kCases[] = {
    {"InTheMiddle", Box(-1, -1, 9, 1, 1, 11), false},
    {"BeyondTheRight", Box(11.5f, -1, 9, 13, 1, 11), true},
    {"BeyondTheLeft", Box(-13, -1, 9, -11.5f, 1, 11), true},
    {"AboveTheTop", Box(-1, 11.5f, 9, 1, 13, 11), true},
    {"BelowTheBottom", Box(-1, -13, 9, 1, -11.5f, 11), true},
    {"BeyondTheFarPlane", Box(-1, -1, 105, 1, 1, 120), true},
    {"BehindTheCamera", Box(-1, -1, -20, 1, 1, -2), true},
    {"BetweenTheCameraAndTheNearPlane", Box(-0.1f, -0.1f, 0.2f, 0.1f, 0.1f, 0.5f), true},
    // Each reaching just inside one plane.
    {"ReachingInFromTheRight", Box(8.9f, -1, 9, 12, 1, 11), false},
    {"ReachingInFromTheTop", Box(-1, 8.9f, 9, 1, 12, 11), false},
    // Beyond a side by less than the margin asked for.
    {"WithinTheMarginOfTheRight", Box(10.05f, -1, 10, 12, 1, 10), false},
    {"ReachingInFromBeyondTheFarPlane", Box(-1, -1, 99.5f, 1, 1, 120), false},
    {"ReachingInFromBehindTheCamera", Box(-1, -1, -20, 1, 1, 1.5f), false},
    // Touching a plane is not beyond it.
    {"TouchingTheRightEdge", Box(10, -1, 10, 12, 1, 10), false},
    // Every corner outside, but not beyond the same plane: the box spans
    // the view and must be drawn.
    {"WiderThanTheViewAtOneDepth", Box(-30, -30, 10, 30, 30, 10), false},
    // Wider than the view on every side: the camera is inside it.
    {"AroundTheCamera", Box(-500, -500, -500, 500, 500, 500), false},
    // A box no position was found for is never left out.
    {"NotFinite", VertexBox{}, false},
};

class ClipVolume : public ::testing::TestWithParam<ClipCase> {};

TEST_P(ClipVolume, LeavesOutOnlyWhatLiesWhollyBeyondOnePlane) {
    const ClipCase& c = GetParam();
    EXPECT_EQ(OutsideClipVolume(c.box, Perspective(), kMargin), c.outside);
}

// The same boxes moved by a world matrix and seen through a view that
// moves them back: only the product of the three decides.
TEST_P(ClipVolume, TheWholeTransformDecides) {
    const ClipCase& c = GetParam();
    const D3DMATRIX world = Translation(40, -7, 300), view = Translation(-40, 7, -300);
    const D3DMATRIX m = Multiply(Multiply(world, view), Perspective());
    EXPECT_EQ(OutsideClipVolume(c.box, m, kMargin), c.outside);
    // Left where the world matrix put it, the box is far beyond the view.
    if (c.box.finite && c.box.max[2] < 120) {
        EXPECT_TRUE(OutsideClipVolume(c.box, Multiply(world, Perspective()), kMargin));
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, ClipVolume, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Vertex {
    float x, y, z;
    float extra[5];  // normal and texture coordinates, which the box ignores
};

TEST(BoxAroundVertices, TakesThePositionsOfEveryVertexAtItsStride) {
    std::vector<Vertex> v(4, Vertex{0, 0, 0, {1e9f, -1e9f, 1e9f, 1e9f, 1e9f}});
    v[0] = {3, -2, 5, {}};
    v[1] = {-4, 7, 1, {}};
    v[2] = {0, 0, 9, {}};
    v[3] = {100, 100, 100, {}};  // past the count asked for
    const VertexBox b = BoxAround(reinterpret_cast<const uint8_t*>(v.data()), sizeof(Vertex), 3);
    ASSERT_TRUE(b.finite);
    EXPECT_EQ(b.min[0], -4);
    EXPECT_EQ(b.min[1], -2);
    EXPECT_EQ(b.min[2], 1);
    EXPECT_EQ(b.max[0], 3);
    EXPECT_EQ(b.max[1], 7);
    EXPECT_EQ(b.max[2], 9);
}

TEST(BoxAroundVertices, AnyPositionNotFiniteMakesABoxThatIsAlwaysDrawn) {
    const float kNan = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    for (float bad : {kNan, kInf, -kInf}) {
        for (int axis = 0; axis < 3; axis++) {
            // Everything else far beyond the right edge of the view.
            std::vector<Vertex> v(3, Vertex{500, 0, 10, {}});
            (&v[1].x)[axis] = bad;
            const VertexBox b = BoxAround(reinterpret_cast<const uint8_t*>(v.data()), sizeof(Vertex), 3);
            EXPECT_FALSE(b.finite) << bad << " on axis " << axis;
            EXPECT_FALSE(OutsideClipVolume(b, Perspective(), kMargin)) << bad << " on axis " << axis;
        }
    }
}

}  // namespace
