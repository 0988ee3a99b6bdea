// D3DX 9 math: vectors, matrices and colours with the D3DX conventions.
// Row vectors (v' = v * M), left-handed coordinates, translation in the
// fourth row. Every function takes its output first, returns that same
// pointer, and allows the output to be one of its inputs.
#pragma once

#include "platform/d3d9.h"

// The constant is a float, so expressions built from it and other floats stay in single precision.
#define D3DX_PI (3.14159265358979323846f)
#define D3DX_1BYPI (1.0f / D3DX_PI)
// The argument is parenthesised, so D3DXToRadian(a + b) converts the whole sum. 90 gives about
// 1.5708, the unit in which the matrix functions below take their angles.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

// ---------------------------------------------------------------- vectors
struct D3DXVECTOR2 {
    // Keep x and y adjacent and in this order: the pointer conversions below hand out &x as the
    // start of a two-float array.
    float x, y;

    // The defaulted constructor leaves a plain local uninitialised; only value-initialisation, as
    // in D3DXVECTOR2 v{}, zeroes it. The other types here behave the same way.
    D3DXVECTOR2() = default;
    // Reads two floats through pf, which must not be null. Being explicit, it keeps a bare float
    // pointer from turning silently into a vector.
    explicit D3DXVECTOR2(const float* pf) : x(pf[0]), y(pf[1]) {}
    D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}

    // This conversion is also what makes v[0] and v[1] work, as there is no operator[]. The
    // pointer aliases the vector, so writes change it and it must not outlive it.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(float f) { x *= f; y *= f; return *this; }
    // The divisor is not checked: with f at zero a nonzero component becomes infinite and a zero
    // one NaN.
    D3DXVECTOR2& operator/=(float f) { x /= f; y /= f; return *this; }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }

    D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(float f) const { return D3DXVECTOR2(x * f, y * f); }
    D3DXVECTOR2 operator/(float f) const { return D3DXVECTOR2(x / f, y / f); }
    // Lets the scalar stand on the left; it forwards to the member operator, so both orders give
    // the same result.
    friend D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) { return v * f; }

    // Exact comparison without a tolerance. Values reached by different arithmetic may differ in
    // the last bit, and a vector holding NaN is unequal even to itself.
    bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

