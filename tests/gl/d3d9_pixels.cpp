// The OpenGL device drawn on for real under the virtual display: each test
// draws a tiny scene, presents it and reads the presented pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "support/gl_device.h"
#include "support/sprite_vertex.h"
#include "../unit/d3dx9_image_test_files.h"
#include "platform/d3dx9.h"

using namespace platform::testing;

namespace {

using testsupport::Bits;

// Zeroes the whole matrix before setting the diagonal, because a local D3DMATRIX starts with
// undefined contents. The chained assignment gives all four diagonal elements the same 1.0f.
D3DMATRIX Identity() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Left-handed perspective projection, as D3DXMatrixPerspectiveFovLH builds it.
D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    // The cotangent of half the vertical angle. For the fixture's 0.7853982 radians (45 degrees)
    // this is about 2.414, so with an aspect of 4:3 _11 becomes about 1.811.
    const float yScale = 1.0f / std::tan(fovY / 2);
    m._11 = yScale / aspect;
    m._22 = yScale;
    // Together with _43 this maps view depth zn to 0 and zf to 1 after the divide by w. At z = zn
    // the sum zn * zf / (zf - zn) - zn * zf / (zf - zn) is 0. The two planes must differ, or the
    // divisor is zero.
    m._33 = zf / (zf - zn);
    // Direct3D multiplies row vectors, so a 1 here copies view-space z into w. The later divide by
    // w is what makes distant things smaller.
    m._34 = 1.0f;
    m._43 = -zn * zf / (zf - zn);
    return m;
}

using testsupport::Near;
using testsupport::Rgb;

// The colour a texel shows as, its alpha left out.
Rgb RgbOf(D3DCOLOR t) {
    // Takes the channels from a 0xAARRGGBB value, so 0xffff8000 gives {255, 128, 0}.
    return {static_cast<int>((t >> 16) & 0xff), static_cast<int>((t >> 8) & 0xff), static_cast<int>(t & 0xff)};
}

using ScreenVertex = testsupport::SpriteVertex;  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
// Tells the device how to walk a ScreenVertex: position with reciprocal w, then colour, then one
// pair of texture coordinates. The draws pass sizeof(ScreenVertex) as the stride, so the format
// and the struct have to stay in step.
const DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Colour comes last on purpose of layout: the first 24 bytes alone form a valid
// position-and-normal vertex, which the lighting test relies on when it cuts the colour off. The
// whole vertex is 28 bytes.
struct LitVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
};

// The field order is the one Direct3D fixes for this format, position before diffuse. At 16 bytes
// a vertex it is also the stride for the buffer draws.
struct ColourVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    D3DCOLOR colour;
};

// With a stencil buffer, and the transforms of a plain perspective view.
class GlDeviceTest : public testsupport::GlDeviceTest {
protected:
    // Runs before each test body. If the device can't be opened the ASSERT leaves here at once, so
    // pDevice is not used. The stencil bits in D3DFMT_D24S8 are needed by Begin, which clears the
    // stencil along with colour and depth.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice(D3DFMT_D24S8));
        const D3DMATRIX identity = Identity();
        // A 45 degree vertical view of a 1024 by 768 target. With world and view left as identity
        // the camera sits at the origin looking along +z, and one unit at depth z covers about 927
        // / z pixels: about 185 at z = 5. The pixel positions that the 3D tests sample depend on
        // these numbers.
        const D3DMATRIX projection = PerspectiveFovLH(0.7853982f, 1024.0f / 768.0f, 1.0f, 1000.0f);
        pDevice->SetTransform(D3DTS_WORLD, &identity);
        pDevice->SetTransform(D3DTS_VIEW, &identity);
        pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    }

    // Starts a frame and leaves the scene open for the caller's draws. An ASSERT that fails in
    // here returns from this helper alone; a caller that must stop too has to wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    void Begin(D3DCOLOR clear = 0xff000000) {
        // Depth goes to 1.0, the farthest value, and stencil to 0, so nothing from an earlier case
        // in a test's loop can hide or mask the next drawing. Clear is limited to the current
        // viewport.
        ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                 clear, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    }

    // A screen-space rectangle as a strip, texture coordinates 0..u, 0..v.
    void ScreenQuad(float x0, float y0, float x1, float y1, D3DCOLOR colour, float z = 0.5f,
                    float u = 1.0f, float v = 1.0f) {
        // The order top-left, top-right, bottom-left, bottom-right makes the first triangle
        // clockwise on screen, so the quad survives the default culling of counter-clockwise
        // faces. The fourth value, 1, is the reciprocal w: positions are already in pixels and z
        // goes to the depth test as given.
        const ScreenVertex q[4] = {{x0, y0, z, 1, colour, 0, 0},
                                   {x1, y0, z, 1, colour, u, 0},
                                   {x0, y1, z, 1, colour, 0, v},
                                   {x1, y1, z, 1, colour, u, v}};
        ASSERT_EQ(pDevice->SetFVF(kScreenFvf), D3D_OK);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(ScreenVertex)),
                  D3D_OK);
    }

    // A square facing the camera at depth z, drawn clockwise as seen.
    void FacingQuad(float halfSize, float z, D3DCOLOR colour, float nx = 0, float ny = 0,
                    float nz = -1) {
        const float s = halfSize;
        // Bottom-left, top-left, bottom-right, then bottom-right, top-left, top-right: both
        // triangles are clockwise from the camera. The default normal points along -z, back
        // towards the viewer.
        const LitVertex q[6] = {{-s, -s, z, nx, ny, nz, colour}, {-s, s, z, nx, ny, nz, colour},
                                {s, -s, z, nx, ny, nz, colour},  {s, -s, z, nx, ny, nz, colour},
                                {-s, s, z, nx, ny, nz, colour},  {s, s, z, nx, ny, nz, colour}};
        ASSERT_EQ(pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(LitVertex)), D3D_OK);
    }

    // The surface stretched over the whole back buffer, shown and read back.
    void ShowStretched(IDirect3DSurface9* pSurface) {
        // GetBackBuffer hands out a reference that has to be released. The result of the stretch
        // is kept in hr so that the release happens before the ASSERT, which may return early.
        IDirect3DSurface9* pBack = nullptr;
        ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
        // Has to come before the stretch, since its clear would wipe the picture out. The grey
        // also makes any pixel that the stretch misses stand out.
        Begin(0xff373737);
        const HRESULT hr = pDevice->StretchRect(pSurface, nullptr, pBack, nullptr, D3DTEXF_NONE);
        pBack->Release();
        ASSERT_EQ(hr, D3D_OK);
        Show();
    }

    // Makes a texture with a single level and fills it row by row. The texels vector must hold at
    // least w * h entries, and a format must use 4 bytes per texel, since the copy moves w * 4
    // bytes a row. The caller owns the returned reference. The checks are EXPECT because ASSERT
    // can't be used in a function that returns a value.
    IDirect3DTexture9* MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& texels,
                                   D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(pDevice->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < h; y++) {
            // Steps by the pitch the lock reports, which may be larger than w * 4. Copying the
            // whole picture in one go would shear it when rows are padded.
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
        }
        EXPECT_EQ(t->UnlockRect(0), D3D_OK);
        return t;
    }
};

