// CBitmap on the null device: the picture measured and read into a system
// memory surface, the rectangle and point it is copied with, its colour key,
// and the debugger text of every failure.
#include <gtest/gtest.h>

#include <string>

#include "overlays/Bitmap.h"
#include "overlays_fixture.h"

namespace {

using namespace ovtest;

class BitmapTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // code below would go on with no device.
        if (HasFatalFailure()) return;
        // 4 by 3; each pixel's colour names its place: red = 16 x + 1, green = 16 y + 1.
        strPicture = Write("pic.bmp", Bmp24(4, 3, [](int x, int y) {
                               // Pixel (3, 2) becomes 0x312140. The fixed blue and the + 1 keep
                               // every pixel away from black, so a pixel blacked out by a colour
                               // key cannot be mistaken for an untouched one.
                               return static_cast<uint32_t>(((16 * x + 1) << 16) | ((16 * y + 1) << 8) | 0x40);
                           }));
        ASSERT_NE(pBackBuffer = g_pDirectXManager->GetBackBuffer(), nullptr);
    }
    void TearDown() override {
        // SetUp may have stopped before it got the back buffer, and TearDown still runs then. The
        // reference is given back before the base fixture tears down.
        if (pBackBuffer) pBackBuffer->Release();
        OverlayTest::TearDown();
    }

    // Reads one pixel of a surface with four bytes per pixel as 0xRRGGBB. The top byte is masked
    // off because it carries no colour in X8R8G8B8. If the lock fails the result is 0xdeadbeef,
    // which no masked colour can equal, so the caller's comparison fails as well.
    static uint32_t Pixel(IDirect3DSurface9* pSurface, int x, int y) {
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(pSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        if (!lr.pBits) return 0xdeadbeef;
        uint32_t c;
        // Rows are Pitch bytes apart, which may be more than width times 4, so the row offset must
        // not be worked out from the width.
        std::memcpy(&c, static_cast<const uint8_t*>(lr.pBits) + y * lr.Pitch + x * 4, 4);
        pSurface->UnlockRect();
        return c & 0x00ffffff;
    }

    // The colour expected at a place in the test picture. It must stay in step with the formula
    // SetUp writes the file with.
    static uint32_t Colour(int x, int y) {
        return static_cast<uint32_t>(((16 * x + 1) << 16) | ((16 * y + 1) << 8) | 0x40);
    }

    std::string strPicture;
    IDirect3DSurface9* pBackBuffer = nullptr;
};

TEST_F(BitmapTest, CreateWithoutARectangleReadsTheWholePictureIntoSystemMemory) {
    CBitmap bitmap;
    bitmap.SetDestPoint(7, 9);
    // Four zeros mean that no rectangle is given, and then the point (100, 200) is ignored too:
    // the (7, 9) set beforehand has to survive.
    ASSERT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 100, 200, 0, &pDevice), S_OK);
    ASSERT_NE(bitmap.pSurface, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(bitmap.pSurface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 3u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    // UpdateSurface, which Draw copies with, takes its source from system memory only.
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    EXPECT_EQ(bitmap.fWidth, 4.0f);
    EXPECT_EQ(bitmap.fHeight, 3.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(bitmap.pSurface, x, y), Colour(x, y)) << x << ", " << y;

    long l, t, r, b, x, y;
    // Right and bottom are exclusive, so the 4 by 3 picture ends at 4 and 3, not at 3 and 2.
    bitmap.GetSourceRect(l, t, r, b);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 4);
    EXPECT_EQ(b, 3);
    bitmap.GetDestPoint(x, y);
    EXPECT_EQ(x, 7) << "no rectangle given: the point stays";
    EXPECT_EQ(y, 9);
    EXPECT_EQ(pt::DebugOutput(), "");
}

TEST_F(BitmapTest, TheGamesMapPictureLoadsAtItsOwnSize) {
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Create("./textures/map.bmp", D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), S_OK);
    EXPECT_EQ(bitmap.fWidth, 160.0f);
    EXPECT_EQ(bitmap.fHeight, 160.0f);
}

struct CopyCase {
    const char* name;
    long left, top, right, bottom, x, y;  // as given to Create
    // Only destX is tested for being negative; when it is, destY is not used and the point stays
    // as Create left it.
    long destX, destY;                    // SetDestPoint afterwards, -1 for none
    RECT source;                          // copied
    RECT dest;                            // onto the back buffer
};

