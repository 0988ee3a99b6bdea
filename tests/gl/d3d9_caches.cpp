// What the OpenGL device keeps between draws (buffer objects, converted
// surfaces, texture bindings and sampling, combiners, the material, write
// masks, fog) must follow every change: each case draws a frame, changes one
// thing, possibly behind the device's back, draws again and reads both frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "support/gl_device.h"
#include "support/matrices.h"
#include "support/sprite_vertex.h"

using namespace platform::testing;

namespace {

using testsupport::Bits;
using testsupport::Near;
using testsupport::Rgb;

using ScreenVertex = testsupport::SpriteVertex;  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
// Describes ScreenVertex to Direct3D field for field: four floats of position, a colour and one
// texture coordinate pair. The draws pass sizeof(ScreenVertex) as the stride, so a field added to
// one must be added to the other. XYZRHW positions are already in pixels, so no matrix and no
// lighting touches them.
const DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
const UINT kQuadBytes = 4 * sizeof(ScreenVertex);

struct LitVertex {  // D3DFVF_XYZ | D3DFVF_NORMAL, and D3DFVF_DIFFUSE in the coloured kind
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR colour;
};

const D3DCOLOR kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff;
// Grey of 0x20, which is the 32 in kBackRgb. A point that expects it says that nothing was drawn
// there, and being neither black nor a colour the draws use, it cannot be mistaken for either.
const D3DCOLOR kBackground = 0xff202020;

// A screen rectangle as a strip, the whole texture over it.
void WriteQuad(ScreenVertex* q, float x0, float y0, float x1, float y1, D3DCOLOR colour) {
    // Strip order is top left, top right, bottom left, bottom right, which runs clockwise on the
    // screen and so survives Direct3D's default culling. WriteIndices relies on the same order.
    q[0] = {x0, y0, 0.5f, 1, colour, 0, 0};
    q[1] = {x1, y0, 0.5f, 1, colour, 1, 0};
    q[2] = {x0, y1, 0.5f, 1, colour, 0, 1};
    q[3] = {x1, y1, 0.5f, 1, colour, 1, 1};
}

// The left and the right half of the frame.
void WriteHalves(ScreenVertex* q, D3DCOLOR left, D3DCOLOR right) {
    // Fills eight vertices, so q must have room for two quads. The halves meet at x = 512, and the
    // cases sample them at x = 200 and x = 800, well away from the seam.
    WriteQuad(q, 0, 0, 512, 768, left);
    WriteQuad(q + 4, 512, 0, 1024, 768, right);
}

class GlCacheTest : public testsupport::GlDeviceTest {
public:
    IDirect3DDevice9* Device() const { return pDevice; }
    // What a case makes; released after it.
    IDirect3DVertexBuffer9* pVertices = nullptr;
    IDirect3DIndexBuffer9* pIndices = nullptr;
    IDirect3DTexture9* pTextures[2] = {};
    IDirect3DSurface9* pSurfaces[2] = {};
    // SetUp takes a reference to the back buffer here and TearDown gives it back before the device
    // closes; the copies use it as their target.
    IDirect3DSurface9* pBack = nullptr;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice(D3DFMT_D24S8));
        const D3DXMATRIX identity = testsupport::Identity();
        // A plain perspective view down +z.
        D3DMATRIX projection;
        // Starts from zero, since only five entries of the matrix are set. The angle is 45
        // degrees, so yScale is about 2.414 and _11 about 1.811. With _34 = 1 the divisor is the
        // depth itself, and _33 and _43 map depth 1 to 0 and depth 1000 to 1.
        std::memset(&projection, 0, sizeof projection);
        const float yScale = 1.0f / std::tan(0.7853982f / 2);
        projection._11 = yScale * 768.0f / 1024.0f;
        projection._22 = yScale;
        projection._33 = 1000.0f / 999.0f;
        projection._34 = 1.0f;
        projection._43 = -1000.0f / 999.0f;
        pDevice->SetTransform(D3DTS_WORLD, &identity);
        pDevice->SetTransform(D3DTS_VIEW, &identity);
        pDevice->SetTransform(D3DTS_PROJECTION, &projection);
        // Lighting is on by default and would replace the vertex colours. With the depth test off
        // too, what is drawn last is what shows; cases that need either turn it on themselves.
        pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    }

    void TearDown() override {
        // The device holds references to what is bound, so the bindings go first; otherwise the
        // releases below would not be the last ones.
        pDevice->SetTexture(0, nullptr);
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);
        for (auto** pp : {reinterpret_cast<IUnknown**>(&pVertices),
                          reinterpret_cast<IUnknown**>(&pIndices),
                          reinterpret_cast<IUnknown**>(&pTextures[0]),
                          reinterpret_cast<IUnknown**>(&pTextures[1]),
                          reinterpret_cast<IUnknown**>(&pSurfaces[0]),
                          reinterpret_cast<IUnknown**>(&pSurfaces[1]),
                          reinterpret_cast<IUnknown**>(&pBack)}) {
            // A case makes only some of these, hence the test for null. The pointer is then
            // cleared, because the next case runs on the same fixture: an old pointer would be
            // released twice, and DrawIndexedWorldSquare would take it for a buffer it can use.
            if (*pp) (*pp)->Release();
            *pp = nullptr;
        }
        CloseDevice();
    }

    void Begin() {
        // Clears the colour only, which is enough while the depth test is off. The test that turns
        // depth on does its own clear of both.
        ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    }

    // A vertex buffer of `quads` screen rectangles, written once or dynamic.
    void MakeVertices(UINT quads, DWORD usage) {
        // Direct3D refuses a dynamic buffer in the managed pool, so dynamic ones go to the default
        // pool.
        const D3DPOOL pool = (usage & D3DUSAGE_DYNAMIC) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        ASSERT_EQ(pDevice->CreateVertexBuffer(quads * kQuadBytes, usage, kScreenFvf, pool,
                                              &pVertices, nullptr),
                  D3D_OK);
    }

    ScreenVertex* Lock(UINT firstQuad, UINT quads, DWORD flags = 0) {
        void* p = nullptr;
        // Locks just the bytes of the quads asked for, and the pointer starts at the first of
        // them: after Lock(1, 1) the caller writes quad 1 at index 0. EXPECT is used because
        // ASSERT cannot return from a function that gives a value.
        EXPECT_EQ(pVertices->Lock(firstQuad * kQuadBytes, quads * kQuadBytes, &p, flags), D3D_OK);
        return static_cast<ScreenVertex*>(p);
    }

    void Unlock() { EXPECT_EQ(pVertices->Unlock(), D3D_OK); }

    void DrawQuads(UINT firstQuad, UINT quads) {
        pDevice->SetFVF(kScreenFvf);
        pDevice->SetStreamSource(0, pVertices, 0, sizeof(ScreenVertex));
        // Each quad is a strip of its own, two triangles starting at vertex 4 * (firstQuad + i).
        // One longer strip would join neighbouring quads with extra triangles.
        for (UINT i = 0; i < quads; i++) {
            EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * (firstQuad + i), 2), D3D_OK);
        }
    }

    // Two triangles of the quad `quad` from the index buffer.
    void WriteIndices(UINT quad) {
        void* p = nullptr;
        ASSERT_EQ(pIndices->Lock(0, 0, &p, 0), D3D_OK);
        auto* i = static_cast<uint16_t*>(p);
        const uint16_t b = static_cast<uint16_t>(4 * quad);
        // Both triangles keep the clockwise turn of the strip. Quad 1 gives b = 4 and the list 4,
        // 5, 6, 6, 5, 7. The six 16-bit values fill the 12 bytes that the index buffers here are
        // made with.
        const uint16_t list[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                  uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
        std::memcpy(i, list, sizeof list);
        ASSERT_EQ(pIndices->Unlock(), D3D_OK);
    }

    void DrawIndexed() {
        pDevice->SetFVF(kScreenFvf);
        pDevice->SetStreamSource(0, pVertices, 0, sizeof(ScreenVertex));
        pDevice->SetIndices(pIndices);
        // Declares vertices 0 to 7 as the range, so the same call serves indices of either quad,
        // and the vertex buffer must hold two.
        EXPECT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 2), D3D_OK);
    }

    // A square texture of `levels` levels, `texel(level, x, y)` the colour of each texel.
    template <class Texel>
    IDirect3DTexture9* MakeTexture(UINT side, UINT levels, Texel texel) {
        IDirect3DTexture9* t = nullptr;
        EXPECT_EQ(pDevice->CreateTexture(side, side, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t,
                                         nullptr),
                  D3D_OK);
        if (!t) return nullptr;
        for (UINT level = 0; level < levels; level++) {
            const UINT s = std::max(side >> level, 1u);
            D3DLOCKED_RECT lr;
            EXPECT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < s; y++) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
                for (UINT x = 0; x < s; x++) row[x] = texel(level, x, y);
            }
            EXPECT_EQ(t->UnlockRect(level), D3D_OK);
        }
        return t;
    }

    IDirect3DTexture9* MakeTexture(D3DCOLOR colour) {
        return MakeTexture(2, 1, [colour](UINT, UINT, UINT) { return colour; });
    }

    // The frame covered by one quad written once and textured by `t`, kept
    // as the case's first texture, its texture coordinates running from
    // (u0, v0) at the top left to (u1, v1) at the bottom right: pixel (x, y)
    // samples at u0 + (u1 - u0) * x / 1024, v0 + (v1 - v0) * y / 768.
    void TextureTheFrame(IDirect3DTexture9* t, float u0, float v0, float u1, float v1) {
        pTextures[0] = t;
        MakeVertices(1, D3DUSAGE_WRITEONLY);
        ScreenVertex* q = Lock(0, 1);
        WriteQuad(q, 0, 0, 1024, 768, kBlue);
        for (int i = 0; i < 4; i++) {
            q[i].u = (i & 1) ? u1 : u0;
            q[i].v = (i & 2) ? v1 : v0;
        }
        Unlock();
        UseTexture(t);
        DrawQuads(0, 1);
    }

    // The quad drawn as in the first frame, then once more after a sampler
    // state of stage 0 changed. (Keeping the first frame shown in the window
    // for the read-back makes the device go through every stage again, so
    // the change comes between two draws.)
    void DrawAgainWithSampler(D3DSAMPLERSTATETYPE type, DWORD value) {
        DrawQuads(0, 1);
        EXPECT_EQ(pDevice->SetSamplerState(0, type, value), D3D_OK);
        DrawQuads(0, 1);
    }

    IDirect3DSurface9* MakeSurface(D3DCOLOR colour, D3DPOOL pool = D3DPOOL_DEFAULT) {
        IDirect3DSurface9* s = nullptr;
        // StretchRect needs its source in the default pool, and UpdateSurface needs its source in
        // system memory, so the caller picks the pool by the part the surface plays.
        EXPECT_EQ(pDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, pool, &s, nullptr),
                  D3D_OK);
        Paint(s, colour);
        return s;
    }

    static void Paint(IDirect3DSurface9* s, D3DCOLOR colour) {
        D3DLOCKED_RECT lr;
        // Also called on a surface that has already been copied from, where the lock is the
        // device's only sign that the pixels it converted earlier are out of date.
        ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; y++) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
            for (int x = 0; x < 4; x++) row[x] = colour;
        }
        ASSERT_EQ(s->UnlockRect(), D3D_OK);
    }

    // The whole surface over the left half of the frame.
    void CopyLeft(IDirect3DSurface9* s) {
        // Each of the 4 by 4 texels covers 128 by 192 pixels. The surfaces are of one colour, so
        // the stretch cannot blur the result.
        const RECT dest{0, 0, 512, 768};
        EXPECT_EQ(pDevice->StretchRect(s, nullptr, pBack, &dest, D3DTEXF_NONE), D3D_OK);
    }

    // The textured stage 0 over what the vertices give.
    void UseTexture(IDirect3DTexture9* t) {
        // The stage takes the texture's colour alone and ignores the vertices' colour. Cases give
        // the vertices another colour, so a texture that was not applied shows at once.
        pDevice->SetTexture(0, t);
        pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    }

    void NoTexture() {
        // The argument must change along with the binding: after UseTexture the stage would
        // otherwise still select a texture that is no longer there.
        pDevice->SetTexture(0, nullptr);
        pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    }

    // A lit square facing the camera over the middle of the frame, with or
    // without vertex colours, lit by the ambient light alone.
    void LitSquare(bool coloured, D3DCOLOR colour = kRed) {
        // At depth 5 the view reaches 2.76 to the side and 2.07 up and down, so a half side of 3
        // covers the entire frame, corners included.
        const float s = 3.0f, z = 5.0f;
        const LitVertex q[6] = {{-s, -s, z, 0, 0, -1, colour}, {-s, s, z, 0, 0, -1, colour},
                                {s, -s, z, 0, 0, -1, colour},  {s, -s, z, 0, 0, -1, colour},
                                {-s, s, z, 0, 0, -1, colour},  {s, s, z, 0, 0, -1, colour}};
        if (coloured) {
            pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
            EXPECT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, q, sizeof(LitVertex)), D3D_OK);
            return;
        }
        // Without colours the vertices are repacked to 24 bytes, position and normal only, so that
        // the stride agrees with a format that has no diffuse field.
        float plain[6][6];
        for (int i = 0; i < 6; i++) {
            const float v[6] = {q[i].x, q[i].y, q[i].z, q[i].nx, q[i].ny, q[i].nz};
            std::memcpy(plain[i], v, sizeof v);
        }
        pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        EXPECT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, plain, sizeof plain[0]), D3D_OK);
    }

    // Squares in the world at depth 5, where the view is 2.76 wide and 2.07
    // high either side of the middle: four vertices each (a strip) in a
    // vertex buffer written once, unlit.
    struct WorldVertex {
        // Sixteen bytes a vertex and so 64 a square. There is no normal, so these squares are for
        // draws with lighting off.
        float x, y, z;
        D3DCOLOR colour;
    };
    static const DWORD kWorldFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

    void MakeWorldSquares(UINT squares) {
        // Shares pVertices with MakeVertices, so a case uses one or the other; a second call would
        // lose the first buffer.
        ASSERT_EQ(pDevice->CreateVertexBuffer(squares * 4 * sizeof(WorldVertex), D3DUSAGE_WRITEONLY,
                                              kWorldFvf, D3DPOOL_MANAGED, &pVertices, nullptr),
                  D3D_OK);
    }

    void WriteWorldSquare(UINT square, float cx, float cy, float half, D3DCOLOR colour) {
        void* p = nullptr;
        // Locks this square's 64 bytes alone, so rewriting one square leaves the others as they
        // were. Square 1, for example, is bytes 64 to 127.
        ASSERT_EQ(pVertices->Lock(square * 4 * sizeof(WorldVertex), 4 * sizeof(WorldVertex), &p, 0),
                  D3D_OK);
        auto* v = static_cast<WorldVertex*>(p);
        v[0] = {cx - half, cy + half, 5, colour};
        v[1] = {cx + half, cy + half, 5, colour};
        v[2] = {cx - half, cy - half, 5, colour};
        v[3] = {cx + half, cy - half, 5, colour};
        ASSERT_EQ(pVertices->Unlock(), D3D_OK);
    }

    void DrawWorldSquare(UINT square) {
        NoTexture();
        pDevice->SetFVF(kWorldFvf);
        pDevice->SetStreamSource(0, pVertices, 0, sizeof(WorldVertex));
        EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * square, 2), D3D_OK);
    }

    // The square `square` as an indexed list, by a base vertex or by indices
    // that reach it directly.
    void DrawIndexedWorldSquare(UINT square, bool byBase) {
        // Made on the first call and kept, so that a second call changes the contents of the same
        // buffer and not the buffer bound.
        if (!pIndices) {
            ASSERT_EQ(pDevice->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                                 &pIndices, nullptr),
                      D3D_OK);
        }
        ASSERT_NO_FATAL_FAILURE(WriteIndices(byBase ? 0 : square));
        NoTexture();
        pDevice->SetFVF(kWorldFvf);
        pDevice->SetStreamSource(0, pVertices, 0, sizeof(WorldVertex));
        pDevice->SetIndices(pIndices);
        // Both ways reach the same vertices. For square 1 the base is 4 with indices 0 to 3, or
        // the base is 0 with indices 4 to 7. The lowest index passed to the draw is counted before
        // the base is added, hence 0 in the first way and 4 in the second.
        const INT base = byBase ? static_cast<INT>(4 * square) : 0;
        EXPECT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, base, byBase ? 0 : 4 * square, 4, 0, 2),
                  D3D_OK);
    }

    void MoveWorld(float x, float y) {
        D3DXMATRIX world = testsupport::Identity();
        // Direct3D multiplies row vectors, so the translation sits in the fourth row. The matrix
        // is built from identity each time: a move replaces the last one and does not add to it.
        world._41 = x;
        world._42 = y;
        pDevice->SetTransform(D3DTS_WORLD, &world);
    }

    void SetAmbientMaterial(D3DCOLOR c) {
        D3DMATERIAL9 m;
        std::memset(&m, 0, sizeof m);
        // Splits the packed colour into channels from 0 to 1. Specular and emissive stay zero and
        // diffuse is black, so under white ambient light the lit pixel is exactly this colour.
        m.Ambient = {((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f,
                     1.0f};
        // The alpha of a lit vertex comes from the diffuse material, so it is kept at 1 while its
        // colour is black.
        m.Diffuse = {0, 0, 0, 1};
        pDevice->SetMaterial(&m);
    }

    void LightByAmbient() {
        pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
        // White ambient light multiplies the material's ambient colour by one, so the pixel can be
        // compared with the material directly.
        pDevice->SetRenderState(D3DRS_AMBIENT, 0xffffffff);
    }
};

// A pixel to read in both frames. The tolerance is how far a channel may be off: 0 for plain
// colours and copies, 1 where lighting or fog arithmetic rounds.
struct Point {
    int x, y;
    Rgb first, second;  // in the frame before the change and after it
    int tolerance;
};

// Both steps run between Begin and Show on the same device, and bindings, states and objects carry
// over from the first to the second. The steps are plain function pointers, so their lambdas
// cannot capture anything.
struct CacheCase {
    const char* name;
    void (*first)(GlCacheTest&);   // makes what the case needs and draws the first frame
    void (*second)(GlCacheTest&);  // changes one thing and draws the second
    std::vector<Point> points;
};

const Rgb kRedRgb{255, 0, 0}, kGreenRgb{0, 255, 0}, kBlueRgb{0, 0, 255}, kBackRgb{32, 32, 32};

// Textures of two texels a side for the sampler cases: a red column and a
// green one, a red row and a green one; and one of three levels, red, green
// and blue, for the mip filter.
D3DCOLOR Columns(UINT, UINT x, UINT) { return x ? kGreen : kRed; }
D3DCOLOR Rows(UINT, UINT, UINT y) { return y ? kGreen : kRed; }
D3DCOLOR Levels(UINT level, UINT, UINT) { return level == 0 ? kRed : level == 1 ? kGreen : kBlue; }
// A quarter of green filtered into red.
const Rgb kMostlyRedRgb{191, 64, 0};

const CacheCase kCases[] = {
    {"a buffer written once, locked and written again",
     [](GlCacheTest& t) {
         t.MakeVertices(1, D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1), 0, 0, 1024, 768, kRed);
         t.Unlock();
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) {
         // Same buffer, size and place as in the first frame: the lock alone tells the device that
         // its copy of the vertices is stale.
         WriteQuad(t.Lock(0, 1), 0, 0, 1024, 768, kGreen);
         t.Unlock();
         t.DrawQuads(0, 1);
     },
     {{512, 384, kRedRgb, kGreenRgb, 0}}},
    {"part of a buffer written once, locked again",
     [](GlCacheTest& t) {
         t.MakeVertices(2, D3DUSAGE_WRITEONLY);
         WriteHalves(t.Lock(0, 2), kRed, kBlue);
         t.Unlock();
         t.DrawQuads(0, 2);
     },
     [](GlCacheTest& t) {
         // Only the second quad is locked. The right half must turn green while the left stays
         // red, so an update of part of a buffer may neither be missed nor disturb the rest.
         WriteQuad(t.Lock(1, 1), 512, 0, 1024, 768, kGreen);
         t.Unlock();
         t.DrawQuads(0, 2);
     },
     {{200, 384, kRedRgb, kRedRgb, 0}, {800, 384, kBlueRgb, kGreenRgb, 0}}},
    {"an index buffer locked and pointed at other vertices",
     [](GlCacheTest& t) {
         t.MakeVertices(2, D3DUSAGE_WRITEONLY);
         WriteHalves(t.Lock(0, 2), kRed, kGreen);
         t.Unlock();
         ASSERT_EQ(t.Device()->CreateIndexBuffer(12, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                D3DPOOL_MANAGED, &t.pIndices, nullptr),
                   D3D_OK);
         t.WriteIndices(0);
         t.DrawIndexed();
     },
     [](GlCacheTest& t) {
         // The vertices stay as they are and only the indices move from quad 0 to quad 1. The left
         // half goes back to the background because the frame was cleared and quad 0 is no longer
         // drawn.
         t.WriteIndices(1);
         t.DrawIndexed();
     },
     {{200, 384, kRedRgb, kBackRgb, 0}, {800, 384, kBackRgb, kGreenRgb, 0}}},
    {"a dynamic buffer discarded and written again",
     [](GlCacheTest& t) {
         t.MakeVertices(1, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1, D3DLOCK_DISCARD), 0, 0, 1024, 768, kRed);
         t.Unlock();
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) {
         // Discarding lets the driver hand out fresh memory, so the draw must read what this lock
         // wrote and not the storage that the first frame used.
         WriteQuad(t.Lock(0, 1, D3DLOCK_DISCARD), 0, 0, 1024, 768, kGreen);
         t.Unlock();
         t.DrawQuads(0, 1);
     },
     {{512, 384, kRedRgb, kGreenRgb, 0}}},
    {"a dynamic buffer added to without overwriting",
     [](GlCacheTest& t) {
         t.MakeVertices(2, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1, D3DLOCK_DISCARD), 0, 0, 512, 768, kRed);
         t.Unlock();
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) {
         // This flag promises to leave alone what earlier draws use. Quad 0 is not written again,
         // yet it must still be red beside the new quad.
         WriteQuad(t.Lock(1, 1, D3DLOCK_NOOVERWRITE), 512, 0, 1024, 768, kGreen);
         t.Unlock();
         t.DrawQuads(0, 2);
     },
     {{200, 384, kRedRgb, kRedRgb, 0}, {800, 384, kBackRgb, kGreenRgb, 0}}},
    {"a surface copied, locked and painted, copied again",
     [](GlCacheTest& t) {
         t.pSurfaces[0] = t.MakeSurface(kRed);
         t.CopyLeft(t.pSurfaces[0]);
     },
     [](GlCacheTest& t) {
         // The first copy made the device convert the red pixels. Painting the surface afterwards
         // must make it convert them again.
         GlCacheTest::Paint(t.pSurfaces[0], kGreen);
         t.CopyLeft(t.pSurfaces[0]);
     },
     {{200, 384, kRedRgb, kGreenRgb, 0}, {800, 384, kBackRgb, kBackRgb, 0}}},
    {"a surface copied, another copied into it, copied again",
     [](GlCacheTest& t) {
         t.pSurfaces[0] = t.MakeSurface(kRed);
         t.pSurfaces[1] = t.MakeSurface(kGreen, D3DPOOL_SYSTEMMEM);
         t.CopyLeft(t.pSurfaces[0]);
     },
     [](GlCacheTest& t) {
         const POINT at{0, 0};
         // Here the surface changes without ever being locked by the test: the new pixels arrive
         // through another surface, and that path has to mark the converted copy as stale too.
         EXPECT_EQ(t.Device()->UpdateSurface(t.pSurfaces[1], nullptr, t.pSurfaces[0], &at), D3D_OK);
         t.CopyLeft(t.pSurfaces[0]);
     },
     {{200, 384, kRedRgb, kGreenRgb, 0}}},
    {"the texture of a stage changed",
     [](GlCacheTest& t) {
         t.pTextures[0] = t.MakeTexture(kRed);
         t.pTextures[1] = t.MakeTexture(kGreen);
         t.MakeVertices(1, D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1), 0, 0, 1024, 768, kBlue);
         t.Unlock();
         // Both on OpenGL already (uploading one goes through the stages).
         t.UseTexture(t.pTextures[1]);
         t.DrawQuads(0, 1);
         t.UseTexture(t.pTextures[0]);
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) {
         // Between two draws, as the sampler states below.
         t.DrawQuads(0, 1);
         t.UseTexture(t.pTextures[1]);
         t.DrawQuads(0, 1);
     },
     {{512, 384, kRedRgb, kGreenRgb, 0}}},
    {"a stage's operation changed and changed back",
     [](GlCacheTest& t) {
         t.pTextures[0] = t.MakeTexture(kRed);
         t.MakeVertices(2, D3DUSAGE_WRITEONLY);
         WriteHalves(t.Lock(0, 2), kBlue, kBlue);
         t.Unlock();
         t.UseTexture(t.pTextures[0]);
         t.DrawQuads(0, 2);
     },
     [](GlCacheTest& t) {
         // The texture stays bound while the stage selects the vertex colour, so the left quad is
         // blue. Putting the argument back must give red on the right within the same frame, which
         // a combiner remembered from the blue draw would not.
         t.Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
         t.DrawQuads(0, 1);
         t.Device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         t.DrawQuads(1, 1);
     },
     {{200, 384, kRedRgb, kBlueRgb, 0}, {800, 384, kRedRgb, kRedRgb, 0}}},
    {"a texture drawn again after a copy to the back buffer",
     [](GlCacheTest& t) {
         t.pTextures[0] = t.MakeTexture(kGreen);
         t.pSurfaces[0] = t.MakeSurface(kRed);
         t.MakeVertices(1, D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1), 512, 0, 1024, 768, kBlue);
         t.Unlock();
         t.UseTexture(t.pTextures[0]);
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) {
         // The copy may bind a texture of its own inside OpenGL. UseTexture is not called again
         // after it, so the green on the right proves that the device restores the binding itself.
         t.CopyLeft(t.pSurfaces[0]);
         t.DrawQuads(0, 1);
     },
     {{200, 384, kBackRgb, kRedRgb, 0}, {800, 384, kGreenRgb, kGreenRgb, 0}}},
    {"a texture drawn again in the frame after the first present",
     [](GlCacheTest& t) {
         t.pTextures[0] = t.MakeTexture(kGreen);
         t.MakeVertices(1, D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1), 0, 0, 1024, 768, kBlue);
         t.Unlock();
         // Set in the first frame only. The second frame draws without naming the texture again,
         // so the binding has to live through the present.
         t.UseTexture(t.pTextures[0]);
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) { t.DrawQuads(0, 1); },
     {{512, 384, kGreenRgb, kGreenRgb, 0}}},
    {"the material changed",
     [](GlCacheTest& t) {
         t.LightByAmbient();
         t.SetAmbientMaterial(kRed);
         t.LitSquare(false);
     },
     [](GlCacheTest& t) {
         // The square and the lighting are the same in both frames, so the material is the only
         // thing that can turn it green.
         t.SetAmbientMaterial(kGreen);
         t.LitSquare(false);
     },
     {{512, 384, kRedRgb, kGreenRgb, 1}}},
    {"the material after vertex colours stood in for it",
     [](GlCacheTest& t) {
         t.LightByAmbient();
         t.SetAmbientMaterial(kGreen);
         t.LitSquare(false);
     },
     [](GlCacheTest& t) {
         // The vertices' red stands in for the ambient material, then the
         // same material again without vertex colours.
         t.Device()->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
         t.LitSquare(true, kRed);
         // The material is not set again. The second square covers the first completely, so any
         // red left means that the vertex colour was still standing in for the green.
         t.Device()->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
         t.LitSquare(false);
     },
     {{512, 384, kGreenRgb, kGreenRgb, 1}}},
    {"colour writes off, and a clear in between",
     [](GlCacheTest& t) {
         t.Device()->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
         t.MakeVertices(1, D3DUSAGE_WRITEONLY);
         WriteQuad(t.Lock(0, 1), 0, 0, 1024, 768, kRed);
         t.Unlock();
         t.DrawQuads(0, 1);
     },
     [](GlCacheTest& t) {
         // OpenGL's clear obeys the colour mask, so a device has to open the mask to clear. The
         // quad after it must find the mask closed again, or the frame turns red.
         EXPECT_EQ(t.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
         t.DrawQuads(0, 1);
     },
     {{512, 384, kBackRgb, kBackRgb, 0}}},
    {"a square beside the view, written into it",
     [](GlCacheTest& t) {
         t.MakeWorldSquares(1);
         // Spans x from 5 to 7, past the 2.76 that is visible at this depth, so the device may
         // skip the draw. Rewriting the vertices in the second step must undo that decision.
         t.WriteWorldSquare(0, 6, 0, 1, kRed);
         t.DrawWorldSquare(0);
     },
     [](GlCacheTest& t) {
         t.WriteWorldSquare(0, 0, 0, 1, kRed);
         t.DrawWorldSquare(0);
     },
     {{512, 384, kBackRgb, kRedRgb, 0}}},
    {"a square above the view, brought into it by the world matrix",
     [](GlCacheTest& t) {
         t.MakeWorldSquares(1);
         t.WriteWorldSquare(0, 0, 0, 1, kRed);
         // Lifts the square to y from 4 to 6, above the visible 2.07. The buffer is never written
         // again, so a decision to skip it must depend on the world matrix as well as on the
         // vertices.
         t.MoveWorld(0, 5);
         t.DrawWorldSquare(0);
     },
     [](GlCacheTest& t) {
         t.MoveWorld(0, 0);
         t.DrawWorldSquare(0);
     },
     {{512, 384, kBackRgb, kRedRgb, 0}}},
    {"a square behind the camera, brought in front by the view",
     [](GlCacheTest& t) {
         t.MakeWorldSquares(1);
         t.WriteWorldSquare(0, 0, 0, 1, kRed);
         D3DXMATRIX view = testsupport::Identity();
         // Shifts depth 5 to -5, behind the camera, where the divisor is negative and a test on
         // the divided coordinates alone could be misled.
         view._43 = -10;
         t.Device()->SetTransform(D3DTS_VIEW, &view);
         t.DrawWorldSquare(0);
     },
     [](GlCacheTest& t) {
         const D3DXMATRIX identity = testsupport::Identity();
         t.Device()->SetTransform(D3DTS_VIEW, &identity);
         t.DrawWorldSquare(0);
     },
     {{512, 384, kBackRgb, kRedRgb, 0}}},
    {"a square beside the view, taken in by a wider projection",
     [](GlCacheTest& t) {
         t.MakeWorldSquares(1);
         t.WriteWorldSquare(0, 4, 0, 1, kRed);
         t.DrawWorldSquare(0);
     },
     [](GlCacheTest& t) {
         D3DMATRIX projection;
         t.Device()->GetTransform(D3DTS_PROJECTION, &projection);
         // A quarter of the scale widens the view at depth 5 from 2.76 to about 11 on each side,
         // which takes in the square's x from 3 to 5.
         projection._11 /= 4;
         projection._22 /= 4;
         t.Device()->SetTransform(D3DTS_PROJECTION, &projection);
         t.DrawWorldSquare(0);
     },
     // x = 4 at depth 5 lands at 512 + 512 * 4 * (1.81 / 4) / 5.
     {{697, 384, kBackRgb, kRedRgb, 0}}},
    {"indices turned from a square out of view to one in it",
     [](GlCacheTest& t) {
         t.MakeWorldSquares(2);
         // Square 0 spans x from -7 to -5, out of view, and square 1 is in the middle. Both lie in
         // one buffer, so whether a draw is visible depends on which vertices its indices reach.
         t.WriteWorldSquare(0, -6, 0, 1, kGreen);
         t.WriteWorldSquare(1, 0, 0, 1, kRed);
         t.DrawIndexedWorldSquare(0, false);
     },
     [](GlCacheTest& t) { t.DrawIndexedWorldSquare(1, false); },
     {{512, 384, kBackRgb, kRedRgb, 0}}},
    {"a base vertex turned from a square out of view to one in it",
     [](GlCacheTest& t) {
         t.MakeWorldSquares(2);
         // Square 0 lies above the view. The index values are the same in both frames and only the
         // base vertex goes from 0 to 4, so visibility cannot be remembered by the indices alone.
         t.WriteWorldSquare(0, 0, 6, 1, kGreen);
         t.WriteWorldSquare(1, 0, 0, 1, kRed);
         t.DrawIndexedWorldSquare(0, true);
     },
     [](GlCacheTest& t) { t.DrawIndexedWorldSquare(1, true); },
     {{512, 384, kBackRgb, kRedRgb, 0}}},
    // A sampler state changed alone, the texture and the stage as they were.
    // Unfiltered, the texels are drawn as they are, clamped or repeated.
    {"address U turned from wrap to clamp",
     [](GlCacheTest& t) { t.TextureTheFrame(t.MakeTexture(2, 1, Columns), 0, 0, 2, 1); },
     [](GlCacheTest& t) { t.DrawAgainWithSampler(D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP); },
     // u 0.39 in the red column either way; u 1.25 repeats red or clamps to green.
     {{200, 384, kRedRgb, kRedRgb, 0}, {640, 384, kRedRgb, kGreenRgb, 0}}},
    {"address V turned from wrap to clamp",
     [](GlCacheTest& t) { t.TextureTheFrame(t.MakeTexture(2, 1, Rows), 0, 0, 1, 2); },
     [](GlCacheTest& t) { t.DrawAgainWithSampler(D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP); },
     {{512, 100, kRedRgb, kRedRgb, 0}, {512, 480, kRedRgb, kGreenRgb, 0}}},
    {"mag filter turned from point to linear",
     [](GlCacheTest& t) { t.TextureTheFrame(t.MakeTexture(2, 1, Columns), 0, 0, 1, 1); },
     [](GlCacheTest& t) { t.DrawAgainWithSampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); },
     // u 0.375: a quarter of a texel from the red one's centre towards the green.
     {{384, 384, kRedRgb, kMostlyRedRgb, 3}}},
    {"min filter turned from point to linear",
     // Two texels to a pixel across, each pixel's centre a quarter of a
     // texel into a red one.
     [](GlCacheTest& t) { t.TextureTheFrame(t.MakeTexture(2, 1, Columns), 0.125f, 0, 1024.125f, 1); },
     [](GlCacheTest& t) { t.DrawAgainWithSampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR); },
     {{384, 384, kRedRgb, kMostlyRedRgb, 3}}},
    {"mip filter turned from none to point",
     // Two texels to a pixel each way: the second level, once there are mipmaps.
     [](GlCacheTest& t) { t.TextureTheFrame(t.MakeTexture(4, 3, Levels), 0, 0, 512, 384); },
     [](GlCacheTest& t) { t.DrawAgainWithSampler(D3DSAMP_MIPFILTER, D3DTEXF_POINT); },
     {{512, 384, kRedRgb, kGreenRgb, 0}}},
    {"exponential fog of no density, then of some",
     [](GlCacheTest& t) {
         t.Device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
         t.Device()->SetRenderState(D3DRS_FOGCOLOR, kBlue);
         t.Device()->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
         // Render states are whole numbers, so Bits passes the float's bit pattern. Exponential
         // fog keeps e^(-density * depth) of the colour: with density 0 that is 1, and the square
         // stays red.
         t.Device()->SetRenderState(D3DRS_FOGDENSITY, Bits(0.0f));
         t.LitSquare(true, kRed);
     },
     [](GlCacheTest& t) {
         // Density 2 at depth 5 keeps e^-10, about 0.00005, of the red, so the pixel is blue to
         // within the tolerance.
         t.Device()->SetRenderState(D3DRS_FOGDENSITY, Bits(2.0f));
         t.LitSquare(true, kRed);
     },
     {{512, 384, kRedRgb, kBlueRgb, 1}}},
};

