// The game's own terrain drawn on the OpenGL device and seen from high
// above: the grid lands in the middle of the frame, textured, and the
// background shows only around it.
#include "render/Terrain.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"

using namespace platform::testing;

namespace {

LRESULT CALLBACK TestWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, message, wParam, lParam);
}

const D3DCOLOR BACKGROUND = 0xFF0000FF;

class GlTerrainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWin32();
        ResetD3D9();
        CaptureDialogs(true);
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_EQ(chdir(TREADMOOR_RUN_DIR), 0);
        WNDCLASSEX wc;
        ZeroMemory(&wc, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = TestWndProc;
        wc.lpszClassName = "Treadmoor";
        RegisterClassEx(&wc);
        HWND hWnd = CreateWindowEx(0, "Treadmoor", "Treadmoor", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(hWnd, nullptr);
        ShowWindow(hWnd, SW_SHOW);
        pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp;
        ZeroMemory(&pp, sizeof pp);
        pp.BackBufferWidth = 1024;
        pp.BackBufferHeight = 768;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = hWnd;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice),
                  D3D_OK);
    }

    void TearDown() override {
        if (pDevice) {
            pDevice->SetTexture(0, nullptr);
            pDevice->SetTexture(1, nullptr);
            pDevice->SetStreamSource(0, nullptr, 0, 0);
            pDevice->SetIndices(nullptr);
        }
        delete pTerrain;
        if (pDevice) {
            EXPECT_EQ(pDevice->Release(), 0u);
        }
        if (pD3D) pD3D->Release();
        EXPECT_EQ(chdir(oldDir.c_str()), 0);
        ResetD3D9();
        ResetWin32();
    }

    std::string oldDir;
    IDirect3D9* pD3D = nullptr;
    IDirect3DDevice9* pDevice = nullptr;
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
    ASSERT_EQ(pDevice->EndScene(), D3D_OK);
    ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    std::vector<uint8_t> frame;
    UINT width = 0, height = 0;
    ASSERT_TRUE(ReadPresentedFrame(&frame, &width, &height));
    ASSERT_EQ(width, 1024u);
    ASSERT_EQ(height, 768u);
    auto isBackground = [&](int x, int y) {
        const size_t i = (size_t(y) * width + size_t(x)) * 3;
        return frame[i] == 0 && frame[i + 1] == 0 && frame[i + 2] == 255;
    };

    // The grid, 630 units across, covers about 650 pixels around the centre
    // from this height; the middle 500 are all ground, in more than one shade.
    std::set<uint32_t> colours;
    int nBackground = 0;
    for (int y = 384 - 250; y < 384 + 250; y += 5)
        for (int x = 512 - 250; x < 512 + 250; x += 5) {
            if (isBackground(x, y)) ++nBackground;
            const size_t i = (size_t(y) * width + size_t(x)) * 3;
            colours.insert(uint32_t(frame[i]) << 16 | uint32_t(frame[i + 1]) << 8 | frame[i + 2]);
        }
    EXPECT_EQ(nBackground, 0);
    EXPECT_GT(colours.size(), 10u);

    // Beyond the grid's edges the clear colour shows.
    for (int x : {0, 100, 923, 1023})
        for (int y : {0, 384, 767}) EXPECT_TRUE(isBackground(x, y)) << x << "," << y;
}

}  // namespace