// 0x37 is 55, and the tolerance of 0 asks for that exact value. The four corners and the centre of
// the 1024 by 768 frame catch a clear that stops short of an edge.
TEST_F(GlDeviceTest, TheGameClearShowsGreyEverywhere) {
    Begin(0xff373737);
    Show();
    const int points[][2] = {{0, 0}, {1023, 0}, {0, 767}, {1023, 767}, {512, 384}};
    for (const auto& p : points) {
        EXPECT_TRUE(Near(Pixel(p[0], p[1]), {55, 55, 55}, 0)) << p[0] << "," << p[1];
    }
    // A second frame goes to the other buffer and is what is read then.
    Begin(0xff0000ff);
    Show();
    EXPECT_TRUE(Near(Pixel(512, 384), {0, 0, 255}, 0));
}

// Checks the first and last pixel inside each cleared area and the neighbours just past it. This
// pins the rule that right and bottom edges are exclusive.
TEST_F(GlDeviceTest, ClearKeepsToItsRectanglesAndTheViewport) {
    Begin(0xff000000);
    // D3DRECT holds two corners, so this covers x 10 to 29 and y 20 to 39.
    const D3DRECT rect{10, 20, 30, 40};
    ASSERT_EQ(pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xffff0000, 1.0f, 0), D3D_OK);
    // The viewport holds a corner and a size instead: 100 by 50 pixels from (500, 300), so its
    // last pixel is (599, 349).
    const D3DVIEWPORT9 viewport{500, 300, 100, 50, 0.0f, 1.0f};
    ASSERT_EQ(pDevice->SetViewport(&viewport), D3D_OK);
    // Without rectangles Clear fills the viewport, not the whole target. That is why the red
    // rectangle painted earlier must still be there when the pixels are read.
    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff00ff00, 1.0f, 0), D3D_OK);
    Show();
    EXPECT_TRUE(Near(Pixel(10, 20), {255, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(29, 39), {255, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(30, 39), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(29, 40), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(500, 300), {0, 255, 0}, 0));
    EXPECT_TRUE(Near(Pixel(599, 349), {0, 255, 0}, 0));
    EXPECT_TRUE(Near(Pixel(600, 349), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(599, 350), {0, 0, 0}, 0));
}

// Draws the same triangle under three pairs of fill and shade mode. The sampled pixel (200, 300)
// is the triangle's centroid, so under Gouraud shading the three pure colours count a third each:
// 255 / 3 = 85 in every channel.
TEST_F(GlDeviceTest, FillAndShadeModes) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // The second argument of stage 0 is by default the current colour, which in the first stage
    // means the vertex colour. No texture is needed.
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    struct Case {
        DWORD fill, shade;
        Rgb inside;  // well inside the triangle
    };
    const Case cases[] = {
        {D3DFILL_SOLID, D3DSHADE_FLAT, {255, 0, 0}},  // the first vertex's colour
        {D3DFILL_WIREFRAME, D3DSHADE_FLAT, {0, 0, 0}},
        {D3DFILL_SOLID, D3DSHADE_GOURAUD, {85, 85, 85}},  // a third of each, roughly
    };
    for (const Case& c : cases) {
        pDevice->SetRenderState(D3DRS_FILLMODE, c.fill);
        pDevice->SetRenderState(D3DRS_SHADEMODE, c.shade);
        Begin();
        // Bottom-left, top-left, bottom-right runs clockwise, so default culling keeps it. The red
        // vertex must stay first, because flat shading takes the colour from there.
        const ScreenVertex tri[3] = {{100, 400, 0.5f, 1, 0xffff0000, 0, 0},
                                     {100, 100, 0.5f, 1, 0xff00ff00, 0, 0},
                                     {400, 400, 0.5f, 1, 0xff0000ff, 0, 0}};
        pDevice->SetFVF(kScreenFvf);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ScreenVertex)),
                  D3D_OK);
        Show();
        EXPECT_TRUE(Near(Pixel(200, 300), c.inside, 3)) << c.fill << " " << c.shade;
        if (c.fill == D3DFILL_WIREFRAME) {
            // Pixel (100, 250) lies on the triangle's vertical side at x = 100. The check accepts
            // any colour there, as it asks whether a line was drawn and not how bright it is.
            EXPECT_GT(Pixel(100, 250).r + Pixel(100, 250).g + Pixel(100, 250).b, 0);  // the edge
        }
    }
}

// Direct3D 9 puts pixel centres on whole coordinates, so the edges at 100 and 200 run right
// through centres. The top-left rule keeps the pixels on the left and top edges and drops those on
// the right and bottom. The quad therefore covers x 100 to 199 and y 100 to 149, with no
// half-covered border.
TEST_F(GlDeviceTest, ScreenVerticesCoverWholePixelsFromTheirTopLeft) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    Begin();
    ScreenQuad(100, 100, 200, 150, 0xffffffff);
    Show();
    EXPECT_TRUE(Near(Pixel(100, 100), {255, 255, 255}, 0));
    EXPECT_TRUE(Near(Pixel(199, 149), {255, 255, 255}, 0));
    EXPECT_TRUE(Near(Pixel(99, 120), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(200, 120), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(150, 99), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(150, 150), {0, 0, 0}, 0));
}