// Draws and checks the first frame before making the change. Without that check, a case whose
// first frame was already wrong could pass on the second frame alone.
TEST_F(GlCacheTest, EveryChangeBetweenFramesShows) {
    // Each case on a device of its own, from its first frame.
    for (const CacheCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Begin());
        c.first(*this);
        ASSERT_NO_FATAL_FAILURE(Show());
        for (const Point& p : c.points) {
            EXPECT_TRUE(Near(Pixel(p.x, p.y), p.first, p.tolerance)) << "first frame " << p.x;
        }
        ASSERT_NO_FATAL_FAILURE(Begin());
        c.second(*this);
        ASSERT_NO_FATAL_FAILURE(Show());
        for (const Point& p : c.points) {
            EXPECT_TRUE(Near(Pixel(p.x, p.y), p.second, p.tolerance)) << "second frame " << p.x;
        }
        // Order matters: the old device goes, then a new one starts from default states, so masks,
        // matrices and fog do not leak into the next case. The loop ends on SetUp because the test
        // framework calls TearDown once more itself.
        TearDown();
        SetUp();
    }
}

// A copy onto the back buffer draws with settings of its own; the draws
// after it are lit, fogged and textured in two stages as before it, and the
// copy is on the frame, whatever those settings.
TEST_F(GlCacheTest, ACopyToTheBackBufferLeavesTheNextDrawAsItWas) {
    pTextures[0] = MakeTexture(0xff808080);
    pSurfaces[0] = MakeSurface(kGreen);
    LightByAmbient();
    SetAmbientMaterial(kRed);
    pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_FOGCOLOR, kBlue);
    pDevice->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    // At depth 5 the fog keeps e^-0.5, about 0.607. Red halved by the grey is 128, and 128 * 0.607
    // gives 78; blue is 255 * 0.393, or 100. Those are the values compared at the end.
    pDevice->SetRenderState(D3DRS_FOGDENSITY, Bits(0.1f));
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    NoTexture();
    // Stage 1 multiplies the lit colour from stage 0 by the grey. The square has no texture
    // coordinates, which does not matter with a texture of one colour.
    pDevice->SetTexture(1, pTextures[0]);
    pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    Rgb before{}, after{};
    // The first pass draws the square with no copy and gives the reference; the second puts a copy
    // before and after the same square.
    for (bool copy : {false, true}) {
        // The depth buffer is cleared as well, because this test has the depth test on.
        ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0), D3D_OK);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        const RECT dest{0, 0, 4, 4};  // texel for pixel
        if (copy) {
            // This copy is soon covered, as the square fills the frame. It is here to disturb the
            // state that the square is then drawn with.
            EXPECT_EQ(pDevice->StretchRect(pSurfaces[0], nullptr, pBack, &dest, D3DTEXF_NONE), D3D_OK);
        }
        LitSquare(false);
        // Again over the square: neither its depth nor its fog reach the copy.
        if (copy) {
            EXPECT_EQ(pDevice->StretchRect(pSurfaces[0], nullptr, pBack, &dest, D3DTEXF_NONE), D3D_OK);
        }
        ASSERT_NO_FATAL_FAILURE(Show());
        (copy ? after : before) = Pixel(800, 384);
    }
    // Reads the frame of the second pass, the last one shown. Exact green means the later copy was
    // neither hidden by the square's depth, nor fogged, nor multiplied by the grey of stage 1.
    EXPECT_TRUE(Near(Pixel(2, 2), kGreenRgb, 0));
    // TearDown unbinds stage 0 only, so the reference that stage 1 holds is dropped here.
    pDevice->SetTexture(1, nullptr);
    // Red halved by the grey texture, then fogged a little towards blue.
    EXPECT_TRUE(Near(before, Rgb{78, 0, 100}, 2)) << int(before.r) << " " << int(before.g) << " " << int(before.b);
    EXPECT_TRUE(Near(after, before, 0)) << int(after.r) << " " << int(after.g) << " " << int(after.b);
}

