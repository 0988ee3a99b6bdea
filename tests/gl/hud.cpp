// The HUD bars on the OpenGL device: with half the health and two lives,
// the bar's left half, the background's right half, the frame around them
// and two life icons land where they should, black keyed out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "overlays/Hud.h"
#include "overlays/HudText.h"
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

}  // namespace
