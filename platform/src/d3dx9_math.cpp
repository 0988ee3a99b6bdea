// D3DX 9 math. Every function computes into a local first and writes the
// output last, so the output may alias any input.
#include "platform/d3dx9math.h"

#include <cmath>

namespace {

D3DXMATRIX Identity() {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Vectors are rows multiplied from the left, so the product applies a first and b second; the
// argument order is the order of the steps.
D3DXMATRIX Multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

// The angle is in radians. The top row is where the x axis lands: at pi / 2, c is about 0 and s is
// 1, so (1, 0, 0) turns to (0, 1, 0).
D3DXMATRIX RotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The offsets sit in the fourth row, so Transform4 adds them scaled by the vector's w: a point
// with w = 1 moves, a direction with w = 0 does not.
D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX r = Identity();
    r._41 = x;
    r._42 = y;
    r._43 = z;
    return r;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A vector of length zero comes back as zero instead of being divided into NaNs. The test is
// exact, so a very short vector is still scaled up unless its squares underflow to zero.
D3DXVECTOR3 Normalised(const D3DXVECTOR3& v) {
    const float fLength = std::sqrt(Dot(v, v));
    if (fLength == 0.0f) return D3DXVECTOR3(0, 0, 0);
    return v / fLength;
}

// (v, w) * M as four floats.
void Transform4(const float v[4], const D3DXMATRIX& m, float out[4]) {
    for (int j = 0; j < 4; ++j)
        out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
}

// Cofactor expansion in double precision; returns the adjugate in adj and the
// determinant.
double Adjugate(const D3DXMATRIX& mat, double adj[16]) {
    double a[16];
    // Stepping on from _11 relies on the sixteen floats lying side by side in row order.
    for (int i = 0; i < 16; ++i) a[i] = (&mat._11)[i];

    // The cofactors are stored already transposed: adj[4], row 1 column 0, is the cofactor of
    // a[1], row 0 column 1. Dividing by the determinant therefore gives the inverse directly. For
    // a diagonal matrix of 2, 3, 4 and 1, adj[0] is 3 * 4 * 1 = 12 and the determinant 2 * 12 =
    // 24.
    adj[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    adj[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    adj[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    adj[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    adj[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    adj[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    adj[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    adj[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    adj[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    adj[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    adj[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    adj[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    adj[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    adj[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    adj[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    adj[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    return a[0] * adj[0] + a[1] * adj[4] + a[2] * adj[8] + a[3] * adj[12];
}

}  // namespace

// ---------------------------------------------------------------- 2D vectors
float D3DXVec2LengthSq(const D3DXVECTOR2* pV) { return pV->x * pV->x + pV->y * pV->y; }
float D3DXVec2Length(const D3DXVECTOR2* pV) { return std::sqrt(D3DXVec2LengthSq(pV)); }
float D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y;
}
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
    *pOut = *pV1 + *pV2;
    return pOut;
}
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2) {
    *pOut = *pV1 - *pV2;
    return pOut;
}
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, float s) {
    *pOut = *pV * s;
    return pOut;
}
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV) {
    const float fLength = D3DXVec2Length(pV);
    *pOut = fLength == 0.0f ? D3DXVECTOR2(0, 0) : *pV / fLength;
    return pOut;
}

// ---------------------------------------------------------------- 3D vectors
float D3DXVec3LengthSq(const D3DXVECTOR3* pV) { return Dot(*pV, *pV); }
float D3DXVec3Length(const D3DXVECTOR3* pV) { return std::sqrt(Dot(*pV, *pV)); }
float D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) { return Dot(*pV1, *pV2); }
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
    *pOut = Cross(*pV1, *pV2);
    return pOut;
}
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
    *pOut = *pV1 + *pV2;
    return pOut;
}
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
    *pOut = *pV1 - *pV2;
    return pOut;
}
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, float s) {
    *pOut = *pV * s;
    return pOut;
}
// s is not clamped, so values outside 0 to 1 extrapolate along the line. Going from 2 to 6 with s
// = 0.25 gives 3.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2,
                          float s) {
    *pOut = *pV1 + (*pV2 - *pV1) * s;
    return pOut;
}
// Works per component, so the result can be a point that neither input holds: (1, 5, 0) and (3, 2,
// 0) give (1, 2, 0). fmin passes over a NaN when the other operand is a number.
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
    *pOut = D3DXVECTOR3(std::fmin(pV1->x, pV2->x), std::fmin(pV1->y, pV2->y),
                        std::fmin(pV1->z, pV2->z));
    return pOut;
}
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
    *pOut = D3DXVECTOR3(std::fmax(pV1->x, pV2->x), std::fmax(pV1->y, pV2->y),
                        std::fmax(pV1->z, pV2->z));
    return pOut;
}
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
    *pOut = Normalised(*pV);
    return pOut;
}
// Treats the vector as a point: w = 1 brings in the translation row, and the result is divided by
// the transformed w. That w is 1 for plain rotations, scales and translations; for a projection
// this is the perspective divide and needs a non-zero w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV,
                                    const D3DXMATRIX* pM) {
    const float v[4] = {pV->x, pV->y, pV->z, 1.0f};
    float r[4];
    Transform4(v, *pM, r);
    *pOut = D3DXVECTOR3(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
    return pOut;
}
// w = 0 leaves the translation row out. The result is not made unit length again, and under uneven
// scaling a surface normal stays perpendicular only if the caller passes the inverse transpose.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV,
                                     const D3DXMATRIX* pM) {
    const float v[4] = {pV->x, pV->y, pV->z, 0.0f};
    float r[4];
    Transform4(v, *pM, r);
    *pOut = D3DXVECTOR3(r[0], r[1], r[2]);
    return pOut;
}
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
    const float v[4] = {pV->x, pV->y, pV->z, 1.0f};
    float r[4];
    Transform4(v, *pM, r);
    *pOut = D3DXVECTOR4(r);
    return pOut;
}

// ---------------------------------------------------------------- 4D vectors
float D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}
float D3DXVec4Length(const D3DXVECTOR4* pV) { return std::sqrt(D3DXVec4Dot(pV, pV)); }
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM) {
    const float v[4] = {pV->x, pV->y, pV->z, pV->w};
    float r[4];
    Transform4(v, *pM, r);
    *pOut = D3DXVECTOR4(r);
    return pOut;
}

