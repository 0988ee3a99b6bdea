// Picture decoding and the image operations behind the D3DX loaders, without
// a device.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../../platform/src/d3dx9_image_decode.h"
#include "d3dx9_image_test_files.h"

using d3dximage::Image;
using imgtest::Picture;

namespace {

// The length comes from the string, not from a terminator, so zero bytes inside a picture file
// survive. With info left null the caller asks for the texels alone.
HRESULT DecodeBytes(const std::string& s, Image& img, d3dximage::Info* info = nullptr) {
    return d3dximage::Decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), img, info);
}

// One row of the format table: write turns a picture into file bytes, and the other fields say
// what decoding those bytes must report. A writer may ignore the picture it is given, as the JPEG
// one does, and then the test has to know what the file holds.
struct FileCase {
    const char* name;
    std::function<std::string(const Picture&)> write;
    D3DXIMAGE_FILEFORMAT fileFormat;
    D3DFORMAT format;
    // Set when the coding does not keep texels exactly. The test then compares against the picture
    // known to be in the fixture, and allows each channel a small difference.
    bool lossy;
    // Alpha the decoded texels must carry: the picture's own, or opaque.
    bool keepsAlpha;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ImageFiles : public ::testing::TestWithParam<FileCase> {};

// Gives each texel its own alpha, so one that is lost or moved shows up: a 5x3 picture runs from
// 40 to 180. The value fits eight bits up to index 21 (250); at index 22, 260 would lose its top
// bit in the shift and become 4.
Picture Translucent(int w, int h) {
    Picture p = imgtest::Pattern(w, h);
    for (size_t i = 0; i < p.argb.size(); ++i) p.argb[i] = (p.argb[i] & 0xFFFFFF) | (uint32_t(40 + i * 10) << 24);
    return p;
}

// Runs write, Decode and ReadInfo for one row of the table and checks texels by index, so a
// flipped, shifted or wrongly padded row fails even if the colours are right.
TEST_P(ImageFiles, DecodesEveryTexelInPlace) {
    const FileCase& c = GetParam();
    // Odd width: BMP rows are padded to four bytes.
    Picture p = c.keepsAlpha ? Translucent(5, 3) : imgtest::Pattern(5, 3);
    // The JPEG writer returns a fixed file, so the expected picture is replaced by what that file
    // shows: 16x8, 128 texels of one colour. The size checks below rely on this too.
    if (c.lossy) p = Picture{16, 8, std::vector<uint32_t>(128, 0xFF3366CC)};  // solid_16x8.jpg
    std::string bytes = c.write(p);
    Image img;
    d3dximage::Info info;
    ASSERT_EQ(DecodeBytes(bytes, img, &info), D3D_OK);
    EXPECT_EQ(info.fileFormat, c.fileFormat);
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.hasAlpha, c.keepsAlpha);
    ASSERT_EQ(img.width, uint32_t(p.width));
    ASSERT_EQ(img.height, uint32_t(p.height));
    for (size_t i = 0; i < p.argb.size(); ++i) {
        // A format without alpha must still decode to opaque texels, so the top byte wanted is
        // 0xFF whatever the pattern had there.
        uint32_t want = c.keepsAlpha ? p.argb[i] : (p.argb[i] | 0xFF000000u);
        if (c.lossy) {
            // Goes through all four bytes, alpha included: 0x33 in red may come back as 0x2F to
            // 0x37.
            for (int shift = 0; shift < 32; shift += 8)
                EXPECT_NEAR(int((img.pixels[i] >> shift) & 0xff), int((want >> shift) & 0xff), 4) << i;
        } else {
            EXPECT_EQ(img.pixels[i], want) << "texel " << i;
        }
    }
    // The header alone gives the same description.
    d3dximage::Info head;
    ASSERT_EQ(d3dximage::ReadInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), head), D3D_OK);
    EXPECT_EQ(head.width, info.width);
    EXPECT_EQ(head.format, info.format);
}

// Cuts the file at each length from 0 to one byte short of the whole, so a reader that trusts a
// header before checking what follows it is caught at the exact length. A failed decode must also
// leave no texels behind; the image is made new for each length so that none can be left from the
// one before.
TEST_P(ImageFiles, EveryTruncationFails) {
    const FileCase& c = GetParam();
    std::string bytes = c.write(c.lossy ? Picture{16, 8, std::vector<uint32_t>(128, 0xFF3366CC)}
                                        : imgtest::Pattern(5, 3));
    for (size_t n = 0; n < bytes.size(); ++n) {
        Image img;
        ASSERT_EQ(DecodeBytes(bytes.substr(0, n), img), D3DXERR_INVALIDDATA) << "length " << n;
        ASSERT_TRUE(img.pixels.empty());
    }
}