// The draws above that had nothing in view were left out before OpenGL saw
// them; a square reaching into the view by a sliver is drawn, and shows.
TEST_F(GlCacheTest, OnlyDrawsWhollyOutOfViewAreLeftOut) {
    MakeWorldSquares(4);
    WriteWorldSquare(0, 6, 0, 1, kGreen);   // beside the view
    WriteWorldSquare(1, 0, -4, 1, kGreen);  // below it
    // The left edge at x = 2.7 lands at pixel 512 + 512 * 2.7 * 1.811 / 5, about 1012.6. That is
    // why pixel 1023 should be red and pixel 1010 background.
    WriteWorldSquare(2, 3.7f, 0, 1, kRed);  // its left edge 0.06 inside the right side
    // Beside the view but for its last vertex, which reaches in near the
    // bottom of the right side.
    WriteWorldSquare(3, 6, -1.5f, 1, kBlue);
    void* p = nullptr;
    // Locks one vertex, number 15 in the buffer, at byte 240. Only this corner comes inside the
    // view, so a test that stops before a draw's last vertex would wrongly skip the square.
    ASSERT_EQ(pVertices->Lock((4 * 3 + 3) * sizeof(WorldVertex), sizeof(WorldVertex), &p, 0), D3D_OK);
    *static_cast<WorldVertex*>(p) = {2, -1.9f, 5, kBlue};
    ASSERT_EQ(pVertices->Unlock(), D3D_OK);
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);  // its second triangle turned round

    ASSERT_NO_FATAL_FAILURE(Begin());
    // One square goes through the plain draw and one through the indexed draw, so the count of 2
    // covers both paths.
    DrawWorldSquare(0);
    DrawIndexedWorldSquare(1, false);
    EXPECT_EQ(GlDrawsLeftOut(), 2u);
    DrawWorldSquare(2);
    DrawIndexedWorldSquare(2, true);
    DrawIndexedWorldSquare(3, true);
    // The count has not moved, so none of the three draws since was skipped. The pixels below then
    // show that they also reached the frame.
    EXPECT_EQ(GlDrawsLeftOut(), 2u);
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_TRUE(Near(Pixel(1023, 384), kRedRgb, 0));
    EXPECT_TRUE(Near(Pixel(1010, 384), kBackRgb, 0));
    EXPECT_TRUE(Near(Pixel(512, 384), kBackRgb, 0));
    // Inside the second triangle's wedge: the pixel is about x = 2.74, y = -1.87 at depth 5, where
    // the triangle runs from y = -2.05 to -1.69.
    EXPECT_TRUE(Near(Pixel(1020, 731), kBlueRgb, 0));
}

