// The overlays of play on the OpenGL device, read back from the presented
// frame: the HUD bars (with half the health and two lives, the bar's left
// half, the background's right half, the frame around them and two life
// icons, black keyed out), the minimap picture in the top-right corner with
// its markers keyed over it, and the red HUD text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "overlays/Hud.h"
#include "overlays/HudText.h"
#include "overlays/MiniMap.h"
#include "platform/testing.h"
#include "shell/Colours.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(const Rgb& a, const Rgb& e, int tolerance = 3) {
    if (std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance && std::abs(a.b - e.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ") is not near (" << e.r
                                         << ", " << e.g << ", " << e.b << ")";
}

// The texels of a 24-bit .bmp as the asset tool writes them.
class BmpFile {
public:
    explicit BmpFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (bytes.size() < 54) return;
        std::memcpy(&offset, &bytes[10], 4);
        std::memcpy(&width, &bytes[18], 4);
        std::memcpy(&height, &bytes[22], 4);
        uint16_t bits = 0;
        std::memcpy(&bits, &bytes[28], 2);
        ok = bits == 24 && width > 0 && height != 0;
    }
    Rgb At(int x, int y) const {
        const int h = height < 0 ? -height : height;
        const int row = height > 0 ? h - 1 - y : y;
        const size_t i = offset + static_cast<size_t>(row) * ((width * 3 + 3) & ~3) + x * 3;
        if (i + 2 >= bytes.size()) return {-1, -1, -1};
        return {static_cast<uint8_t>(bytes[i + 2]), static_cast<uint8_t>(bytes[i + 1]),
                static_cast<uint8_t>(bytes[i])};
    }
    bool ok = false;

private:
    std::vector<char> bytes;
    uint32_t offset = 0;
    int32_t width = 0, height = 0;
};

class GlHudTest : public ::testing::Test {
protected:
    void SetUp() override {
        pt::ResetWin32();
        pt::ResetD3D9();
        pt::CaptureDialogs(true);
        ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(g_pDirectXManager->Init(g_hWnd));
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_EQ(chdir(TREADMOOR_RUN_DIR), 0);
        g_pPlayerTank = &tank;
    }
    void TearDown() override {
        g_pPlayerTank = nullptr;
        for (CEnemyTank*& p : g_pEnemyTanks) p = nullptr;
        // What the game's shutdown does for the map; the picture starts afresh.
        ReleaseMiniMap();
        g_mapBitmap.~CBitmap();
        new (&g_mapBitmap) CBitmap();
        // The sprites are the program's; let go of the device before it goes.
        for (CSprite* p : {&g_energyBarSprite, &g_energyBarBackgroundSprite, &g_energyBarFrontSprite,
                           &g_lifeSprites[0], &g_lifeSprites[1], &g_lifeSprites[2]}) {
            p->~CSprite();
            new (p) CSprite();
        }
        for (IDirect3DTexture9** pp : {&g_pEnergyBarTexture, &g_pEnergyBarBackgroundTexture,
                                       &g_pEnergyBarFrontTexture, &g_pLifeTextures[0], &g_pLifeTextures[1],
                                       &g_pLifeTextures[2]}) {
            if (*pp) (*pp)->Release();
            *pp = nullptr;
        }
        ReleaseFonts();
        g_pDirectXManager->Release();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
        pt::ResetD3D9();
        pt::ResetWin32();
    }

    Rgb Pixel(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * 1024 + x) * 3;
        return Rgb{frame[i], frame[i + 1], frame[i + 2]};
    }

    // One frame of the game's overlays, presented and read back.
    template <typename Draw>
    void Frame(Draw draw) {
        g_pDirectXManager->BeginFrame();
        draw();
        g_pDirectXManager->EndFrame();
        ASSERT_TRUE(pt::ReadPresentedFrame(&frame));
    }

    CPlayerTank tank;
    std::string oldDir;
    std::vector<uint8_t> frame;
};

