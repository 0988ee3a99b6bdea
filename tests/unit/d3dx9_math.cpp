// D3DX math against worked values: row vectors, left-handed, outputs that
// may alias inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx9.h"

namespace {

// Runs D3DX matrix, vector and colour functions on inputs whose results can be worked out by hand,
// and compares the two. Rotations, look-at views and perspective projections are tables: a
// parameterised test builds the matrix for a row, sends one point through it with Coord and hands
// the result to ExpectVec. The other tests check one function or property each, often against a
// second route to the same answer. No state passes between tests, and comparisons use kEps unless
// a call gives its own tolerance, with 0 asking for exact equality.
constexpr float kEps = 1e-5f;
constexpr float kHalfPi = D3DX_PI / 2.0f;

// Each component has its own non-fatal check, so one failure still reports the others. A NaN fails
// at any tolerance, because its difference never compares as within eps.
void ExpectVec(const D3DXVECTOR3& got, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(got.x, x, eps);
    EXPECT_NEAR(got.y, y, eps);
    EXPECT_NEAR(got.z, z, eps);
}

// Failure messages count rows and columns from 0, so element (3, 1) is the member _42.
void ExpectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got(r, c), want(r, c), eps) << "element (" << r << ", " << c << ")";
}

// Takes v as the row vector (x, y, z, 1) and divides the result by its w. Rotations, translations
// and views leave w at 1, so the divide changes nothing there; with a projection it gives the
// point after the perspective divide.
D3DXVECTOR3 Coord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 r;
    D3DXVec3TransformCoord(&r, &v, &m);
    return r;
}

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// ---------------------------------------------------------------- rotations
struct RotationCase {
    const char* name;
    // A pointer to the builder rather than a finished matrix, so the D3DX call happens inside the
    // running test and not while the table is initialised.
    D3DXMATRIX (*make)();
    D3DXVECTOR3 in;
    D3DXVECTOR3 out;
};

// The D3DX builders return their output pointer, so the matrix is copied out through it before the
// local goes away. With row vectors, row 2 of this matrix is (0, cos, sin), which sends y to z at
// a quarter turn.
D3DXMATRIX RotX90() { D3DXMATRIX m; return *D3DXMatrixRotationX(&m, kHalfPi); }
D3DXMATRIX RotY90() { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, kHalfPi); }
D3DXMATRIX RotZ90() { D3DXMATRIX m; return *D3DXMatrixRotationZ(&m, kHalfPi); }
D3DXMATRIX RotYNeg90() { D3DXMATRIX m; return *D3DXMatrixRotationY(&m, -kHalfPi); }
D3DXMATRIX AxisY90() {
    D3DXMATRIX m;
    const D3DXVECTOR3 axis(0, 2, 0);  // not of unit length on purpose
    return *D3DXMatrixRotationAxis(&m, &axis, kHalfPi);
}
// Reversing the axis and the angle together cancels out, so this must equal a turn of +90 degrees
// about +x. The length of 3 also has to be normalised away.
D3DXMATRIX AxisX90() {
    D3DXMATRIX m;
    const D3DXVECTOR3 axis(-3, 0, 0);
    return *D3DXMatrixRotationAxis(&m, &axis, -kHalfPi);
}
D3DXMATRIX AxisDiagonal120() {
    // A third of a turn about (1,1,1) cycles the axes x -> y -> z.
    D3DXMATRIX m;
    const D3DXVECTOR3 axis(1, 1, 1);
    return *D3DXMatrixRotationAxis(&m, &axis, 2.0f * D3DX_PI / 3.0f);
}
// The arguments run yaw, pitch, roll, which is not the order in which the turns are applied; the
// last one is the roll about z.
D3DXMATRIX RollOnly() { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, 0, 0, kHalfPi); }
// Roll takes x to y, then pitch takes y to z. With pitch first, x would stay put and then roll to
// y, so the table row tells the two orders apart.
D3DXMATRIX RollThenPitch() {
    D3DXMATRIX m;
    return *D3DXMatrixRotationYawPitchRoll(&m, 0, kHalfPi, kHalfPi);
}
// Traced for the table's input: roll takes y to -x, pitch about x leaves it there, and yaw, which
// takes x to -z, brings it to +z.
D3DXMATRIX RollPitchYaw() {
    D3DXMATRIX m;
    return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, kHalfPi, kHalfPi);
}
D3DXMATRIX YawOnly() { D3DXMATRIX m; return *D3DXMatrixRotationYawPitchRoll(&m, kHalfPi, 0, 0); }

