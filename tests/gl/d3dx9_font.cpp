// ID3DXFont on the OpenGL device: the glyphs' pixels fall inside the text's
// rectangle and nowhere else, in the text's colour, blended over the scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/gl_device.h"
#include "support/pixels.h"

using namespace platform::testing;

namespace {

struct Ink {
    int count = 0;  // pixels that differ from the background
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // their bounds, inclusive
    int strongest = 0;  // the largest difference in the red channel
};

class GlFontTest : public testsupport::GlDeviceTest {
protected:
    void TearDown() override {
        if (pFont) {
            EXPECT_EQ(pFont->Release(), 0u);
        }
        CloseDevice();
    }

    void MakeFont(INT height, UINT weight, const char* face) {
        ASSERT_EQ(D3DXCreateFontA(pDevice, height, 0, weight, 0, FALSE, DEFAULT_CHARSET,
                                  OUT_OUTLINE_PRECIS, DEFAULT_QUALITY, 0, face, &pFont),
                  D3D_OK);
    }

    // Clears to the background, draws one text, presents and reads back.
    INT DrawAndShow(const char* text, RECT rect, DWORD format, D3DCOLOR colour,
                    D3DCOLOR background) {
        background_ = background;
        EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f,
                                 0),
                  D3D_OK);
        EXPECT_EQ(pDevice->BeginScene(), D3D_OK);
        const INT result = pFont->DrawTextA(nullptr, text, -1, &rect, format, colour);
        Show();
        return result;
    }

    // Ink inside and outside a rectangle (right and bottom exclusive).
    void Measure(const RECT& r, Ink* pInside, Ink* pOutside) const {
        const int br = (background_ >> 16) & 0xff, bg = (background_ >> 8) & 0xff,
                  bb = background_ & 0xff;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                const uint8_t* p = At(x, y);
                const int dr = std::abs(p[0] - br), dg = std::abs(p[1] - bg),
                          db = std::abs(p[2] - bb);
                if (dr + dg + db <= 6) continue;
                const bool bInside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                Ink* ink = bInside ? pInside : pOutside;
                ++ink->count;
                ink->left = std::min(ink->left, x);
                ink->right = std::max(ink->right, x);
                ink->top = std::min(ink->top, y);
                ink->bottom = std::max(ink->bottom, y);
                ink->strongest = std::max(ink->strongest, dr);
            }
    }

    const uint8_t* At(int x, int y) const { return &frame[(static_cast<size_t>(y) * 1024 + x) * 3]; }

    ID3DXFont* pFont = nullptr;
    D3DCOLOR background_ = 0;
};

struct TextCase {
    const char* name;
    INT height;
    UINT weight;
    const char* face;
    const char* text;
    RECT rect;
    DWORD format;
};

// The game's own texts: the HUD lines and the score rows.
const TextCase kTexts[] = {
    {"level, bottom left", 25, FW_THIN, "Jedi Solid", "Level: 5", {10, 728, 1024, 753}, 0},
    {"score, top centre", 25, FW_THIN, "Jedi Solid", "Score: 120", {462, 60, 762, 85}, 0},
    {"flags, clipped at the screen's edge", 25, FW_THIN, "Jedi Solid", "Flags: 5",
     {874, 728, 1024, 753}, 0},
    {"score row, right-aligned", 40, FW_BOLD, "Arial", "1250", {525, 170, 675, 220}, DT_RIGHT},
    {"name entry", 40, FW_BOLD, "Arial", "Please input your name", {300, 225, 800, 275}, 0},
};

class GlFontText : public GlFontTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(GlFontText, GlyphsFallInsideTheRectangleInTheTextColour) {
    const TextCase& c = GetParam();
    MakeFont(c.height, c.weight, c.face);
    EXPECT_EQ(DrawAndShow(c.text, c.rect, c.format, 0xffff0000, 0xff000000), c.height);
    Ink inside, outside;
    Measure(c.rect, &inside, &outside);
    EXPECT_EQ(outside.count, 0) << "ink outside from (" << outside.left << ", " << outside.top
                                << ") to (" << outside.right << ", " << outside.bottom << ")";
    EXPECT_GT(inside.count, 40);
    EXPECT_GE(inside.strongest, 250);  // the glyphs' cores are the full red
    // Only red: the text colour modulates white glyphs.
    for (int y = inside.top; y <= inside.bottom; ++y)
        for (int x = inside.left; x <= inside.right; ++x) {
            const uint8_t* p = At(x, y);
            ASSERT_LE(p[1] + p[2], 4) << x << ", " << y;
        }
    if (c.format & DT_RIGHT)
        EXPECT_GE(inside.right, c.rect.right - 6);
    else
        EXPECT_LE(inside.left, c.rect.left + 4);
}