TEST_F(GlHudTest, HalfHealthAndTwoLivesShowWhereTheyShould) {
    const BmpFile bar("./textures/EnergyBar.bmp");
    const BmpFile background("./textures/EnergyBarBackground.bmp");
    const BmpFile front("./textures/EnergyBarFront.bmp");
    const BmpFile life("./textures/live.bmp");
    ASSERT_TRUE(bar.ok && background.ok && front.ok && life.ok);

    InitialiseHud();
    tank.fHealth = 50.0f;
    tank.nLives = 2;
    g_pDirectXManager->BeginFrame();
    RenderHud();
    g_pDirectXManager->EndFrame();
    ASSERT_TRUE(pt::ReadPresentedFrame(&frame));

    const Rgb clear = {0x37, 0x37, 0x37};
    // The bar's left 100 pixels from (412, 30); then its background.
    for (int x : {0, 30, 60, 99}) EXPECT_TRUE(Near(Pixel(412 + x, 40), bar.At(x, 10))) << "bar at " << x;
    for (int x : {100, 150, 199}) EXPECT_TRUE(Near(Pixel(412 + x, 40), background.At(x, 10))) << "background at " << x;
    // The frame from (406, 23), over the bar's edges.
    for (int x : {0, 1, 3, 230, 255, 259}) EXPECT_TRUE(Near(Pixel(406 + x, 40), front.At(x, 17))) << "frame at " << x;
    EXPECT_TRUE(Near(Pixel(406 + 100, 23), front.At(100, 0))) << "the frame's top edge";
    EXPECT_TRUE(Near(Pixel(406 + 100, 54), front.At(100, 31))) << "the frame's bottom edge";
    EXPECT_TRUE(Near(Pixel(405, 40), clear)) << "left of the frame";
    EXPECT_TRUE(Near(Pixel(666, 40), clear)) << "right of the frame";

    // Two icons at x = 10 and 90, none at 170; black texels let the clear through.
    EXPECT_TRUE(Near(Pixel(10 + 30, 23 + 15), life.At(30, 15)));
    EXPECT_TRUE(Near(Pixel(90 + 30, 23 + 15), life.At(30, 15)));
    EXPECT_TRUE(Near(Pixel(90 + 10, 23 + 15), life.At(10, 15)));
    EXPECT_TRUE(Near(Pixel(170 + 30, 23 + 15), clear)) << "no third life";
    ASSERT_TRUE(Near(life.At(0, 15), {0, 0, 0}));
    EXPECT_TRUE(Near(Pixel(10, 23 + 15), clear)) << "black is keyed out";
}

// ---------------------------------------------------------------- minimap

const Rgb kClear = {0x37, 0x37, 0x37};

// Where the pixels of the region (x0, y0, w, h) of the frame differ from what
// fnExpected says (with the region's own coordinates), the first of them and
// how many.
template <typename Expected>
::testing::AssertionResult RegionIs(const std::vector<uint8_t>& frame, int x0, int y0, int w, int h,
                                    Expected fnExpected, int tolerance = 3) {
    int nWrong = 0;
    std::string first;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y0 + y) * 1024 + (x0 + x)) * 3;
            const Rgb seen = {frame[i], frame[i + 1], frame[i + 2]};
            const ::testing::AssertionResult r = Near(seen, fnExpected(x, y), tolerance);
            if (!r) {
                if (nWrong++ == 0) first = "at (" + std::to_string(x0 + x) + ", " + std::to_string(y0 + y) + "): " + r.message();
            }
        }
    if (nWrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << nWrong << " pixels wrong, first " << first;
}