// The rows fill FileCase in field order, ending with lossy and keepsAlpha. The lambdas bind the
// extra arguments of writers that take more than a picture. The last argument builds the test
// names from FileCase::name, which must therefore be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Formats, ImageFiles,
    ::testing::Values(
        FileCase{"Bmp24", imgtest::Bmp24, D3DXIFF_BMP, D3DFMT_R8G8B8, false, false},
        FileCase{"Bmp32V4Alpha", imgtest::Bmp32Alpha, D3DXIFF_BMP, D3DFMT_A8R8G8B8, false, true},
        // The fourth byte of a plain 32-bit BMP is padding, however it is filled.
        FileCase{"Bmp32Padding", [](const Picture& p) { return imgtest::BmpPlain(p, 32, false, 0x37); }, D3DXIFF_BMP,
                 D3DFMT_X8R8G8B8, false, false},
        FileCase{"Bmp8Palette", [](const Picture& p) { return imgtest::BmpPlain(p, 8); }, D3DXIFF_BMP, D3DFMT_R8G8B8,
                 false, false},
        FileCase{"Bmp24TopDown", [](const Picture& p) { return imgtest::BmpPlain(p, 24, true); }, D3DXIFF_BMP,
                 D3DFMT_R8G8B8, false, false},
        FileCase{"Tga24", [](const Picture& p) { return imgtest::Tga(p, 3, false); }, D3DXIFF_TGA, D3DFMT_R8G8B8,
                 false, false},
        FileCase{"Tga32Rle", [](const Picture& p) { return imgtest::Tga(p, 4, true); }, D3DXIFF_TGA,
                 D3DFMT_A8R8G8B8, false, true},
        FileCase{"Tga24Rle", [](const Picture& p) { return imgtest::Tga(p, 3, true); }, D3DXIFF_TGA, D3DFMT_R8G8B8,
                 false, false},
        FileCase{"Jpeg", [](const Picture&) { return imgtest::JpegFixture("solid_16x8.jpg"); }, D3DXIFF_JPG,
                 D3DFMT_X8R8G8B8, true, false}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Starts from files that are well formed and spoils a field or a segment in each, so the rest of
// the file stays plausible and the decoder has to notice that one thing.
TEST(ImageDecode, CorruptHeadersAndHugeClaimsFail) {
    std::string bmp = imgtest::Bmp24(imgtest::Pattern(4, 4));
    std::string tga = imgtest::Tga(imgtest::Pattern(4, 4), 3, false);
    std::string jpg = imgtest::JpegFixture("grey_16x16.jpg");
    // The offsets below come from searching this string; with an empty fixture the searches would
    // find nothing and the indexing would run outside it.
    ASSERT_FALSE(jpg.empty());
    // A Huffman table of 300 codes with all 300 values present.
    size_t dht = jpg.find("\xff\xc4");
    // A JPEG segment length is big-endian and counts its own two bytes but not the marker, so the
    // old table ends at dht + 2 + dhtLength.
    size_t dhtLength = (uint8_t(jpg[dht + 2]) << 8) | uint8_t(jpg[dht + 3]);
    // Layout: a class and id byte, sixteen counts, one for each code length, then the values. A
    // count is one byte, so 300 codes need two of them: 45 of length 15 and 255 of length 16. The
    // segment length is 1 + 16 + 300 + 2 = 319, written as 0x01 0x3F.
    std::string bigTable = [] {
        std::string table = std::string(1, '\0') + std::string(16, '\0') + std::string(300, '\x01');
        table[15] = char(45);
        table[16] = char(255);
        size_t len = table.size() + 2;
        return std::string("\xff\xc4") + char(len >> 8) + char(len & 0xff) + table;
    }();
    // Writes little-endian, as BMP header fields are stored. The string is taken by value, so the
    // good file stays intact for the next case.
    auto patch32 = [](std::string s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
        return s;
    };
    auto patch = [](std::string s, size_t at, uint8_t v) {
        s[at] = char(v);
        return s;
    };
    // The BMP patches hit the data offset (10), header size (14), width (18), height (22), depth
    // (28) and compression (30). The JPEG sizes are big-endian, height at marker + 5 and width at
    // marker + 7, so 0x1F 0x40 claims 8000 on each side. In the scan header, marker + 6 selects
    // the tables: 0x03 means DC table 0 and AC table 3.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Empty", ""},
        {"Garbage", "this is not a picture at all"},
        {"PngSignature", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"},
        {"BmpHugeWidth", patch32(bmp, 18, 100000)},
        {"BmpHugeArea", patch32(patch32(bmp, 18, 16000), 22, 16000)},
        {"BmpZeroWidth", patch32(bmp, 18, 0)},
        {"BmpUnknownHeader", patch32(bmp, 14, 41)},
        {"BmpRle", patch32(bmp, 30, 1)},
        {"BmpOddDepth", patch(bmp, 28, 7)},
        {"BmpDataOffsetPastEnd", patch32(bmp, 10, 0x7fffffff)},
        {"TgaUnknownType", patch(tga, 2, 5)},
        {"TgaOddDepth", patch(tga, 16, 20)},
        {"TgaZeroHeight", patch(patch(tga, 14, 0), 15, 0)},
        {"TgaTallerThanData", patch(tga, 15, 40)},
        {"JpegHugeClaim", patch(patch(jpg, jpg.find("\xff\xc0") + 5, 0xff), jpg.find("\xff\xc0") + 7, 0xff)},
        // Within the size limits, but far more texels than its few bytes can code.
        {"JpegAreaBeyondData", patch(patch(patch(patch(jpg, jpg.find("\xff\xc0") + 5, 0x1f), jpg.find("\xff\xc0") + 6, 0x40),
                                           jpg.find("\xff\xc0") + 7, 0x1f), jpg.find("\xff\xc0") + 8, 0x40)},
        // In place of the first table, and again after the scan data.
        {"JpegHuffmanTableTooBig", jpg.substr(0, dht) + bigTable + jpg.substr(dht + 2 + dhtLength)},
        {"JpegHuffmanTableAfterTheScan", jpg.substr(0, jpg.size() - 2) + bigTable + "\xff\xd9"},
        // The scan decodes with an AC table that no segment defines.
        {"JpegScanNamesAMissingTable", patch(jpg, jpg.find("\xff\xda") + 6, 0x03)},
        {"JpegArithmeticCoded", patch(jpg, jpg.find("\xff\xc0") + 1, 0xc9)},
        {"JpegNoEnd", jpg.substr(0, jpg.size() - 2) + "xx"},
    };
    for (const Case& c : cases) {
        Image img;
        EXPECT_EQ(DecodeBytes(c.bytes, img), D3DXERR_INVALIDDATA) << c.name;
        EXPECT_TRUE(img.pixels.empty()) << c.name;
    }
}

// A picture may be up to 8192 texels on a side, whatever its format; a
// longer side is refused before anything the size of the picture is made,
// even with all the data it promises there.
TEST(ImageDecode, PicturesLongerThanTheSideLimitFail) {
    // The other side is one texel, which keeps the files small while the long side sits exactly on
    // the limit or one past it.
    const uint32_t kLimit = 8192;
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t width, height;
        bool decodes;
    } cases[] = {
        {"BmpTallestThatLoads", imgtest::Bmp24(imgtest::Pattern(1, kLimit)), 1, kLimit, true},
        {"BmpOneRowTooTall", imgtest::Bmp24(imgtest::Pattern(1, kLimit + 1)), 1, kLimit + 1, false},
        {"TgaWidestThatLoads", imgtest::Tga(imgtest::Pattern(kLimit, 1), 3, false), kLimit, 1, true},
        {"TgaOneColumnTooWide", imgtest::Tga(imgtest::Pattern(kLimit + 1, 1), 3, false), kLimit + 1, 1, false},
        {"TgaRleOneColumnTooWide", imgtest::Tga(imgtest::Pattern(kLimit + 1, 1), 3, true), kLimit + 1, 1, false},
    };
    for (const Case& c : cases) {
        Image img;
        d3dximage::Info info;
        HRESULT hr = DecodeBytes(c.bytes, img, &info);
        if (c.decodes) {
            ASSERT_EQ(hr, D3D_OK) << c.name;
            EXPECT_EQ(img.width, c.width) << c.name;
            EXPECT_EQ(img.height, c.height) << c.name;
        } else {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << c.name;
            EXPECT_TRUE(img.pixels.empty()) << c.name;
            // The header reader must refuse the size as well; otherwise a caller could be told the
            // dimensions of a picture that Decode then rejects.
            EXPECT_EQ(d3dximage::ReadInfo(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), info),
                      D3DXERR_INVALIDDATA)
                << c.name;
        }
    }
}

