// D3DX textures and surfaces on the null device: sizes, levels, formats,
// colour keys, filters, and files that must not load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../../platform/src/d3dx9_image_decode.h"
#include "d3dx9_image_test_files.h"
#include "platform/d3dx9.h"
#include "support/null_device.h"

using imgtest::Picture;
using platform::testing::D3D9Call;
using platform::testing::FailD3D9Calls;

namespace {

// The key is opaque because all 32 bits are compared: a texel read from a file without alpha gets
// an alpha of 0xFF and so can match it.
constexpr uint32_t kMagenta = 0xFFFF00FF;

// A 5 by 3 picture: magenta border, a red and a green texel in the middle row.
Picture Keyed() {
    // Texels are stored row by row, so index y * 5 + x puts 6, 7 and 8 at columns 1 to 3 of the
    // middle row. They become red, green and blue, and the four corners stay magenta.
    Picture p{5, 3, std::vector<uint32_t>(15, kMagenta)};
    p.argb[6] = 0xFFFF0000;
    p.argb[7] = 0xFF00FF00;
    p.argb[8] = 0xFF0000FF;
    return p;
}

class D3DXImageTest : public testsupport::NullDeviceTest {
protected:
    // Returns the level row by row with the padding between rows left out, so texel (x, y) is at y
    // * width + x. Each texel is read as 32 bits, so only 32-bit formats may be passed. The size
    // is handed back when asked for.
    std::vector<uint32_t> Texels(IDirect3DTexture9* tex, UINT level, UINT* w = nullptr, UINT* h = nullptr) {
        D3DSURFACE_DESC d;
        EXPECT_EQ(tex->GetLevelDesc(level, &d), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint32_t> out;
        // Rows are Pitch bytes apart, which may be more than width x 4, so each row's start is
        // computed in bytes before the texels are indexed.
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x]);
        tex->UnlockRect(level);
        if (w) *w = d.Width;
        if (h) *h = d.Height;
        return out;
    }
    // Does the same for a plain surface, which has no levels. The lock is read-only, so looking at
    // a surface does not count as writing to it.
    std::vector<uint32_t> Texels(IDirect3DSurface9* s) {
        D3DSURFACE_DESC d;
        EXPECT_EQ(s->GetDesc(&d), D3D_OK);
        D3DLOCKED_RECT lr;
        EXPECT_EQ(s->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint32_t> out;
        for (UINT y = 0; y < d.Height; ++y)
            for (UINT x = 0; x < d.Width; ++x)
                out.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch)[x]);
        s->UnlockRect();
        return out;
    }
};

