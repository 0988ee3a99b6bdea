// The terrain drawn on the OpenGL device and seen from high above: the
// game's grid lands in the middle of the frame, textured, with the
// background only around it; and on a grid of our own, each pixel is the
// product of the two stages' texels, with the first rows of the height map
// and of the stage-0 picture at +z.
#include "render/Terrain.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/gl_device.h"
#include "unit/d3dx9_image_test_files.h"

using namespace platform::testing;

namespace {

const D3DCOLOR BACKGROUND = 0xFF0000FF;

class GlTerrainTest : public testsupport::GlDeviceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(EnterRunFolder());
        ASSERT_NO_FATAL_FAILURE(OpenDevice());
    }

    void TearDown() override {
        if (pDevice) {
            pDevice->SetTexture(0, nullptr);
            pDevice->SetTexture(1, nullptr);
            pDevice->SetStreamSource(0, nullptr, 0, 0);
            pDevice->SetIndices(nullptr);
        }
        delete pTerrain;
        CloseDevice();
    }

    // Draws pTerrain alone from high above the centre, looking straight
    // down with +z up the screen and +x to the right, onto the background.
    void DrawFromAbove() {
        D3DXMATRIX view, projection, identity;
        D3DXVECTOR3 eye(0, 900, 0), at(0, 0, 0), up(0, 0, 1);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 4.0f / 3.0f, 1.0f, 1500.0f);
        D3DXMatrixIdentity(&identity);
        pDevice->SetTransform(D3DTS_VIEW, &view);
        pDevice->SetTransform(D3DTS_PROJECTION, &projection);
        ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, BACKGROUND, 1.0f, 0), D3D_OK);
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        ASSERT_TRUE(pTerrain->render(&identity, false));
        ASSERT_NO_FATAL_FAILURE(Show());
    }

    CTerrain* pTerrain = nullptr;
};

TEST_F(GlTerrainTest, TheGameTerrainSeenFromAboveFillsTheMiddleOfTheFrame) {
    pTerrain = new CTerrain(pDevice, "./textures/terrainTEX/map.raw", 64, 64, 10, 0.5f);
    ASSERT_TRUE(pTerrain->loadTextures("./textures/terrainTEX/ground.tga", "./textures/terrainTEX/t1.bmp"));
    EXPECT_TRUE(MessageBoxes().empty());
    ASSERT_NO_FATAL_FAILURE(DrawFromAbove());
    auto isBackground = [&](int x, int y) {
        const testsupport::Rgb c = Pixel(x, y);
        return c.r == 0 && c.g == 0 && c.b == 255;
    };

    // The grid, 630 units across, covers about 650 pixels around the centre
    // from this height; the middle 500 are all ground, in more than one shade.
    std::set<uint32_t> colours;
    int nBackground = 0;
    for (int y = 384 - 250; y < 384 + 250; y += 5)
        for (int x = 512 - 250; x < 512 + 250; x += 5) {
            if (isBackground(x, y)) ++nBackground;
            const testsupport::Rgb c = Pixel(x, y);
            colours.insert(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
        }
    EXPECT_EQ(nBackground, 0);
    EXPECT_GT(colours.size(), 10u);

    // Beyond the grid's edges the clear colour shows.
    for (int x : {0, 100, 923, 1023})
        for (int y : {0, 384, 767}) EXPECT_TRUE(isBackground(x, y)) << x << "," << y;
}

// ---------------------------------------------------------------- stages

// The second picture (stage 0) has a colour of its own in each quarter; the
// first (stage 1) is one colour throughout, so that whatever coordinates its
// stage reads, it tints the ground by that colour. Every product differs
// from every quarter's own colour.
const uint32_t kTopLeft = 0xFFFFFF80, kTopRight = 0xFF8040FF, kBottomLeft = 0xFF40FF80, kBottomRight = 0xFFFF8040;
const uint32_t kTint = 0xFF80C040;

testsupport::Rgb Product(uint32_t a, uint32_t b) {
    auto channel = [&](int nShift) {
        return int(float((a >> nShift) & 0xff) * float((b >> nShift) & 0xff) / 255.0f + 0.5f);
    };
    return {channel(16), channel(8), channel(0)};
}

imgtest::Picture Quarters(uint32_t topLeft, uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight) {
    imgtest::Picture p{64, 64, {}};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) p.argb.push_back(y < 32 ? (x < 32 ? topLeft : topRight) : (x < 32 ? bottomLeft : bottomRight));
    return p;
}