// With an all-zero rectangle the given point (50, 60) is dropped and the copy lands at the origin.
// One nonzero edge is enough to make it a real rectangle, and then (0, 0) counts as a point as
// well. The destination has the size of the source: a 2 by 2 part at (10, 20) ends at (12, 22).
// The corner case ends at 1020 + 4 = 1024, flush with the right edge.
const CopyCase kCopies[] = {
    {"the whole picture at the origin", 0, 0, 0, 0, 50, 60, -1, -1, {0, 0, 4, 3}, {0, 0, 4, 3}},
    {"the whole picture in the top-right corner", 0, 0, 0, 0, 0, 0, 1020, 0, {0, 0, 4, 3}, {1020, 0, 1024, 3}},
    {"a part at the given point", 1, 1, 3, 3, 10, 20, -1, -1, {1, 1, 3, 3}, {10, 20, 12, 22}},
    {"a part at the point (0, 0)", 2, 0, 4, 2, 0, 0, -1, -1, {2, 0, 4, 2}, {0, 0, 2, 2}},
    {"a rectangle from the corner with its point", 0, 0, 3, 2, 30, 40, -1, -1, {0, 0, 3, 2}, {30, 40, 33, 42}},
};

class BitmapCopy : public BitmapTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(BitmapCopy, DrawCopiesTheRectangleToThePointUnscaled) {
    const CopyCase& c = GetParam();
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, c.left, c.top, c.right, c.bottom, c.x, c.y, 0,
                            &pDevice),
              S_OK);
    if (c.destX >= 0) bitmap.SetDestPoint(c.destX, c.destY);
    // Copies are counted from here, so that the checks below can tell that Draw added exactly one
    // and that the last record is its own.
    const size_t before = Record().copies.size();
    ASSERT_EQ(bitmap.Draw(&pDevice, pBackBuffer), D3D_OK);
    ASSERT_EQ(Record().copies.size(), before + 1);
    const pt::D3D9CopyRecord& copy = Record().copies.back();
    EXPECT_FALSE(copy.stretch) << "copied, not stretched";
    EXPECT_TRUE(copy.toBackBuffer);
    EXPECT_EQ(copy.source, bitmap.pSurface);
    EXPECT_EQ(copy.sourceRect.left, c.source.left);
    EXPECT_EQ(copy.sourceRect.top, c.source.top);
    EXPECT_EQ(copy.sourceRect.right, c.source.right);
    EXPECT_EQ(copy.sourceRect.bottom, c.source.bottom);
    EXPECT_EQ(copy.destRect.left, c.dest.left);
    EXPECT_EQ(copy.destRect.top, c.dest.top);
    EXPECT_EQ(copy.destRect.right, c.dest.right);
    EXPECT_EQ(copy.destRect.bottom, c.dest.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapCopy, ::testing::ValuesIn(kCopies),
                         [](const ::testing::TestParamInfo<CopyCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a case
                             // name, so "a part at the point (0, 0)" becomes
                             // "a_part_at_the_point__0__0_". Names must still differ after the
                             // change, or the cases clash.
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(BitmapTest, DrawGivesTheDevicesAnswerWhenTheCopyDoesNotFit) {
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), S_OK);
    const size_t before = Record().copies.size();
    // 1021 + 4 = 1025, one more than the 1024 that the corner case above just fits.
    bitmap.SetDestPoint(1021, 0);
    EXPECT_EQ(bitmap.Draw(&pDevice, pBackBuffer), D3DERR_INVALIDCALL) << "one pixel over the right edge";
    pt::FailD3D9Calls(pt::D3D9Call::UpdateSurface, 1, D3DERR_DEVICELOST);
    // Back at a point where the picture fits, so the device-lost answer can come only from the
    // injected failure and not from the bounds.
    bitmap.SetDestPoint(0, 0);
    EXPECT_EQ(bitmap.Draw(&pDevice, pBackBuffer), D3DERR_DEVICELOST);
    EXPECT_EQ(Record().copies.size(), before);
}