// One row of the table: how the file is made, the arguments of the load, and what the texture must
// look like. The sizes, levels and filter go to the call as they stand, special values included.
struct TextureCase {
    const char* name;
    // Turns the picture into the bytes of a file. It is a plain function pointer, so writers that
    // need more arguments are wrapped below.
    std::string (*write)(const Picture&);
    UINT width, height, mips;
    DWORD usage;
    D3DPOOL pool;
    DWORD filter;
    // Zero turns keying off. With any other value the test expects transparent corners.
    D3DCOLOR key;
    UINT expectWidth, expectHeight, expectLevels;
    D3DFORMAT expectFormat;
    bool exactTexels;  // level 0 holds the picture unscaled
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of TextureCase.
// Failures then show the case's name instead of its raw bytes.
void PrintTo(const TextureCase& c, std::ostream* os) { *os << c.name; }

class D3DXTextureFromFile : public D3DXImageTest, public ::testing::WithParamInterface<TextureCase> {};

std::string Bmp24(const Picture& p) { return imgtest::Bmp24(p); }
std::string Bmp8(const Picture& p) { return imgtest::BmpPlain(p, 8); }
std::string Tga32(const Picture& p) { return imgtest::Tga(p, 4, true); }
// The picture is ignored and a stored file of the same size is used. Its texels need not equal the
// picture's exactly, so the JPEG case leaves exactTexels off.
std::string Jpg(const Picture&) { return imgtest::JpegFixture("keyed_5x3.jpg"); }

TEST_P(D3DXTextureFromFile, SizesLevelsFormatAndTexels) {
    const TextureCase& c = GetParam();
    Picture pic = Keyed();
    std::string path = Write("pic", c.write(pic));
    IDirect3DTexture9* tex = nullptr;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(pDevice, path.c_str(), c.width, c.height, c.mips, c.usage, D3DFMT_UNKNOWN,
                                           c.pool, c.filter, D3DX_DEFAULT, c.key, &info, nullptr, &tex),
              D3D_OK);
    ASSERT_NE(tex, nullptr);
    // The info describes the file and not the texture: it stays 5 by 3 even where the texture is 8
    // by 4 or 16 by 16.
    EXPECT_EQ(info.Width, 5u);
    EXPECT_EQ(info.Height, 3u);
    EXPECT_EQ(tex->GetLevelCount(), c.expectLevels);
    D3DSURFACE_DESC d;
    ASSERT_EQ(tex->GetLevelDesc(0, &d), D3D_OK);
    EXPECT_EQ(d.Width, c.expectWidth);
    EXPECT_EQ(d.Height, c.expectHeight);
    EXPECT_EQ(d.Format, c.expectFormat);
    EXPECT_EQ(d.Pool, c.pool);
    EXPECT_EQ(d.Usage, c.usage);
    std::vector<uint32_t> t = Texels(tex, 0);
    // Comparing by a single index works only while level 0 is 5 by 3 itself. In a scaled texture
    // the same index would be another place in the picture.
    if (c.exactTexels) {
        for (size_t i = 0; i < 15; ++i) {
            uint32_t want = pic.argb[i];
            // The key is applied before the alpha is forced. In FileSizeKeyed texel 0, 0xFFFF00FF,
            // equals the key and must read 0, while texel 6 stays 0xFFFF0000.
            if (c.key == want) want = 0;
            // A format without alpha is expected to read back with its unused byte set to 0xFF.
            if (c.expectFormat == D3DFMT_X8R8G8B8) want |= 0xFF000000u;
            EXPECT_EQ(t[i], want) << "texel " << i;
        }
    }
    if (c.key) {
        // Corners are border texels: keyed to transparent black, whatever the size.
        EXPECT_EQ(t.front(), 0u);
        EXPECT_EQ(t.back(), 0u);
    } else {
        // Without a key the corners must stay opaque, whether the alpha comes from the file or is
        // filled in.
        EXPECT_EQ(t.front() >> 24, 0xFFu);
    }
    tex->Release();
    // The load must keep no reference of its own, so this single release frees the texture.
    EXPECT_EQ(Record().liveTextures, 0u);
}

// A default size takes 5 by 3 up to 8 by 4, and the full chain 8x4, 4x2, 2x1, 1x1 has 4 levels.
// With the format left open, a key or a file with alpha gives A8R8G8B8, otherwise X8R8G8B8.
INSTANTIATE_TEST_SUITE_P(
    Table, D3DXTextureFromFile,
    ::testing::Values(
        // The sprites' settings: default size rounded up to powers of two,
        // render target in the default pool, a colour key.
        TextureCase{"SpriteSettings", Bmp24, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DUSAGE_RENDERTARGET,
                    D3DPOOL_DEFAULT, D3DX_DEFAULT, kMagenta, 8, 4, 4, D3DFMT_A8R8G8B8, false},
        TextureCase{"DefaultSizeNoKey", Bmp24, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DPOOL_MANAGED,
                    D3DX_DEFAULT, 0, 8, 4, 4, D3DFMT_X8R8G8B8, false},
        TextureCase{"ZeroMeansDefault", Bmp8, 0, 0, 0, 0, D3DPOOL_MANAGED, D3DX_DEFAULT, 0, 8, 4, 4, D3DFMT_X8R8G8B8,
                    false},
        TextureCase{"FileSizeKeyed", Bmp24, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DPOOL_MANAGED,
                    D3DX_FILTER_NONE, kMagenta, 5, 3, 1, D3DFMT_A8R8G8B8, true},
        TextureCase{"FromFile", Bmp8, D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_FROM_FILE, 0, D3DPOOL_MANAGED,
                    D3DX_DEFAULT, 0, 5, 3, 1, D3DFMT_X8R8G8B8, true},
        TextureCase{"TgaAlphaKeepsItsAlpha", Tga32, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 2, 0,
                    D3DPOOL_MANAGED, D3DX_FILTER_POINT, 0, 5, 3, 2, D3DFMT_A8R8G8B8, true},
        TextureCase{"ExplicitSize", Bmp24, 16, 16, 3, 0, D3DPOOL_SYSTEMMEM, D3DX_FILTER_LINEAR, kMagenta, 16, 16, 3,
                    D3DFMT_A8R8G8B8, false},
        TextureCase{"Jpeg", Jpg, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DPOOL_MANAGED, D3DX_DEFAULT, 0, 8, 4, 4,
                    D3DFMT_X8R8G8B8, false}),
    [](const ::testing::TestParamInfo<TextureCase>& info) { return std::string(info.param.name); });

