// What the picture loaders share between loads, on the null device: a
// texture made again from the same bytes the same way, and a run of
// pictures from one folder decoded ahead. Either must give exactly what a
// load of its own would, and never what a file held before it changed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../../platform/src/d3dx9_image_cache.h"
#include "d3dx9_image_test_files.h"
#include "platform/d3dx9.h"
#include "support/null_device.h"

using imgtest::Picture;

namespace {

struct Recipe {
    UINT width = D3DX_DEFAULT, height = D3DX_DEFAULT, levels = D3DX_DEFAULT;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DPOOL pool = D3DPOOL_MANAGED;
    DWORD filter = D3DX_DEFAULT, mipFilter = D3DX_DEFAULT;
    D3DCOLOR key = 0;
};

// Every level's rows as bytes, whatever the format.
using Texels = std::vector<std::vector<uint8_t>>;

class ImageCacheTest : public testsupport::NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        d3dximage::ResetCaches();
    }
    void TearDown() override {
        d3dximage::ResetCaches();
        NullDeviceTest::TearDown();
    }

    IDirect3DTexture9* Make(const std::string& path, const Recipe& r) {
        IDirect3DTexture9* tex = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileExA(pDevice, path.c_str(), r.width, r.height, r.levels, 0, r.format,
                                               r.pool, r.filter, r.mipFilter, r.key, nullptr, nullptr, &tex),
                  D3D_OK);
        return tex;
    }

    static Texels Read(IDirect3DTexture9* tex) {
        Texels out;
        for (UINT level = 0; level < tex->GetLevelCount(); ++level) {
            D3DSURFACE_DESC d;
            EXPECT_EQ(tex->GetLevelDesc(level, &d), D3D_OK);
            const UINT bpp = d.Format == D3DFMT_A4R4G4B4 ? 2 : 4;
            D3DLOCKED_RECT lr;
            EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            std::vector<uint8_t> bytes;
            for (UINT y = 0; y < d.Height; ++y) {
                const uint8_t* row = static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch;
                bytes.insert(bytes.end(), row, row + d.Width * bpp);
            }
            tex->UnlockRect(level);
            out.push_back(bytes);
        }
        return out;
    }

    // Loads the picture as a surface of its own size, as the full-screen
    // pictures are loaded; the texels, or the failure.
    struct Loaded {
        HRESULT hr = E_FAIL;
        std::vector<uint32_t> texels;
        bool operator==(const Loaded& o) const { return hr == o.hr && texels == o.texels; }
    };
    Loaded LoadSurface(const std::string& path) {
        Loaded out;
        D3DXIMAGE_INFO info{};
        out.hr = D3DXGetImageInfoFromFileA(path.c_str(), &info);
        if (FAILED(out.hr)) return out;
        IDirect3DSurface9* s = nullptr;
        EXPECT_EQ(pDevice->CreateOffscreenPlainSurface(info.Width, info.Height, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                       &s, nullptr),
                  D3D_OK);
        out.hr = D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT y = 0; y < info.Height; ++y)
            for (UINT x = 0; x < info.Width; ++x)
                out.texels.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) +
                                                                       y * lr.Pitch)[x]);
        s->UnlockRect();
        s->Release();
        return out;
    }

    // The decodes ahead run on their own threads: waits until `count`
    // decodes are done in all (the loads here are not timed).
    static void WaitForDecodes(unsigned count) {
        for (int i = 0; i < 2000 && d3dximage::Counters().decodes < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GE(d3dximage::Counters().decodes, count);
    }
};

// Odd sizes, so that the texture is resized and every level filtered.
Picture Colours(int w, int h, uint32_t seed) {
    Picture p = imgtest::Pattern(w, h);
    for (uint32_t& c : p.argb) c ^= seed;
    p.argb[0] = 0xFFFF00FF;  // a texel for the colour key
    return p;
}