TEST_F(BitmapTest, DrawWithoutABackBufferAPictureOrADeviceCopiesNothing) {
    CBitmap empty;
    CBitmap loaded;
    ASSERT_EQ(loaded.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), S_OK);
    IDirect3DDevice9* pNoDevice = nullptr;
    const size_t before = Record().copies.size();
    // The back buffer and device are good here, so the missing picture alone must stop the copy.
    // The next three calls use a loaded picture and take away one other thing at a time.
    EXPECT_EQ(empty.Draw(&pDevice, pBackBuffer), E_FAIL);
    EXPECT_EQ(loaded.Draw(&pDevice, nullptr), E_FAIL);
    // The device is passed by the address of a pointer, so it can be missing in two ways: the
    // pointer is null, or the address itself is. Draw must check both.
    EXPECT_EQ(loaded.Draw(&pNoDevice, pBackBuffer), E_FAIL);
    EXPECT_EQ(loaded.Draw(nullptr, pBackBuffer), E_FAIL);
    EXPECT_EQ(Record().copies.size(), before);
    EXPECT_EQ(empty.fWidth, 0.0f) << "nothing loaded, no size";
}

TEST_F(BitmapTest, WithoutADeviceNothingIsStoredOrLoaded) {
    CBitmap bitmap;
    IDirect3DDevice9* pNoDevice = nullptr;
    // The format, key, rectangle and point all differ from a fresh bitmap's values, so if Create
    // stored any of those checked below before looking at the device, it would show.
    EXPECT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_A8R8G8B8, 1, 1, 2, 2, 3, 3, 0xff00ff00, &pNoDevice), E_FAIL);
    EXPECT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_A8R8G8B8, 1, 1, 2, 2, 3, 3, 0xff00ff00, nullptr), E_FAIL);
    EXPECT_EQ(bitmap.LoadFromFile(strPicture.c_str(), &pNoDevice), E_FAIL);
    EXPECT_EQ(bitmap.d3dFormat, D3DFMT_X8R8G8B8);
    D3DCOLOR k;
    bitmap.GetColourKey(k);
    EXPECT_EQ(k, 0u);
    EXPECT_EQ(bitmap.pSurface, nullptr);
    EXPECT_EQ(bitmap.ptDest.x, 0);
    EXPECT_EQ(pt::DebugOutput(), "");
}

struct FailureCase {
    const char* name;
    const char* file;  // in the scratch folder
    // An empty function means that the file is not written at all, which makes the missing-file
    // case.
    std::function<std::string()> bytes;
    // Used only when bInject is true; the other rows name a call just to fill the field.
    pt::D3D9Call failing;
    bool bInject;
    const char* message;
};

// A valid picture for the injected failures, so that nothing but the injection can go wrong. Cut
// to 60 bytes it serves as the truncated file: its twelve pixels alone take 36 bytes, and the
// headers do not fit in the other 24.
std::string GoodBytes() {
    return Bmp24(4, 3, [](int, int) { return 0x123456u; });
}

const FailureCase kFailures[] = {
    {"a missing file", "missing.bmp", nullptr, pt::D3D9Call::Clear, false,
     "Unable to load the following bitmap using GDI:\n"},
    {"a truncated file", "short.bmp", [] { return GoodBytes().substr(0, 60); }, pt::D3D9Call::Clear, false,
     "Unable to load the following bitmap using GDI:\n"},
    {"a picture that is not a bitmap", "gif.bmp", [] { return std::string("GIF89a and more bytes than that"); },
     pt::D3D9Call::Clear, false, "Unable to load the following bitmap using GDI:\n"},
    {"no surface to hold it", "good.bmp", GoodBytes, pt::D3D9Call::CreateOffscreenPlainSurface, true,
     "Unable to create a new surface for the following bitmap:\n"},
    {"pixels that cannot be written", "good.bmp", GoodBytes, pt::D3D9Call::LockRect, true,
     "Could not load the following bitmap to a surface:\n"},
};

