// ID3DXFont on the null device: cell heights, where the glyph quads land
// for each format, clipping, measuring, the fallback face, the states it
// leaves as they were and what it frees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/null_device.h"
#include "support/sprite_vertex.h"

using namespace platform::testing;

namespace {

using testsupport::SpriteVertex;

// The bounds start inside out, so the first vertex sets all four through min and max. A draw that
// yields no quads leaves them at plus and minus 1e9, and quads then tells that nothing was drawn.
struct Box {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    int quads = 0;
};

class FontTest : public testsupport::NullDeviceTest {
protected:
    // Each test runs inside an open scene. If the device cannot be opened, the fatal failure ends
    // SetUp here, before pDevice is used.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("FontTest"));
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    }

    // Every font still listed must drop to zero references, so a test that leaks one fails here.
    // The fonts go before the device is closed, and pDevice is checked because SetUp may have
    // stopped before opening it.
    void TearDown() override {
        for (ID3DXFont* pFont : fonts) EXPECT_EQ(pFont->Release(), 0u);
        if (pDevice) pDevice->EndScene();
        CloseDevice();
    }

    // The HUD's font unless told otherwise.
    ID3DXFont* MakeFont(INT height = 25, UINT weight = FW_THIN, const char* face = "Jedi Solid") {
        ID3DXFont* pFont = nullptr;
        EXPECT_EQ(D3DXCreateFontA(pDevice, height, 0, weight, 0, FALSE, DEFAULT_CHARSET,
                                  OUT_OUTLINE_PRECIS, DEFAULT_QUALITY, 0, face, &pFont),
                  D3D_OK);
        // Listing the font hands its reference to TearDown. A failed creation lists nothing and
        // the caller gets null, with the failure already noted by the expectation above.
        if (pFont) fonts.push_back(pFont);
        return pFont;
    }

    // Draws and returns the result with the glyph quads' bounds; pixel
    // coordinates (the quads' half-pixel offset taken back out).
    INT Draw(ID3DXFont* pFont, const char* text, RECT rect, DWORD format, Box* pBox,
             D3DCOLOR colour = 0xffff0000, INT count = -1) {
        // frameDraws keeps growing through the scene, so only the entries from this index on
        // belong to this call.
        const size_t before = NullDeviceRecord().frameDraws.size();
        // The rectangle is this method's own copy, so whatever the call writes to it never reaches
        // the test.
        const INT result = pFont->DrawTextA(nullptr, text, count, &rect, format, colour);
        const auto& draws = NullDeviceRecord().frameDraws;
        for (size_t i = before; i < draws.size(); ++i) {
            const auto& d = draws[i];
            const auto* v = reinterpret_cast<const SpriteVertex*>(d.vertexData.data());
            const size_t n = d.vertexData.size() / sizeof(SpriteVertex);
            // A quad is two separate triangles, hence six vertices: 30 vertices count as 5 glyphs.
            pBox->quads += (int)(n / 6);
            for (size_t k = 0; k < n; ++k) {
                EXPECT_EQ(v[k].colour, colour);
                // The box is widened and never reset, so two draws into the same Box give their
                // joint bounds. Tests that compare draws pass a fresh Box to each.
                pBox->left = std::min(pBox->left, v[k].x + 0.5f);
                pBox->right = std::max(pBox->right, v[k].x + 0.5f);
                pBox->top = std::min(pBox->top, v[k].y + 0.5f);
                pBox->bottom = std::max(pBox->bottom, v[k].y + 0.5f);
            }
        }
        return result;
    }

    // One reference is owned per entry. A test that releases a font itself must take it out of
    // here first, or TearDown would release it again.
    std::vector<ID3DXFont*> fonts;
};

