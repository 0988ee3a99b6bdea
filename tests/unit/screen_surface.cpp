// CScreenSurface on the null device: what a load creates and records, each
// failing step, and the stretch onto the back buffer with its error box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "d3dx9_image_test_files.h"
#include "platform/testing.h"
#include "render/ScreenSurface.h"
#include "shell/DirectXManager.h"
#include "support/directx_manager.h"
#include "support/null_device.h"

using namespace platform::testing;

namespace {

// The device manager's null device on a headless window, and a scratch
// folder for picture files.
class ScreenSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessNullDevice();
        hWnd = testsupport::CreateTestWindow("ScreenSurfaceTest", "Treadmoor");
        ASSERT_NE(hWnd, nullptr);
        pManager = CDirectXManager::GetInstance();
        ASSERT_TRUE(pManager->Init(hWnd));
        dir = std::filesystem::temp_directory_path() /
              ("treadmoor_screen_surface_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        for (IDirect3DSurface9* p : surfaces) p->Release();
        testsupport::ReleaseManager(pManager);
        testsupport::ExpectNothingLeftAlive();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        ResetD3D9();
        ResetWin32();
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    // A BMP whose pixel (x, y) is 0xff000000 | x << 16 | y << 8 | 0x40.
    std::string WritePicture(const std::string& name, int width, int height) {
        imgtest::Picture p{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.argb.push_back(0xff000040u | (uint32_t)(x & 0xff) << 16 |
                                 (uint32_t)(y & 0xff) << 8);
        return Write(name, imgtest::Bmp24(p));
    }

    // Keeps a loaded surface to be released at the end.
    IDirect3DSurface9* Keep(IDirect3DSurface9* p) {
        if (p) surfaces.push_back(p);
        return p;
    }

    // References the back buffer holds now (after giving back the one taken).
    ULONG BackBufferReferences() {
        IDirect3DSurface9* p = nullptr;
        if (FAILED(pManager->pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &p))) return 0;
        return p->Release();
    }

    static void ExpectErrorBoxes(size_t count, const std::string& text) {
        ASSERT_EQ(MessageBoxes().size(), count);
        for (const CapturedMessageBox& box : MessageBoxes()) {
            EXPECT_EQ(box.owner, nullptr);
            EXPECT_EQ(box.text, text);
            EXPECT_EQ(box.caption, "error");
            EXPECT_EQ(box.type, (UINT)MB_OK);
        }
    }

    HWND hWnd = nullptr;
    CDirectXManager* pManager = nullptr;
    std::filesystem::path dir;
    std::vector<IDirect3DSurface9*> surfaces;
};

TEST_F(ScreenSurfaceTest, LoadGivesASurfaceOfThePictureAtItsOwnSize) {
    CScreenSurface screen;
    const std::string path = WritePicture("picture.bmp", 40, 30);
    IDirect3DSurface9* pSurface = Keep(screen.LoadSurface(path));
    ASSERT_NE(pSurface, nullptr);
    EXPECT_EQ(screen.fWidth, 40.0f);
    EXPECT_EQ(screen.fHeight, 30.0f);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(pSurface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 30u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const int probes[][2] = {{0, 0}, {39, 0}, {0, 29}, {17, 23}, {39, 29}};
    for (const auto& xy : probes) {
        const uint32_t texel = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(locked.pBits) + xy[1] * locked.Pitch)[xy[0]];
        EXPECT_EQ(texel & 0xffffff, (uint32_t)(xy[0] << 16 | xy[1] << 8 | 0x40))
            << xy[0] << ", " << xy[1];
    }
    pSurface->UnlockRect();
    EXPECT_EQ(NullDeviceRecord().liveSurfaces, 1u);
    EXPECT_TRUE(MessageBoxes().empty());
}

// Whatever the picture's size or shape, the whole of it covers the whole
// back buffer, unfiltered, and the back buffer's reference is given back.
TEST_F(ScreenSurfaceTest, DrawStretchesTheWholePictureOverTheWholeBackBuffer) {
    const int sizes[][2] = {{40, 30}, {1024, 768}, {1500, 1000}, {10, 100}, {1, 1}};
    for (const auto& wh : sizes) {
        CScreenSurface screen;
        IDirect3DSurface9* pSurface = Keep(screen.LoadSurface(
            WritePicture("size_" + std::to_string(wh[0]) + "x" + std::to_string(wh[1]) + ".bmp",
                         wh[0], wh[1])));
        ASSERT_NE(pSurface, nullptr) << wh[0] << "x" << wh[1];
        const ULONG references = BackBufferReferences();
        const size_t copies = NullDeviceRecord().copies.size();
        screen.Draw(pSurface);
        ASSERT_EQ(NullDeviceRecord().copies.size(), copies + 1);
        const D3D9CopyRecord& c = NullDeviceRecord().copies.back();
        EXPECT_TRUE(c.stretch);
        EXPECT_TRUE(c.toBackBuffer);
        EXPECT_EQ(c.source, pSurface);
        EXPECT_EQ(c.sourceRect.left, 0);
        EXPECT_EQ(c.sourceRect.top, 0);
        EXPECT_EQ(c.sourceRect.right, wh[0]);
        EXPECT_EQ(c.sourceRect.bottom, wh[1]);
        EXPECT_EQ(c.destRect.left, 0);
        EXPECT_EQ(c.destRect.top, 0);
        EXPECT_EQ(c.destRect.right, 1024);
        EXPECT_EQ(c.destRect.bottom, 768);
        EXPECT_EQ(c.filter, D3DTEXF_NONE);
        EXPECT_EQ(BackBufferReferences(), references);
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

// The size fields change only once the surface exists: a failure at the
// file or at the surface keeps the last size, a failure while filling it
// holds the new one. Nothing is left behind by any failure.
TEST_F(ScreenSurfaceTest, EveryFailingLoadStepGivesNullAndKeepsNoSurface) {
    const std::string good = WritePicture("good.bmp", 40, 30);
    const std::string other = WritePicture("other.bmp", 16, 8);

    struct FailCase {
        const char* name;
        std::string file;
        D3D9Call failing;
        bool inject;
        float width, height;  // the fields afterwards
    };
    const FailCase cases[] = {
        {"missing file", (dir / "no such picture.jpg").string(), D3D9Call::Clear, false, 40, 30},
        {"not a picture", Write("text.bmp", "this is not a picture at all"), D3D9Call::Clear,
         false, 40, 30},
        {"no surface", other, D3D9Call::CreateOffscreenPlainSurface, true, 40, 30},
        {"picture cannot be written into the surface", other, D3D9Call::LockRect, true, 16, 8},
    };
    for (const FailCase& c : cases) {
        CScreenSurface screen;
        ASSERT_NE(Keep(screen.LoadSurface(good)), nullptr);
        if (c.inject) FailD3D9Calls(c.failing);
        EXPECT_EQ(screen.LoadSurface(c.file), nullptr) << c.name;
        EXPECT_EQ(screen.fWidth, c.width) << c.name;
        EXPECT_EQ(screen.fHeight, c.height) << c.name;
        EXPECT_EQ(NullDeviceRecord().liveSurfaces, surfaces.size()) << c.name;
    }
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(ScreenSurfaceTest, LoadWithoutADeviceGivesNull) {
    const std::string path = WritePicture("picture.bmp", 4, 4);
    testsupport::ReleaseManager(pManager);
    CScreenSurface screen;
    EXPECT_EQ(screen.LoadSurface(path), nullptr);
    EXPECT_EQ(screen.fWidth, 0.0f);
    EXPECT_EQ(screen.fHeight, 0.0f);
}

TEST_F(ScreenSurfaceTest, LoadingAFileTwiceGivesTwoSurfacesAndTheFieldsDescribeTheLast) {
    CScreenSurface screen;
    const std::string big = WritePicture("big.bmp", 40, 30);
    IDirect3DSurface9* pFirst = Keep(screen.LoadSurface(big));
    IDirect3DSurface9* pSecond = Keep(screen.LoadSurface(big));
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(NullDeviceRecord().liveSurfaces, 2u);
    ASSERT_NE(Keep(screen.LoadSurface(WritePicture("small.bmp", 16, 8))), nullptr);
    EXPECT_EQ(screen.fWidth, 16.0f);
    EXPECT_EQ(screen.fHeight, 8.0f);
    // Each surface is its own: drawing the first still copies a 40x30 picture.
    screen.Draw(pFirst);
    ASSERT_FALSE(NullDeviceRecord().copies.empty());
    EXPECT_EQ(NullDeviceRecord().copies.back().source, pFirst);
    EXPECT_EQ(NullDeviceRecord().copies.back().sourceRect.right, 40);
}

// The surfaces belong to the caller: the object going away frees nothing.
TEST_F(ScreenSurfaceTest, TheSurfaceOutlivesTheObjectThatLoadedIt) {
    IDirect3DSurface9* pSurface = nullptr;
    {
        CScreenSurface screen;
        pSurface = Keep(screen.LoadSurface(WritePicture("kept.bmp", 8, 8)));
        ASSERT_NE(pSurface, nullptr);
    }
    EXPECT_EQ(NullDeviceRecord().liveSurfaces, 1u);
    CScreenSurface other;
    other.Draw(pSurface);
    EXPECT_EQ(NullDeviceRecord().copies.size(), 1u);
    EXPECT_TRUE(MessageBoxes().empty());
}

// A failed copy shows the box naming the picture once, however often it is
// drawn and whatever the failure, draws nothing, and the frame goes on with
// the back buffer's reference given back. Loading again re-arms the box.
TEST_F(ScreenSurfaceTest, AFailedCopyShowsItsBoxOncePerLoad) {
    CScreenSurface screen;
    const std::string file = WritePicture("picture.bmp", 8, 8);
    IDirect3DSurface9* pSurface = Keep(screen.LoadSurface(file));
    ASSERT_NE(pSurface, nullptr);
    const ULONG references = BackBufferReferences();

    screen.Draw(nullptr);  // the result of a failed load
    ExpectErrorBoxes(1, "failed: " + file);
    screen.Draw(nullptr);
    FailD3D9Calls(D3D9Call::StretchRect);
    screen.Draw(pSurface);
    FailD3D9Calls(D3D9Call::GetBackBuffer);
    screen.Draw(pSurface);
    ExpectErrorBoxes(1, "failed: " + file);
    EXPECT_TRUE(NullDeviceRecord().copies.empty());
    EXPECT_EQ(BackBufferReferences(), references);

    // The next good copy goes through without a box.
    screen.Draw(pSurface);
    EXPECT_EQ(NullDeviceRecord().copies.size(), 1u);
    ExpectErrorBoxes(1, "failed: " + file);

    EXPECT_EQ(screen.LoadSurface((dir / "missing.jpg").string()), nullptr);
    for (int frame = 0; frame < 3; frame++) screen.Draw(nullptr);
    ASSERT_EQ(MessageBoxes().size(), 2u);
    EXPECT_EQ(MessageBoxes()[1].text, "failed: " + (dir / "missing.jpg").string());
}

TEST_F(ScreenSurfaceTest, AnObjectThatNeverLoadedSaysOnlyFailed) {
    CScreenSurface screen;
    screen.Draw(nullptr);
    screen.Draw(nullptr);
    ExpectErrorBoxes(1, "failed");
}

TEST_F(ScreenSurfaceTest, DrawWithoutADeviceShowsTheErrorBox) {
    CScreenSurface screen;
    IDirect3DSurface9* pSurface = Keep(screen.LoadSurface(WritePicture("picture.bmp", 8, 8)));
    ASSERT_NE(pSurface, nullptr);
    // The device stays alive behind the manager's back for the surface.
    IDirect3DDevice9* pDevice = pManager->pDevice;
    pDevice->AddRef();
    testsupport::ReleaseManager(pManager);
    screen.Draw(pSurface);
    ExpectErrorBoxes(1, "failed: " + (dir / "picture.bmp").string());
    EXPECT_TRUE(NullDeviceRecord().copies.empty());
    for (IDirect3DSurface9* p : surfaces) p->Release();
    surfaces.clear();
    EXPECT_EQ(pDevice->Release(), 0u);
}

// The game's own pictures, from its working folder, each load and fill the
// back buffer.
TEST_F(ScreenSurfaceTest, TheGamesPicturesLoadFromTheRunFolder) {
    const char* files[] = {
        "./textures/screens/Loading.jpg",      "./textures/screens/Menu.jpg",
        "./textures/screens/Instructions.jpg", "./textures/screens/Controls.jpg",
        "./textures/screens/Exit.jpg",         "./textures/screens/EnterName.jpg",
        "./textures/screens/GameOver.jpg",     "./textures/screens/Scores.jpg",
        "./textures/screens/Paused.jpg",       "./textures/screens/GetReady.jpg",
    };
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(TREADMOOR_RUN_DIR), 0);
    for (const char* file : files) {
        if (!std::filesystem::exists(file)) {
            ADD_FAILURE() << file << " is missing from " << TREADMOOR_RUN_DIR;
            continue;
        }
        CScreenSurface screen;
        IDirect3DSurface9* pSurface = Keep(screen.LoadSurface(file));
        ASSERT_NE(pSurface, nullptr) << file;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(pSurface->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(screen.fWidth, (float)desc.Width) << file;
        EXPECT_EQ(screen.fHeight, (float)desc.Height) << file;
        screen.Draw(pSurface);
        ASSERT_FALSE(NullDeviceRecord().copies.empty());
        EXPECT_EQ(NullDeviceRecord().copies.back().source, pSurface) << file;
        EXPECT_EQ(NullDeviceRecord().copies.back().destRect.right, 1024) << file;
        EXPECT_EQ(NullDeviceRecord().copies.back().destRect.bottom, 768) << file;
    }
    EXPECT_EQ(chdir(old), 0);
    EXPECT_TRUE(MessageBoxes().empty());
}

}  // namespace