// A frame is drawn straight into a window at least the back buffer's size,
// scaled up, and into a framebuffer object scaled into any smaller window:
// either way the frame read back is the whole back buffer, frame after
// frame, and the window shows it scaled, with black bars beside it.
struct WindowCase {
    // Also becomes part of the test's name, which the test framework limits to letters, digits and
    // underscores.
    const char* name;
    BOOL windowed;  // full screen fills the 1024x768 display
    int width, height;
};

// The test framework finds this by the argument's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const WindowCase& w, std::ostream* os) { *os << w.name; }

// Opens a device on a window of the size the parameter gives. Open and Close are apart from SetUp
// and TearDown so that a test can close the first device and open another of a different size;
// each Open needs a Close before the next.
class GlPresentTest : public testsupport::DeviceTest,
                      public ::testing::WithParamInterface<WindowCase> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(GetParam())); }
    void TearDown() override { Close(); }

    void Open(const WindowCase& w) {
        ResetWin32();
        ResetD3D9();
        CaptureDialogs(true);
        hWnd = testsupport::CreateTestWindow("TreadmoorPresent", nullptr, 0, 0, w.width,
                                             w.height);
        ASSERT_NE(hWnd, nullptr);
        ShowWindow(hWnd, SW_SHOW);
        pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp = testsupport::GameParameters(hWnd);
        pp.Windowed = w.windowed;
        // Presents at once and does not wait for the display's refresh.
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(testsupport::CreateDevice(pD3D, hWnd, &pp, &pDevice), D3D_OK);
    }
    void Close() {
        // The device goes before the window state is reset, since it presents into that window.
        ReleaseDevice();
        ResetD3D9();
        ResetWin32();
    }

    void Frame(D3DCOLOR clear, D3DCOLOR square) {
        ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0), D3D_OK);
        // The right and bottom edges are exclusive, so the square is pixels 100 to 199. The first
        // test reads 199 as the square and 200 as the background.
        const D3DRECT r{100, 100, 200, 200};
        ASSERT_EQ(pDevice->Clear(1, &r, D3DCLEAR_TARGET, square, 1.0f, 0), D3D_OK);
        ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_NO_FATAL_FAILURE(testsupport::ReadFrame(&frame));
    }

    // A frame with every kind of thing whose size is in pixels: a cleared
    // rectangle, a viewport cleared and a smaller one drawn into, a screen
    // quad, a 40-pixel point sprite and a line.
    void Scene() {
        IDirect3DDevice9* d = pDevice;
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // The second argument is the current colour by default, which in stage 0 is the vertex
        // colour, so everything below shows its own colours without a texture.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0), D3D_OK);
        const D3DRECT r{100, 100, 200, 200};
        ASSERT_EQ(d->Clear(1, &r, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
        // Kept so that the full viewport can be put back before the drawing that uses coordinates
        // of the whole frame.
        D3DVIEWPORT9 whole;
        ASSERT_EQ(d->GetViewport(&whole), D3D_OK);
        const D3DVIEWPORT9 part{600, 100, 300, 200, 0.0f, 1.0f};
        ASSERT_EQ(d->SetViewport(&part), D3D_OK);
        // A clear without rectangles fills the current viewport and no more: x from 600 to 899, y
        // from 100 to 299.
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xffffff00, 1.0f, 0), D3D_OK);
        // A square of the viewport's own projection: its middle half.
        const D3DXMATRIX identity = testsupport::Identity();
        d->SetTransform(D3DTS_WORLD, &identity);
        d->SetTransform(D3DTS_VIEW, &identity);
        d->SetTransform(D3DTS_PROJECTION, &identity);
        struct Vertex {
            float x, y, z;
            D3DCOLOR colour;
        };
        // With all three matrices identity these are clip coordinates, so the half extents fill x
        // from 675 to 825 and y from 150 to 250 of the viewport above.
        const Vertex square[4] = {{-0.5f, 0.5f, 0.5f, kBlue},
                                  {0.5f, 0.5f, 0.5f, kBlue},
                                  {-0.5f, -0.5f, 0.5f, kBlue},
                                  {0.5f, -0.5f, 0.5f, kBlue}};
        ASSERT_EQ(d->BeginScene(), D3D_OK);
        d->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, square, sizeof(Vertex)), D3D_OK);
        ASSERT_EQ(d->SetViewport(&whole), D3D_OK);
        ScreenVertex quad[4];
        WriteQuad(quad, 300, 400, 500, 600, kGreen);
        d->SetFVF(kScreenFvf);
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)), D3D_OK);
        d->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
        // With point scaling off the size is in pixels and does not depend on distance, so the
        // sprite covers x from 780 to 820.
        d->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        d->SetRenderState(D3DRS_POINTSIZE, Bits(40.0f));
        const ScreenVertex point{kSpriteX, kSpriteY, 0.5f, 1, kRed, 0, 0};
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
        d->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
        const ScreenVertex line[2] = {{100, 700, 0.5f, 1, 0xffffffff, 0, 0},
                                      {900, 700, 0.5f, 1, 0xffffffff, 0, 0}};
        ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_LINELIST, 1, line, sizeof(ScreenVertex)), D3D_OK);
        // Copies of a gradient: texel for pixel, and stretched and filtered.
        IDirect3DSurface9* pBack = nullptr;
        ASSERT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
        for (const auto& c : kGradientCopies) {
            IDirect3DSurface9* s = nullptr;
            ASSERT_EQ(d->CreateOffscreenPlainSurface(c.side, c.side, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &s, nullptr),
                      D3D_OK);
            D3DLOCKED_RECT lr;
            ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
            for (UINT y = 0; y < c.side; y++) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch);
                // Scales the texel position to the 64 steps, so both surfaces span the same
                // gradient: at side 16, texel 1 takes step 4, a red of 16.
                for (UINT x = 0; x < c.side; x++) row[x] = Gradient(x * 64 / c.side, y * 64 / c.side);
            }
            ASSERT_EQ(s->UnlockRect(), D3D_OK);
            const RECT dest = c.dest;
            EXPECT_EQ(d->StretchRect(s, nullptr, pBack, &dest, c.filter), D3D_OK);
            s->Release();
        }
        pBack->Release();
        ASSERT_EQ(d->EndScene(), D3D_OK);
        ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    // Red across, green down, from (x, y) of a 64-step gradient.
    static D3DCOLOR Gradient(UINT x, UINT y) { return 0xff000080u | (x * 4) << 16 | (y * 4) << 8; }
    struct GradientCopy {
        UINT side;
        RECT dest;
        D3DTEXTUREFILTERTYPE filter;
    };
    // The first copy is 64 texels on 64 pixels and needs no filter. The second spreads 16 texels
    // over 160 pixels, tenfold, so linear filtering has something to mix.
    static constexpr GradientCopy kGradientCopies[2] = {{64, {40, 300, 104, 364}, D3DTEXF_NONE},
                                                         {16, {40, 450, 200, 610}, D3DTEXF_LINEAR}};

    // The sprite's centre, shared with the scaled test, which looks for it at this place times the
    // window's scale.
    static constexpr float kSpriteX = 800, kSpriteY = 500;
    std::vector<uint8_t> frame;
};