// Runs one triangle through a table of light, normal, vertex format and ambient settings. Diffuse
// light is the material colour times the dot product of the normal and the reversed light
// direction, held at 0 when negative. At 45 degrees that gives 255 * 0.7071, about 180.
TEST_F(GlDeviceTest, LitTrianglesFollowTheLightAndMaterial) {
    D3DLIGHT9 light;
    // Zeroing leaves the light's own ambient and specular at 0, so the diffuse term and the global
    // ambient state are the only sources of brightness in the table.
    ZeroMemory(&light, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Range = 1000.0f;
    D3DMATERIAL9 material;
    ZeroMemory(&material, sizeof material);
    // Diffuse is red while ambient is white, so the two terms can be told apart. With the light
    // off, the global ambient 0xff404040 passes through unchanged as 64 in all channels.
    material.Diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    pDevice->SetMaterial(&material);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    struct Case {
        const char* what;
        BOOL lighting;
        BOOL lightOn;
        D3DVECTOR direction;  // where the light travels
        D3DVECTOR normal;
        DWORD fvf;
        D3DCOLOR ambient;
        Rgb expected;
    };
    const DWORD lit = D3DFVF_XYZ | D3DFVF_NORMAL;
    // When a lit vertex carries a colour, Direct3D by default takes it as the diffuse material. So
    // the green vertex colour replaces the red material in the coloured case.
    const DWORD coloured = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
    const float d = 0.70710678f;
    const Case cases[] = {
        {"head-on light", TRUE, TRUE, {0, 0, 1}, {0, 0, -1}, lit, 0, {255, 0, 0}},
        {"light at 45 degrees", TRUE, TRUE, {0, -d, d}, {0, 0, -1}, lit, 0, {180, 0, 0}},
        {"light along the face", TRUE, TRUE, {1, 0, 0}, {0, 0, -1}, lit, 0, {0, 0, 0}},
        {"face turned to meet it", TRUE, TRUE, {1, 0, 0}, {-1, 0, 0}, lit, 0, {255, 0, 0}},
        {"light from behind", TRUE, TRUE, {0, 0, -1}, {0, 0, -1}, lit, 0, {0, 0, 0}},
        {"light off, global ambient", TRUE, FALSE, {0, 0, 1}, {0, 0, -1}, lit, 0xff404040,
         {64, 64, 64}},
        {"vertex colour as diffuse", TRUE, TRUE, {0, 0, 1}, {0, 0, -1}, coloured, 0, {0, 255, 0}},
        {"unlit shows the vertex colour", FALSE, TRUE, {1, 0, 0}, {0, 0, -1}, coloured, 0,
         {0, 255, 0}},
        {"unlit without colours is white", FALSE, FALSE, {1, 0, 0}, {0, 0, -1}, lit, 0,
         {255, 255, 255}},
    };
    for (const Case& c : cases) {
        light.Direction = c.direction;
        // The device learns of the new direction through this call; changing the local struct
        // alone has no effect on it.
        pDevice->SetLight(0, &light);
        pDevice->LightEnable(0, c.lightOn);
        pDevice->SetRenderState(D3DRS_LIGHTING, c.lighting);
        pDevice->SetRenderState(D3DRS_AMBIENT, c.ambient);
        Begin();
        // At z = 5 the corners land near (327, 569), (327, 199) and (697, 569). The long side runs
        // through the screen centre, which is why the colour is sampled at (440, 440), well
        // inside.
        const LitVertex q[3] = {{-1, -1, 5, c.normal.x, c.normal.y, c.normal.z, 0xff00ff00},
                                {-1, 1, 5, c.normal.x, c.normal.y, c.normal.z, 0xff00ff00},
                                {1, -1, 5, c.normal.x, c.normal.y, c.normal.z, 0xff00ff00}};
        // 24 bytes is position plus normal, 28 adds the colour. The stride must match c.fvf, or
        // the second vertex would be read from the wrong place.
        const UINT stride = c.fvf == lit ? 24 : 28;
        std::vector<uint8_t> bytes;
        // Repacks the vertices at the chosen stride. For the 24-byte format it copies just the
        // front of each LitVertex and so leaves the trailing colour out.
        for (const LitVertex& v : q) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
            bytes.insert(bytes.end(), p, p + stride);
        }
        pDevice->SetFVF(c.fvf);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, bytes.data(), stride), D3D_OK);
        Show();
        // The triangle's lower-left part, to the left of the centre.
        EXPECT_TRUE(Near(Pixel(440, 440), c.expected, 3)) << c.what;
    }
}

// Checks both winding orders against the three cull modes, once with transformed vertices and once
// with screen-space ones. The two must agree even though y points up in the 3D space and down in
// screen space.
TEST_F(GlDeviceTest, CullModesCullTheWindingAsSeenOnScreen) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct Case {
        DWORD cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {
        {D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
        {D3DCULL_CW, false, true},  {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true},
    };
    for (const Case& c : cases) {
        pDevice->SetRenderState(D3DRS_CULLMODE, c.cull);
        Begin();
        // Bottom-left, top-left, bottom-right is clockwise on screen.
        ColourVertex tri[3] = {{-1, -1, 5, 0xffffffff}, {-1, 1, 5, 0xffffffff},
                               {1, -1, 5, 0xffffffff}};
        // Exchanging two corners reverses the winding but keeps the same triangle, so the sampled
        // pixel is inside it either way. The flat triangle below is treated alike.
        if (!c.clockwise) std::swap(tri[1], tri[2]);
        pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColourVertex)),
                  D3D_OK);
        // The same winding in screen space.
        ScreenVertex flat[3] = {{600, 700, 0.5f, 1, 0xffffffff, 0, 0},
                                {600, 600, 0.5f, 1, 0xffffffff, 0, 0},
                                {700, 700, 0.5f, 1, 0xffffffff, 0, 0}};
        if (!c.clockwise) std::swap(flat[1], flat[2]);
        pDevice->SetFVF(kScreenFvf);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, flat, sizeof(ScreenVertex)),
                  D3D_OK);
        Show();
        // A culled triangle leaves the black of the clear. The same expectation serves both
        // triangles, since they share one winding in each case.
        const Rgb expected = c.drawn ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        EXPECT_TRUE(Near(Pixel(440, 440), expected, 0))
            << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
        EXPECT_TRUE(Near(Pixel(620, 690), expected, 0))
            << "screen, cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
    }
}

// Puts a white square at several distances and checks how much of it the blue fog leaves. Linear
// fog keeps (end - distance) / (end - start), limited to 0 to 1: with 10 and 50, distance 30
// leaves 20 / 40 = 0.5. Exponential fog keeps exp(-density * distance) and ignores start and end.
TEST_F(GlDeviceTest, FogBlendsToItsColourWithDistance) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_FOGCOLOR, 0xff0000ff);
    struct Case {
        DWORD mode;
        float start, end, density, distance;
        float visible;  // fraction of the object's own colour left
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, 10, 50, 0, 10, 1.0f},
        {D3DFOG_LINEAR, 10, 50, 0, 30, 0.5f},
        {D3DFOG_LINEAR, 10, 50, 0, 40, 0.25f},
        {D3DFOG_LINEAR, 10, 50, 0, 80, 0.0f},
        {D3DFOG_EXP, 100, 300, 0.05f, 20, std::exp(-1.0f)},
        {D3DFOG_EXP, 100, 300, 0.05f, 40, std::exp(-2.0f)},
        {D3DFOG_EXP, 100, 300, 0.0f, 200, 1.0f},  // the game's default: density 0 fogs nothing
    };
    for (const Case& c : cases) {
        pDevice->SetRenderState(D3DRS_FOGVERTEXMODE, c.mode);
        // SetRenderState takes a DWORD, and Direct3D expects float states as their bit pattern in
        // it. A plain numeric conversion would turn 0.05 into 0.
        pDevice->SetRenderState(D3DRS_FOGSTART, Bits(c.start));
        pDevice->SetRenderState(D3DRS_FOGEND, Bits(c.end));
        pDevice->SetRenderState(D3DRS_FOGDENSITY, Bits(c.density));
        Begin();
        // The half size grows with the distance, so the square keeps the same size on screen,
        // about 185 pixels either way from the centre. Distance then affects nothing but the fog.
        FacingQuad(c.distance * 0.2f, c.distance, 0xffffffff);
        Show();
        // White and the blue fog both have full blue, so blue stays 255 while red and green fall
        // with visibility. At 0.25 the value is 63.75 + 0.5, cut to 64.
        const int v = static_cast<int>(255 * c.visible + 0.5f);
        EXPECT_TRUE(Near(Pixel(512, 384), {v, v, 255}, 5))
            << "mode " << c.mode << " at distance " << c.distance;
    }
    // Fog off leaves the colour alone.
    pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    Begin();
    FacingQuad(16, 80, 0xffffffff);
    Show();
    EXPECT_TRUE(Near(Pixel(512, 384), {255, 255, 255}, 0));
}