class BitmapFailure : public BitmapTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BitmapFailure, IsReportedWithTheFileNameAndLeavesNoPicture) {
    const FailureCase& c = GetParam();
    const std::string strFile = (dir / c.file).string();
    if (c.bytes) Write(c.file, c.bytes());
    CBitmap bitmap;
    // A good picture is loaded first, so the test can see that a failed Create drops it instead of
    // leaving the old one on show.
    ASSERT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), S_OK);
    const unsigned surfaces = Record().liveSurfaces;
    pt::ResetWin32();
    pt::CaptureDialogs(true);
    // Set up only after the good load, which would otherwise run into the failure itself.
    if (c.bInject) pt::FailD3D9Calls(c.failing);

    EXPECT_EQ(bitmap.Create(strFile.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), E_FAIL);
    EXPECT_EQ(pt::DebugOutput(), std::string(c.message) + strFile + "\n");
    EXPECT_EQ(bitmap.pSurface, nullptr);
    // Exactly one fewer: the old surface is gone and no new one is left behind. This matters most
    // in the LockRect case, where the new surface already exists when the pixels cannot be
    // written.
    EXPECT_EQ(Record().liveSurfaces, surfaces - 1) << "the earlier picture was let go first";
    EXPECT_EQ(bitmap.fWidth, 0.0f);
    EXPECT_EQ(bitmap.Draw(&pDevice, pBackBuffer), E_FAIL);
}

INSTANTIATE_TEST_SUITE_P(Cases, BitmapFailure, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(BitmapTest, ASecondPictureReplacesTheFirst) {
    const std::string strOther = Write("other.bmp", Bmp24(8, 2, [](int, int) { return 0x00ff00u; }));
    CBitmap bitmap;
    ASSERT_EQ(bitmap.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), S_OK);
    const unsigned surfaces = Record().liveSurfaces;
    // Loads into a bitmap that already holds a picture. The same number of live surfaces
    // afterwards shows that the first was released and not leaked.
    ASSERT_EQ(bitmap.LoadFromFile(strOther.c_str(), &pDevice), S_OK);
    EXPECT_EQ(Record().liveSurfaces, surfaces);
    EXPECT_EQ(bitmap.fWidth, 8.0f);
    EXPECT_EQ(bitmap.fHeight, 2.0f);
    // The source rectangle must follow the new picture; left at 4 it would copy only half the
    // width.
    EXPECT_EQ(bitmap.rSource.right, 8);
    // The last pixel of an 8 by 2 picture, so the whole of it was read.
    EXPECT_EQ(Pixel(bitmap.pSurface, 7, 1), 0x00ff00u);
}

TEST_F(BitmapTest, AColourKeyBlacksOutItsColourAtLoadAndAfterwards) {
    CBitmap keyed;
    // Colour has no alpha, so the opaque byte is added to make the full key: for pixel (1, 2) that
    // is 0xff112140. A key of 0, as the other tests pass, blacks nothing out.
    ASSERT_EQ(keyed.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0xff000000 | Colour(1, 2),
                           &pDevice),
              S_OK);
    EXPECT_EQ(Pixel(keyed.pSurface, 1, 2), 0u);
    // The neighbour differs only in red, which shows that the whole colour is compared.
    EXPECT_EQ(Pixel(keyed.pSurface, 2, 2), Colour(2, 2));

    CBitmap later;
    EXPECT_EQ(later.SetColourKey(0xff000000 | Colour(3, 0)), E_FAIL) << "no picture yet";
    ASSERT_EQ(later.Create(strPicture.c_str(), D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0, &pDevice), S_OK);
    ASSERT_EQ(later.SetColourKey(0xff000000 | Colour(3, 0)), S_OK);
    D3DCOLOR k;
    later.GetColourKey(k);
    // The key comes back with its alpha byte, although the pixels are compared without theirs.
    EXPECT_EQ(k, 0xff000000 | Colour(3, 0));
    EXPECT_EQ(Pixel(later.pSurface, 3, 0), 0u);
    EXPECT_EQ(Pixel(later.pSurface, 0, 0), Colour(0, 0));
    // Also covers the refused call above: setting a key with no picture loaded fails without a
    // debugger message.
    EXPECT_EQ(pt::DebugOutput(), "");

    // Pixel locks the surface as well, so no Pixel call may stand between this line and
    // SetColourKey, or it would meet the injected failure first.
    pt::FailD3D9Calls(pt::D3D9Call::LockRect);
    EXPECT_EQ(later.SetColourKey(0xff000000 | Colour(0, 0)), E_FAIL);
    EXPECT_EQ(pt::DebugOutput(), "Could not set the colour key on an existing CBitmap\n");
}

}  // namespace