class GlTerrainStagesTest : public GlTerrainTest {
protected:
    void SetUp() override {
        GlTerrainTest::SetUp();
        char name[] = "/tmp/treadmoor_gl_terrain_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        Write("first.bmp", imgtest::Bmp24(Quarters(kTint, kTint, kTint, kTint)));
        Write("second.bmp", imgtest::Bmp24(Quarters(kTopLeft, kTopRight, kBottomLeft, kBottomRight)));
    }
    void TearDown() override {
        GlTerrainTest::TearDown();
        for (const char* file : {"first.bmp", "second.bmp", "ground.raw"}) std::remove((folder + "/" + file).c_str());
        std::remove(folder.c_str());
    }
    void Write(const std::string& file, const std::string& bytes) {
        std::ofstream out(folder + "/" + file, std::ios::binary);
        out << bytes;
    }

    // A 64 by 64 grid, 10 units a cell, from the height map's bytes, with
    // the two pictures, drawn from high above.
    void DrawGridFromAbove(const std::string& heights) {
        Write("ground.raw", heights);
        pTerrain = new CTerrain(pDevice, folder + "/ground.raw", 64, 64, 10, 1.0f);
        ASSERT_TRUE(pTerrain->loadTextures(folder + "/first.bmp", folder + "/second.bmp"));
        ASSERT_TRUE(MessageBoxes().empty());
        ASSERT_NO_FATAL_FAILURE(DrawFromAbove());
    }

    // Every pixel of the 9 by 9 patch around (x, y) is the colour.
    ::testing::AssertionResult PatchIs(int x, int y, const testsupport::Rgb& expected) {
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                ::testing::AssertionResult r = testsupport::Near(Pixel(x + dx, y + dy), expected, 3);
                if (!r) return r << " at (" << x + dx << ", " << y + dy << ")";
            }
        return ::testing::AssertionSuccess();
    }

    std::string folder;
};

// On flat ground each quarter of the grid shows its quarter of the second
// picture times the first: the picture's first rows at +z (the top of the
// frame), its first columns at -x (the left).
TEST_F(GlTerrainStagesTest, EachPixelIsTheProductOfTheTwoStagesTheRightWayUp) {
    ASSERT_NO_FATAL_FAILURE(DrawGridFromAbove(std::string(64 * 64, '\0')));
    // The grid spans about 325 pixels either side of the centre; the middle
    // of each quarter lies about 160 pixels out.
    EXPECT_TRUE(PatchIs(512 - 160, 384 - 160, Product(kTint, kTopLeft))) << "top left";
    EXPECT_TRUE(PatchIs(512 + 160, 384 - 160, Product(kTint, kTopRight))) << "top right";
    EXPECT_TRUE(PatchIs(512 - 160, 384 + 160, Product(kTint, kBottomLeft))) << "bottom left";
    EXPECT_TRUE(PatchIs(512 + 160, 384 + 160, Product(kTint, kBottomRight))) << "bottom right";
}

// The height map's first rows lie at +z too: raised towards the camera, the
// far (+z) half of the grid reaches beyond the top edge of the frame, while
// the flat near half ends short of the bottom edge.
TEST_F(GlTerrainStagesTest, TheHeightMapsFirstRowsLieAtPlusZ) {
    std::string heights(64 * 64, '\0');
    for (size_t i = 0; i < 32 * 64; ++i) heights[i] = char(200);
    ASSERT_NO_FATAL_FAILURE(DrawGridFromAbove(heights));
    EXPECT_TRUE(PatchIs(512 - 160, 20, Product(kTint, kTopLeft))) << "the raised half at the top";
    EXPECT_TRUE(PatchIs(512 + 160, 20, Product(kTint, kTopRight))) << "the raised half at the top";
    EXPECT_TRUE(PatchIs(512, 750, {0, 0, 255})) << "beyond the flat half at the bottom";
    EXPECT_TRUE(PatchIs(512 - 160, 384 + 160, Product(kTint, kBottomLeft))) << "the flat half";
}

}  // namespace
