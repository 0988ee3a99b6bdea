// CScreenSurface on the OpenGL device: a picture loaded from a BMP covers
// the whole back buffer, each of its pixels a sharp block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "unit/d3dx9_image_test_files.h"
#include "platform/testing.h"
#include "render/ScreenSurface.h"
#include "shell/DirectXManager.h"
#include "support/device.h"
#include "support/directx_manager.h"
#include "support/pixels.h"

using namespace platform::testing;

namespace {

using testsupport::Rgb;

::testing::AssertionResult Is(const Rgb& a, uint32_t argb) {
    const Rgb e{int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff)};
    if (a.r == e.r && a.g == e.g && a.b == e.b) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b
                                         << ") is not (" << e.r << ", " << e.g << ", " << e.b
                                         << ")";
}

class GlScreenSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWin32();
        // A failed copy must not leave a modal box waiting on the display.
        CaptureDialogs(true);
        ResetD3D9();
        HWND hWnd = testsupport::CreateTestWindow("Treadmoor");
        ASSERT_NE(hWnd, nullptr);
        ShowWindow(hWnd, SW_SHOW);
        pManager = CDirectXManager::GetInstance();
        ASSERT_TRUE(pManager->Init(hWnd));
        dir = std::filesystem::temp_directory_path() /
              ("treadmoor_gl_screen_surface_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        testsupport::ReleaseManager(pManager);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ResetD3D9();
        ResetWin32();
    }

    std::string WriteBmp(const std::string& name, const imgtest::Picture& picture) {
        const std::filesystem::path p = dir / name;
        std::ofstream(p, std::ios::binary) << imgtest::Bmp24(picture);
        return p.string();
    }

    // One frame as the game draws a picture screen: clear, the picture first,
    // present; then read it back.
    void ShowPicture(CScreenSurface& screen, IDirect3DSurface9* pSurface) {
        pManager->BeginFrame();
        screen.Draw(pSurface);
        pManager->EndFrame();
        ASSERT_NO_FATAL_FAILURE(testsupport::ReadFrame(&frame));
    }

    Rgb Pixel(int x, int y) const { return testsupport::PixelOf(frame, x, y); }

    CDirectXManager* pManager = nullptr;
    std::filesystem::path dir;
    std::vector<uint8_t> frame;
};

// Pictures of another size and shape than the back buffer: each picture
// pixel becomes one unblurred block, and no border of the clear colour is
// left at any edge.
TEST_F(GlScreenSurfaceTest, APictureFromABmpIsStretchedOverTheWholeBackBuffer) {
    const imgtest::Picture pictures[] = {
        {4, 3,
         {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xffffff00, 0xff00ffff,
          0xff808080, 0xffff00ff, 0xff102030, 0xffc08040, 0xff40c080}},
        {2, 4, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xffffff00, 0xff00ffff,
                0xffff00ff, 0xff808080}},
    };
    for (const imgtest::Picture& picture : pictures) {
        const std::string name =
            std::to_string(picture.width) + "x" + std::to_string(picture.height);
        CScreenSurface screen;
        IDirect3DSurface9* pSurface = screen.LoadSurface(WriteBmp(name + ".bmp", picture));
        ASSERT_NE(pSurface, nullptr) << name;
        ShowPicture(screen, pSurface);
        const int bw = 1024 / picture.width, bh = 768 / picture.height;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t c = picture.argb[(size_t)y * picture.width + x];
                EXPECT_TRUE(Is(Pixel(bw * x, bh * y), c)) << name << " " << x << "," << y;
                EXPECT_TRUE(Is(Pixel(bw * x + bw - 1, bh * y + bh - 1), c))
                    << name << " " << x << "," << y;
                EXPECT_TRUE(Is(Pixel(bw * x + bw / 2, bh * y + bh / 2), c))
                    << name << " " << x << "," << y;
            }
        pSurface->Release();
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

// A picture left out of a frame lets its texture go when it can make its
// pixels again, and is the same when shown again: as loaded even once its
// file changed or went, as changed when a lock wrote over it (then it keeps
// its texture, which nothing else could give back). One shown every frame
// keeps its texture throughout.
TEST_F(GlScreenSurfaceTest, APictureLeftOutOfFramesIsTheSameWhenShownAgain) {
    const imgtest::Picture picture{
        4, 3,
        {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xffffff00, 0xff00ffff,
         0xff808080, 0xffff00ff, 0xff102030, 0xffc08040, 0xff40c080}};
    const imgtest::Picture other{4, 3, std::vector<uint32_t>(12, 0xff204060)};
    enum class Then { Nothing, LockAndWrite, RewriteFile, DeleteFile };
    const struct {
        const char* name;
        Then then;  // after the picture was first shown
        unsigned copiesLeftOut;  // textures kept over a frame without the picture
    } cases[] = {
        {"untouched", Then::Nothing, 0},
        {"written by a lock", Then::LockAndWrite, 1},
        {"file rewritten", Then::RewriteFile, 0},
        {"file deleted", Then::DeleteFile, 0},
    };
    const D3DCOLOR written = 0xff123456;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteBmp("picture.bmp", picture);
        CScreenSurface screen;
        IDirect3DSurface9* pSurface = screen.LoadSurface(path);
        ASSERT_NE(pSurface, nullptr);
        ShowPicture(screen, pSurface);
        ShowPicture(screen, pSurface);
        EXPECT_EQ(LiveSurfaceCopies(), 1u) << "shown in the frame before";
        const std::vector<uint8_t> loaded = frame;
        switch (c.then) {
            case Then::Nothing: break;
            case Then::LockAndWrite: {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(pSurface->LockRect(&locked, nullptr, 0), D3D_OK);
                auto* row = static_cast<uint32_t*>(locked.pBits);
                for (int x = 0; x < picture.width; ++x) row[x] = written;
                pSurface->UnlockRect();
                break;
            }
            case Then::RewriteFile: WriteBmp("picture.bmp", other); break;
            case Then::DeleteFile: std::filesystem::remove(path); break;
        }
        ShowPicture(screen, pSurface);
        const std::vector<uint8_t> shown = frame;
        if (c.then == Then::LockAndWrite) {
            EXPECT_TRUE(Is(Pixel(0, 0), written));
            EXPECT_TRUE(Is(Pixel(0, 256), picture.argb[4]));
        } else {
            EXPECT_TRUE(testsupport::SameFrame(shown, loaded));
        }

        pManager->BeginFrame();
        pManager->EndFrame();
        EXPECT_EQ(LiveSurfaceCopies(), c.copiesLeftOut);
        ShowPicture(screen, pSurface);
        EXPECT_EQ(LiveSurfaceCopies(), 1u);
        EXPECT_TRUE(testsupport::SameFrame(frame, shown));

        pSurface->Release();
        EXPECT_EQ(LiveSurfaceCopies(), 0u) << "after the surface went";
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
