// The HUD text: its palette, the four strings with their boxes, format and
// colour as the HUD font is asked to draw them, no drawing without a font,
// and the release of the fonts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "overlays/HudText.h"
#include "shell/Colours.h"

namespace {

// A font that records every text it is asked to draw.
class RecordingFont : public ID3DXFont {
public:
    // The text and the box are copied, because the caller's string and rectangle need not outlive
    // the call.
    struct Call {
        bool bSprite;
        std::string text;
        INT count;
        RECT rect;
        DWORD format;
        D3DCOLOR colour;
    };

    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes: the fonts here are locals or fixture members, and the tests
    // read refs after the release. The count is unsigned, so one release too many wraps to
    // 4294967295 and fails a comparison with 0.
    ULONG Release() override { return --refs; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT GetDescA(D3DXFONT_DESCA*) override { return E_NOTIMPL; }
    INT DrawTextA(ID3DXSprite* pSprite, LPCSTR pString, INT count, LPRECT pRect, DWORD format,
                  D3DCOLOR colour) override {
        // A null string or box is recorded as "(null)" or an empty rectangle, so a wrong call
        // shows up as a failed comparison instead of a crash.
        calls.push_back({pSprite != nullptr, pString ? pString : "(null)", count, pRect ? *pRect : RECT{},
                         format, colour});
        // DrawText returns the height of the text, and zero would mean failure.
        return 25;
    }
    HRESULT PreloadTextA(LPCSTR, INT) override { return S_OK; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }

    // Starts at one, like a COM object just handed to its owner, so a single Release brings it to
    // zero.
    ULONG refs = 1;
    std::vector<Call> calls;
};

// Lends the graphics manager a recording font in place of its own, so the HUD text can be checked
// as calls, without a device or any pixels.
class HudTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedHud = g_pDirectXManager->pHudFont;
        savedLarge = g_pDirectXManager->pLargeFont;
        g_pDirectXManager->pHudFont = &font;
        // No large font by default; the release test puts in its own.
        g_pDirectXManager->pLargeFont = nullptr;
        g_pPlayerTank = &tank;
        InitialiseHudColours();
    }
    void TearDown() override {
        // The recording font dies with the fixture, so the manager gets its earlier pointers back,
        // whatever the test left there.
        g_pDirectXManager->pHudFont = savedHud;
        g_pDirectXManager->pLargeFont = savedLarge;
        g_pPlayerTank = nullptr;
    }

    RecordingFont font;
    CPlayerTank tank;
    ID3DXFont* savedHud = nullptr;
    ID3DXFont* savedLarge = nullptr;
};

// The palette as the program found it, read before any test has run.
D3DCOLOR* const kPalette[] = {&g_dwOffWhiteColour, &g_dwRedColour,  &g_dwYellowColour,
                              &g_dwBlueColour,     &g_dwBlackColour, &g_dwGreyColour,
                              &g_dwWhiteColour};
// Initialised at namespace scope, before main starts the tests. Inside a test it would be too
// late, as SetUp has already set the colours by then.
const std::vector<D3DCOLOR> kPaletteAtStart = [] {
    std::vector<D3DCOLOR> v;
    for (D3DCOLOR* p : kPalette) v.push_back(*p);
    return v;
}();

TEST_F(HudTextTest, ThePaletteIsSetOnce) {
    EXPECT_EQ(kPaletteAtStart, std::vector<D3DCOLOR>(7, 0u)) << "every colour is 0 until it is set";
    // SetUp has filled the palette already, so it is cleared to make the call below write each
    // colour itself.
    for (D3DCOLOR* p : kPalette) *p = 0;
    InitialiseHudColours();
    // Colours are alpha, red, green, blue from the top byte down: here 255, 255, 250, 250. The top
    // byte is ff in all seven, so each is opaque.
    EXPECT_EQ(g_dwOffWhiteColour, 0xfffffafau);
    EXPECT_EQ(g_dwRedColour, 0xffff0000u);
    EXPECT_EQ(g_dwYellowColour, 0xffffff00u);
    EXPECT_EQ(g_dwBlueColour, 0xff0000ffu);
    EXPECT_EQ(g_dwBlackColour, 0xff000000u);
    EXPECT_EQ(g_dwGreyColour, 0xffcdc9c9u);
    EXPECT_EQ(g_dwWhiteColour, 0xffffffffu);
}

// The four numbers put in, then the four strings expected out, in the order they are drawn.
struct TextCase {
    const char* name;
    int nScore;
    float fHealth;
    int nFlags, nLevel;
    const char* level;
    const char* score;
    const char* health;
    const char* flags;
};