TEST_F(ImageCacheTest, ATextureMadeAgainTheSameWayIsNotDecodedAgainAndIsItsOwnObject) {
    const std::string path = Write("hull.bmp", imgtest::Bmp24(Colours(5, 3, 0)));
    Recipe r;
    r.key = 0xFFFF00FF;
    IDirect3DTexture9* first = Make(path, r);
    IDirect3DTexture9* second = Make(path, r);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(d3dximage::Counters().decodes, 1u);
    EXPECT_EQ(d3dximage::Counters().preparedHits, 1u);
    const Texels texels = Read(first);
    ASSERT_EQ(texels.size(), 4u);  // 8x4 down to 1x1
    EXPECT_EQ(Read(second), texels);

    // Writing into one leaves the other as it was.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(first->LockRect(0, &lr, nullptr, 0), D3D_OK);
    static_cast<uint32_t*>(lr.pBits)[0] = 0x12345678;
    first->UnlockRect(0);
    EXPECT_EQ(Read(second), texels);
    first->Release();

    // Nor does a texture made after the first one is gone differ.
    IDirect3DTexture9* third = Make(path, r);
    EXPECT_EQ(Read(third), texels);
    second->Release();
    third->Release();
    EXPECT_EQ(Record().liveTextures, 0u);
}

TEST_F(ImageCacheTest, AnyOtherParameterMakesTheTextureAfreshWithItsOwnTexels) {
    struct Case {
        const char* name;
        Recipe recipe;
        bool sharesTheFirst;
    };
    Recipe base;
    auto with = [&](auto change) {
        Recipe r = base;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"Width", with([](Recipe& r) { r.width = 16; }), false},
        {"Height", with([](Recipe& r) { r.height = 2; }), false},
        {"Levels", with([](Recipe& r) { r.levels = 2; }), false},
        {"Format", with([](Recipe& r) { r.format = D3DFMT_A4R4G4B4; }), false},
        {"Filter", with([](Recipe& r) { r.filter = D3DX_FILTER_POINT; }), false},
        {"MipFilter", with([](Recipe& r) { r.mipFilter = D3DX_FILTER_POINT; }), false},
        {"NoMipFilter", with([](Recipe& r) { r.mipFilter = D3DX_FILTER_NONE; }), false},
        {"ColourKey", with([](Recipe& r) { r.key = 0xFFFF00FF; }), false},
        {"Pool", with([](Recipe& r) { r.pool = D3DPOOL_SYSTEMMEM; }), true},
    };
    const std::string path = Write("turret.bmp", imgtest::Bmp24(Colours(7, 5, 0x00112233)));
    for (const Case& c : cases) {
        d3dximage::ResetCaches();
        IDirect3DTexture9* first = Make(path, base);
        IDirect3DTexture9* other = Make(path, c.recipe);
        ASSERT_NE(other, nullptr) << c.name;
        EXPECT_EQ(d3dximage::Counters().preparedHits, c.sharesTheFirst ? 1u : 0u) << c.name;
        EXPECT_EQ(d3dximage::Counters().decodes, c.sharesTheFirst ? 1u : 2u) << c.name;
        const Texels texels = Read(other);
        // What a load with nothing held before gives.
        d3dximage::ResetCaches();
        IDirect3DTexture9* alone = Make(path, c.recipe);
        EXPECT_EQ(texels, Read(alone)) << c.name;
        first->Release();
        other->Release();
        alone->Release();
    }
}

TEST_F(ImageCacheTest, AFileChangedOnDiskIsDecodedAgain) {
    // The same name and the same size, written again at once.
    const Picture before = Colours(4, 4, 0), after = Colours(4, 4, 0x00808080);
    const std::string path = Write("stone.bmp", imgtest::Bmp24(before));
    Recipe r;
    r.levels = 1;
    IDirect3DTexture9* first = Make(path, r);
    Write("stone.bmp", imgtest::Bmp24(after));
    IDirect3DTexture9* second = Make(path, r);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(d3dximage::Counters().decodes, 2u);
    const Texels texels = Read(second);
    ASSERT_EQ(texels.size(), 1u);
    std::vector<uint8_t> expected;
    for (uint32_t c : after.argb)
        for (int b = 0; b < 4; ++b) expected.push_back(uint8_t(c >> (8 * b)));
    EXPECT_EQ(texels[0], expected);
    first->Release();
    second->Release();
}

const char* const kJpegs[] = {"keyed_5x3.jpg", "solid_16x8.jpg", "grey_16x16.jpg"};