// Takes x, y and z from D3DVECTOR and adds no data, so its address can go wherever a D3DVECTOR
// pointer is expected. A new field would break arrays of vectors that are read as packed triples.
struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() = default;
    explicit D3DXVECTOR3(const float* pf) : D3DVECTOR{pf[0], pf[1], pf[2]} {}
    // Not explicit, so a plain D3DVECTOR converts on its own and can be used as an operand of the
    // operators below.
    D3DXVECTOR3(const D3DVECTOR& v) : D3DVECTOR(v) {}
    D3DXVECTOR3(float fx, float fy, float fz) : D3DVECTOR{fx, fy, fz} {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
    D3DXVECTOR3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }

    D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(float f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
    D3DXVECTOR3 operator/(float f) const { return D3DXVECTOR3(x / f, y / f, z / f); }
    friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return v * f; }

    bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
    float x, y, z, w;

    D3DXVECTOR4() = default;
    explicit D3DXVECTOR4(const float* pf) : x(pf[0]), y(pf[1]), z(pf[2]), w(pf[3]) {}
    // With row vectors fw decides whether translation applies: 1 suits a point, 0 a direction.
    // Under a translation of 10 along x, (1, 2, 3, 1) moves to x = 1 + 1 * 10 = 11, while (1, 2,
    // 3, 0) keeps x = 1.
    D3DXVECTOR4(const D3DVECTOR& v, float fw) : x(v.x), y(v.y), z(v.z), w(fw) {}
    D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator float*() { return &x; }
    operator const float*() const { return &x; }

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXVECTOR4& operator/=(float f) { x /= f; y /= f; z /= f; w /= f; return *this; }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }

    D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(float f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
    D3DXVECTOR4 operator/(float f) const { return D3DXVECTOR4(x / f, y / f, z / f, w / f); }
    friend D3DXVECTOR4 operator*(float f, const D3DXVECTOR4& v) { return v * f; }

    bool operator==(const D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

// ---------------------------------------------------------------- matrix
struct D3DXMATRIX;
// Declared ahead of the struct because the inline operators inside it call this function. The
// product is M1 * M2, so a transformed vector goes through M1 first and M2 second.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);

// The sixteen floats are reached in two ways, by name from _11 onwards and as m[row][col], and the
// methods mix both. They rely on the elements lying row after row without gaps, so _23 is m[1][2],
// the float at index 1 * 4 + 2 = 6. No data may be added here.
struct D3DXMATRIX : D3DMATRIX {
    // Leaves the elements uninitialised, not set to identity; call D3DXMatrixIdentity when a
    // neutral starting matrix is needed.
    D3DXMATRIX() = default;
    // Copies the whole matrix in one block, so pf must point to sixteen readable floats stored row
    // by row.
    explicit D3DXMATRIX(const float* pf) { std::memcpy(&_11, pf, sizeof(D3DMATRIX)); }
    D3DXMATRIX(const D3DMATRIX& mat) : D3DMATRIX(mat) {}
    // Arguments run along each row in turn, which puts a translation in f41, f42 and f43.
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23,
               float f24, float f31, float f32, float f33, float f34, float f41, float f42,
               float f43, float f44) {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }

    // Indices start at 0 while the field names start at 1, so mat(3, 0) is _41. Neither index is
    // range-checked.
    float& operator()(UINT row, UINT col) { return m[row][col]; }
    float operator()(UINT row, UINT col) const { return m[row][col]; }

    operator float*() { return &_11; }
    operator const float*() const { return &_11; }

    // Passes this as both the output and the left factor, which works only because the multiply
    // accepts an output that is also an input. After a *= b, the effect of the old a comes first,
    // then that of b.
    D3DXMATRIX& operator*=(const D3DXMATRIX& mat) { D3DXMatrixMultiply(this, this, &mat); return *this; }
    D3DXMATRIX& operator+=(const D3DXMATRIX& mat) {
        for (int i = 0; i < 16; ++i) (&_11)[i] += (&mat._11)[i];
        return *this;
    }
    D3DXMATRIX& operator-=(const D3DXMATRIX& mat) {
        for (int i = 0; i < 16; ++i) (&_11)[i] -= (&mat._11)[i];
        return *this;
    }
    D3DXMATRIX& operator*=(float f) {
        for (int i = 0; i < 16; ++i) (&_11)[i] *= f;
        return *this;
    }
    // Multiplies by the reciprocal, so the last bit can differ from dividing each element as the
    // vector types do. A zero f makes the factor infinite, which turns zero elements into NaN.
    D3DXMATRIX& operator/=(float f) { return *this *= 1.0f / f; }

    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const { D3DXMATRIX r(*this); r *= -1.0f; return r; }

    // The product goes into a local, so neither operand changes. In world * view * projection the
    // leftmost matrix acts on the vector first.
    D3DXMATRIX operator*(const D3DXMATRIX& mat) const { D3DXMATRIX r; D3DXMatrixMultiply(&r, this, &mat); return r; }
    D3DXMATRIX operator+(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r += mat; return r; }
    D3DXMATRIX operator-(const D3DXMATRIX& mat) const { D3DXMATRIX r(*this); r -= mat; return r; }
    D3DXMATRIX operator*(float f) const { D3DXMATRIX r(*this); r *= f; return r; }
    D3DXMATRIX operator/(float f) const { D3DXMATRIX r(*this); r /= f; return r; }
    friend D3DXMATRIX operator*(float f, const D3DXMATRIX& mat) { return mat * f; }

    // Exact element-by-element test that stops at the first difference. A matrix multiplied by its
    // computed inverse may therefore not compare equal to identity because of rounding.
    bool operator==(const D3DXMATRIX& mat) const {
        for (int i = 0; i < 16; ++i)
            if ((&_11)[i] != (&mat._11)[i]) return false;
        return true;
    }
    bool operator!=(const D3DXMATRIX& mat) const { return !(*this == mat); }
};

// ---------------------------------------------------------------- colour
// Four floats, r, g, b, a in that order, 1.0 being full intensity.
struct D3DXCOLOR {
    // The order r, g, b, a is what the pointer and D3DCOLORVALUE conversions below depend on. It
    // differs from the packed form, where alpha occupies the top byte.
    float r, g, b, a;

    D3DXCOLOR() = default;
    // From an ARGB value: each byte times 1/255.
    D3DXCOLOR(DWORD argb) {
        const float f = 1.0f / 255.0f;
        // The BYTE cast discards everything above the low eight bits after the shift. For
        // 0xFF804020, r is 128/255 (about 0.502), g 64/255 (about 0.251), b 32/255 (about 0.125)
        // and a is 1.
        r = f * (float)(BYTE)(argb >> 16);
        g = f * (float)(BYTE)(argb >> 8);
        b = f * (float)(BYTE)(argb >> 0);
        a = f * (float)(BYTE)(argb >> 24);
    }
    explicit D3DXCOLOR(const float* pf) : r(pf[0]), g(pf[1]), b(pf[2]), a(pf[3]) {}
    D3DXCOLOR(const D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    D3DXCOLOR(float fr, float fg, float fb, float fa) : r(fr), g(fg), b(fb), a(fa) {}

    // Back to ARGB: each component clamped to 0..1, scaled to 255 and rounded.
    operator DWORD() const {
        // Both range tests come before the cast, because converting a float that does not fit in a
        // DWORD is undefined behaviour.
        auto byte = [](float f) -> DWORD {
            if (!(f > 0.0f)) return 0;  // also catches NaN
            if (f >= 1.0f) return 0xff;
            // The cast truncates, so adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, or
            // 0x80. A byte unpacked by the DWORD constructor comes back as the same byte.
            return (DWORD)(f * 255.0f + 0.5f);
        };
        // Each value is at most 0xff, so the four shifted bytes cannot overlap.
        return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
    }

    operator float*() { return &r; }
    operator const float*() const { return &r; }
    // Reinterprets the colour in place without copying, which holds only while both structs are
    // four floats in the same order. Writes through the result change this object.
    operator D3DCOLORVALUE*() { return reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE*() const { return reinterpret_cast<const D3DCOLORVALUE*>(&r); }
    operator D3DCOLORVALUE&() { return *reinterpret_cast<D3DCOLORVALUE*>(&r); }
    operator const D3DCOLORVALUE&() const { return *reinterpret_cast<const D3DCOLORVALUE*>(&r); }

    // Arithmetic does not clamp, so sums may leave 0..1 and keep their excess for later steps. 0.8
    // + 0.6 stays at about 1.4 and is cut to 0xff only on conversion to DWORD.
    D3DXCOLOR& operator+=(const D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(const D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    // Alpha is scaled with the other components, so dimming a colour this way also lowers its
    // opacity value; restore a afterwards if it must stay.
    D3DXCOLOR& operator*=(float f) { r *= f; g *= f; b *= f; a *= f; return *this; }
    D3DXCOLOR& operator/=(float f) { return *this *= 1.0f / f; }

    D3DXCOLOR operator+() const { return *this; }
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }

    D3DXCOLOR operator+(const D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(const D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    D3DXCOLOR operator*(float f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
    D3DXCOLOR operator/(float f) const { return *this * (1.0f / f); }
    friend D3DXCOLOR operator*(float f, const D3DXCOLOR& c) { return c * f; }

    bool operator==(const D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    bool operator!=(const D3DXCOLOR& c) const { return !(*this == c); }
};

// ---------------------------------------------------------------- 2D vectors
float D3DXVec2Length(const D3DXVECTOR2* pV);
// Skips the square root, so compare it with a squared distance: (3, 4) gives 25 here and 5 from
// D3DXVec2Length.
float D3DXVec2LengthSq(const D3DXVECTOR2* pV);
float D3DXVec2Dot(const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV1, const D3DXVECTOR2* pV2);
D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV, float s);
D3DXVECTOR2* D3DXVec2Normalize(D3DXVECTOR2* pOut, const D3DXVECTOR2* pV);

// ---------------------------------------------------------------- 3D vectors
float D3DXVec3Length(const D3DXVECTOR3* pV);
float D3DXVec3LengthSq(const D3DXVECTOR3* pV);
float D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
// Operand order matters, since swapping the inputs flips the sign: (1, 0, 0) with (0, 1, 0) gives
// (0, 0, 1). Parallel inputs give the zero vector.
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, float s);
// Computes V1 + s * (V2 - V1), so 0 yields V1 and 1 yields V2; s outside that range extrapolates.
D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2, float s);
// Works per component, so the result may equal neither input: (1, 5, 2) and (3, 4, 2) give (1, 4,
// 2).
D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
// A zero-length vector normalises to the zero vector.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
// (x, y, z, 1) * M, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 0) * M: a direction, untouched by translation.
D3DXVECTOR3* D3DXVec3TransformNormal(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// (x, y, z, 1) * M, w kept.
D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);

// ---------------------------------------------------------------- 4D vectors
float D3DXVec4Length(const D3DXVECTOR4* pV);
float D3DXVec4Dot(const D3DXVECTOR4* pV1, const D3DXVECTOR4* pV2);
// Uses the vector's own w, unlike the 3D transforms that supply 1 or 0, and does not divide by the
// resulting w.
D3DXVECTOR4* D3DXVec4Transform(D3DXVECTOR4* pOut, const D3DXVECTOR4* pV, const D3DXMATRIX* pM);

// ---------------------------------------------------------------- matrices
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
BOOL D3DXMatrixIsIdentity(const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
// A zero determinant means that the matrix has no inverse.
float D3DXMatrixDeterminant(const D3DXMATRIX* pM);
// Returns null, leaving pOut untouched, when the matrix has no inverse.
// pDeterminant may be null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz);
// Writes x, y and z to _41, _42 and _43 of an otherwise identity matrix. To scale, turn and then
// move an object, multiply in that order, with this matrix last.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z);
// Angles are in radians. A positive quarter turn takes +y to +z here, +z to +x about y, and +x to
// +y about z.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle);
// Rotation about an arbitrary axis through the origin; the axis need not be
// of unit length.
D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* pOut, const D3DXVECTOR3* pV, float angle);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll);
// Builds a view matrix that takes the eye to the origin and the target onto the +z axis. The eye
// and target must differ, and the up vector must not be parallel to the line between them, or the
// camera axes are undefined.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// fovY is the full vertical angle in radians and aspect is width over height. A quarter-turn fovY
// gives a y scale of 1, and aspect 2 then an x scale of 0.5. After the divide by w, depth zn maps
// to 0 and zf to 1, so zn must be nonzero and differ from zf.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovY, float aspect, float zn,
                                       float zf);
// w and h are the view volume's size in view units, not a w component. With w = 800, x = 400 maps
// to 400 * 2 / 800 = 1. Depth maps linearly from zn..zf to 0..1, so the two must differ.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf);
// Scale about pScalingCentre along axes turned by scalingRotation, then turn
// by rotation about pRotationCentre, then translate. Null pointers mean
// the origin, no scaling, or no translation.
D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* pOut, const D3DXVECTOR2* pScalingCentre,
                                       float scalingRotation, const D3DXVECTOR2* pScaling,
                                       const D3DXVECTOR2* pRotationCentre, float rotation,
                                       const D3DXVECTOR2* pTranslation);