// Renders one quad per case and compares it with the stage arithmetic done by hand. Modulate
// multiplies channels as fractions: texture {255, 128, 0} times diffuse {128, 255, 255} gives
// {128, 128, 0}. Blending by diffuse alpha 0x40, about a quarter, gives 255 * 0.25 = 64 red and
// 255 * 0.75 = 191 blue.
TEST_F(GlDeviceTest, TextureStagesCombineAsAsked) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Textures of a single texel return one colour at any coordinate, so filtering and addressing
    // can't affect the results. The texel is {255, 128, 0}; its half-strength green makes
    // multiplication and complement visible.
    IDirect3DTexture9* pRed = MakeTexture(1, 1, {0xffff8000});
    IDirect3DTexture9* pCyan = MakeTexture(1, 1, {0xff00ffff});
    struct Case {
        const char* what;
        DWORD op, arg1, arg2;
        D3DCOLOR diffuse;
        bool secondStage;
        Rgb expected;
    };
    const Case cases[] = {
        {"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xff80ffff, false,
         {128, 128, 0}},
        {"select texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xff0000ff, false,
         {255, 128, 0}},
        {"select diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xff0000ff, false,
         {0, 0, 255}},
        {"disabled", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xff00ff00, false,
         {0, 255, 0}},
        {"blend by diffuse alpha", D3DTOP_BLENDDIFFUSEALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0x400000ff, false, {64, 32, 191}},
        {"texture factor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0xff000000, false,
         {16, 32, 48}},
        {"complemented texture", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT,
         D3DTA_DIFFUSE, 0xff000000, false, {0, 127, 255}},
        {"second stage modulates the first", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE,
         0xff000000, true, {0, 128, 0}},
    };
    // Read by the case that selects D3DTA_TFACTOR: 0x10, 0x20 and 0x30 are 16, 32 and 48.
    pDevice->SetRenderState(D3DRS_TEXTUREFACTOR, 0xff102030);
    for (const Case& c : cases) {
        pDevice->SetTexture(0, pRed);
        pDevice->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
        if (c.secondStage) {
            pDevice->SetTexture(1, pCyan);
            pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            // D3DTA_CURRENT is what stage 0 produced, so the cyan texture multiplies {255, 128, 0}
            // into {0, 128, 0}.
            pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        } else {
            // Stage 1 is set explicitly in both branches, so a case doesn't depend on what the one
            // before it left behind.
            pDevice->SetTexture(1, nullptr);
            pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
        Begin();
        ScreenQuad(100, 100, 300, 300, c.diffuse);
        Show();
        EXPECT_TRUE(Near(Pixel(200, 200), c.expected, 2)) << c.what;
    }
    // A bound texture is also referenced by the device. Unbinding first lets the Release calls
    // below drop the last references.
    pDevice->SetTexture(0, nullptr);
    pDevice->SetTexture(1, nullptr);
    pRed->Release();
    pCyan->Release();
}

// A managed texture once drawn lives in OpenGL; locking any of its levels
// afterwards still gives exactly the bytes it was filled with, and a texel
// written then is what the next draw shows.
TEST_F(GlDeviceTest, ManagedTexturesLockToTheirTexelsAfterTheyWereDrawn) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point sampling with mipmapping off shows the texels of level 0 unmixed, which the exact
    // comparison with pure red needs.
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    struct Case {
        const char* what;
        D3DFORMAT format;
        UINT bytesPerPixel;
        // Texels are given as raw bytes in memory order. For the 32-bit formats that is blue,
        // green, red, then alpha or the unused byte, so pure red is 00 00 ff ff. In R5G6B5 it is
        // 0xf800, stored as 00 f8.
        std::vector<uint8_t> level0;  // 2x2 texels, rows packed
        std::vector<uint8_t> level1;  // 1x1
        std::vector<uint8_t> red;     // one texel that shows pure red, or none
    };
    // The X8R8G8B8 rows check that the unused byte comes back as written even though it means
    // nothing for drawing. In the third row it is 0 in the red texel, which must still show as
    // opaque red. L8 can't hold red, so its last list is empty and the rewriting step is skipped.
    const Case cases[] = {
        {"A8R8G8B8, alpha of every kind", D3DFMT_A8R8G8B8, 4,
         {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7f, 0x70, 0x80, 0x90, 0xff, 0x01, 0x02, 0x03, 0x80},
         {0xaa, 0xbb, 0xcc, 0x33},
         {0x00, 0x00, 0xff, 0xff}},
        {"X8R8G8B8 with the unused byte at 0xFF", D3DFMT_X8R8G8B8, 4,
         {0x10, 0x20, 0x30, 0xff, 0x40, 0x50, 0x60, 0xff, 0x70, 0x80, 0x90, 0xff, 0x01, 0x02, 0x03, 0xff},
         {0xaa, 0xbb, 0xcc, 0xff},
         {0x00, 0x00, 0xff, 0xff}},
        {"X8R8G8B8 with other unused bytes", D3DFMT_X8R8G8B8, 4,
         {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x12, 0x70, 0x80, 0x90, 0xff, 0x01, 0x02, 0x03, 0x34},
         {0xaa, 0xbb, 0xcc, 0x56},
         {0x00, 0x00, 0xff, 0x00}},
        {"L8", D3DFMT_L8, 1, {0x00, 0x7f, 0x80, 0xff}, {0x42}, {}},
        {"R5G6B5", D3DFMT_R5G6B5, 2, {0x01, 0x00, 0xe0, 0x07, 0x1f, 0x00, 0x34, 0x12}, {0x78, 0x56},
         {0x00, 0xf8}},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* t = nullptr;
        // A 2 by 2 texture with two levels: level 0 holds four texels and level 1 a single one.
        ASSERT_EQ(pDevice->CreateTexture(2, 2, 2, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK)
            << c.what;
        // Fills one level from tightly packed bytes. The number of rows follows from the size of
        // the vector: 8 bytes at 2 texels of 2 bytes each are two rows. An ASSERT inside leaves
        // the lambda, not the test.
        auto write = [&](UINT level, UINT width, const std::vector<uint8_t>& bytes) {
            D3DLOCKED_RECT lr;
            ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK) << c.what;
            const size_t row = width * c.bytesPerPixel;
            for (size_t y = 0; y * row < bytes.size(); y++)
                std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &bytes[y * row], row);
            ASSERT_EQ(t->UnlockRect(level), D3D_OK) << c.what;
        };
        // Reads a level back and compares it with the packed bytes. It is locked as read-only, so
        // this lock announces no change to the texture.
        auto expectLevel = [&](UINT level, UINT width, const std::vector<uint8_t>& bytes) {
            D3DLOCKED_RECT lr;
            ASSERT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK) << c.what;
            const size_t row = width * c.bytesPerPixel;
            std::vector<uint8_t> got;
            for (size_t y = 0; y * row < bytes.size(); y++) {
                const uint8_t* p = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch;
                // Takes just the texel bytes of the row. Padding between rows has no defined
                // content and must stay out of the comparison.
                got.insert(got.end(), p, p + row);
            }
            EXPECT_EQ(got, bytes) << c.what << ", level " << level;
            ASSERT_EQ(t->UnlockRect(level), D3D_OK) << c.what;
        };
        write(0, 2, c.level0);
        write(1, 1, c.level1);
        pDevice->SetTexture(0, t);
        Begin();
        ScreenQuad(100, 100, 300, 300, 0xffffffff);
        Show();
        // Level 1 was not sampled by the draw, yet it must come back intact as well as level 0.
        expectLevel(1, 1, c.level1);
        expectLevel(0, 2, c.level0);
        if (!c.red.empty()) {
            std::vector<uint8_t> level0 = c.level0;
            // Replaces the top-left texel. On the quad from 100 to 300 it covers the pixels 100 to
            // 199 both ways, so (150, 150) shows it.
            std::copy(c.red.begin(), c.red.end(), level0.begin());
            write(0, 2, level0);
            Begin();
            ScreenQuad(100, 100, 300, 300, 0xffffffff);
            Show();
            EXPECT_TRUE(Near(Pixel(150, 150), {255, 0, 0}, 0)) << c.what;
            expectLevel(0, 2, level0);
            // Writing level 0 must not rebuild the smaller level from it: level 1 still holds its
            // own bytes.
            expectLevel(1, 1, c.level1);
        }
        pDevice->SetTexture(0, nullptr);
        t->Release();
    }
}