// A path that cannot be opened and a null path give the same code, distinct from the
// D3DXERR_INVALIDDATA of a file that was read but makes no sense.
TEST(ImageDecode, MissingFileIsNotAvailable) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(d3dximage::ReadWholeFile("/nonexistent/treadmoor/picture.bmp", bytes), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3dximage::ReadWholeFile(nullptr, bytes), D3DERR_NOTAVAILABLE);
}

// ---------------------------------------------------------------- operations

TEST(ImageOps, ColourKeyMatchesAllFourBytes) {
    Image img(4, 1);
    // Only the first texel equals the key. The others differ from it in alpha alone (0x00, 0xFE)
    // or by one in blue, so a comparison that ignored alpha or allowed a tolerance would fail.
    img.pixels = {0xFF00FF00, 0x0000FF00, 0xFE00FF00, 0xFF00FF01};
    d3dximage::ApplyColourKey(img, 0xFF00FF00);
    EXPECT_EQ(img.pixels, (std::vector<uint32_t>{0, 0x0000FF00, 0xFE00FF00, 0xFF00FF01}));
    Image none(1, 1, 0xFF000000);
    d3dximage::ApplyColourKey(none, 0);  // 0 keys nothing, not even transparent black
    EXPECT_EQ(none.pixels[0], 0xFF000000u);
}