// ---------------------------------------------------------------- heights
TEST_F(FontTest, ResultIsTheCellHeightTimesTheLines) {
    // A positive height is the whole cell, so the result is height times lines: 35 with one line
    // break gives 2 x 35 = 70.
    const struct {
        INT height;
        const char* text;
        INT result;
    } kCases[] = {
        {25, "Level: 5", 25}, {40, "Score", 40}, {35, "two\nlines", 70}, {25, "a\nb\nc", 75},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ID3DXFont* pFont = MakeFont(c.height);
        ASSERT_NE(pFont, nullptr);
        Box box;
        EXPECT_EQ(Draw(pFont, c.text, {0, 0, 1024, 768}, 0, &box), c.result);
        // Ink stays inside the cells it was given.
        EXPECT_GE(box.top, 0.0f);
        EXPECT_LE(box.bottom, (float)c.result);
    }
}

TEST_F(FontTest, NegativeHeightIsTheEmSoTheCellIsTaller) {
    ID3DXFont* pFont = MakeFont(-25);
    ASSERT_NE(pFont, nullptr);
    RECT r = {0, 0, 0, 0};
    // With DT_CALCRECT the returned height is the cell of one line. An em of 25 must give a cell
    // of 26 to 34 pixels, since the space above and below the letters comes on top.
    const INT cell = pFont->DrawTextA(nullptr, "Hg", -1, &r, DT_CALCRECT, 0xffffffff);
    EXPECT_GT(cell, 25);
    EXPECT_LT(cell, 35);
}

// ---------------------------------------------------------------- layout
TEST_F(FontTest, LeftTopTextIsClippedToItsRectangle) {
    ID3DXFont* pFont = MakeFont();
    // The rectangle is 753 - 728 = 25 pixels tall, exactly one cell of the default font, so only
    // the right edge should cut this text.
    const RECT r = {10, 728, 200, 753};
    Box box;
    Draw(pFont, "Level: 5 and a great deal more text than fits", r, 0, &box);
    // Without quads the box would still hold its starting values and the limits below would say
    // nothing about the layout.
    ASSERT_GT(box.quads, 0);
    EXPECT_GE(box.left, 10.0f);
    EXPECT_LT(box.left, 14.0f);  // starts at the left edge
    EXPECT_LE(box.right, 200.0f);
    EXPECT_GT(box.right, 190.0f);  // and is cut at the right one
    EXPECT_GE(box.top, 728.0f);
    EXPECT_LE(box.bottom, 753.0f);
}

TEST_F(FontTest, NoClipLetsTextRunPastTheRectangle) {
    ID3DXFont* pFont = MakeFont();
    Box box;
    // The rectangle ends at x = 60, so ink beyond 200 can only come from text that was not cut.
    Draw(pFont, "A text much wider than its rectangle", {10, 10, 60, 35}, DT_NOCLIP, &box);
    EXPECT_GT(box.right, 200.0f);
}

TEST_F(FontTest, HorizontalAndVerticalAlignment) {
    ID3DXFont* pFont = MakeFont(40, FW_BOLD, "Arial");
    const RECT r = {525, 170, 675, 220};
    Box right, centre, vcentre;
    Draw(pFont, "1234", r, DT_RIGHT, &right);
    Draw(pFont, "1234", r, DT_CENTER, &centre);
    // The result runs from the rectangle's top to the bottom of the text, so it includes the shift
    // down: 5 + 40 = 45.
    EXPECT_EQ(Draw(pFont, "1234", r, DT_VCENTER | DT_SINGLELINE, &vcentre), 45);
    EXPECT_LE(right.right, 675.0f);
    EXPECT_GT(right.right, 665.0f);
    const float width = right.right - right.left;
    // The rectangle's middle is (525 + 675) / 2 = 600. The width comes from the right-aligned draw
    // of the same text, and 3 pixels are allowed for the blank margins beside the glyphs.
    EXPECT_NEAR(centre.left, 600.0f - width / 2, 3.0f);
    // A 40-pixel cell in a 50-pixel rectangle starts 5 pixels down.
    Box top;
    Draw(pFont, "1234", r, 0, &top);
    // Both draws hold the same digits, so the gap between cell top and ink cancels out and only
    // the shift remains.
    EXPECT_FLOAT_EQ(vcentre.top - top.top, 5.0f);
}