INSTANTIATE_TEST_SUITE_P(Table, GlFontText, ::testing::ValuesIn(kTexts));

// The glyphs already shown stay as they were when a later text brings a
// new one into their page, which the texture holds by then.
TEST_F(GlFontTest, ANewGlyphLeavesTheGlyphsShownBeforeAsTheyWere) {
    MakeFont(40, FW_BOLD, "Arial");
    const RECT rect = {100, 100, 900, 150};
    DrawAndShow("Treadmoor", rect, 0, 0xffffffff, 0xff000000);
    const std::vector<uint8_t> before = frame;
    DrawAndShow("\xe9", rect, 0, 0xffffffff, 0xff000000);
    Ink inside, outside;
    Measure(rect, &inside, &outside);
    EXPECT_GT(inside.count, 20) << "the new glyph is drawn";
    DrawAndShow("Treadmoor", rect, 0, 0xffffffff, 0xff000000);
    EXPECT_TRUE(testsupport::SameFrame(frame, before));
}

TEST_F(GlFontTest, TextWiderThanItsRectangleIsCutAtTheRightEdge) {
    MakeFont(25, FW_THIN, "Jedi Solid");
    const RECT r = {100, 300, 180, 325};
    DrawAndShow("Health is a very long line of text", r, 0, 0xffffffff, 0xff000000);
    Ink inside, outside;
    Measure(r, &inside, &outside);
    EXPECT_EQ(outside.count, 0);
    EXPECT_GE(inside.right, 176);  // ink runs right up to the edge
}

TEST_F(GlFontTest, GlyphsBlendOverTheSceneAndLeaveTheGapsAlone) {
    MakeFont(40, FW_BOLD, "Arial");
    const RECT r = {200, 200, 600, 250};
    DrawAndShow("I  I", r, 0, 0xffffffff, 0xff404040);
    Ink inside, outside;
    Measure(r, &inside, &outside);
    EXPECT_EQ(outside.count, 0);
    // Two strokes, not a painted box: most of the rectangle keeps the grey.
    EXPECT_LT(inside.count, (r.right - r.left) * (r.bottom - r.top) / 10);
    const uint8_t* gap = At((inside.left + inside.right) / 2, (inside.top + inside.bottom) / 2);
    EXPECT_EQ(gap[0], 0x40);
    EXPECT_EQ(gap[1], 0x40);
    // Antialiased edges lie between the grey and the white.
    bool bBetween = false;
    for (int y = inside.top; y <= inside.bottom && !bBetween; ++y)
        for (int x = inside.left; x <= inside.right; ++x) {
            const int v = At(x, y)[0];
            if (v > 0x50 && v < 0xf0) {
                bBetween = true;
                break;
            }
        }
    EXPECT_TRUE(bBetween);
}

TEST_F(GlFontTest, TextLeavesTheDeviceReadyForTheScene) {
    // After the text, an untextured opaque quad still draws as itself.
    MakeFont(25, FW_THIN, "Jedi Solid");
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff000000, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    RECT r = {0, 0, 300, 25};
    pFont->DrawTextA(nullptr, "Level: 1", -1, &r, 0, 0xffff0000);
    struct V {
        float x, y, z, rhw;
        D3DCOLOR c;
    } q[4] = {{500, 500, 0.5f, 1, 0xff00ff00}, {520, 500, 0.5f, 1, 0xff00ff00},
              {500, 520, 0.5f, 1, 0xff00ff00}, {520, 520, 0.5f, 1, 0xff00ff00}};
    ASSERT_EQ(pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
    ASSERT_NO_FATAL_FAILURE(Show());
    const uint8_t* p = At(510, 510);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
}

}  // namespace