// Blends white over black, so the grey that appears is the alpha that left the texture stage. Two
// halves multiplied give 0x80 * 0x80 / 255, about 64. In the X8R8G8B8 case the top byte is 0 but
// the format has no alpha, so it counts as fully opaque and shows 255.
TEST_F(GlDeviceTest, StageAlphaAndTextureAlphaReachTheBlend) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    struct Case {
        const char* what;
        D3DFORMAT format;
        uint32_t texel;
        DWORD alphaOp;
        D3DCOLOR diffuse;
        int expected;  // grey level over black
    };
    const Case cases[] = {
        {"texture alpha", D3DFMT_A8R8G8B8, 0x40ffffff, D3DTOP_SELECTARG1, 0xffffffff, 64},
        {"texture times diffuse alpha", D3DFMT_A8R8G8B8, 0x80ffffff, D3DTOP_MODULATE, 0x80ffffff,
         64},
        {"blend by diffuse alpha", D3DFMT_A8R8G8B8, 0xffffffff, D3DTOP_BLENDDIFFUSEALPHA,
         0x40ffffff, 112},  // 1 * 0.25 + 0.25 * 0.75
        {"no alpha in X8R8G8B8", D3DFMT_X8R8G8B8, 0x00ffffff, D3DTOP_SELECTARG1, 0xffffffff,
         255},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* pTexture = MakeTexture(1, 1, {c.texel}, c.format);
        pDevice->SetTexture(0, pTexture);
        // Colour comes from the texture, which is white in every case. Grey differences can then
        // come from alpha alone.
        pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, c.alphaOp);
        pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        Begin();
        ScreenQuad(100, 100, 300, 300, c.diffuse);
        Show();
        EXPECT_TRUE(Near(Pixel(200, 200), {c.expected, c.expected, c.expected}, 2)) << c.what;
        pDevice->SetTexture(0, nullptr);
        pTexture->Release();
    }
}

// Stretches a two-texel texture over 400 pixels with u running from 0 to 2, so a texel is 100
// pixels wide. Wrapping repeats red and green; clamping holds the last texel, green, for all of u
// beyond 1.
TEST_F(GlDeviceTest, SamplerAddressModesWrapOrClamp) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* pTexture = MakeTexture(2, 1, {0xffff0000, 0xff00ff00});
    pDevice->SetTexture(0, pTexture);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const Rgb red{255, 0, 0}, green{0, 255, 0};
    struct Case {
        DWORD address;
        Rgb quarters[4];
    };
    const Case cases[] = {{D3DTADDRESS_WRAP, {red, green, red, green}},
                          {D3DTADDRESS_CLAMP, {red, green, green, green}}};
    for (const Case& c : cases) {
        pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, c.address);
        Begin();
        ScreenQuad(0, 0, 400, 100, 0xffffffff, 0.5f, 2.0f, 1.0f);
        Show();
        for (int q = 0; q < 4; q++) {
            // The samples at 50, 150, 250 and 350 have u of 0.25, 0.75, 1.25 and 1.75. Within the
            // texture these are texel centres, as far as possible from a colour change.
            EXPECT_TRUE(Near(Pixel(50 + 100 * q, 50), c.quarters[q], 0))
                << "address " << c.address << " quarter " << q;
        }
    }
    pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}

// Draws red with alpha 0x80 over opaque blue for a set of factor pairs. The result is source * src
// + target * dest, limited to 255. With D3DBLEND_DESTCOLOR the red is multiplied by the target's
// red, which is 0, so the result is black; the inverse factor is 1 there and keeps the red whole.
TEST_F(GlDeviceTest, AlphaBlendFactorsMixWithTheTarget) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // Takes alpha from the vertex colour as well, so the 0x80 of the quad reaches the blend
    // factors.
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    struct Case {
        DWORD src, dest;
        Rgb expected;  // red at alpha 0.5 over blue
    };
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, {128, 0, 128}},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, {128, 0, 255}},  // the particles' additive blend
        {D3DBLEND_ONE, D3DBLEND_ONE, {255, 0, 255}},
        {D3DBLEND_ZERO, D3DBLEND_ONE, {0, 0, 255}},
        {D3DBLEND_ONE, D3DBLEND_ZERO, {255, 0, 0}},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, {0, 0, 0}},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ZERO, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        pDevice->SetRenderState(D3DRS_SRCBLEND, c.src);
        pDevice->SetRenderState(D3DRS_DESTBLEND, c.dest);
        Begin(0xff0000ff);
        ScreenQuad(100, 100, 300, 300, 0x80ff0000);
        Show();
        EXPECT_TRUE(Near(Pixel(200, 200), c.expected, 1)) << c.src << " " << c.dest;
    }
    // With blending off the source replaces the target.
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Chosen so that blending left on by mistake would show: this source factor would halve the
    // red, where the check asks for the full 255.
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Begin(0xff0000ff);
    ScreenQuad(100, 100, 300, 300, 0x80ff0000);
    Show();
    EXPECT_TRUE(Near(Pixel(200, 200), {255, 0, 0}, 0));
}