// Health is printed with up to six significant digits and no trailing zeros: 100.0 gives "100",
// 37.5 stays "37.5", and 100 / 3 gives "33.3333". Unlike the bar's width, it is not held at zero,
// so -15 is shown as it is.
const TextCase kTexts[] = {
    {"a new game", 0, 100.0f, 5, 1, "Level: 1", "Score: 0", "100", "Flags: 5"},
    {"the last level with every flag taken", 230, 55.0f, 0, 5, "Level: 5", "Score: 230", "55", "Flags: 0"},
    {"health with a half", 10, 37.5f, 3, 2, "Level: 2", "Score: 10", "37.5", "Flags: 3"},
    {"health cut to six digits", 20, 100.0f / 3.0f, 4, 3, "Level: 3", "Score: 20", "33.3333", "Flags: 4"},
    {"health at zero in the frame of the death", 40, 0.0f, 2, 4, "Level: 4", "Score: 40", "0", "Flags: 2"},
    {"health below zero", 40, -15.0f, 2, 4, "Level: 4", "Score: 40", "-15", "Flags: 2"},
    {"a score in the thousands", 12340, 5.0f, 1, 5, "Level: 5", "Score: 12340", "5", "Flags: 1"},
};

class HudTexts : public HudTextTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(HudTexts, FourRedTextsInTheirBoxesInOrder) {
    const TextCase& c = GetParam();
    // Score and health are read from the player's tank, while flags and level are passed as
    // arguments.
    tank.nScore = c.nScore;
    tank.fHealth = c.fHealth;
    DrawHudText(c.nFlags, c.nLevel);

    struct Expected {
        const char* text;
        RECT rect;
    };
    // The health box starts at x = 618, just right of the energy bar, which ends at 612 when full.
    // The level and flags share the bottom line, y 728 to 753.
    const Expected expected[] = {{c.level, {10, 728, 1024, 753}},
                                 {c.score, {462, 60, 762, 85}},
                                 {c.health, {618, 25, 1018, 50}},
                                 {c.flags, {874, 728, 1024, 753}}};
    ASSERT_EQ(font.calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const RecordingFont::Call& call = font.calls[i];
        EXPECT_EQ(call.text, expected[i].text) << i;
        EXPECT_EQ(call.rect.left, expected[i].rect.left) << call.text;
        EXPECT_EQ(call.rect.top, expected[i].rect.top) << call.text;
        EXPECT_EQ(call.rect.right, expected[i].rect.right) << call.text;
        EXPECT_EQ(call.rect.bottom, expected[i].rect.bottom) << call.text;
        EXPECT_EQ(call.rect.bottom - call.rect.top, 25) << "the font's height";
        EXPECT_FALSE(call.bSprite);
        // A count of -1 tells DrawText that the string ends at its NUL.
        EXPECT_EQ(call.count, -1);
        EXPECT_EQ(call.format, 0u) << "left, top, clipped to the box, not wrapped";
        EXPECT_EQ(call.colour, 0xffff0000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HudTexts, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(HudTextTest, NothingIsDrawnWithoutTheHudFont) {
    g_pDirectXManager->pHudFont = nullptr;
    DrawHudText(5, 1);  // must not touch a font
    EXPECT_TRUE(font.calls.empty());
}

// Score and health belong to the tank and are left out without it. The other two keep their order,
// so the flags text moves up to the second call.
TEST_F(HudTextTest, WithoutThePlayersTankOnlyTheLevelAndFlagsShow) {
    g_pPlayerTank = nullptr;
    DrawHudText(3, 2);
    ASSERT_EQ(font.calls.size(), 2u);
    EXPECT_EQ(font.calls[0].text, "Level: 2");
    EXPECT_EQ(font.calls[1].text, "Flags: 3");
}

TEST_F(HudTextTest, ReleaseFontsReleasesEachSetFontOnceAndClearsIt) {
    RecordingFont large;
    g_pDirectXManager->pLargeFont = &large;
    ReleaseFonts();
    EXPECT_EQ(font.refs, 0u);
    EXPECT_EQ(large.refs, 0u);
    EXPECT_EQ(g_pDirectXManager->pHudFont, nullptr);
    EXPECT_EQ(g_pDirectXManager->pLargeFont, nullptr);
    // The first call set both pointers to null, which is what keeps this one from releasing again.
    ReleaseFonts();
    EXPECT_EQ(font.refs, 0u) << "a second call does nothing";
    EXPECT_EQ(large.refs, 0u);

    // The shutdown has released the HUD font itself already: only the large one is left.
    RecordingFont lastLarge;
    // The HUD pointer is still null from the calls above, so this shows that each font is handled
    // on its own: a missing one does not stop the other from being released.
    g_pDirectXManager->pLargeFont = &lastLarge;
    ReleaseFonts();
    EXPECT_EQ(lastLarge.refs, 0u);
    EXPECT_EQ(g_pDirectXManager->pLargeFont, nullptr);
}

}  // namespace
