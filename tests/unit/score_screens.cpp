// The score screens' text: the font and first values the table starts with,
// and what DrawScoreScreens writes where, in which colour and alignment, in
// each game state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/HighScores.h"
#include "game_core_fixture.h"

namespace {

using gametest::GameCoreTest;

// A font that only remembers what it was asked to draw.
class RecordingFont : public ID3DXFont {
public:
    // One DrawText call, with the text and rectangle copied, so later changes to the caller's
    // buffers cannot alter what was recorded.
    struct Call {
        bool withSprite;
        std::string text;
        INT count;
        RECT rect;
        DWORD format;
        D3DCOLOR colour;
    };
    std::vector<Call> calls;

    // The counts are fixed because the font is a member of the fixture, and no Release may delete
    // it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_FAIL; }
    HRESULT GetDescA(D3DXFONT_DESCA*) override { return E_FAIL; }
    INT DrawTextA(ID3DXSprite* pSprite, LPCSTR pString, INT count, LPRECT pRect, DWORD format,
                  D3DCOLOR colour) override {
        calls.push_back({pSprite != nullptr, pString ? pString : "", count, *pRect, format, colour});
        // Any nonzero height tells the caller that the text was drawn.
        return 40;
    }
    HRESULT PreloadTextA(LPCSTR, INT) override { return D3D_OK; }
    HRESULT OnLostDevice() override { return D3D_OK; }
    HRESULT OnResetDevice() override { return D3D_OK; }
};

// RECT is a plain Windows struct without operator==, so its edges are compared one by one.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Puts the recording font in place of the game's, so a test sets the table, name and state
// globals, calls DrawScoreScreens and reads the calls back.
class ScoreScreenTest : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        pSavedFont = g_pScoreFont;
        g_pScoreFont = &font;
        g_dwScoreColour = 0xff0000ff;
    }
    void TearDown() override {
        // The game's font returns before the base teardown runs, so that teardown never meets a
        // pointer to the fixture's own member.
        g_pScoreFont = pSavedFont;
        GameCoreTest::TearDown();
    }

    // A table of these rows, as a read of the file would leave it.
    static void SetTable(const std::vector<std::pair<const char*, const char*>>& rows) {
        // There may be at most SCORE_TABLE_SIZE rows, and each text must fit its field with the
        // terminator. Entries past the new count keep their old contents, so the count alone ends
        // the table.
        g_nScoreCount = static_cast<int>(rows.size());
        for (size_t i = 0; i < rows.size(); i++) {
            std::strcpy(g_scoreTable[i].szName, rows[i].first);
            std::strcpy(g_scoreTable[i].szScore, rows[i].second);
        }
    }

    RecordingFont font;
    ID3DXFont* pSavedFont = nullptr;
};

TEST_F(ScoreScreenTest, TheTableShowsEachNameLeftAndEachScoreRightAlignedRowByRow) {
    // The score column shows the text as read, leading zeros and all.
    SetTable({{"ANNA", "120"}, {"BEN", "095"}, {"C", "7"}});
    g_nGameState = STATE_SCORES;

    DrawScoreScreens();

    ASSERT_EQ(font.calls.size(), 6u);
    const char* texts[] = {"ANNA", "120", "BEN", "095", "C", "7"};
    for (size_t n = 0; n < font.calls.size(); n++) {
        const RecordingFont::Call& c = font.calls[n];
        // Calls come in pairs, name then score. Call 3 is odd and 3 / 2 = 1, so it is the score of
        // row 1, in the rectangle 525, 220 to 675, 270.
        const LONG i = static_cast<LONG>(n / 2);
        const bool bScore = n % 2 == 1;
        const RECT expected = bScore ? RECT{525, 170 + 50 * i, 675, 220 + 50 * i}
                                     : RECT{300, 170 + 50 * i, 515, 220 + 50 * i};
        EXPECT_EQ(c.text, texts[n]);
        EXPECT_TRUE(SameRect(c.rect, expected))
            << "call " << n << ": " << c.rect.left << "," << c.rect.top << "," << c.rect.right
            << "," << c.rect.bottom;
        // Format 0 is DT_LEFT with DT_TOP, so names start at the left edge of their column.
        EXPECT_EQ(c.format, bScore ? static_cast<DWORD>(DT_RIGHT) : 0u) << "call " << n;
        EXPECT_EQ(c.colour, 0xff0000ffu) << "call " << n;
        // A count of -1 makes DrawText measure the null-terminated string itself.
        EXPECT_EQ(c.count, -1) << "the whole text";
        EXPECT_FALSE(c.withSprite);
    }
}