// Draws a near quad at depth 0.2 and then a far one at 0.8 on the same spot. With test and writes
// on, the far one loses. Without the test the last drawn wins, and without writes the far quad
// meets the cleared 1.0 instead of 0.2 and passes.
TEST_F(GlDeviceTest, DepthTestAndWritesFollowTheirStates) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    struct Case {
        DWORD zEnable, zWrite;
        Rgb expected;  // near red drawn first, far green second
    };
    const Case cases[] = {{D3DZB_TRUE, TRUE, {255, 0, 0}},
                          {D3DZB_FALSE, TRUE, {0, 255, 0}},
                          {D3DZB_TRUE, FALSE, {0, 255, 0}}};
    for (const Case& c : cases) {
        pDevice->SetRenderState(D3DRS_ZENABLE, c.zEnable);
        pDevice->SetRenderState(D3DRS_ZWRITEENABLE, c.zWrite);
        Begin();
        ScreenQuad(100, 100, 300, 300, 0xffff0000, 0.2f);
        ScreenQuad(100, 100, 300, 300, 0xff00ff00, 0.8f);
        Show();
        EXPECT_TRUE(Near(Pixel(200, 200), c.expected, 0)) << c.zEnable << " " << c.zWrite;
    }
}

// Width of the lit run of pixels through (x, y) along the row.
int RunWidth(const std::vector<uint8_t>& frame, int x, int y) {
    // Green above half brightness counts as lit, which suits the white points drawn on black. The
    // row is taken to be 1024 pixels wide, and the loops below stop at 0 and 1023.
    auto lit = [&](int px) { return testsupport::PixelOf(frame, px, y).g > 128; };
    // A start pixel that is dark has no run around it. Returning 0 makes a missing point fail the
    // caller's width check.
    if (!lit(x)) return 0;
    int left = x, right = x;
    while (left > 0 && lit(left - 1)) left--;
    while (right < 1023 && lit(right + 1)) right++;
    // Both ends belong to the run, hence the 1: from 493 to 530 are 38 pixels.
    return right - left + 1;
}

// Scaled points are viewport height * size / sqrt(A + B * D + C * D * D) pixels wide, where D is
// the distance. With A = B = 0 and C = 1 this becomes 768 * size / D, so size 0.1 at distance 2
// gives 38.4. Without scaling the size is taken in pixels directly.
TEST_F(GlDeviceTest, PointSpritesTakeTheirSizeFromThePointScale) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // The particle system's dynamic buffer, written as it writes it.
    IDirect3DVertexBuffer9* vb = nullptr;
    const DWORD usage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS;
    ASSERT_EQ(pDevice->CreateVertexBuffer(64 * sizeof(ColourVertex), usage,
                                          D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &vb,
                                          nullptr),
              D3D_OK);
    struct Case {
        BOOL scale;
        float size, distance;
        float expectedWidth;
    };
    const Case cases[] = {
        {TRUE, 0.1f, 2.0f, 768 * 0.1f / 2.0f},  // 38.4 pixels
        {TRUE, 0.1f, 4.0f, 768 * 0.1f / 4.0f},  // half as wide twice as far
        {FALSE, 12.0f, 4.0f, 12.0f},            // unscaled sizes are pixels
    };
    // Index of the vertex slot used by the current case. It grows by one per case, so three of the
    // buffer's 64 slots are used.
    UINT batch = 0;
    for (const Case& c : cases) {
        pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        pDevice->SetRenderState(D3DRS_POINTSCALEENABLE, c.scale);
        pDevice->SetRenderState(D3DRS_POINTSIZE, Bits(c.size));
        pDevice->SetRenderState(D3DRS_POINTSIZE_MIN, Bits(1.0f));
        pDevice->SetRenderState(D3DRS_POINTSCALE_A, Bits(0.0f));
        pDevice->SetRenderState(D3DRS_POINTSCALE_B, Bits(0.0f));
        pDevice->SetRenderState(D3DRS_POINTSCALE_C, Bits(1.0f));
        void* p = nullptr;
        // The first lock discards the old contents. Later ones use D3DLOCK_NOOVERWRITE, a promise
        // not to touch vertices that earlier draws may still be reading; it holds because each
        // case writes to a fresh slot.
        ASSERT_EQ(vb->Lock(batch * sizeof(ColourVertex), sizeof(ColourVertex), &p,
                           batch == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE),
                  D3D_OK);
        *static_cast<ColourVertex*>(p) = ColourVertex{0, 0, c.distance, 0xffffffff};
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        Begin();
        pDevice->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
        pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        // Starts at the slot just written. Starting at 0 would draw the first case's point again.
        ASSERT_EQ(pDevice->DrawPrimitive(D3DPT_POINTLIST, batch, 1), D3D_OK);
        Show();
        // A run is a whole number of pixels while the expected width may be fractional, such as
        // 38.4, so 1.5 pixels of difference are allowed.
        EXPECT_NEAR(RunWidth(frame, 512, 384), c.expectedWidth, 1.5)
            << "size " << c.size << " at " << c.distance;
        batch++;
    }
    // The device holds a reference to the bound stream, so it is unbound before the buffer is
    // released.
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

// The vertex carries no texture coordinates: enabling point sprites makes the device generate them
// across the point. A 40 pixel point centred at (512, 384) spans y from about 364 to 404, so 374
// and 394 fall in the middle of the upper and lower texel.
TEST_F(GlDeviceTest, PointSpritesSpanTheirTextureTopDown) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    IDirect3DTexture9* pTexture = MakeTexture(1, 2, {0xffff0000, 0xff00ff00});
    pDevice->SetTexture(0, pTexture);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_POINTSIZE, Bits(40.0f));
    Begin();
    const ColourVertex point{0, 0, 5, 0xffffffff};
    pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
    Show();
    EXPECT_TRUE(Near(Pixel(512, 374), {255, 0, 0}, 0));  // v = 0 at the top
    EXPECT_TRUE(Near(Pixel(512, 394), {0, 255, 0}, 0));
    pDevice->SetTexture(0, nullptr);
    pTexture->Release();
}

