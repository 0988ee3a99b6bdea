// ID3DXSprite on the null device: the quads it sends, where they land, the
// states it sets for them and gives back, and the references it holds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/null_device.h"
#include "support/sprite_vertex.h"

using namespace platform::testing;

namespace {

using testsupport::SpriteVertex;

// Drives a sprite object against a recording device and reads back the draws and device states it
// left there. The fixture opens the device, makes one 64 by 32 texture and one sprite, and opens a
// scene; tests then go through Begin, Draw and End, mostly by way of DrawOnce, which returns the
// vertices of the single draw for ExpectBox to measure. Draws are queued until End, so the record
// is worth reading only after it. TearDown doubles as a check, since the sprite and texture must
// each drop to zero references.
class SpriteTest : public testsupport::NullDeviceTest {
protected:
    // The fatal assertions stop at the first failed step, which leaves the later pointers null for
    // TearDown. The texture's width and height differ, so mixing up the u and v divisors would
    // show.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("SpriteTest"));
        ASSERT_EQ(pDevice->CreateTexture(64, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                         &pTexture, nullptr),
                  D3D_OK);
        ASSERT_EQ(D3DXCreateSprite(pDevice, &pSprite), D3D_OK);
        ASSERT_NE(pSprite, nullptr);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    }

    // Runs even when SetUp stopped early, hence the null checks. The sprite goes first because it
    // may hold references to the texture and the device; only then can the texture's count reach
    // zero and the device be closed.
    void TearDown() override {
        if (pDevice) pDevice->EndScene();
        if (pSprite) {
            EXPECT_EQ(pSprite->Release(), 0u);
        }
        if (pTexture) {
            EXPECT_EQ(pTexture->Release(), 0u);
        }
        CloseDevice();
    }

    // Turns the recorded bytes into typed vertices by copying, which needs no particular alignment
    // of the byte buffer. The count is rounded down to whole vertices.
    std::vector<SpriteVertex> Vertices(const D3D9DrawRecord& d) {
        std::vector<SpriteVertex> v(d.vertexData.size() / sizeof(SpriteVertex));
        std::memcpy(v.data(), d.vertexData.data(), v.size() * sizeof(SpriteVertex));
        return v;
    }

    // The one draw of a Begin, Draw, End.
    std::vector<SpriteVertex> DrawOnce(const RECT* pSrc, const D3DXVECTOR3* pCentre,
                                       const D3DXVECTOR3* pPos, D3DCOLOR colour) {
        // Counting from the current size lets a test draw more than once in a frame.
        const size_t before = NullDeviceRecord().frameDraws.size();
        EXPECT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        EXPECT_EQ(pSprite->Draw(pTexture, pSrc, pCentre, pPos, colour), D3D_OK);
        EXPECT_EQ(pSprite->End(), D3D_OK);
        const auto& draws = NullDeviceRecord().frameDraws;
        EXPECT_EQ(draws.size(), before + 1);
        // Returning an empty list avoids reading a last draw that may not exist, and the vertex
        // count check in ExpectBox then fails. ASSERT macros cannot be used here because the
        // method returns a value.
        if (draws.size() != before + 1) return {};
        return Vertices(draws.back());
    }

    static void ExpectBox(const std::vector<SpriteVertex>& v, float left, float top, float right,
                          float bottom) {
        // Six vertices are two separate triangles. Only the extremes are compared afterwards, so
        // the order of the corners does not matter. A box from 0 to 64 is expected to span -0.5 to
        // 63.5.
        ASSERT_EQ(v.size(), 6u);
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const SpriteVertex& p : v) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // Edges half a pixel before the pixel centres they cover.
        EXPECT_FLOAT_EQ(minX, left - 0.5f);
        EXPECT_FLOAT_EQ(minY, top - 0.5f);
        EXPECT_FLOAT_EQ(maxX, right - 0.5f);
        EXPECT_FLOAT_EQ(maxY, bottom - 0.5f);
    }

    // Null until SetUp creates it, and TearDown skips whatever is still null. A test that releases
    // the sprite itself must therefore clear pSprite.
    IDirect3DTexture9* pTexture = nullptr;
    ID3DXSprite* pSprite = nullptr;
};