// Expected vectors follow from the left-handed, row-vector convention. A sign change in any
// builder shows as a flipped axis, for example z going to -x instead of +x under a yaw of +90.
const RotationCase kRotations[] = {
    {"X turns y onto z", RotX90, {0, 1, 0}, {0, 0, 1}},
    {"X turns z onto -y", RotX90, {0, 0, 1}, {0, -1, 0}},
    {"Y turns z onto x (heading +90 faces +x)", RotY90, {0, 0, 1}, {1, 0, 0}},
    {"Y turns x onto -z", RotY90, {1, 0, 0}, {0, 0, -1}},
    {"negative Y turns z onto -x", RotYNeg90, {0, 0, 1}, {-1, 0, 0}},
    {"Z turns x onto y", RotZ90, {1, 0, 0}, {0, 1, 0}},
    {"Z turns y onto -x", RotZ90, {0, 1, 0}, {-1, 0, 0}},
    {"axis (0,2,0) is Y", AxisY90, {0, 0, 1}, {1, 0, 0}},
    {"axis (-3,0,0) by -90 is X by +90", AxisX90, {0, 1, 0}, {0, 0, 1}},
    {"axis (1,1,1) cycles x to y", AxisDiagonal120, {1, 0, 0}, {0, 1, 0}},
    {"axis (1,1,1) cycles y to z", AxisDiagonal120, {0, 1, 0}, {0, 0, 1}},
    {"roll alone is about z", RollOnly, {1, 0, 0}, {0, 1, 0}},
    {"roll before pitch", RollThenPitch, {1, 0, 0}, {0, 0, 1}},
    {"roll, pitch, then yaw", RollPitchYaw, {0, 1, 0}, {0, 0, 1}},
    {"yaw alone is about y", YawOnly, {0, 0, 1}, {1, 0, 0}},
};

class Rotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, MovesAxisWhereD3DXDoes) {
    const RotationCase& c = GetParam();
    const D3DXMATRIX m = c.make();
    ExpectVec(Coord(c.in, m), c.out.x, c.out.y, c.out.z);
    // A rotation keeps translation out and w at one.
    EXPECT_FLOAT_EQ(m._44, 1.0f);
    // One element from the translation row and one from the w column stand for the rest of each.
    EXPECT_FLOAT_EQ(m._41, 0.0f);
    EXPECT_FLOAT_EQ(m._14, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, Rotation, ::testing::ValuesIn(kRotations));

// Three unequal angles, one of them negative, are used so that swapped arguments or a changed
// order of turns give a visibly different matrix.
TEST(YawPitchRoll, IsRollTimesPitchTimesYawAtAnyAngles) {
    const float yaw = 0.3f, pitch = -1.1f, roll = 0.7f;
    D3DXMATRIX mYaw, mPitch, mRoll, mWant, mGot;
    D3DXMatrixRotationY(&mYaw, yaw);
    D3DXMatrixRotationX(&mPitch, pitch);
    D3DXMatrixRotationZ(&mRoll, roll);
    // A row vector meets the leftmost matrix first, so this product rolls, then pitches, then
    // yaws.
    mWant = mRoll * mPitch * mYaw;
    D3DXMatrixRotationYawPitchRoll(&mGot, yaw, pitch, roll);
    ExpectMatrixNear(mGot, mWant);
}

TEST(RotationAxis, MatchesAxisRotationsAtAnyAngle) {
    const float angle = 0.8f;
    const D3DXVECTOR3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The three builders share one signature, and entry i must stay in step with axes[i] for the
    // comparison to mean anything.
    D3DXMATRIX* (*named[])(D3DXMATRIX*, float) = {D3DXMatrixRotationX, D3DXMatrixRotationY,
                                                 D3DXMatrixRotationZ};
    for (int i = 0; i < 3; ++i) {
        D3DXMATRIX mAxis, mNamed;
        D3DXMatrixRotationAxis(&mAxis, &axes[i], angle);
        named[i](&mNamed, angle);
        ExpectMatrixNear(mAxis, mNamed);
    }
}

// ---------------------------------------------------------------- camera matrices
struct LookAtCase {
    const char* name;
    D3DXVECTOR3 eye, at, up;
    D3DXVECTOR3 point;  // a world point
    D3DXVECTOR3 view;   // where it lands in view space
};

// View x is right, y is up and z is the distance ahead. Looking down -x, right is up cross
// forward, (0,1,0) x (-1,0,0) = (0,0,1), so the point one unit along z from the eye lands at x =
// 1. The 14.1421356 is the distance from (0,10,-10) to the origin, the square root of 200.
const LookAtCase kLookAts[] = {
    {"down +z from behind the origin", {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 10}},
    {"down +z: +x stays to the right", {0, 0, -10}, {0, 0, 0}, {0, 1, 0}, {3, 2, 0}, {3, 2, 10}},
    {"down -x: right is +z", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {5, 0, 1}, {1, 0, 0}},
    {"down -x: origin five ahead", {5, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 5}},
    {"up vector need not be square to the view", {0, 10, -10}, {0, 0, 0}, {0, 1, 0},
     {0, 0, 0}, {0, 0, 14.1421356f}},
    {"the eye is the view origin", {7, -3, 2}, {1, 1, 1}, {0, 1, 0}, {7, -3, 2}, {0, 0, 0}},
};

class LookAt : public ::testing::TestWithParam<LookAtCase> {};

TEST_P(LookAt, PlacesWorldPointInViewSpace) {
    const LookAtCase& c = GetParam();
    D3DXMATRIX view;
    ASSERT_EQ(D3DXMatrixLookAtLH(&view, &c.eye, &c.at, &c.up), &view);
    // The tolerance is looser than kEps because the view matrix goes through normalised axes and
    // dot products, and the coordinates reach about 14.
    ExpectVec(Coord(c.point, view), c.view.x, c.view.y, c.view.z, 1e-4f);
    // A fourth column of (0, 0, 0, 1) keeps w at 1, so a view matrix can be multiplied with others
    // without adding any perspective.
    EXPECT_FLOAT_EQ(view._14, 0.0f);
    EXPECT_FLOAT_EQ(view._24, 0.0f);
    EXPECT_FLOAT_EQ(view._34, 0.0f);
    EXPECT_FLOAT_EQ(view._44, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, LookAt, ::testing::ValuesIn(kLookAts));

TEST(PerspectiveFovLH, HasTheD3DXElements) {
    D3DXMATRIX proj;
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    // The angle is the full vertical field of view, so the tangent takes half of it: pi/8 for
    // pi/4.
    const float yScale = 1.0f / std::tan(D3DX_PI / 8.0f);
    // The x scale is the y scale divided by the 4/3 aspect, hence 0.75. The 1 in _34 copies view z
    // into w for the later divide, and the two depth terms are far/(far - near) and -near*far/(far
    // - near) for planes at 1 and 1000.
    const D3DXMATRIX want(yScale * 0.75f, 0, 0, 0, 0, yScale, 0, 0, 0, 0, 1000.0f / 999.0f, 1, 0,
                          0, -1000.0f / 999.0f, 0);
    ExpectMatrixNear(proj, want);
}

struct PerspectiveCase {
    const char* name;
    D3DXVECTOR3 view;
    D3DXVECTOR3 clip;  // after the divide by w
};

// With planes at 1 and 100, depth after the divide is (z - 1) / z * 100/99. That is 0 at z = 1, 1
// at z = 100 and about 0.909 at z = 10, so depth is not linear in distance.
const PerspectiveCase kPerspective[] = {
    {"near plane maps to depth 0", {0, 0, 1}, {0, 0, 0}},
    {"far plane maps to depth 1", {0, 0, 100}, {0, 0, 1}},
    {"edge of a 90 degree view", {1, -1, 1}, {1, -1, 0}},
    {"divides x and y by distance", {2, 4, 10}, {0.2f, 0.4f, (10.0f - 1.0f) / 10.0f * 100.0f / 99.0f}},
};

class Perspective : public ::testing::TestWithParam<PerspectiveCase> {};

TEST_P(Perspective, ProjectsAndDividesByW) {
    const PerspectiveCase& c = GetParam();
    D3DXMATRIX proj;
    // A 90 degree view with aspect 1 makes both scales 1/tan(45 degrees) = 1, so the projected x
    // and y are simply x/z and y/z.
    D3DXMatrixPerspectiveFovLH(&proj, kHalfPi, 1.0f, 1.0f, 100.0f);
    ExpectVec(Coord(c.view, proj), c.clip.x, c.clip.y, c.clip.z);
}

INSTANTIATE_TEST_SUITE_P(Table, Perspective, ::testing::ValuesIn(kPerspective));

// ---------------------------------------------------------------- inverse
TEST(Inverse, OfScaleThenTranslateIsWorkedValue) {
    D3DXMATRIX s, t, m, inv;
    D3DXMatrixScaling(&s, 2, 4, 8);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // Scale comes first, so the translation is not scaled. The determinant is 2 * 4 * 8 = 64, to
    // which the translation adds nothing.
    m = s * t;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
    EXPECT_FLOAT_EQ(det, 64.0f);
    // Undoing the move happens before undoing the scale, so the last row is -1/2, -2/4 and -3/8.
    const D3DXMATRIX want(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -0.5f, -0.5f, -0.375f,
                          1);
    ExpectMatrixNear(inv, want);
}

// The fourth column is not (0, 0, 0, 1), so an inverse that took the matrix for a plain rotation,
// scale and move would fail here. Both products are checked, and the determinant pointer may be
// null.
TEST(Inverse, TimesOriginalIsIdentityForAGeneralMatrix) {
    const D3DXMATRIX m(2, -1, 0.5f, 0, 0.3f, 1.7f, -2, 0.1f, 4, 0, 1, 0.2f, -3, 5, 2, 1);
    D3DXMATRIX inv;
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);
    ExpectMatrixNear(m * inv, Identity(), 1e-5f);
    ExpectMatrixNear(inv * m, Identity(), 1e-5f);
}

TEST(Inverse, OfSingularMatrixIsNullAndLeavesOutputAlone) {
    D3DXMATRIX m, out;
    D3DXMatrixScaling(&m, 1, 0, 1);
    // The nines and the 123 in det are markers: a failed inverse must write the zero determinant
    // yet leave the output matrix untouched.
    out = D3DXMATRIX(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    const D3DXMATRIX before = out;
    float det = 123.0f;
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &m), nullptr);
    EXPECT_EQ(det, 0.0f);
    EXPECT_TRUE(out == before);
}