class GlMiniMapTest : public GlHudTest {
protected:
    // A 10-pixel marker whose top-left corner is on screen (x, y): the cell's
    // texels, and where a texel is the sheet's black key the map picture
    // under it shows through. The device places sprites a sliver of a pixel
    // off the texel centres (its tie-break between the two pixel-centre
    // conventions), so a texel beside a keyed one takes up to 3% of it.
    ::testing::AssertionResult MarkerAt(int x, int y, int nCellLeft, int nCellTop) const {
        return RegionIs(
            frame, x, y, 10, 10,
            [&](int u, int v) {
                const Rgb texel = sheet.At(nCellLeft + u, nCellTop + v);
                if (texel.r == 0 && texel.g == 0 && texel.b == 0) return map.At(x + u - 864, y + v);
                return texel;
            },
            8);
    }
    // Only the map picture in the 10-pixel square at screen (x, y).
    ::testing::AssertionResult PictureAt(int x, int y) const {
        return RegionIs(frame, x, y, 10, 10, [&](int u, int v) { return map.At(x + u - 864, y + v); });
    }

    const BmpFile map{TREADMOOR_RUN_DIR "/textures/map.bmp"};
    const BmpFile sheet{TREADMOOR_RUN_DIR "/mapsprites.bmp"};
};

TEST_F(GlMiniMapTest, ThePictureFillsTheTopRightCornerWithTheMarkersKeyedOverIt) {
    ASSERT_TRUE(map.ok && sheet.ok);
    ASSERT_EQ(InitialiseMiniMap(), D3D_OK);
    ASSERT_EQ(g_mapBitmap.fWidth, 160.0f);
    ASSERT_EQ(g_mapBitmap.fHeight, 160.0f);
    // The player at the world's origin: his marker centred on the picture's
    // centre (944, 80). An enemy tank at (-120, 160): its marker's top-left
    // corner 30 to the left of the centre and 40 below it.
    tank.SetPosition(D3DXVECTOR3(0, 12, 0));
    CEnemyTank enemy;
    enemy.SetPosition(D3DXVECTOR3(-120, 30, 160));
    enemy.bActive = true;
    g_pEnemyTanks[0] = &enemy;
    Frame(RenderMiniMap);

    // The picture, unscaled, at 864..1023 x 0..159, except under the markers.
    EXPECT_TRUE(RegionIs(frame, 864, 0, 160, 160, [&](int x, int y) {
        const bool bUnderPlayer = x >= 75 && x < 85 && y >= 75 && y < 85;
        const bool bUnderEnemy = x >= 50 && x < 60 && y >= 120 && y < 130;
        return bUnderPlayer || bUnderEnemy ? Pixel(864 + x, y) : map.At(x, y);
    }));
    // Around it only the cleared frame.
    EXPECT_TRUE(RegionIs(frame, 860, 0, 4, 170, [](int, int) { return kClear; }));
    EXPECT_TRUE(RegionIs(frame, 864, 160, 160, 10, [](int, int) { return kClear; }));
    EXPECT_TRUE(MarkerAt(939, 75, 0, 0)) << "the player's marker";
    EXPECT_TRUE(MarkerAt(914, 120, 20, 0)) << "the enemy tank's marker";

    // The player drives 40 along x and 80 back along z: his marker moves 10
    // to the right and 20 up, and the picture shows again where it was.
    tank.SetPosition(D3DXVECTOR3(40, 12, -80));
    Frame(RenderMiniMap);
    EXPECT_TRUE(MarkerAt(949, 55, 0, 0)) << "the player's marker, moved";
    EXPECT_TRUE(PictureAt(939, 75)) << "where the player's marker was";
    EXPECT_TRUE(MarkerAt(914, 120, 20, 0)) << "the enemy tank's marker stays";

    // A tank that takes no part in the level has no marker.
    enemy.bActive = false;
    Frame(RenderMiniMap);
    EXPECT_TRUE(PictureAt(914, 120));
}

// ---------------------------------------------------------------- HUD text