TEST_P(GlPresentTest, EveryFrameReadsBackWholeWhateverTheWindowsSize) {
    // Background and square change from frame to frame, so a read that returned an earlier frame
    // would fail.
    const struct {
        D3DCOLOR clear, square;
        Rgb clearRgb, squareRgb;
    } frames[] = {{kBackground, kRed, kBackRgb, kRedRgb},
                  {kBlue, kGreen, kBlueRgb, kGreenRgb},
                  {kBackground, kBlue, kBackRgb, kBlueRgb}};
    for (const auto& f : frames) {
        ASSERT_NO_FATAL_FAILURE(Frame(f.clear, f.square));
        EXPECT_TRUE(Near(testsupport::PixelOf(frame, 100, 100), f.squareRgb, 0));
        EXPECT_TRUE(Near(testsupport::PixelOf(frame, 199, 199), f.squareRgb, 0));
        EXPECT_TRUE(Near(testsupport::PixelOf(frame, 200, 150), f.clearRgb, 0));
        // The last pixel of the back buffer, which lies outside a 640 by 480 window: it can be
        // right only if the back buffer is read and not the window.
        EXPECT_TRUE(Near(testsupport::PixelOf(frame, 1023, 767), f.clearRgb, 0));
    }
}

// One case for each way of drawing: full screen matches the back buffer's size, and the small
// window needs the scaled path.
INSTANTIATE_TEST_SUITE_P(Windows, GlPresentTest,
                         ::testing::Values(WindowCase{"FullScreen", FALSE, 640, 480},
                                           WindowCase{"Windowed640x480", TRUE, 640, 480}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                             return i.param.name;
                         });