// The view matrix takes the eye to the origin, so its inverse must take the origin back to the
// eye. The origin as (0, 0, 0, 1) picks out row four alone.
TEST(Inverse, OfLookAtUndoesIt) {
    const D3DXVECTOR3 eye(10, 20, -30), at(0, 5, 0), up(0, 1, 0);
    D3DXMATRIX view, inv;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &view), nullptr);
    // The inverse view's fourth row is the eye.
    EXPECT_NEAR(inv._41, 10, 1e-4f);
    EXPECT_NEAR(inv._42, 20, 1e-4f);
    EXPECT_NEAR(inv._43, -30, 1e-4f);
}

// ---------------------------------------------------------------- transforms
TEST(TransformCoord, DividesByW) {
    const D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0.5f, 0, 0, 0, 1);  // w = z/2 + 1
    // At z = 2 the matrix gives w = 2, so (4, 6, 2) is halved.
    ExpectVec(Coord(D3DXVECTOR3(4, 6, 2), m), 2, 3, 1);
}

TEST(TransformCoordAndNormal, TranslationMovesPointsButNotDirections) {
    D3DXMATRIX rot, move, world;
    D3DXMatrixRotationY(&rot, kHalfPi);
    D3DXMatrixTranslation(&move, 5, 6, 7);
    world = rot * move;  // turn, then move: the game's world-matrix order
    const D3DXVECTOR3 nose(0, 0, 1);
    D3DXVECTOR3 dir;
    // TransformNormal leaves out the translation row, so the direction only turns from z to x. As
    // a point, the same vector is turned to (1, 0, 0) and then moved to (6, 6, 7).
    D3DXVec3TransformNormal(&dir, &nose, &world);
    ExpectVec(dir, 1, 0, 0);
    ExpectVec(Coord(nose, world), 6, 6, 7);
}