TEST_F(ScoreScreenTest, AFullTableFillsTheBandDownTo670) {
    std::vector<std::pair<const char*, const char*>> rows(SCORE_TABLE_SIZE, {"P", "10"});
    SetTable(rows);
    g_nGameState = STATE_SCORES;
    DrawScoreScreens();
    // Two calls a row make 20 for ten rows. The last row starts at 170 + 50 * 9 = 620 and ends at
    // 670.
    ASSERT_EQ(font.calls.size(), 20u);
    EXPECT_EQ(font.calls.front().rect.top, 170);
    EXPECT_EQ(font.calls.back().rect.bottom, 670);
}

TEST_F(ScoreScreenTest, TheNameEntryShowsThePromptAndTheNameSoFar) {
    // The table has a row on purpose: exactly two calls below show that name entry leaves the
    // table out.
    SetTable({{"ANNA", "120"}});
    std::strcpy(g_szPlayerName, "ZOE");
    g_nGameState = STATE_ENTER_NAME;
    g_dwScoreColour = 0xff123456;  // every text takes the screens' colour

    DrawScoreScreens();

    ASSERT_EQ(font.calls.size(), 2u);
    EXPECT_EQ(font.calls[0].text, "Please input your name");
    EXPECT_TRUE(SameRect(font.calls[0].rect, RECT{300, 225, 800, 275}));
    EXPECT_EQ(font.calls[1].text, "ZOE");
    EXPECT_TRUE(SameRect(font.calls[1].rect, RECT{415, 300, 665, 350}));
    for (const RecordingFont::Call& c : font.calls) {
        EXPECT_EQ(c.format, 0u);
        EXPECT_EQ(c.colour, 0xff123456u);
        EXPECT_EQ(c.count, -1);
    }
}

TEST_F(ScoreScreenTest, NoOtherStateWritesAnything) {
    // Table and name are both filled, so an empty call list is due to the state and not to a lack
    // of text.
    SetTable({{"ANNA", "120"}});
    std::strcpy(g_szPlayerName, "ZOE");
    const int states[] = {STATE_MENU,      STATE_INSTRUCTIONS,     STATE_CONTROLS,
                          STATE_PLAYING,   STATE_EXIT_CONFIRM,     STATE_GAME_OVER,
                          STATE_HIGH_SCORE_CHECK};
    for (int nState : states) {
        g_nGameState = nState;
        DrawScoreScreens();
        EXPECT_TRUE(font.calls.empty()) << "state " << nState;
        // Clearing here keeps text drawn in one state from being reported again for the states
        // after it.
        font.calls.clear();
    }
}

// The table starts with nothing pending, no name and no rows, whatever an
// earlier game left, and with the bold 40-pixel Arial of the score screens.
TEST_F(ScoreScreenTest, InitialiseScoreTableStartsAfreshWithTheScreensFont) {
    // Every global starts with a value the call must replace. The null font makes the later check
    // prove that a new one was made; the recording font needs no release.
    g_pScoreFont = nullptr;
    g_dwScoreColour = 0;
    g_nPendingScore = 70;
    std::strcpy(g_szPlayerName, "OLD");
    g_nNameLength = 3;
    g_nScoreCount = 4;

    InitialiseScoreTable();

    EXPECT_EQ(g_dwScoreColour, 0xff0000ffu);
    EXPECT_EQ(g_nPendingScore, -1);
    EXPECT_STREQ(g_szPlayerName, "");
    EXPECT_EQ(g_nNameLength, 0);
    EXPECT_EQ(g_nScoreCount, 0);
    ASSERT_NE(g_pScoreFont, nullptr);
    D3DXFONT_DESCA desc;
    ASSERT_EQ(g_pScoreFont->GetDescA(&desc), D3D_OK);
    EXPECT_EQ(desc.Height, 40);
    // Width 0 lets the font mapper pick the width that suits the height.
    EXPECT_EQ(desc.Width, 0u);
    EXPECT_EQ(desc.Weight, static_cast<UINT>(FW_BOLD));
    EXPECT_FALSE(desc.Italic);
    EXPECT_STREQ(desc.FaceName, "Arial");
    IDirect3DDevice9* pFontDevice = nullptr;
    ASSERT_EQ(g_pScoreFont->GetDevice(&pFontDevice), D3D_OK);
    EXPECT_EQ(pFontDevice, g_pDirectXManager->GetDevice()) << "made on the game's device";
    // GetDevice adds a reference to the device, which is given back here.
    pFontDevice->Release();
    // The new font must go now: TearDown overwrites g_pScoreFont with the saved pointer, and
    // nothing could release this font afterwards.
    ReleaseScoreFont();
}

}  // namespace