// Builds an image from a function of column and row, in that order, so expected values can be
// worked out from the formula.
Image Grid(uint32_t w, uint32_t h, std::function<uint32_t(uint32_t, uint32_t)> f) {
    Image img(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) img.At(x, y) = f(x, y);
    return img;
}

TEST(ImageOps, ResizeFilters) {
    // 4x4 of grey levels 0, 40, 80, 120 across and +8 down.
    Image src = Grid(4, 4, [](uint32_t x, uint32_t y) { return 0xFF000000u | ((x * 40 + y * 8) * 0x010101u); });
    // Reads the lowest byte only, which is enough because the grey sources carry the same value in
    // all three colours.
    auto grey = [](const Image& i, uint32_t x, uint32_t y) { return i.At(x, y) & 0xff; };

    // Halving averages each 2x2 block: the top left gives 96 / 4 = 24, the bottom right 480 / 4 =
    // 120.
    Image box = d3dximage::Resize(src, 2, 2, D3DX_FILTER_BOX, D3DX_FILTER_BOX);
    EXPECT_EQ(grey(box, 0, 0), (0u + 40 + 8 + 48) / 4);
    EXPECT_EQ(grey(box, 1, 1), (96u + 136 + 104 + 144) / 4);
    EXPECT_EQ(box.At(1, 1) >> 24, 0xFFu);

    // The centre of target texel 0 falls at (0 + 0.5) * 2 = 1 in the source and that of texel 1 at
    // 3, hence source texels 1 and 3 rather than 0 and 2.
    Image point = d3dximage::Resize(src, 2, 2, D3DX_FILTER_POINT, D3DX_FILTER_BOX);
    EXPECT_EQ(grey(point, 0, 0), grey(src, 1, 1));
    EXPECT_EQ(grey(point, 1, 1), grey(src, 3, 3));

    // Growing 2 -> 4 linearly: samples at 1/4 and 3/4 of the way.
    Image two = Grid(2, 1, [](uint32_t x, uint32_t) { return x ? 0xFFC8C8C8u : 0xFF000000u; });
    // Target centres map to (x + 0.5) / 2 - 0.5, that is -0.25, 0.25, 0.75 and 1.25. Between 0 and
    // 200 this gives 50 and 150 inside, and the two outer ones are held to the end texels.
    Image lin = d3dximage::Resize(two, 4, 1, D3DX_FILTER_LINEAR, D3DX_FILTER_BOX);
    EXPECT_EQ(grey(lin, 0, 0), 0u);  // clamped at the edge
    EXPECT_EQ(grey(lin, 1, 0), 50u);
    EXPECT_EQ(grey(lin, 2, 0), 150u);
    EXPECT_EQ(grey(lin, 3, 0), 200u);
    // D3DX_DEFAULT means the fallback: triangle grows like linear.
    Image def = d3dximage::Resize(two, 4, 1, D3DX_DEFAULT, D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER);
    // Compares whole texels, so the dither flag that comes with the fallback must not alter the
    // result here.
    EXPECT_EQ(def.pixels, lin.pixels);

    // No filter: no scaling; what the source does not cover is transparent black.
    Image none = d3dximage::Resize(src, 5, 3, D3DX_FILTER_NONE, D3DX_FILTER_BOX);
    EXPECT_EQ(none.At(3, 2), src.At(3, 2));
    EXPECT_EQ(none.At(4, 0), 0u);

    // Alpha is filtered like the colours.
    Image halfClear = Grid(2, 1, [](uint32_t x, uint32_t) { return x ? 0xFFFFFFFFu : 0u; });
    Image one = d3dximage::Resize(halfClear, 1, 1, D3DX_FILTER_BOX, D3DX_FILTER_BOX);
    // Each channel is (0 + 255) / 2 = 127.5, rounded up to 0x80. Colours are not weighted by
    // alpha; if they were, the clear texel would not count and the colour would stay 0xFF.
    EXPECT_EQ(one.At(0, 0), 0x80808080u);
}