TEST_F(D3DXImageTest, PlainLoadGivesAManagedTextureWithAFullBoxFilteredChain) {
    // 4x4: left half black, right half white; the chain averages it.
    Picture p{4, 4, {}};
    // i % 4 is the column, so columns 0 and 1 are black and 2 and 3 are white in every row.
    for (int i = 0; i < 16; ++i) p.argb.push_back(i % 4 < 2 ? 0xFF000000u : 0xFFFFFFFFu);
    std::string path = Write("halves.bmp", imgtest::Bmp24(p));
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(pDevice, path.c_str(), &tex), D3D_OK);
    ASSERT_EQ(tex->GetLevelCount(), 3u);
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    // Each 2 by 2 block of level 0 has a single colour, so halving the picture mixes nothing yet.
    EXPECT_EQ(Texels(tex, 1), (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));
    // The last texel averages two black and two white ones: 255 / 2 = 127.5, which must round up
    // to 0x80. The alpha stays 0xFF.
    EXPECT_EQ(Texels(tex, 2), (std::vector<uint32_t>{0xFF808080}));
    tex->Release();
}

TEST_F(D3DXImageTest, FilesThatDoNotLoadHandOutNothing) {
    std::string good = imgtest::Bmp24(Keyed());
    // A path that cannot be opened as a file gives D3DERR_NOTAVAILABLE, and a file whose content
    // cannot be decoded gives D3DXERR_INVALIDDATA. The three calls below must agree on the code
    // for each case.
    struct Case {
        const char* name;
        std::string path;
        HRESULT expected;
    } cases[] = {
        {"Missing", (dir / "missing.bmp").string(), D3DERR_NOTAVAILABLE},
        {"Folder", dir.string(), D3DERR_NOTAVAILABLE},
        {"Empty", Write("empty.bmp", ""), D3DXERR_INVALIDDATA},
        {"Truncated", Write("cut.bmp", good.substr(0, good.size() - 5)), D3DXERR_INVALIDDATA},
        {"Corrupt", Write("junk.tga", std::string(200, '\x7f')), D3DXERR_INVALIDDATA},
        {"TruncatedJpeg", Write("cut.jpg", imgtest::JpegFixture("keyed_5x3.jpg").substr(0, 100)), D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        // Any pointer that is not null will do; it is never followed. It shows that the failing
        // call sets the result to null.
        IDirect3DTexture9* tex = reinterpret_cast<IDirect3DTexture9*>(this);
        EXPECT_EQ(D3DXCreateTextureFromFileA(pDevice, c.path.c_str(), &tex), c.expected) << c.name;
        EXPECT_EQ(tex, nullptr) << c.name;
        D3DXIMAGE_INFO info;
        EXPECT_EQ(D3DXGetImageInfoFromFileA(c.path.c_str(), &info), c.expected) << c.name;
        IDirect3DSurface9* s = nullptr;
        // The surface has the good picture's size and reads as zeros when new, so anything written
        // by a failed load would show.
        ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(5, 3, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
        EXPECT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, c.path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr),
                  c.expected)
            << c.name;
        EXPECT_EQ(Texels(s), std::vector<uint32_t>(15, 0)) << c.name;  // untouched
        s->Release();
    }
    EXPECT_EQ(Record().liveTextures, 0u);
}