// Marks the stencil with a clockwise and a counter-clockwise triangle, then makes the counts
// visible by drawing full-screen quads through a stencil test. A single two-sided pass and two
// culled passes must leave the same counts.
TEST_F(GlDeviceTest, StencilCountsFrontAndBackFacesInOneOrTwoPasses) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    D3DCAPS9 caps;
    ASSERT_EQ(pDevice->GetDeviceCaps(&caps), D3D_OK);
    // The two-sided half of the test depends on this capability, so the test stops here if the
    // device doesn't report it.
    ASSERT_TRUE(caps.StencilCaps & D3DSTENCILCAPS_TWOSIDED);
    const ScreenVertex clockwise[3] = {{100, 300, 0.5f, 1, 0xffffffff, 0, 0},
                                       {100, 100, 0.5f, 1, 0xffffffff, 0, 0},
                                       {300, 300, 0.5f, 1, 0xffffffff, 0, 0}};
    const ScreenVertex counter[3] = {{500, 300, 0.5f, 1, 0xffffffff, 0, 0},
                                     {700, 300, 0.5f, 1, 0xffffffff, 0, 0},
                                     {500, 100, 0.5f, 1, 0xffffffff, 0, 0}};
    auto drawBoth = [&] {
        pDevice->SetFVF(kScreenFvf);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(ScreenVertex)),
                  D3D_OK);
        ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, counter, sizeof(ScreenVertex)),
                  D3D_OK);
    };
    // The two ways the shadow volume marks the stencil buffer.
    for (const bool twoSided : {true, false}) {
        // Clears by hand because Begin sets the stencil to 0. Starting from 1 keeps the three
        // outcomes apart: 2 where a clockwise face was drawn, 0 for a counter-clockwise one and 1
        // where nothing was.
        ASSERT_EQ(pDevice->Clear(0, nullptr,
                                 D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                 0xff000000, 1.0f, 1),
                  D3D_OK);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        // Clockwise faces add one, counter-clockwise ones take one away, and
        // nothing reaches the colour buffer.
        pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
        pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
        pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
        pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
        // The triangles are tested against depth but leave it unchanged, so the depth buffer still
        // holds the cleared 1.0 when the quads are drawn.
        pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        if (twoSided) {
            // Both faces have to be rasterised in the single pass. Any culling would drop one
            // triangle before it reached the stencil.
            pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            pDevice->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
            // The CCW states apply to counter-clockwise faces while two-sided mode is on.
            // Clockwise faces keep using the ordinary states set above.
            pDevice->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
            pDevice->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
            drawBoth();
            pDevice->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
        } else {
            // The first pass draws the clockwise triangle and adds. The second culls the other way
            // round and subtracts, so either pass touches one of the two triangles.
            pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
            drawBoth();
            pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
            pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
            drawBoth();
        }
        // Show: green where the count is 2, red where it is 0.
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        // Colour writes were off while counting and have to be back on before the quads, or the
        // frame would stay black.
        pDevice->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
        // Showing must not alter the counts: the green quad leaves them as they are for the red
        // quad's test that follows.
        pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
        pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
        pDevice->SetRenderState(D3DRS_STENCILREF, 2);
        ScreenQuad(0, 0, 1024, 768, 0xff00ff00);
        pDevice->SetRenderState(D3DRS_STENCILREF, 0);
        ScreenQuad(0, 0, 1024, 768, 0xffff0000);
        pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        Show();
        // The pixels lie inside the clockwise triangle, inside the counter-clockwise one and
        // outside both. The last still has its count of 1, which matches neither quad, so it stays
        // black.
        EXPECT_TRUE(Near(Pixel(150, 250), {0, 255, 0}, 0)) << (twoSided ? "one pass" : "two");
        EXPECT_TRUE(Near(Pixel(550, 250), {255, 0, 0}, 0)) << (twoSided ? "one pass" : "two");
        EXPECT_TRUE(Near(Pixel(900, 600), {0, 0, 0}, 0)) << (twoSided ? "one pass" : "two");
    }
}

// Enlarges a 4 by 2 picture to 1024 by 768, so each texel becomes a block of 256 by 384 pixels. It
// then copies a single texel into a small rectangle.
TEST_F(GlDeviceTest, StretchRectScalesASurfaceOverTheBackBuffer) {
    IDirect3DSurface9* pPicture = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                   &pPicture, nullptr),
              D3D_OK);
    const uint32_t texels[8] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff,
                                0xff000000, 0xffffff00, 0xff00ffff, 0xff808080};
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pPicture->LockRect(&lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; y++) {
        // A row is four texels of 4 bytes, 16 in all. The target steps by the pitch and the source
        // by four texels.
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, texels + 4 * y, 16);
    }
    ASSERT_EQ(pPicture->UnlockRect(), D3D_OK);
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    Begin(0xff373737);
    ASSERT_EQ(pDevice->StretchRect(pPicture, nullptr, pBack, nullptr, D3DTEXF_NONE), D3D_OK);
    Show();
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            const Rgb expected = RgbOf(texels[4 * y + x]);
            // Block corners and middles: no filtering blurs the edges.
            EXPECT_TRUE(Near(Pixel(256 * x, 384 * y), expected, 0)) << x << "," << y;
            EXPECT_TRUE(Near(Pixel(256 * x + 255, 384 * y + 383), expected, 0)) << x << "," << y;
            EXPECT_TRUE(Near(Pixel(256 * x + 128, 384 * y + 192), expected, 0)) << x << "," << y;
        }
    }
    // Part of the picture onto part of the back buffer.
    const RECT source{1, 0, 2, 1};  // the green texel
    // RECT edges on the right and bottom are exclusive, so the target is x 10 to 109 and y 20 to
    // 69. The pixels just past it must keep the grey 55 of the clear.
    const RECT dest{10, 20, 110, 70};
    Begin(0xff373737);
    ASSERT_EQ(pDevice->StretchRect(pPicture, &source, pBack, &dest, D3DTEXF_NONE), D3D_OK);
    Show();
    EXPECT_TRUE(Near(Pixel(10, 20), {0, 255, 0}, 0));
    EXPECT_TRUE(Near(Pixel(109, 69), {0, 255, 0}, 0));
    EXPECT_TRUE(Near(Pixel(110, 69), {55, 55, 55}, 0));
    EXPECT_TRUE(Near(Pixel(109, 70), {55, 55, 55}, 0));
    pBack->Release();
    pPicture->Release();
}