TEST(ImageOps, CropRejectsRectanglesOutsideTheImage) {
    Image src = Grid(4, 3, [](uint32_t x, uint32_t y) { return y * 4 + x; });
    Image out;
    // Right and bottom are exclusive: columns 1 and 2 of rows 1 and 2, where a texel's value is y
    // * 4 + x.
    ASSERT_TRUE(d3dximage::Crop(src, RECT{1, 1, 3, 3}, out));
    EXPECT_EQ(out.pixels, (std::vector<uint32_t>{5, 6, 9, 10}));
    // In turn: too wide, starting left of the image, zero width, and one row past the bottom.
    for (RECT r : {RECT{0, 0, 5, 1}, RECT{-1, 0, 2, 2}, RECT{2, 2, 2, 3}, RECT{0, 2, 4, 4}}) {
        EXPECT_FALSE(d3dximage::Crop(src, r, out)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(ImageOps, SizesAndLevels) {
    struct {
        uint32_t in, pow2;
    } sizes[] = {{1, 1}, {2, 2}, {3, 4}, {63, 64}, {64, 64}, {65, 128}, {640, 1024}, {1024, 1024}};
    for (auto s : sizes) EXPECT_EQ(d3dximage::RoundUpToPowerOfTwo(s.in), s.pow2) << s.in;
    // A chain halves each side, rounding down and stopping at 1, until both are 1, so the longer
    // side decides: 64x16 takes 64, 32, 16, 8, 4, 2, 1, seven levels. 63 goes 63, 31, 15, 7, 3, 1,
    // which is six.
    EXPECT_EQ(d3dximage::FullChainLevels(1, 1), 1u);
    EXPECT_EQ(d3dximage::FullChainLevels(256, 256), 9u);
    EXPECT_EQ(d3dximage::FullChainLevels(64, 16), 7u);
    EXPECT_EQ(d3dximage::FullChainLevels(63, 63), 6u);
}

// Packs five texels into each format and unpacks them again, so the two functions are checked
// against each other and not against fixed bytes.
TEST(ImageOps, PixelFormatsRoundTrip) {
    const uint32_t texels[] = {0xFF000000, 0xFFFFFFFF, 0x80FF8000, 0x00000000, 0xFF0000FF};
    struct {
        D3DFORMAT format;
        uint32_t bytes;
        bool alpha;
        uint32_t colourBits;  // kept bits per colour channel
    } formats[] = {{D3DFMT_A8R8G8B8, 4, true, 8},  {D3DFMT_X8R8G8B8, 4, false, 8}, {D3DFMT_R8G8B8, 3, false, 8},
                   {D3DFMT_R5G6B5, 2, false, 5},   {D3DFMT_X1R5G5B5, 2, false, 5}, {D3DFMT_A1R5G5B5, 2, true, 5},
                   {D3DFMT_A4R4G4B4, 2, true, 4}};
    for (auto f : formats) {
        ASSERT_EQ(d3dximage::BytesPerPixel(f.format), f.bytes);
        std::vector<uint8_t> raw(5 * f.bytes);
        uint32_t back[5];
        d3dximage::PackRow(f.format, texels, 5, raw.data());
        d3dximage::UnpackRow(f.format, raw.data(), 5, back);
        for (int i = 0; i < 5; ++i) {
            uint32_t want = texels[i];
            if (!f.alpha) want |= 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                // The largest error a channel of that depth may show: 0 for 8 bits, 7 for 5 bits,
                // 15 for 4 bits. R5G6B5 is held to the 5-bit figure in green too.
                int tol = 255 >> f.colourBits;
                EXPECT_NEAR(int((back[i] >> shift) & 0xff), int((want >> shift) & 0xff), tol) << f.format << " " << i;
            }
            // Alpha is compared where it must be exact: kept in full, or read back as opaque where
            // the format has none. One or four bits cannot hold 0x80 exactly, so those formats are
            // left out.
            if (f.format == D3DFMT_A8R8G8B8 || !f.alpha) {
                EXPECT_EQ(back[i] >> 24, want >> 24) << f.format;
            }
        }
    }
    // A depth format has no colour texels to pack, and a size of 0 is how that is reported.
    EXPECT_EQ(d3dximage::BytesPerPixel(D3DFMT_D16), 0u);
}

}  // namespace
