// The game's own terrain drawn on the OpenGL device and seen from high
// above: the grid lands in the middle of the frame, textured, and the
// background shows only around it.
#include "render/Terrain.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/gl_device.h"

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

    CTerrain* pTerrain = nullptr;
};

TEST_F(GlTerrainTest, TheGameTerrainSeenFromAboveFillsTheMiddleOfTheFrame) {
    pTerrain = new CTerrain(pDevice, "./textures/terrainTEX/map.raw", 64, 64, 10, 0.5f);
    ASSERT_TRUE(pTerrain->loadTextures("./textures/terrainTEX/ground.tga", "./textures/terrainTEX/t1.bmp"));
    EXPECT_TRUE(MessageBoxes().empty());

    // High above the centre, looking straight down, +z up the screen.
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

}  // namespace