TEST(Transform, KeepsW) {
    const D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 3);
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &v, &m);
    EXPECT_FLOAT_EQ(out.x, 1);
    EXPECT_FLOAT_EQ(out.y, 2);
    EXPECT_FLOAT_EQ(out.z, 3);
    // w is 3 * 2 from z plus 3 from the last row, and x, y and z must come back undivided.
    EXPECT_FLOAT_EQ(out.w, 9);
}

TEST(Transformation2D, ScalesRotatesAboutCentreAndTranslates) {
    const D3DXVECTOR2 scaling(2, 3), centre(1, 1), translation(10, 20);
    D3DXMATRIX m;
    // A null scaling centre means the origin, and the 0.0f after it is the scaling rotation. The
    // rotation centre applies to the turn alone.
    ASSERT_EQ(D3DXMatrixTransformation2D(&m, nullptr, 0.0f, &scaling, &centre, kHalfPi,
                                         &translation),
              &m);
    // (1,0) -> scaled (2,0) -> about (1,1) a quarter turn -> (2,2) -> moved (12,22).
    ExpectVec(Coord(D3DXVECTOR3(1, 0, 0), m), 12, 22, 0);
    // A point that scales onto the rotation centre is left there by the turn.
    ExpectVec(Coord(D3DXVECTOR3(0.5f, 1.0f / 3.0f, 0), m), 11, 21, 0);
}

TEST(Transformation2D, AllNullIsIdentity) {
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, nullptr, 0.0f, nullptr, nullptr, 0.0f, nullptr);
    // Every null part has to fall back to its neutral value, and exactly so, as the tolerance is
    // 0.
    ExpectMatrixNear(m, Identity(), 0);
}

TEST(Transformation2D, ScalingCentreStaysPut) {
    const D3DXVECTOR2 scaling(4, 0.5f), sc(3, 7);
    D3DXMATRIX m;
    // The stretch works along axes turned by 0.6 radians, but about sc, so sc itself maps to
    // itself whatever the factors are.
    D3DXMatrixTransformation2D(&m, &sc, 0.6f, &scaling, nullptr, 0.0f, nullptr);
    ExpectVec(Coord(D3DXVECTOR3(3, 7, 0), m), 3, 7, 0, 1e-4f);
}

// ---------------------------------------------------------------- vectors
TEST(Vec3, NormalizeCrossDotLength) {
    D3DXVECTOR3 v(3, 4, 0), n;
    EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
    EXPECT_FLOAT_EQ(D3DXVec3LengthSq(&v), 25.0f);
    ExpectVec(*D3DXVec3Normalize(&n, &v), 0.6f, 0.8f, 0);

    const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), a(1, 2, 3), b(4, 5, 6);
    D3DXVECTOR3 c;
    ExpectVec(*D3DXVec3Cross(&c, &x, &y), 0, 0, 1);
    // Worked by component: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    ExpectVec(*D3DXVec3Cross(&c, &a, &b), -3, 6, -3);
    EXPECT_FLOAT_EQ(D3DXVec3Dot(&a, &b), 32.0f);
}

TEST(Vec3, NormalizeOfZeroIsZeroNotNaN) {
    const D3DXVECTOR3 zero(0, 0, 0);
    // Starting from ones shows that the zero is really written and not left over.
    D3DXVECTOR3 n(1, 1, 1);
    D3DXVec3Normalize(&n, &zero);
    ExpectVec(n, 0, 0, 0, 0);
}