TEST_F(D3DXImageTest, ADeviceFailureLeavesNoHalfMadeTexture) {
    std::string path = Write("pic.bmp", imgtest::Bmp24(Keyed()));
    // The two failures come at different stages. When LockRect fails the texture already exists,
    // so the load has to release it again before returning.
    for (D3D9Call call : {D3D9Call::CreateTexture, D3D9Call::LockRect}) {
        // The caller must get the device's own error code, so a particular one is injected and
        // expected back.
        FailD3D9Calls(call, 1, D3DERR_OUTOFVIDEOMEMORY);
        IDirect3DTexture9* tex = reinterpret_cast<IDirect3DTexture9*>(this);
        EXPECT_EQ(D3DXCreateTextureFromFileA(pDevice, path.c_str(), &tex), D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(tex, nullptr);
        EXPECT_EQ(Record().liveTextures, 0u);
    }
}

TEST_F(D3DXImageTest, CreateTextureKeepsTheSizeAskedForAndFilterTextureFillsTheChain) {
    IDirect3DTexture9* tex = nullptr;
    // A level count of 0 asks for the full chain. Halving and rounding down gives 63, 31, 15, 7,
    // 3, 1, which is 6 levels.
    ASSERT_EQ(D3DXCreateTexture(pDevice, 63, 63, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &tex), D3D_OK);
    ASSERT_EQ(tex->GetLevelCount(), 6u);
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 63u);
    EXPECT_EQ(d.Height, 63u);
    tex->GetLevelDesc(5, &d);
    EXPECT_EQ(d.Width, 1u);
    // Level 0: a single colour, with one odd texel.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Every texel gets the same colour, so any correct average of them is that colour again.
    for (int y = 0; y < 63; ++y)
        for (int x = 0; x < 63; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = 0xFF406080;
    tex->UnlockRect(0);
    // Level 0 is the source and levels 1 to 5 are written from it. Halving an odd size such as 63
    // to 31 needs uneven weights, and a sum that is off would shift the colour.
    ASSERT_EQ(D3DXFilterTexture(tex, nullptr, 0, D3DX_DEFAULT), D3D_OK);
    for (UINT level = 1; level < 6; ++level) {
        for (uint32_t t : Texels(tex, level)) ASSERT_EQ(t, 0xFF406080u) << "level " << level;
    }
    // The chain ends at level 5, so 6 is no valid source. A null texture and a filter of 0 are
    // turned down with the same code.
    EXPECT_EQ(D3DXFilterTexture(tex, nullptr, 6, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(nullptr, nullptr, 0, D3DX_DEFAULT), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXFilterTexture(tex, nullptr, 0, 0), D3DERR_INVALIDCALL);
    tex->Release();

    // With nothing specified the size becomes 256 and the format A8R8G8B8. The pointer can be used
    // again because the first texture was released just before.
    ASSERT_EQ(D3DXCreateTexture(pDevice, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, &tex),
              D3D_OK);
    tex->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 256u);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    tex->Release();
}

TEST_F(D3DXImageTest, ImageInfoDescribesTheFile) {
    // The format is that of the file's own texels, so a 24-bit bitmap reports R8G8B8 although a
    // texture made from it is 32 bits wide.
    struct {
        std::string file;
        D3DXIMAGE_FILEFORMAT kind;
        D3DFORMAT format;
    } cases[] = {{Write("a.bmp", imgtest::Bmp24(Keyed())), D3DXIFF_BMP, D3DFMT_R8G8B8},
                 {Write("a.tga", imgtest::Tga(Keyed(), 4, false)), D3DXIFF_TGA, D3DFMT_A8R8G8B8},
                 {Write("a.jpg", imgtest::JpegFixture("keyed_5x3.jpg")), D3DXIFF_JPG, D3DFMT_X8R8G8B8}};
    for (const auto& c : cases) {
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileA(c.file.c_str(), &info), D3D_OK) << c.file;
        EXPECT_EQ(info.Width, 5u);
        EXPECT_EQ(info.Height, 3u);
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.ImageFileFormat, c.kind);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    }
}