struct PlacementCase {
    const char* name;
    // Each flag says whether the value after it is passed by address or replaced by a null
    // pointer, so the defaults for missing arguments are tested too.
    bool bSrc;
    RECT src;
    bool bCentre;
    D3DXVECTOR3 centre;
    bool bPos;
    D3DXVECTOR3 pos;
    float left, top, right, bottom;  // pixels covered
    // Texture coordinates expected at the left and top edges, then at the right and bottom edges.
    float u0, v0, u1, v1;
};

// For the source rectangle row, 48 - 16 = 32 by 24 - 8 = 16 texels at (10, 20) end at (42, 36).
// Its u runs from 16/64 to 48/64 and its v from 8/32 to 24/32. A centre is subtracted from the
// position, so 100 - 8 gives 92, and with no position it counts from the origin.
const PlacementCase kPlacements[] = {
    {"whole texture at the origin", false, {}, false, {}, false, {}, 0, 0, 64, 32, 0, 0, 1, 1},
    {"whole texture at a position", false, {}, false, {}, true, {100, 50, 0}, 100, 50, 164, 82,
     0, 0, 1, 1},
    {"source rectangle", true, {16, 8, 48, 24}, false, {}, true, {10, 20, 0}, 10, 20, 42, 36,
     0.25f, 0.25f, 0.75f, 0.75f},
    {"centre drawn at the position", true, {0, 0, 16, 16}, true, {8, 8, 0}, true,
     {100, 100, 0}, 92, 92, 108, 108, 0, 0, 0.25f, 0.5f},
    {"centre without position", false, {}, true, {4, 2, 0}, false, {}, -4, -2, 60, 30, 0, 0, 1,
     1},
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// beside the one SpriteTest already has.
class SpritePlacement : public SpriteTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SpritePlacement, QuadCoversTheSourceRectangleOneTexelPerPixel) {
    const PlacementCase& c = GetParam();
    const auto v = DrawOnce(c.bSrc ? &c.src : nullptr, c.bCentre ? &c.centre : nullptr,
                            c.bPos ? &c.pos : nullptr, 0xff204080);
    ExpectBox(v, c.left, c.top, c.right, c.bottom);
    for (const SpriteVertex& p : v) {
        EXPECT_EQ(p.colour, 0xff204080u);
        // The vertices are already in screen space, so an rhw of 1 means no perspective in the
        // texture mapping.
        EXPECT_EQ(p.rhw, 1.0f);
        // The texel corner that goes with each screen corner.
        EXPECT_FLOAT_EQ(p.u, p.x < (c.left + c.right) / 2 ? c.u0 : c.u1);
        EXPECT_FLOAT_EQ(p.v, p.y < (c.top + c.bottom) / 2 ? c.v0 : c.v1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SpritePlacement, ::testing::ValuesIn(kPlacements));

TEST_F(SpriteTest, TransformScalesAndMovesTheQuad) {
    const D3DXVECTOR2 scaling(2, 3), translation(200, 100);
    D3DXMATRIX m;
    // Scaling comes before the translation, so the 10 by 10 source becomes 20 by 30 and then moves
    // to (200, 100), ending at (220, 130).
    D3DXMatrixTransformation2D(&m, nullptr, 0, &scaling, nullptr, 0, &translation);
    ASSERT_EQ(pSprite->SetTransform(&m), D3D_OK);
    D3DXMATRIX back;
    ASSERT_EQ(pSprite->GetTransform(&back), D3D_OK);
    EXPECT_TRUE(back == m);
    const RECT src = {0, 0, 10, 10};
    ExpectBox(DrawOnce(&src, nullptr, nullptr, 0xffffffff), 200, 100, 220, 130);
}

TEST_F(SpriteTest, DrawsAlphaBlendedAndPutsEveryStateBack) {
    // States a scene pass might leave behind.
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The blend, cull, lighting, fog and colour stage values set here all differ from those
    // expected during the draw, so a state the sprite forgot to set or to restore cannot pass by
    // chance.
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    pDevice->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    IDirect3DTexture9* pOther = nullptr;
    ASSERT_EQ(pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pOther,
                                     nullptr),
              D3D_OK);
    pDevice->SetTexture(0, pOther);
    // This has to be a copy, because the device's record goes on changing while the sprite draws.
    const D3D9State before = NullDeviceRecord().state;
    // AddRef returns the count after adding, so one less is the count before the call. The Release
    // that follows puts it back.
    const ULONG otherRefs = pOther->AddRef() - 1;
    pOther->Release();

    DrawOnce(nullptr, nullptr, nullptr, 0x80ffffff);

    // The draw record carries the states in force when the draw was made, so they can still be
    // read after the sprite has restored the device.
    const D3D9DrawRecord& d = NullDeviceRecord().frameDraws.back();
    EXPECT_EQ(d.kind, D3D9DrawKind::PrimitiveUP);
    EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(d.primitiveCount, 2u);
    // Four floats for the position with rhw, four bytes of colour and two floats of texture
    // coordinates: 16 + 4 + 8 = 28.
    EXPECT_EQ(d.stride, 28u);
    EXPECT_EQ(d.state.fvf, (DWORD)(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    EXPECT_EQ(d.state.textures[0], pTexture);
    EXPECT_EQ(d.state.renderStates[D3DRS_ALPHABLENDENABLE], (DWORD)TRUE);
    EXPECT_EQ(d.state.renderStates[D3DRS_SRCBLEND], (DWORD)D3DBLEND_SRCALPHA);
    EXPECT_EQ(d.state.renderStates[D3DRS_DESTBLEND], (DWORD)D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(d.state.renderStates[D3DRS_CULLMODE], (DWORD)D3DCULL_NONE);
    EXPECT_EQ(d.state.renderStates[D3DRS_LIGHTING], (DWORD)FALSE);
    EXPECT_EQ(d.state.renderStates[D3DRS_FOGENABLE], (DWORD)FALSE);
    EXPECT_EQ(d.state.stageStates[0][D3DTSS_COLOROP], (DWORD)D3DTOP_MODULATE);
    EXPECT_EQ(d.state.stageStates[0][D3DTSS_ALPHAOP], (DWORD)D3DTOP_MODULATE);

    const D3D9State& after = NullDeviceRecord().state;
    // Comparing whole arrays also catches a state that the sprite changed but this test does not
    // name.
    EXPECT_EQ(std::memcmp(after.renderStates, before.renderStates, sizeof before.renderStates), 0);
    EXPECT_EQ(std::memcmp(after.stageStates, before.stageStates, sizeof before.stageStates), 0);
    EXPECT_EQ(std::memcmp(after.samplerStates, before.samplerStates, sizeof before.samplerStates),
              0);
    EXPECT_EQ(after.textures[0], pOther);
    EXPECT_EQ(after.fvf, before.fvf);
    EXPECT_EQ(pOther->AddRef() - 1, otherRefs);  // the saved texture's reference went back
    pOther->Release();
    // Stage 0 is cleared before the test gives up its own reference, so the device is not left
    // pointing at the texture.
    pDevice->SetTexture(0, nullptr);
    pOther->Release();
}

TEST_F(SpriteTest, WithoutAlphaBlendTheQuadIsOpaque) {
    ASSERT_EQ(pSprite->Begin(0), D3D_OK);
    ASSERT_EQ(pSprite->Draw(pTexture, nullptr, nullptr, nullptr, 0xffffffff), D3D_OK);
    ASSERT_EQ(pSprite->End(), D3D_OK);
    // Read from the draw record and not from the device, whose current value is what the sprite
    // restored at End.
    EXPECT_EQ(NullDeviceRecord().frameDraws.back().state.renderStates[D3DRS_ALPHABLENDENABLE],
              (DWORD)FALSE);
}

TEST_F(SpriteTest, QueuesUntilEndAndBatchesRunsOfOneTexture) {
    IDirect3DTexture9* pSecond = nullptr;
    ASSERT_EQ(pDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pSecond,
                                     nullptr),
              D3D_OK);
    // A reference to the live list, so the same name shows it empty before End and filled after.
    const auto& draws = NullDeviceRecord().frameDraws;
    ASSERT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    pSprite->Draw(pTexture, nullptr, nullptr, nullptr, 0xffffffff);
    pSprite->Draw(pTexture, nullptr, nullptr, nullptr, 0xffffffff);
    pSprite->Draw(pSecond, nullptr, nullptr, nullptr, 0xffffffff);
    // The same texture as the first two, but not next to them. Merging it into their batch would
    // put it underneath pSecond, so the runs are two quads, one and one, with 4, 2 and 2
    // triangles.
    pSprite->Draw(pTexture, nullptr, nullptr, nullptr, 0xffffffff);
    // The sprite keeps what it was given until it draws.
    pSecond->Release();
    EXPECT_TRUE(draws.empty());
    ASSERT_EQ(pSprite->End(), D3D_OK);
    ASSERT_EQ(draws.size(), 3u);  // in the order drawn, so overlaps stay right
    EXPECT_EQ(draws[0].primitiveCount, 4u);
    EXPECT_EQ(draws[0].state.textures[0], pTexture);
    EXPECT_EQ(draws[1].state.textures[0], pSecond);
    EXPECT_EQ(draws[2].primitiveCount, 2u);
}

TEST_F(SpriteTest, CallsOutOfOrderAreRefused) {
    EXPECT_EQ(pSprite->Draw(pTexture, nullptr, nullptr, nullptr, 0xffffffff), D3DERR_INVALIDCALL);
    EXPECT_EQ(pSprite->End(), D3DERR_INVALIDCALL);
    ASSERT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    // A refused second Begin must leave the open batch usable, which the successful End further
    // down confirms.
    EXPECT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3DERR_INVALIDCALL);
    EXPECT_EQ(pSprite->Draw(nullptr, nullptr, nullptr, nullptr, 0xffffffff), D3DERR_INVALIDCALL);
    EXPECT_EQ(pSprite->SetTransform(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(pSprite->End(), D3D_OK);
    // Both refused Draw calls queued nothing, so ending an empty batch sends nothing to the
    // device.
    EXPECT_TRUE(NullDeviceRecord().frameDraws.empty());
    EXPECT_EQ(D3DXCreateSprite(nullptr, &pSprite), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateSprite(pDevice, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(SpriteTest, ReleasedMidBatchLetsGoOfEverything) {
    ASSERT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    pSprite->Draw(pTexture, nullptr, nullptr, nullptr, 0xffffffff);
    // The queued quad was never drawn, so its texture reference has to be dropped by the sprite's
    // destruction instead of by End.
    EXPECT_EQ(pSprite->Release(), 0u);
    // Keeps TearDown from releasing the sprite a second time.
    pSprite = nullptr;
    // TearDown checks the texture and the device come back to one reference.
}

TEST_F(SpriteTest, HoldsTheDeviceItDrawsOn) {
    IDirect3DDevice9* pGot = nullptr;
    ASSERT_EQ(pSprite->GetDevice(&pGot), D3D_OK);
    EXPECT_EQ(pGot, pDevice);
    // GetDevice adds a reference for the caller, which has to be given back.
    pGot->Release();
}

}  // namespace