TEST(Vec3, AddSubtractScaleOperators) {
    const D3DXVECTOR3 a(1, 2, 3), b(4, 5, 6);
    D3DXVECTOR3 r;
    ExpectVec(*D3DXVec3Add(&r, &a, &b), 5, 7, 9);
    ExpectVec(*D3DXVec3Subtract(&r, &a, &b), -3, -3, -3);
    ExpectVec(*D3DXVec3Scale(&r, &a, 2), 2, 4, 6);
    ExpectVec(a + b, 5, 7, 9);
    ExpectVec(b - a, 3, 3, 3);
    ExpectVec(2.0f * a, 2, 4, 6);
    ExpectVec(-a, -1, -2, -3);
    ExpectVec(b / 2.0f, 2, 2.5f, 3);
}

// ---------------------------------------------------------------- aliasing
TEST(Aliasing, OutputMayBeAnInput) {
    D3DXMATRIX rot, move;
    D3DXMatrixRotationZ(&rot, 0.4f);
    D3DXMatrixTranslation(&move, 1, 2, 3);
    const D3DXMATRIX want = rot * move;

    D3DXMATRIX m = rot;
    // The output is also an input here and below. A function that stored elements while still
    // reading its operands would mix old and new values, so results must match the unaliased ones
    // bit for bit in value, with a tolerance of 0.
    D3DXMatrixMultiply(&m, &m, &move);
    ExpectMatrixNear(m, want, 0);
    m = move;
    D3DXMatrixMultiply(&m, &rot, &m);
    ExpectMatrixNear(m, want, 0);
    m = rot;
    m *= move;
    ExpectMatrixNear(m, want, 0);

    m = rot;
    D3DXMatrixMultiply(&m, &m, &m);
    D3DXMATRIX twice;
    D3DXMatrixRotationZ(&twice, 0.8f);
    // Two turns of 0.4 against one of 0.8 are different calculations, so this one comparison needs
    // the default tolerance.
    ExpectMatrixNear(m, twice);

    const D3DXMATRIX gen(2, -1, 0.5f, 0, 0.3f, 1.7f, -2, 0.1f, 4, 0, 1, 0.2f, -3, 5, 2, 1);
    D3DXMATRIX inv;
    D3DXMatrixInverse(&inv, nullptr, &gen);
    m = gen;
    D3DXMatrixInverse(&m, nullptr, &m);
    ExpectMatrixNear(m, inv, 0);

    D3DXMATRIX tr;
    D3DXMatrixTranspose(&tr, &gen);
    m = gen;
    D3DXMatrixTranspose(&m, &m);
    ExpectMatrixNear(m, tr, 0);

    D3DXVECTOR3 v(1, 2, 3);
    const D3DXVECTOR3 vWant = Coord(v, want);
    D3DXVec3TransformCoord(&v, &v, &want);
    ExpectVec(v, vWant.x, vWant.y, vWant.z, 0);

    // The previous call overwrote v, so it is reset before the next function is tried.
    v = D3DXVECTOR3(1, 2, 3);
    D3DXVECTOR3 nWant;
    D3DXVec3TransformNormal(&nWant, &v, &want);
    D3DXVec3TransformNormal(&v, &v, &want);
    ExpectVec(v, nWant.x, nWant.y, nWant.z, 0);

    v = D3DXVECTOR3(1, 2, 3);
    const D3DXVECTOR3 b(4, 5, 6);
    // If x were stored before y was computed, y would be 3*4 - (-3)*6 = 30 instead of 6.
    D3DXVec3Cross(&v, &v, &b);
    ExpectVec(v, -3, 6, -3);

    v = D3DXVECTOR3(0, 3, 4);
    D3DXVec3Normalize(&v, &v);
    ExpectVec(v, 0, 0.6f, 0.8f);

    D3DXVECTOR3 eye(0, 0, -10);
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    ExpectVec(Coord(D3DXVECTOR3(0, 0, 0), view), 0, 0, 10);
}