TEST_F(D3DXImageTest, SurfacesStretchCropAndKey) {
    Picture pic = imgtest::Pattern(4, 2);
    std::string path = Write("p.bmp", imgtest::Bmp24(pic));
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(8, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &s, nullptr), D3D_OK);

    // Stretched to twice the size by the nearest texel: each one doubled both ways.
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_POINT, 0, &info), D3D_OK);
    EXPECT_EQ(info.Width, 4u);
    std::vector<uint32_t> t = Texels(s);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(t[y * 8 + x], pic.argb[(y / 2) * 4 + x / 2]) << x << "," << y;

    // Part of the picture into part of the surface; the rest keeps what it had.
    RECT src{1, 0, 3, 2}, dst{5, 1, 7, 3};
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, &dst, path.c_str(), &src, D3DX_DEFAULT, 0, nullptr), D3D_OK);
    std::vector<uint32_t> u = Texels(s);
    EXPECT_EQ(u[1 * 8 + 5], pic.argb[1]);
    // The lower right texel of the part: surface (6, 2) comes from picture (2, 1), index 1 * 4 +
    // 2.
    EXPECT_EQ(u[2 * 8 + 6], pic.argb[4 + 2]);
    EXPECT_EQ(u[0], t[0]);
    EXPECT_EQ(u[3 * 8 + 7], t[3 * 8 + 7]);
    // One rectangle serves both checks: 9 columns are too many for the surface's 8 and for the
    // picture's 4.
    RECT outside{0, 0, 9, 4};
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, &outside, path.c_str(), nullptr, D3DX_DEFAULT, 0, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, path.c_str(), &outside, D3DX_DEFAULT, 0, nullptr),
              D3DERR_INVALIDCALL);

    // Keying a surface onto itself, as a bitmap does when its key changes:
    // in a format without alpha, transparent black is black.
    uint32_t key = pic.argb[0];
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(s, nullptr, nullptr, s, nullptr, nullptr, D3DX_FILTER_NONE, key), D3D_OK);
    std::vector<uint32_t> k = Texels(s);
    // Texels equal to the key lose their colour and read as opaque black, and all others must come
    // through the copy onto itself unchanged.
    for (size_t i = 0; i < k.size(); ++i) EXPECT_EQ(k[i], u[i] == key ? 0xFF000000u : u[i]) << i;
    s->Release();

    // The same key in a format with alpha leaves real transparent black, so the texel reads 0 and
    // not 0xFF000000.
    IDirect3DSurface9* a = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &a, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(a, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_NONE, key, nullptr),
              D3D_OK);
    std::vector<uint32_t> ka = Texels(a);
    EXPECT_EQ(ka[0], 0u);
    EXPECT_EQ(ka[1], pic.argb[1]);
    a->Release();
}

// A whole surface loaded from a file holds the file's picture from then on,
// however it is next read (locked or copied from) and whatever becomes of the
// file: written over or gone. The same load into an explicit whole-surface
// rectangle is the reference.
TEST_F(D3DXImageTest, ASurfaceKeepsThePictureItWasLoadedWithWhateverBecomesOfTheFile) {
    const Picture pic = imgtest::Pattern(6, 4);
    struct Case {
        const char* what;
        UINT width, height;
        D3DFORMAT format;
        bool part;  // only texels 1..4 by 1..3 of the picture
        DWORD filter;
        D3DCOLOR key;
        bool fileGoes;  // deleted, or else written over with another picture
    };
    // The cases cover a plain copy, enlarging, shrinking, and a part with and without a key. The
    // key is the texel at column 2 of row 1, which lies inside the part, so keying has something
    // to replace.
    const Case cases[] = {
        {"as it is", 6, 4, D3DFMT_X8R8G8B8, false, D3DX_FILTER_NONE, 0, false},
        {"stretched", 12, 8, D3DFMT_X8R8G8B8, false, D3DX_FILTER_LINEAR, 0, true},
        {"shrunk by the default filter", 3, 2, D3DFMT_A8R8G8B8, false, D3DX_DEFAULT, 0, false},
        {"a keyed part", 3, 2, D3DFMT_A8R8G8B8, true, D3DX_FILTER_POINT, pic.argb[1 * 6 + 2], true},
        {"a part as it is", 3, 2, D3DFMT_A8R8G8B8, true, D3DX_FILTER_NONE, 0, false},
    };
    // Columns 1 to 3 and rows 1 and 2, as the far edges are exclusive. That is 3 by 2 texels, the
    // size of the surfaces that take it.
    const RECT part{1, 1, 4, 3};
    for (const Case& c : cases) {
        const std::string path = Write("kept.bmp", imgtest::Bmp24(pic));
        const RECT whole{0, 0, static_cast<LONG>(c.width), static_cast<LONG>(c.height)};
        // Separate surfaces are needed because reading one may change how it is held. The lock and
        // the copy must each be the first access to a surface loaded without a rectangle.
        IDirect3DSurface9* s[3] = {};  // the reference, one to lock, one to copy from
        for (auto*& surface : s) {
            ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(c.width, c.height, c.format, D3DPOOL_SYSTEMMEM, &surface,
                                                           nullptr),
                      D3D_OK)
                << c.what;
            ASSERT_EQ(D3DXLoadSurfaceFromFileA(surface, nullptr, surface == s[0] ? &whole : nullptr, path.c_str(),
                                               c.part ? &part : nullptr, c.filter, c.key, nullptr),
                      D3D_OK)
                << c.what;
        }
        // The file changes after all three loads and before the first read, so a surface that went
        // back to the file now would find nothing or a 2 by 2 picture.
        if (c.fileGoes)
            std::remove(path.c_str());
        else
            Write("kept.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
        const std::vector<uint32_t> expected = Texels(s[0]);
        EXPECT_EQ(Texels(s[1]), expected) << c.what << ", locked";
        IDirect3DSurface9* copy = nullptr;
        // UpdateSurface copies from system memory to the default pool, so the target is made
        // there, with the same size and format.
        ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(c.width, c.height, c.format, D3DPOOL_DEFAULT, &copy, nullptr),
                  D3D_OK);
        ASSERT_EQ(pDevice->UpdateSurface(s[2], nullptr, copy, nullptr), D3D_OK) << c.what;
        EXPECT_EQ(Texels(copy), expected) << c.what << ", copied";
        // The copy must not use up the source: locking it afterwards still gives the picture.
        EXPECT_EQ(Texels(s[2]), expected) << c.what << ", locked after the copy";
        copy->Release();
        for (auto* surface : s) surface->Release();
    }
}