// The window as presented against the same frame drawn in a window of the
// back buffer's own size: every pixel of the picture lies within the colours
// of the back-buffer pixels around the one it shows (filtering mixes them,
// a picture out of place or of the wrong size does not), and the bars are black.
class GlScaledPresentTest : public GlPresentTest {};

TEST_P(GlScaledPresentTest, TheWindowShowsTheBackBufferScaledBetweenBlackBars) {
    // SetUp has already opened the window of the parameter. It is closed so that the reference can
    // be drawn first, and opened again further down.
    Close();
    ASSERT_NO_FATAL_FAILURE(Open({"BackBufferSize", TRUE, 1024, 768}));
    ASSERT_NO_FATAL_FAILURE(Scene());
    std::vector<uint8_t> reference;
    ASSERT_NO_FATAL_FAILURE(testsupport::ReadFrame(&reference));
    ASSERT_TRUE(Near(testsupport::PixelOf(reference, 150, 150), kRedRgb, 0));  // it drew at all
    // The copy texel for pixel, its first row on top; the stretched one
    // filtered between its corners' colours.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{10, 20}, std::pair{0, 63}}) {
        // Step (10, 20), for example, is red 40, green 80, blue 128 and must be at pixel (50,
        // 320). Corners of the copy would betray a flipped or shifted picture.
        const D3DCOLOR c = Gradient(x, y);
        EXPECT_TRUE(Near(testsupport::PixelOf(reference, 40 + x, 300 + y),
                         Rgb{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}, 0))
            << x << "," << y;
    }
    // The middle of the 160-pixel copy, between texels 7 and 8, which hold 112 and 128 in red and
    // green. A mix of the two lies within 20 of 128.
    const Rgb middle = testsupport::PixelOf(reference, 120, 530);
    EXPECT_TRUE(Near(middle, Rgb{128, 128, 128}, 20)) << middle;
    Close();

    const WindowCase& w = GetParam();
    ASSERT_NO_FATAL_FAILURE(Open(w));
    ASSERT_NO_FATAL_FAILURE(Scene());
    std::vector<uint8_t> shown;
    UINT ww = 0, wh = 0;
    ASSERT_TRUE(ReadPresentedWindow(&shown, &ww, &wh));
    ASSERT_EQ(static_cast<int>(ww), w.width);
    ASSERT_EQ(static_cast<int>(wh), w.height);
    auto at = [&](int x, int y) {
        // Rows are packed at three bytes a pixel with no padding, as many pixels long as the
        // window is wide.
        const size_t i = (static_cast<size_t>(y) * ww + x) * 3;
        return Rgb{shown[i], shown[i + 1], shown[i + 2]};
    };
    // The picture keeps its shape and fills the window one way.
    const double scale = std::min(w.width / 1024.0, w.height / 768.0);
    // A 1600 by 900 window has a scale of 900 / 768, about 1.17, so the picture is 1200 by 900
    // with 200 black columns on either side. At 1024 by 900 the scale is 1, with 66 black rows
    // above and below.
    const int pw = static_cast<int>(std::lround(1024 * scale));
    const int ph = static_cast<int>(std::lround(768 * scale));
    const int left = (w.width - pw) / 2;
    // OpenGL counts rows from the bottom, so the lower bar is the rounded half and the top gets
    // the rest; with an odd number of spare rows the top bar is one row taller.
    const int top = w.height - ph - (w.height - ph) / 2;
    int wrong = 0, bars = 0;
    for (int y = 0; y < w.height; y++) {
        for (int x = 0; x < w.width; x++) {
            const Rgb c = at(x, y);
            // Takes the centre of the window pixel back to the back buffer. At a scale of 0.625, x
            // = 100 gives 100.5 / 0.625 = 160.8, so pixel 160.
            const int bx = static_cast<int>(std::floor((x - left + 0.5) / scale));
            const int by = static_cast<int>(std::floor((y - top + 0.5) / scale));
            if (x < left || x >= left + pw || y < top || y >= top + ph) {
                if (c.r || c.g || c.b) {
                    // Every wrong bar pixel is counted but only the first five are reported, so
                    // that a shifted picture does not flood the log.
                    if (bars++ < 5) ADD_FAILURE() << "bar at " << x << "," << y << " is " << c;
                }
                continue;
            }
            // Starts with the range inside out, so the first neighbour sets both ends.
            Rgb lo{255, 255, 255}, hi{0, 0, 0};
            // Three by three pixels around the one shown, cut off at the edges of the back buffer.
            // This leaves room for the mixing of a linear filter, while in flat areas the range
            // shrinks to a single colour.
            for (int v = std::max(by - 1, 0); v <= std::min(by + 1, 767); v++) {
                for (int u = std::max(bx - 1, 0); u <= std::min(bx + 1, 1023); u++) {
                    const Rgb r = testsupport::PixelOf(reference, u, v);
                    lo = {std::min(lo.r, r.r), std::min(lo.g, r.g), std::min(lo.b, r.b)};
                    hi = {std::max(hi.r, r.r), std::max(hi.g, r.g), std::max(hi.b, r.b)};
                }
            }
            const int t = 2;
            // The channels are widened to int before t is taken off or added, so a low end of 0
            // becomes -2 and does not wrap round.
            const bool within = c.r >= lo.r - t && c.r <= hi.r + t && c.g >= lo.g - t &&
                                c.g <= hi.g + t && c.b >= lo.b - t && c.b <= hi.b + t;
            if (!within && wrong++ < 5) {
                ADD_FAILURE() << "window " << x << "," << y << " is " << c << ", back buffer "
                              << bx << "," << by << " spans " << lo << " to " << hi;
            }
        }
    }
    // Fails on the full count, including the pixels beyond the five that were described.
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(bars, 0);
    // The sprite is 40 back-buffer pixels wide at the window's scale, where
    // the back buffer has it.
    const int sy = top + static_cast<int>(kSpriteY * scale);
    int first = -1, last = -1;
    for (int x = 0; x < w.width; x++) {
        const Rgb c = at(x, sy);
        // Looks for red in the right half of the picture only, since the left half of this row
        // crosses the gradient copy and the green quad.
        if (c.r > 128 && c.g < 64 && x > left + pw / 2) {
            if (first < 0) first = x;
            last = x;
        }
    }
    // At 640 by 480 the sprite should be 25 pixels wide. Two pixels are allowed for edges that
    // filtering pushes across the red threshold.
    EXPECT_NEAR(last - first + 1, 40 * scale, 2.0);
    // Adding one makes this the middle between the outer edges of the first and last red pixels.
    // At 1600 by 900 it should be 200 + 800 * 1.171875, or 1137.5.
    EXPECT_NEAR((first + last + 1) / 2.0, left + kSpriteX * scale, 2.0);
}

// Covers no scaling, shrinking to 0.625, enlarging by 1.25, bars at the sides, and bars above and
// below at a scale of 1.
INSTANTIATE_TEST_SUITE_P(Windows, GlScaledPresentTest,
                         ::testing::Values(WindowCase{"FullScreen", FALSE, 1024, 768},
                                           WindowCase{"Windowed640x480", TRUE, 640, 480},
                                           WindowCase{"Windowed1280x960", TRUE, 1280, 960},
                                           WindowCase{"Windowed1600x900", TRUE, 1600, 900},
                                           WindowCase{"Windowed1024x900", TRUE, 1024, 900}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) {
                             return i.param.name;
                         });

}  // namespace