// ---------------------------------------------------------------- matrices
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
    *pOut = Identity();
    return pOut;
}

BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM) { return *pM == Identity() ? TRUE : FALSE; }

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
    *pOut = Multiply(*pM1, *pM2);
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = pM->m[j][i];
    *pOut = r;
    return pOut;
}

float D3DXMatrixDeterminant(const D3DXMATRIX* pM) {
    double adj[16];
    return (float)Adjugate(*pM, adj);
}

// Returns null and leaves pOut untouched when there is no usable inverse, so callers must test the
// return value.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM) {
    double adj[16];
    const double det = Adjugate(*pM, adj);
    // Stored before the singular test, so the caller gets it on failure too. Narrowing can turn it
    // into 0 although the inverse exists: scaling three axes by 1e-16 has a determinant near
    // 1e-48, below the float range, yet is inverted.
    if (pDeterminant) *pDeterminant = (float)det;
    // The test is exact and in double, so a nearly singular matrix passes and gives very large
    // entries.
    if (det == 0.0 || !std::isfinite(det)) return nullptr;
    const double inv = 1.0 / det;
    D3DXMATRIX r;
    for (int i = 0; i < 16; ++i) (&r._11)[i] = (float)(adj[i] * inv);
    *pOut = r;
    return pOut;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz) {
    *pOut = D3DXMATRIX(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z) {
    *pOut = Translation(x, y, z);
    return pOut;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
    return pOut;
}

// The minus sign sits in the first row here, unlike in the X and Z versions: at pi / 2, (0, 0, 1)
// lands on +x and (1, 0, 0) on -z.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle) {
    *pOut = RotationZ(angle);
    return pOut;
}

// Rodrigues' rotation formula for row vectors. The axis may have any non-zero length: (0, 0, 2) is
// normalised to (0, 0, 1), the zz entry becomes t + c = 1, and the result equals RotationZ. A zero
// axis stays zero and leaves cos(angle) on the first three diagonal entries.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float angle) {
    const D3DXVECTOR3 v = Normalised(*pV);
    const float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    *pOut = D3DXMATRIX(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0,
                       t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0,
                       t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0,
                       0, 0, 0, 1);
    return pOut;
}