// ---------------------------------------------------------------- matrix type
TEST(Matrix, OperatorsAgreeWithFunctions) {
    D3DXMATRIX a, b, prod;
    D3DXMatrixRotationX(&a, 0.5f);
    D3DXMatrixTranslation(&b, 0, 3, 0);
    D3DXMatrixMultiply(&prod, &a, &b);
    EXPECT_TRUE(a * b == prod);
    // In b * a the rotation also turns the translation, so row four is no longer (0, 3, 0).
    EXPECT_FALSE(b * a == prod);  // order matters
    EXPECT_TRUE(a != b);
    EXPECT_FLOAT_EQ(b(3, 1), 3.0f);  // row 4 holds the translation
    b(3, 2) = 9;
    EXPECT_FLOAT_EQ(b._43, 9.0f);
    ExpectMatrixNear(a + a - a, a, 1e-6f);
    // Doubling a float is exact, so no tolerance is needed.
    ExpectMatrixNear(a * 2.0f, a + a, 0);
    EXPECT_FALSE(D3DXMatrixIsIdentity(&a));
    const D3DXMATRIX id = Identity();
    EXPECT_TRUE(D3DXMatrixIsIdentity(&id));
}

TEST(Matrix, ScalingAndTranslationLayout) {
    D3DXMATRIX s, t;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 5, 6, 7);
    ExpectMatrixNear(s, D3DXMATRIX(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), 0);
    ExpectMatrixNear(t, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1), 0);
    // Scale then translate: the game's world order.
    ExpectVec(Coord(D3DXVECTOR3(1, 1, 1), s * t), 7, 9, 11);
}

// ---------------------------------------------------------------- colour
TEST(Colour, FromArgbIsEachByteOver255) {
    const D3DXCOLOR c(0x80FFF99Du);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 249.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(c.b, 157.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(c.a, 128.0f * (1.0f / 255.0f));
}

TEST(Colour, EveryByteSurvivesTheRoundTrip) {
    for (DWORD v = 0; v < 256; ++v) {
        // Alpha and green count up, red counts down and blue steps by 7 modulo 256. As 7 is odd,
        // blue also passes through all 256 values. For v = 2 the colour is 0x02FD020E.
        const DWORD argb = (v << 24) | ((255 - v) << 16) | (v << 8) | ((v * 7) & 0xff);
        EXPECT_EQ((DWORD)D3DXCOLOR(argb), argb) << std::hex << argb;
    }
}

struct PackCase {
    D3DXCOLOR colour;
    DWORD argb;
};

// Packing clamps, scales by 255, adds 0.5 and truncates. In the last row 0.001 gives 0.755, so 0;
// 0.002 gives 1.01, so 1; and 0.998 gives 254.99, so 254, or 0xFE.
const PackCase kPacks[] = {
    {{1, 1, 1, 1}, 0xFFFFFFFFu},
    {{0, 0, 0, 1}, 0xFF000000u},
    {{0.5f, 0.5f, 0.5f, 0.5f}, 0x80808080u},  // 127.5 + 0.5 truncates to 128
    {{2, -1, 1.5f, -0.2f}, 0x00FF00FFu},      // clamped to 0..1 first
    {{0.001f, 0.002f, 0.998f, 1}, 0xFF0001FEu},
};

TEST(Colour, PacksWithClampAndRounding) {
    for (const PackCase& c : kPacks) EXPECT_EQ((DWORD)c.colour, c.argb) << std::hex << c.argb;
}

TEST(Colour, IsAColourValueForMaterials) {
    const D3DXCOLOR c(0.1f, 0.2f, 0.3f, 0.4f);
    D3DMATERIAL9 mtrl{};
    // Goes through the conversion to the material's plain colour struct; building a D3DXCOLOR from
    // it again must give equal floats.
    mtrl.Diffuse = c;
    EXPECT_FLOAT_EQ(mtrl.Diffuse.r, 0.1f);
    EXPECT_FLOAT_EQ(mtrl.Diffuse.a, 0.4f);
    const D3DXCOLOR back(mtrl.Diffuse);
    EXPECT_TRUE(back == c);
}

TEST(Radians, ConvertsDegrees) {
    EXPECT_FLOAT_EQ(D3DXToRadian(180.0f), D3DX_PI);
    EXPECT_FLOAT_EQ(D3DXToRadian(1.0f), 0.0174532924f);
}

}  // namespace