// A folder of pictures like the full-screen ones, with one that does not
// decode and one of another kind among them.
class ReadAheadTest : public ImageCacheTest {
protected:
    void SetUp() override {
        ImageCacheTest::SetUp();
        for (int i = 0; i < 7; ++i)
            paths.push_back(Write("screens/Picture" + std::to_string(i) + ".jpg", imgtest::JpegFixture(kJpegs[i % 3])));
        const std::string jpeg = imgtest::JpegFixture("grey_16x16.jpg");
        paths.push_back(Write("screens/Cut.jpg", jpeg.substr(0, jpeg.size() / 2)));
        paths.push_back(Write("screens/Other.bmp", imgtest::Bmp24(Colours(6, 6, 0))));
    }
    std::vector<std::string> paths;
};

TEST_F(ReadAheadTest, PicturesDecodedAheadAreTheSurfacesASerialLoadGives) {
    d3dximage::ResetCaches(false);
    std::vector<Loaded> serial;
    for (const std::string& path : paths) serial.push_back(LoadSurface(path));
    ASSERT_EQ(d3dximage::Counters().decodedAhead, 0u);
    ASSERT_EQ(serial[7].hr, D3DXERR_INVALIDDATA);

    d3dximage::ResetCaches(true);
    std::vector<Loaded> ahead;
    ahead.push_back(LoadSurface(paths[0]));
    ahead.push_back(LoadSurface(paths[1]));
    // The second picture of the run starts the other six JPEGs, the cut one
    // included (its header already fails, so nobody takes it); the BMP is
    // of another kind.
    ASSERT_NO_FATAL_FAILURE(WaitForDecodes(8));
    for (size_t i = 2; i < paths.size(); ++i) ahead.push_back(LoadSurface(paths[i]));
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(ahead[i] == serial[i]) << paths[i];
    EXPECT_EQ(d3dximage::Counters().decodedAhead, 5u);
    EXPECT_EQ(d3dximage::Counters().decodes, 9u) << "each picture decoded once";
}

TEST_F(ReadAheadTest, APictureChangedAfterItsDecodeAheadIsDecodedAgain) {
    LoadSurface(paths[0]);
    LoadSurface(paths[1]);
    ASSERT_NO_FATAL_FAILURE(WaitForDecodes(8));
    Write("screens/Picture2.jpg", imgtest::JpegFixture("solid_16x8.jpg"));  // was the 16x16 grey
    const Loaded loaded = LoadSurface(paths[2]);
    d3dximage::ResetCaches(false);
    EXPECT_TRUE(loaded == LoadSurface(paths[2]));
    EXPECT_EQ(loaded.texels.size(), 128u);
}

TEST_F(ReadAheadTest, ALoadFromElsewhereEndsTheRunAndItsPicturesLoadAsBefore) {
    d3dximage::ResetCaches(false);
    const Loaded serial = LoadSurface(paths[4]);
    d3dximage::ResetCaches(true);
    LoadSurface(paths[0]);
    LoadSurface(paths[1]);
    const std::string elsewhere = Write("map.bmp", imgtest::Bmp24(Colours(3, 3, 0)));
    EXPECT_EQ(LoadSurface(elsewhere).hr, D3D_OK);
    EXPECT_TRUE(LoadSurface(paths[4]) == serial);
}

TEST_F(ReadAheadTest, PicturesBeyondTheBudgetAreLeftToTheirOwnLoads) {
    d3dximage::ResetCaches(false);
    std::vector<Loaded> serial;
    for (const std::string& path : paths) serial.push_back(LoadSurface(path));

    // Room for the 16x16 picture and a little more: not for all five ahead
    // (15, 128, 256, 15 and 256 pixels, 670 in all).
    const uint64_t budget = 300;
    d3dximage::ResetCaches(true, budget);
    LoadSurface(paths[0]);
    LoadSurface(paths[1]);
    d3dximage::WaitForReadAhead();
    const uint64_t held = d3dximage::Counters().aheadPixels;
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, budget);
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_TRUE(LoadSurface(paths[i]) == serial[i]) << paths[i];
    EXPECT_EQ(d3dximage::Counters().aheadPixels, 0u) << "every picture held was taken";
    EXPECT_LT(d3dximage::Counters().decodedAhead, 5u);
}

}  // namespace