// The arguments come as yaw, pitch, roll but act in the opposite order: roll about z, pitch about
// x, then yaw about y, because the leftmost factor meets the row vector first.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll) {
    D3DXMATRIX mRoll, mPitch, mYaw;
    D3DXMatrixRotationZ(&mRoll, roll);
    D3DXMatrixRotationX(&mPitch, pitch);
    D3DXMatrixRotationY(&mYaw, yaw);
    *pOut = Multiply(Multiply(mRoll, mPitch), mYaw);
    return pOut;
}

// Builds the inverse of the camera's placement: the axes go into columns, which inverts the
// rotation, and the dot products bring the eye to the origin. Eye (0, 0, -5) looking at the origin
// with up (0, 1, 0) gives a translation of (0, 0, 5), so the target lands 5 in front.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
    const D3DXVECTOR3 eye = *pEye;
    const D3DXVECTOR3 zAxis = Normalised(*pAt - eye);
    // Up need not be unit length or perpendicular to the view, but if it is parallel to zAxis the
    // cross product is zero and this axis is lost.
    const D3DXVECTOR3 xAxis = Normalised(Cross(*pUp, zAxis));
    const D3DXVECTOR3 yAxis = Cross(zAxis, xAxis);
    *pOut = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0, xAxis.y, yAxis.y, zAxis.y, 0, xAxis.z,
                       yAxis.z, zAxis.z, 0, -Dot(xAxis, eye), -Dot(yAxis, eye), -Dot(zAxis, eye),
                       1);
    return pOut;
}

// fovY is the full vertical angle in radians, aspect is width over height. The fourth column
// copies view z into w, so depth after the divide is q * (z - zn) / z: with zn = 1 and zf = 101, q
// is 1.01, z = 1 gives 0 and z = 101 gives 1.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovY, float aspect, float zn,
                                       float zf) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    const float q = zf / (zf - zn);
    *pOut = D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, q, 1, 0, 0, -zn * q, 0);
    return pOut;
}

// The output w stays 1, so depth is linear, (z - zn) / (zf - zn): with zn = 10 and zf = 110 the
// scale is 0.01 and the offset -0.1.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf) {
    *pOut = D3DXMATRIX(2.0f / w, 0, 0, 0, 0, 2.0f / h, 0, 0, 0, 0, 1.0f / (zf - zn), 0, 0, 0,
                       zn / (zn - zf), 1);
    return pOut;
}

D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCentre,
                                       float scalingRotation, const D3DXVECTOR2* pScaling,
                                       const D3DXVECTOR2* pRotationCentre, float rotation,
                                       const D3DXVECTOR2* pTranslation) {
    // A null pointer stands for the neutral value: a centre at the origin, a scale of 1 or no
    // translation.
    const D3DXVECTOR2 sc = pScalingCentre ? *pScalingCentre : D3DXVECTOR2(0, 0);
    const D3DXVECTOR2 s = pScaling ? *pScaling : D3DXVECTOR2(1, 1);
    const D3DXVECTOR2 rc = pRotationCentre ? *pRotationCentre : D3DXVECTOR2(0, 0);
    const D3DXVECTOR2 t = pTranslation ? *pTranslation : D3DXVECTOR2(0, 0);

    // Move the scaling centre to the origin, turn the scaling axes onto x
    // and y, scale, turn and move back; then the same for the rotation.
    D3DXMATRIX mScale;
    D3DXMatrixScaling(&mScale, s.x, s.y, 1.0f);
    D3DXMATRIX r = Translation(-sc.x, -sc.y, 0);
    r = Multiply(r, RotationZ(-scalingRotation));
    r = Multiply(r, mScale);
    r = Multiply(r, RotationZ(scalingRotation));
    // One translation does two jobs, back from the scaling centre and on to the rotation centre as
    // origin. With scale 2 about (10, 0), no rotations and no rotation centre, x = 12 goes to 2,
    // then 4, then 14.
    r = Multiply(r, Translation(sc.x - rc.x, sc.y - rc.y, 0));
    r = Multiply(r, RotationZ(rotation));
    // The translation follows the rotation, so it moves along the unrotated axes.
    r = Multiply(r, Translation(rc.x + t.x, rc.y + t.y, 0));
    *pOut = r;
    return pOut;
}