TEST_F(FontTest, CalcRectMeasuresWithoutDrawing) {
    ID3DXFont* pFont = MakeFont(40, FW_BOLD, "Arial");
    // The rectangle starts with no size. Measuring keeps its left and top and moves the other two
    // edges: two lines of 40 put the bottom at 170 + 80 = 250.
    RECT r = {300, 170, 300, 170};
    const size_t before = NullDeviceRecord().frameDraws.size();
    EXPECT_EQ(pFont->DrawTextA(nullptr, "Scores\nNAME", -1, &r, DT_CALCRECT, 0xffffffff), 80);
    EXPECT_EQ(NullDeviceRecord().frameDraws.size(), before);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 170);
    EXPECT_EQ(r.bottom, 250);
    EXPECT_GT(r.right, 380);  // about the width of "Scores" at 40 pixels
    EXPECT_LT(r.right, 500);
}

TEST_F(FontTest, CountLimitsTheTextAndSpacesDrawNothing) {
    ID3DXFont* pFont = MakeFont();
    const RECT r = {0, 0, 1024, 100};
    Box all, three, spaced;
    Draw(pFont, "Score", r, 0, &all);
    // A count of 3 leaves "Sco". The other colour makes Draw check that the vertices carry the
    // colour of this call and not of the one before.
    Draw(pFont, "Score", r, 0, &three, 0xff00ff00, 3);
    Draw(pFont, "a b  c", r, 0, &spaced);
    EXPECT_EQ(all.quads, 5);
    EXPECT_EQ(three.quads, 3);
    // Six characters, three of them spaces, leave three quads.
    EXPECT_EQ(spaced.quads, 3);
    // A count beyond the text stops at its end.
    Box over;
    Draw(pFont, "ab", r, 0, &over, 0xffff0000, 50);
    EXPECT_EQ(over.quads, 2);
}

TEST_F(FontTest, NothingToDrawGivesZero) {
    ID3DXFont* pFont = MakeFont();
    RECT r = {0, 0, 100, 100};
    EXPECT_EQ(pFont->DrawTextA(nullptr, "", -1, &r, 0, 0xffffffff), 0);
    EXPECT_EQ(pFont->DrawTextA(nullptr, nullptr, -1, &r, 0, 0xffffffff), 0);
    EXPECT_TRUE(NullDeviceRecord().frameDraws.empty());
}

// ---------------------------------------------------------------- faces
TEST_F(FontTest, MissingFaceFallsBackAndBoldIsWider) {
    ID3DXFont* pThin = MakeFont(40, FW_THIN, "Jedi Solid");
    ID3DXFont* pBold = MakeFont(40, FW_BOLD, "Jedi Solid");
    ID3DXFont* pNoName = MakeFont(40, FW_NORMAL, nullptr);
    ASSERT_TRUE(pThin && pBold && pNoName);
    // Measuring starts from empty rectangles at the origin, so each right edge is simply the width
    // of the text.
    RECT rThin = {0, 0, 0, 0}, rBold = rThin, rNoName = rThin;
    pThin->DrawTextA(nullptr, "breakthrough", -1, &rThin, DT_CALCRECT, 0);
    pBold->DrawTextA(nullptr, "breakthrough", -1, &rBold, DT_CALCRECT, 0);
    pNoName->DrawTextA(nullptr, "breakthrough", -1, &rNoName, DT_CALCRECT, 0);
    EXPECT_GT(rThin.right, 100);
    EXPECT_GT(rBold.right, rThin.right);
    EXPECT_GT(rNoName.right, 100);
    D3DXFONT_DESCA desc;
    ASSERT_EQ(pThin->GetDescA(&desc), D3D_OK);
    // The description gives back the name, height and weight that were asked for at creation,
    // whichever face supplies the glyphs.
    EXPECT_STREQ(desc.FaceName, "Jedi Solid");
    EXPECT_EQ(desc.Height, 40);
    EXPECT_EQ(desc.Weight, (UINT)FW_THIN);
}

