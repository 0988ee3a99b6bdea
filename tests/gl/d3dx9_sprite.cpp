// ID3DXSprite on the OpenGL device: a texture lands one texel per pixel at
// its position, blends by its alpha, takes the sprite's colour and transform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/gl_device.h"

using namespace platform::testing;

namespace {

using testsupport::Near;

// Checks sprite drawing by reading back presented pixels and comparing them with values worked out
// from the texels. Each test gets a fresh device and sprite from SetUp, fills one texture through
// MakeTexture, then calls DrawAndShow, which clears, draws and leaves the frame for Pixel to read.
// The texture and sprite pointers are shared through the fixture, so MakeTexture must run before
// DrawAndShow, and a transform has to be set on the sprite before it too.
class GlSpriteTest : public testsupport::GlDeviceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice());
        ASSERT_EQ(D3DXCreateSprite(pDevice, &pSprite), D3D_OK);
    }

    void TearDown() override {
        // The texture and sprite were both made from the device, so they go before it closes. The
        // zero count proves the fixture held the sprite's last reference.
        if (pTexture) pTexture->Release();
        if (pSprite) {
            EXPECT_EQ(pSprite->Release(), 0u);
        }
        CloseDevice();
    }

    // Overwrites pTexture without releasing it, so call it once per test; texels needs at least w
    // * h entries, row by row.
    void MakeTexture(UINT w, UINT h, const std::vector<uint32_t>& texels) {
        ASSERT_EQ(pDevice->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                         nullptr),
                  D3D_OK);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
        // Copied row by row because the locked pitch may be wider than w * 4 bytes.
        for (UINT y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
        ASSERT_EQ(pTexture->UnlockRect(0), D3D_OK);
    }

    // One sprite draw over a cleared frame, presented and read back.
    void DrawAndShow(D3DCOLOR clear, const RECT* pSrc, const D3DXVECTOR3* pPos, D3DCOLOR colour) {
        ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0),
                  D3D_OK);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        ASSERT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
        // With a null centre, pPos places the top-left corner of the source; a null pPos means the
        // origin.
        ASSERT_EQ(pSprite->Draw(pTexture, pSrc, nullptr, pPos, colour), D3D_OK);
        ASSERT_EQ(pSprite->End(), D3D_OK);
        ASSERT_NO_FATAL_FAILURE(Show());
    }

    ID3DXSprite* pSprite = nullptr;
    IDirect3DTexture9* pTexture = nullptr;
};

// A 4x4 picture whose texels all differ: red grows to the right, green down.
std::vector<uint32_t> Gradient() {
    std::vector<uint32_t> t;
    // The largest step, 3 * 80 = 240, still fits a byte, and the constant blue of 40 keeps even
    // texel (0, 0) apart from a black clear.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) t.push_back(0xff000000u | (x * 80u) << 16 | (y * 80u) << 8 | 40u);
    return t;
}

TEST_F(GlSpriteTest, TextureLandsOneTexelPerPixelAtThePosition) {
    MakeTexture(4, 4, Gradient());
    const D3DXVECTOR3 pos(100, 50, 0);
    DrawAndShow(0xff000000, nullptr, &pos, 0xffffffff);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(Near(Pixel(100 + x, 50 + y), {x * 80, y * 80, 40})) << x << ", " << y;
    // Nothing spills over the edges.
    for (int i = -1; i <= 4; ++i) {
        // Clamping makes -1 repeat 0, while 4 reaches one pixel past the picture's end, so three
        // of its outer corners are probed as well.
        EXPECT_TRUE(Near(Pixel(99, 50 + std::max(i, 0)), {0, 0, 0}));
        EXPECT_TRUE(Near(Pixel(104, 50 + std::max(i, 0)), {0, 0, 0}));
        EXPECT_TRUE(Near(Pixel(100 + std::max(i, 0), 49), {0, 0, 0}));
        EXPECT_TRUE(Near(Pixel(100 + std::max(i, 0), 54), {0, 0, 0}));
    }
}

TEST_F(GlSpriteTest, SourceRectangleChoosesTheTexels) {
    MakeTexture(4, 4, Gradient());
    // Right and bottom are exclusive: this takes 2x2 texels, so pixel (301, 201) shows texel (3,
    // 2), which is (240, 160, 40).
    const RECT src = {2, 1, 4, 3};
    const D3DXVECTOR3 pos(300, 200, 0);
    DrawAndShow(0xff000000, &src, &pos, 0xffffffff);
    EXPECT_TRUE(Near(Pixel(300, 200), {160, 80, 40}));
    EXPECT_TRUE(Near(Pixel(301, 201), {240, 160, 40}));
    EXPECT_TRUE(Near(Pixel(302, 200), {0, 0, 0}));
}

TEST_F(GlSpriteTest, AlphaBlendsOverWhatIsThere) {
    // Left half opaque red, right half half-transparent red, then clear.
    std::vector<uint32_t> t(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) t[y * 8 + x] = x < 4 ? 0xffff0000 : (y < 4 ? 0x80ff0000 : 0);
    MakeTexture(8, 8, t);
    const D3DXVECTOR3 pos(500, 400, 0);
    DrawAndShow(0xff0000ff, nullptr, &pos, 0xffffffff);
    EXPECT_TRUE(Near(Pixel(501, 401), {255, 0, 0}));
    // Alpha 0x80 is 128/255, about 0.502: red gives 128 and the blue beneath keeps 127.
    EXPECT_TRUE(Near(Pixel(506, 401), {128, 0, 127}, 3));
    EXPECT_TRUE(Near(Pixel(506, 406), {0, 0, 255}));  // transparent texels leave the blue
}

TEST_F(GlSpriteTest, ColourModulatesTheTexture) {
    MakeTexture(4, 4, std::vector<uint32_t>(16, 0xffffffff));
    const D3DXVECTOR3 pos(10, 10, 0);
    DrawAndShow(0xff000000, nullptr, &pos, 0xff00ff00);
    EXPECT_TRUE(Near(Pixel(11, 11), {0, 255, 0}));
    DrawAndShow(0xff000000, nullptr, &pos, 0x80ffffff);  // the colour's alpha blends too
    EXPECT_TRUE(Near(Pixel(11, 11), {128, 128, 128}, 3));
}

TEST_F(GlSpriteTest, TransformScalesThePicture) {
    MakeTexture(4, 4, Gradient());
    const D3DXVECTOR2 scaling(2, 2), translation(600, 100);
    D3DXMATRIX m;
    D3DXMatrixTransformation2D(&m, nullptr, 0, &scaling, nullptr, 0, &translation);
    ASSERT_EQ(pSprite->SetTransform(&m), D3D_OK);
    // No position is passed, so the matrix alone places the picture: 4 texels doubled cover 600 to
    // 607 across and 100 to 107 down.
    DrawAndShow(0xff000000, nullptr, nullptr, 0xffffffff);
    // The tolerance allows for filtering between enlarged texels, yet stays well under the step of
    // 80 that a wrong texel would show.
    EXPECT_TRUE(Near(Pixel(600, 100), {0, 0, 40}, 24));
    EXPECT_TRUE(Near(Pixel(607, 107), {240, 240, 40}, 24));
    EXPECT_TRUE(Near(Pixel(608, 104), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(604, 108), {0, 0, 0}));
}

}  // namespace