// A picture loaded into a surface and shown whole is still the picture when
// it is next locked, and what is written into it then is what shows next.
TEST_F(GlDeviceTest, APictureShownWholeStaysInItsSurface) {
    const imgtest::Picture pic = imgtest::Pattern(4, 2);
    const std::string path = ::testing::TempDir() + "shown_whole.bmp";
    {
        // The inner scope closes the stream, which flushes the file before it is loaded below.
        // Binary mode keeps line-end translation from altering the picture's bytes.
        std::ofstream out(path, std::ios::binary);
        out << imgtest::Bmp24(pic);
    }
    IDirect3DSurface9* pPicture = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &pPicture, nullptr),
              D3D_OK);
    // No filter copies the pixels one to one, and a colour key of 0 turns keying off, so the
    // surface should hold the picture's exact colours.
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(pPicture, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_NONE, 0,
                                       nullptr),
              D3D_OK);
    // The surface has its own copy of the pixels by now, and nothing later reads the file.
    std::remove(path.c_str());
    // Shows the surface and compares the middle of each 256 by 384 block with the expected texels.
    // The surface is shown twice in a row for the same contents, so a first showing that used up
    // or altered them would be noticed.
    auto showAndCheck = [&](const std::vector<uint32_t>& texels, const char* when) {
        ASSERT_NO_FATAL_FAILURE(ShowStretched(pPicture));
        for (int y = 0; y < 2; y++) {
            for (int x = 0; x < 4; x++) {
                const Rgb expected = RgbOf(texels[4 * y + x]);
                EXPECT_TRUE(Near(Pixel(256 * x + 128, 384 * y + 192), expected, 0)) << when << " " << x << "," << y;
            }
        }
    };
    // The expected contents, changed in parallel with the surface further down.
    std::vector<uint32_t> texels = pic.argb;
    ASSERT_NO_FATAL_FAILURE(showAndCheck(texels, "loaded"));
    ASSERT_NO_FATAL_FAILURE(showAndCheck(texels, "shown again"));
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pPicture->LockRect(&lr, nullptr, 0), D3D_OK);
    for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 4; x++) {
            const uint32_t got =
                reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x];
            // The top byte means nothing in X8R8G8B8, so the comparison masks it out.
            EXPECT_EQ(got & 0xFFFFFF, texels[4 * y + x] & 0xFFFFFF) << x << "," << y;
        }
    }
    // Second row, fourth column, which is index 4 * 1 + 3 = 7 in the packed list of expected
    // texels.
    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + lr.Pitch)[3] = 0xffff0000;
    texels[7] = 0xffff0000;
    ASSERT_EQ(pPicture->UnlockRect(), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(showAndCheck(texels, "written"));
    ASSERT_NO_FATAL_FAILURE(showAndCheck(texels, "written, shown again"));
    pPicture->Release();
}

// Copies a 2 by 2 bitmap from system memory to (10, 20) without scaling. It must fill exactly x 10
// to 11 and y 20 to 21, so the checks at x = 12 and y = 22 expect black.
TEST_F(GlDeviceTest, UpdateSurfaceCopiesPixelsExactlyWhereAsked) {
    IDirect3DSurface9* pBitmap = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(2, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &pBitmap, nullptr),
              D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pBitmap->LockRect(&lr, nullptr, 0), D3D_OK);
    uint32_t* row0 = static_cast<uint32_t*>(lr.pBits);
    // The second row begins one pitch in bytes after the first. Adding 2 texels to row0 would be
    // right just when rows have no padding.
    uint32_t* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + lr.Pitch);
    row0[0] = 0xffff0000, row0[1] = 0xff00ff00, row1[0] = 0xff0000ff, row1[1] = 0xffffffff;
    ASSERT_EQ(pBitmap->UnlockRect(), D3D_OK);
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    Begin(0xff000000);
    const POINT at{10, 20};
    ASSERT_EQ(pDevice->UpdateSurface(pBitmap, nullptr, pBack, &at), D3D_OK);
    Show();
    EXPECT_TRUE(Near(Pixel(10, 20), {255, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(11, 20), {0, 255, 0}, 0));
    EXPECT_TRUE(Near(Pixel(10, 21), {0, 0, 255}, 0));
    EXPECT_TRUE(Near(Pixel(11, 21), {255, 255, 255}, 0));
    EXPECT_TRUE(Near(Pixel(12, 20), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(Pixel(10, 22), {0, 0, 0}, 0));
    pBack->Release();
    pBitmap->Release();
}

// Draws a square from a vertex and an index buffer, then checks that the desktop mode is still
// 1024 by 768.
TEST_F(GlDeviceTest, IndexedDrawsFromBuffersAndTheWholeWindowFillsTheDesktop) {
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(pDevice->CreateVertexBuffer(4 * sizeof(ColourVertex), D3DUSAGE_WRITEONLY,
                                          D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &vb,
                                          nullptr),
              D3D_OK);
    ASSERT_EQ(pDevice->CreateIndexBuffer(6 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                         D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    const ColourVertex corners[4] = {{-1, 1, 5, 0xffff00ff}, {1, 1, 5, 0xffff00ff},
                                     {-1, -1, 5, 0xffff00ff}, {1, -1, 5, 0xffff00ff}};
    std::memcpy(p, corners, sizeof corners);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    // Both triangles, 0-1-2 and 2-1-3, are clockwise and share the diagonal from top-right to
    // bottom-left. The two magenta samples sit on either side of it, so a missing triangle is
    // noticed.
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};  // the terrain's split of a cell
    std::memcpy(p, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    Begin();
    pDevice->SetStreamSource(0, vb, 0, sizeof(ColourVertex));
    pDevice->SetIndices(ib);
    pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // The arguments after the base vertex and the lowest index are 4 vertices, first index 0 and 2
    // triangles, which consume all six indices.
    ASSERT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    Show();
    EXPECT_TRUE(Near(Pixel(470, 350), {255, 0, 255}, 0));
    EXPECT_TRUE(Near(Pixel(550, 420), {255, 0, 255}, 0));
    EXPECT_TRUE(Near(Pixel(100, 100), {0, 0, 0}, 0));
    D3DDISPLAYMODE mode;
    ASSERT_EQ(pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Width, 1024u);  // the virtual display's desktop, not switched
    EXPECT_EQ(mode.Height, 768u);
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    pDevice->SetIndices(nullptr);
    ib->Release();
    vb->Release();
}

// Clearing, drawing and ending the scene still have to succeed once the window is gone; Present is
// where the loss is reported. The scene is ended and presented by hand here because a failing
// Present is the expected result.
TEST_F(GlDeviceTest, ADeviceOutlivingItsWindowFailsSafely) {
    // The game's order at exit: the window goes, then the device is released.
    IDirect3DTexture9* pTexture = MakeTexture(1, 1, {0xffffffff});
    pDevice->SetTexture(0, pTexture);
    ASSERT_TRUE(DestroyWindow(hWnd));
    Begin();
    ScreenQuad(0, 0, 10, 10, 0xffffffff);
    ASSERT_EQ(pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    pDevice->SetTexture(0, nullptr);
    // The line above drops the device's reference, so this one is the last. A count of 0 shows
    // that resources can still be let go after the device is lost.
    EXPECT_EQ(pTexture->Release(), 0u);
}

TEST_F(GlDeviceTest, AHeadlessWindowGetsNoOpenGLDevice) {
    // Has to be called before the window is created, since it is that window the device is then
    // asked to use.
    UseHeadlessWindows(true);
    HWND headless = CreateWindowEx(0, "Treadmoor", "Treadmoor", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                   480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(headless, nullptr);
    D3DPRESENT_PARAMETERS pp;
    ZeroMemory(&pp, sizeof pp);
    pp.BackBufferWidth = 1024;
    pp.BackBufferHeight = 768;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = headless;
    IDirect3DDevice9* p = nullptr;
    // Creation must be refused with this particular code, and p, which starts as null, must still
    // be null afterwards.
    EXPECT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, headless, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &pp, &p),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
}

}  // namespace