TEST_F(FontTest, GlyphQuadsSampleInkedTexels) {
    ID3DXFont* pFont = MakeFont();
    const size_t before = NullDeviceRecord().frameDraws.size();
    RECT r = {0, 0, 200, 25};
    pFont->DrawTextA(nullptr, "X", -1, &r, 0, 0xffffffff);
    const auto& draws = NullDeviceRecord().frameDraws;
    ASSERT_EQ(draws.size(), before + 1);
    const auto& d = draws.back();
    ASSERT_EQ(d.vertexData.size(), 6 * sizeof(SpriteVertex));
    const auto* v = reinterpret_cast<const SpriteVertex*>(d.vertexData.data());
    // The texture comes from the state recorded with the draw. The device's current state is no
    // use here, as the font leaves no texture bound once it has drawn.
    auto* pTexture = static_cast<IDirect3DTexture9*>(d.state.textures[0]);
    ASSERT_NE(pTexture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(pTexture->GetLevelDesc(0, &desc), D3D_OK);
    // The texture bounds start inside out as well, so the six vertices narrow them to the glyph's
    // own part of the page.
    float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
    for (int i = 0; i < 6; ++i) {
        u0 = std::min(u0, v[i].u), u1 = std::max(u1, v[i].u);
        v0 = std::min(v0, v[i].v), v1 = std::max(v1, v[i].v);
    }
    D3DLOCKED_RECT locked;
    ASSERT_EQ(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // inked counts well covered texels within the quad's part. outside counts texels of any colour
    // but white over the entire texture, inside the quad too.
    unsigned inked = 0, outside = 0;
    for (UINT y = 0; y < desc.Height; ++y)
        for (UINT x = 0; x < desc.Width; ++x) {
            const uint32_t texel = static_cast<const uint32_t*>(
                static_cast<const void*>(static_cast<const uint8_t*>(locked.pBits) +
                                         y * locked.Pitch))[x];
            // Texture coordinates run from 0 to 1, so multiplying by the size gives texel
            // positions. The right and bottom bounds are exclusive, which keeps neighbouring
            // glyphs out of the count.
            const bool bInside = x >= u0 * desc.Width && x < u1 * desc.Width &&
                                 y >= v0 * desc.Height && y < v1 * desc.Height;
            if (bInside && (texel >> 24) > 128) ++inked;
            // White everywhere, so filtering at the edges brings no dark fringe.
            if ((texel & 0xffffff) != 0xffffff) ++outside;
        }
    pTexture->UnlockRect(0);
    EXPECT_GT(inked, 20u);
    EXPECT_EQ(outside, 0u);
}

// ---------------------------------------------------------------- device
TEST_F(FontTest, DrawingLeavesTheDeviceStatesAsTheyWere) {
    ID3DXFont* pFont = MakeFont();
    // Blending off and fog on are the opposite of what the text is drawn with, so a state that was
    // not put back shows up in the comparison.
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
    pDevice->SetFVF(D3DFVF_XYZ);
    // This must be a copy: the record's state goes on changing with the device, as the reference
    // named after relies on.
    const D3D9State before = NullDeviceRecord().state;
    Box box;
    Draw(pFont, "Score: 120", {462, 60, 762, 85}, 0, &box);
    const auto& d = NullDeviceRecord().frameDraws.back();
    EXPECT_EQ(d.state.renderStates[D3DRS_ALPHABLENDENABLE], (DWORD)TRUE);
    EXPECT_EQ(d.state.renderStates[D3DRS_FOGENABLE], (DWORD)FALSE);
    const D3D9State& after = NullDeviceRecord().state;
    EXPECT_EQ(std::memcmp(after.renderStates, before.renderStates, sizeof before.renderStates), 0);
    EXPECT_EQ(std::memcmp(after.stageStates, before.stageStates, sizeof before.stageStates), 0);
    EXPECT_EQ(std::memcmp(after.samplerStates, before.samplerStates, sizeof before.samplerStates),
              0);
    EXPECT_EQ(after.textures[0], nullptr);
    EXPECT_EQ(after.fvf, before.fvf);
}

TEST_F(FontTest, WithTheCallersSpriteTheTextWaitsForItsEnd) {
    ID3DXFont* pFont = MakeFont();
    ID3DXSprite* pSprite = nullptr;
    ASSERT_EQ(D3DXCreateSprite(pDevice, &pSprite), D3D_OK);
    const auto& draws = NullDeviceRecord().frameDraws;
    ASSERT_EQ(pSprite->Begin(D3DXSPRITE_ALPHABLEND), D3D_OK);
    RECT r = {0, 0, 300, 25};
    // The height is returned at once although the quads are only queued in the sprite and nothing
    // has reached the device.
    EXPECT_EQ(pFont->DrawTextA(pSprite, "Flags: 3", -1, &r, 0, 0xffffffff), 25);
    EXPECT_TRUE(draws.empty());
    ASSERT_EQ(pSprite->End(), D3D_OK);
    EXPECT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws.back().primitiveCount, 2u * 7u);  // "Flags:3" without the space
    // TearDown releases fonts only, so the sprite has to give up its hold on the device here.
    pSprite->Release();
}

TEST_F(FontTest, FailedCreationHandsOutNothingAndKeepsNothing) {
    FailD3D9Calls(D3D9Call::CreateTexture);
    // Starting from a pointer that is not null shows that the failing call itself clears it.
    ID3DXFont* pFont = reinterpret_cast<ID3DXFont*>(1);
    EXPECT_TRUE(FAILED(D3DXCreateFontA(pDevice, 25, 0, FW_THIN, 0, FALSE, DEFAULT_CHARSET,
                                       OUT_OUTLINE_PRECIS, DEFAULT_QUALITY, 0, "Jedi Solid",
                                       &pFont)));
    EXPECT_EQ(pFont, nullptr);
    EXPECT_EQ(NullDeviceRecord().liveTextures, 0u);
    EXPECT_EQ(D3DXCreateFontA(nullptr, 25, 0, FW_THIN, 0, FALSE, DEFAULT_CHARSET,
                              OUT_OUTLINE_PRECIS, DEFAULT_QUALITY, 0, "Arial", &pFont),
              D3DERR_INVALIDCALL);
    // TearDown finds the device back at one reference.
}

// A glyph first met once its page is in the texture needs the page back
// from it; when that fails the glyph is left out, the others still drawn,
// and it comes the next time.
TEST_F(FontTest, AGlyphThatCannotJoinItsPageIsLeftOutUntilItCan) {
    ID3DXFont* pFont = MakeFont(40, FW_BOLD, "Arial");
    RECT r = {0, 0, 1024, 768};
    Box first;
    Draw(pFont, "A", r, 0, &first);
    // This draw puts the page holding "A" into the texture, which is what makes the next new glyph
    // need a lock.
    ASSERT_EQ(first.quads, 1);
    FailD3D9Calls(D3D9Call::LockRect);
    Box failed;
    // The literal is split because a hex escape takes every hex digit that follows, and "A" is
    // one. The lock fails for the new glyph, so only the "A" is drawn.
    Draw(pFont, "\xe9" "A", r, 0, &failed);
    EXPECT_EQ(failed.quads, 1);
    Box again;
    Draw(pFont, "\xe9" "A", r, 0, &again);
    EXPECT_EQ(again.quads, 2);
}

TEST_F(FontTest, ReleaseFreesItsTexturesAndTheDevice) {
    ID3DXFont* pFont = MakeFont(40, FW_BOLD, "Arial");
    // Characters beyond the first page's ASCII set go into the pages too.
    RECT r = {0, 0, 1024, 768};
    pFont->DrawTextA(nullptr, "\xc0\xc9\xd6\xdc\xe9\xf1", -1, &r, 0, 0xffffffff);
    // Seeing live textures first gives the zero after the release its meaning.
    EXPECT_GT(NullDeviceRecord().liveTextures, 0u);
    // The list is emptied before the release so that TearDown does not touch the freed font.
    fonts.clear();
    EXPECT_EQ(pFont->Release(), 0u);
    EXPECT_EQ(NullDeviceRecord().liveTextures, 0u);
}

}  // namespace