// Red text over the cleared frame: a pixel covered a fraction a by a glyph
// is a of (255, 0, 0) over (55, 55, 55).
bool IsRedInk(const Rgb& c) {
    if (std::abs(c.g - c.b) > 2 || c.g > kClear.g + 2 || c.r < kClear.r - 2) return false;
    const float fFromRed = float(c.r - kClear.r) / float(255 - kClear.r);
    const float fFromGreen = float(kClear.g - c.g) / float(kClear.g);
    return std::abs(fFromRed - fFromGreen) < 0.06f;
}

struct Ink {
    int nPixels = 0, nFull = 0, nLeft = 1024, nTop = 768, nRight = -1, nBottom = -1;
};

// The text drawn inside a rectangle (left, top, right, bottom); false when a
// pixel there is neither the cleared frame nor red ink.
::testing::AssertionResult InkIn(const std::vector<uint8_t>& frame, const RECT& r, Ink* pInk) {
    Ink ink;
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) {
            const size_t i = (static_cast<size_t>(y) * 1024 + x) * 3;
            const Rgb c = {frame[i], frame[i + 1], frame[i + 2]};
            if (c.r == kClear.r && c.g == kClear.g && c.b == kClear.b) continue;
            if (!IsRedInk(c))
                return ::testing::AssertionFailure() << "(" << c.r << ", " << c.g << ", " << c.b << ") at (" << x
                                                     << ", " << y << ") is not red text";
            ++ink.nPixels;
            if (c.r == 255 && c.g == 0 && c.b == 0) ++ink.nFull;
            ink.nLeft = std::min(ink.nLeft, x);
            ink.nRight = std::max(ink.nRight, x);
            ink.nTop = std::min(ink.nTop, y);
            ink.nBottom = std::max(ink.nBottom, y);
        }
    *pInk = ink;
    return ::testing::AssertionSuccess();
}

TEST_F(GlHudTest, TheTextIsRedInItsFourBoxesAndTheScoreGrowsWithItsDigits) {
    InitialiseHudColours();
    tank.fHealth = 100.0f;
    const RECT rLevel = {10, 728, 1024, 753}, rScore = {462, 60, 762, 85}, rHealth = {618, 25, 1018, 50},
               rFlags = {874, 728, 1024, 753};
    int nScoreRight[2] = {0, 0};
    const int scores[2] = {7, 7777777};
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(scores[n]);
        tank.nScore = scores[n];
        Frame([] { DrawHudText(3, 2); });
        // Nothing is drawn outside the four boxes.
        int nStray = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) {
                bool bInBox = false;
                for (const RECT& r : {rLevel, rScore, rHealth, rFlags})
                    bInBox = bInBox || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                if (!bInBox && !Near(Pixel(x, y), kClear, 0)) ++nStray;
            }
        EXPECT_EQ(nStray, 0);
        // Each box holds red text from its top-left corner; the score's is
        // in the top centre, left of the health. The three labels start with
        // a capital, whose top lies as far below the top of every box (within
        // the pixel that anti-aliasing may add to one letter's top).
        Ink ink[4];
        const RECT* boxes[4] = {&rLevel, &rScore, &rHealth, &rFlags};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(InkIn(frame, *boxes[i], &ink[i]));
            EXPECT_GT(ink[i].nFull, 10) << "opaque red in the box";
            EXPECT_GE(ink[i].nLeft, boxes[i]->left);
            EXPECT_LT(ink[i].nLeft, boxes[i]->left + 6);
            EXPECT_LT(ink[i].nTop, boxes[i]->top + 12);
        }
        EXPECT_NEAR(ink[1].nTop - rScore.top, ink[0].nTop - rLevel.top, 1);
        EXPECT_NEAR(ink[3].nTop - rFlags.top, ink[0].nTop - rLevel.top, 1);
        const Ink& score = ink[1];
        EXPECT_LT(score.nRight, rHealth.left) << "the score ends before the health begins";
        nScoreRight[n] = score.nRight;
    }
    // Six more digits: the score's text reaches at least six glyphs further.
    EXPECT_GT(nScoreRight[1] - nScoreRight[0], 6 * 6);
}

}  // namespace