// Texels written into a loaded surface stay: the file's picture is not made
// again over them.
TEST_F(D3DXImageTest, TexelsWrittenIntoALoadedSurfaceStay) {
    const Picture pic = imgtest::Pattern(2, 2);
    const std::string path = Write("written.bmp", imgtest::Bmp24(pic));
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(2, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &s, nullptr), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromFileA(s, nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_NONE, 0, nullptr),
              D3D_OK);
    D3DLOCKED_RECT lr;
    // This is the first access after the load. The lock must already show the file's picture,
    // since only one texel is written and its neighbour is checked against the file below.
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    static_cast<uint32_t*>(lr.pBits)[0] = 0xFF123456;
    ASSERT_EQ(s->UnlockRect(), D3D_OK);
    const std::vector<uint32_t> t = Texels(s);
    EXPECT_EQ(t[0], 0xFF123456u);
    EXPECT_EQ(t[1], pic.argb[1]);
    s->Release();
}

// Each level of a chain made with an averaging filter is what the general
// resize gives from the level above, also where one side is a single texel.
TEST_F(D3DXImageTest, AveragedChainLevelsAreWhatTheGeneralResizeGives) {
    // The sizes are powers of two, so the default size keeps them. The flat and narrow ones reach
    // a side of 1 early, from where only the other side is halved.
    struct Case {
        int w, h;
        DWORD mipFilter;
    } cases[] = {{64, 64, D3DX_DEFAULT},
                 {32, 4, D3DX_FILTER_BOX},
                 {16, 1, D3DX_FILTER_TRIANGLE},
                 {1, 8, D3DX_FILTER_BOX | D3DX_FILTER_DITHER},
                 {8, 2, D3DX_FILTER_TRIANGLE}};
    // A fixed seed makes the same noise on every run. The unsigned arithmetic wraps around by
    // definition, and all 32 bits are used, so the alpha varies too.
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        Picture p{c.w, c.h, {}};
        for (int i = 0; i < c.w * c.h; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p.argb.push_back(seed);
        }
        std::string path = Write("chain.tga", imgtest::Tga(p, 4, false));
        IDirect3DTexture9* tex = nullptr;
        // Level 0 is loaded with no filter and must equal the picture exactly; only the levels
        // below it use the filter under test.
        ASSERT_EQ(D3DXCreateTextureFromFileExA(pDevice, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, c.mipFilter, 0,
                                               nullptr, nullptr, &tex),
                  D3D_OK);
        d3dximage::Image level(uint32_t(c.w), uint32_t(c.h));
        level.pixels = p.argb;
        // level always holds what texture level i should be. Each round compares it and then
        // derives the next one, so the result of the last round is never used.
        for (UINT i = 0; i < tex->GetLevelCount(); ++i) {
            UINT w = 0, h = 0;
            EXPECT_EQ(Texels(tex, i, &w, &h), level.pixels) << c.w << "x" << c.h << " level " << i;
            // The new size follows the texture's own level, and a side never falls below 1: 16 by
            // 1 goes on as 8 by 1, 4 by 1 and so on.
            level = d3dximage::Resize(level, std::max(1u, w / 2), std::max(1u, h / 2), c.mipFilter, D3DX_FILTER_BOX);
        }
        tex->Release();
    }
}

}  // namespace
