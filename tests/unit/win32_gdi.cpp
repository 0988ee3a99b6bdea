// GDI bitmaps from files: LoadImageA measures good .bmp files of every
// header kind, refuses missing, truncated and malformed ones without reading
// past them, and GetObjectA and DeleteObject honour the handle's life.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "overlays_fixture.h"
#include "platform/win32.h"

namespace {

using ovtest::Bmp24;
using ovtest::Put16;
using ovtest::Put32;

// These tests write small .bmp files into a temporary folder, load them with LoadImageA and check
// either the measurements GetObjectA reports or that no handle comes back. MakeBmp turns a Header
// into the bytes of a file, With and Coded vary that Header from its defaults, and Patched
// overwrites one field of a finished file. The good and bad tables feed two parameterized tests,
// and the single tests after them cover the arguments, a real picture and the life of a handle. A
// handle that was loaded has to be given to DeleteObject by the test itself, as the fixture cleans
// up just the folder.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir = std::filesystem::temp_directory_path() / ("treadmoor_gdi_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so a failed
        // clean-up cannot end the test run.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path p = dir / name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is handed to a loader.
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    static HANDLE Load(const std::string& file) {
        // Zero for both sizes asks for the picture's own size.
        return LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    }
    std::filesystem::path dir;
};

// A .bmp with any header: the 40-byte one unless told otherwise, pixels
// (all zero) of the size the header states, less `cut` bytes.
struct Header {
    uint32_t infoSize = 40;
    int32_t width = 3;
    // Negative means the rows are stored from the top down; the size measured is still positive.
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    int64_t offBitsShift = 0;  // added to where the pixels start
    // Taken off the end after the headers are written, so they still promise the full length. It
    // must not exceed the size of the file.
    size_t cut = 0;
    std::string magic = "BM";
    std::string codes;  // a run-length coded picture's data; 16 zero bytes if none
};

std::string MakeBmp(const Header& h) {
    std::string info;
    // The 12-byte header holds its width and height in 16 bits and has no compression field, so it
    // needs a layout of its own.
    if (h.infoSize == 12) {
        Put32(info, 12);
        Put16(info, static_cast<uint16_t>(h.width));
        Put16(info, static_cast<uint16_t>(h.height));
        Put16(info, h.planes);
        Put16(info, h.bits);
    } else {
        Put32(info, h.infoSize);
        Put32(info, static_cast<uint32_t>(h.width));
        Put32(info, static_cast<uint32_t>(h.height));
        Put16(info, h.planes);
        Put16(info, h.bits);
        Put32(info, h.compression);
        // The fields written so far take 20 bytes, and the rest of the header is zeros. The lower
        // limit keeps resize from cutting off any of them.
        info.resize(h.infoSize < 20 ? 20 : h.infoSize, '\0');
    }
    // One 4-byte entry for each possible pixel value: 8 bits give 1024 bytes and 1 bit gives 8.
    // Deeper pixels have no palette.
    const size_t palette = h.bits <= 8 ? (size_t(4) << h.bits) : 0;
    // Widened before the sign is changed, because the most negative 32-bit height has no positive
    // counterpart in 32 bits.
    const int64_t absHeight = h.height < 0 ? -int64_t(h.height) : h.height;
    // Rows are padded to whole 4-byte words. Three pixels of 24 bits are 72 bits, which round up
    // to 96, or 12 bytes; 33 pixels of 1 bit round up to 64 bits, or 8 bytes.
    const int64_t stride = ((int64_t(h.width) * h.bits + 31) / 32) * 4;
    const bool bCoded = h.compression == 1 || h.compression == 2;
    const std::string codes = bCoded && h.codes.empty() ? std::string(16, '\0') : h.codes;
    // Coded data is as long as its codes, whatever size the picture claims, so a tiny file can
    // state a huge picture.
    const size_t pixels = bCoded ? codes.size() : size_t(stride * absHeight);
    // For the default header this is 14 + 40 = 54. The shift makes the stated start wrong without
    // moving the pixels.
    const int64_t offBits = int64_t(14 + info.size() + palette) + h.offBitsShift;
    std::string s = h.magic;
    Put32(s, static_cast<uint32_t>(14 + info.size() + palette + pixels));
    Put32(s, 0);
    Put32(s, static_cast<uint32_t>(offBits));
    s += info;
    s.append(palette + (bCoded ? 0 : pixels), '\0');
    if (bCoded) s += codes;
    s.resize(s.size() - h.cut);
    return s;
}

struct GoodCase {
    const char* name;
    Header header;
    // What GetObjectA should report: the height without its sign, and the bytes of a row with its
    // padding.
    LONG width, height, widthBytes;
    WORD bits;
};

// Lets a table entry name just the fields that differ from the default 3 by 2 picture of 24 bits.
Header With(std::function<void(Header&)> change) {
    Header h;
    change(h);
    return h;
}

// A run-length coded picture: 8 or 4 bits a pixel, these codes as its data.
Header Coded(uint16_t bits, const std::string& codes, int32_t height = 2) {
    // The width stays at the default of 3 unless the caller changes it afterwards.
    return With([&](Header& h) {
        h.bits = bits;
        // The compression number has to match the depth: 1 is run-length coding for 8 bits a pixel
        // and 2 is the one for 4 bits.
        h.compression = bits == 8 ? 1 : 2;
        h.height = height;
        h.codes = codes;
    });
}

// The code strings contain zero bytes, so their lengths are given explicitly; built from the
// literal alone, a string would stop at the first zero. The last two entries sit exactly on the
// 8192 limit, which the bad table oversteps by one.
const GoodCase kGood[] = {
    {"24 bits, rows padded to whole words", Header{}, 3, 2, 12, 24},
    {"32 bits stored top-down", With([](Header& h) { h.bits = 32; h.height = -5; }), 3, 5, 12, 32},
    {"8 bits with a palette", With([](Header& h) { h.width = 5; h.bits = 8; }), 5, 2, 8, 8},
    {"1 bit, 33 wide", With([](Header& h) { h.width = 33; h.bits = 1; }), 33, 2, 8, 1},
    {"the old 12-byte header", With([](Header& h) { h.infoSize = 12; h.width = 7; }), 7, 2, 24, 24},
    {"the 124-byte header", With([](Header& h) { h.infoSize = 124; h.bits = 32; h.compression = 3; }), 3, 2,
     12, 32},
    {"run-length coded", With([](Header& h) { h.bits = 8; h.compression = 1; }), 3, 2, 4, 8},
    {"run-length coded to its end-of-bitmap code", Coded(8, std::string("\3\1\0\0\3\2\0\1", 8)), 3, 2, 4, 8},
    {"4-bit run-length codes with pixels written out",
     Coded(4, std::string("\0\3\x12\x30\0\0\3\x45\0\1", 10)), 3, 2, 4, 4},
    {"run-length codes that jump past the last row", Coded(8, std::string("\0\2\0\5", 4)), 3, 2, 4, 8},
    {"the widest picture", With([](Header& h) { h.width = 8192; h.height = 1; }), 8192, 1, 24576, 24},
    {"the tallest picture", With([](Header& h) { h.width = 1; h.height = -8192; }), 1, 8192, 4, 24},
};

class GdiGood : public GdiTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(GdiGood, LoadImageMeasuresThePicture) {
    const GoodCase& c = GetParam();
    HANDLE h = Load(Write("good.bmp", MakeBmp(c.header)));
    ASSERT_NE(h, nullptr);
    BITMAP bm;
    // Filled with a pattern first, so a field that GetObjectA leaves unwritten fails its check
    // instead of happening to be zero.
    std::memset(&bm, 0xcd, sizeof bm);
    ASSERT_EQ(GetObjectA(h, sizeof bm, &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmType, 0);
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, c.bits);
    EXPECT_EQ(DeleteObject(h), TRUE);
}

INSTANTIATE_TEST_SUITE_P(Files, GdiGood, ::testing::ValuesIn(kGood),
                         [](const ::testing::TestParamInfo<GoodCase>& info) {
                             std::string s = info.param.name;
                             // Test names may hold only letters, digits and underscores, so the
                             // readable description is converted. Two descriptions that differ
                             // just in punctuation would end up with the same name.
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

// A good 24-bit file with one 32-bit field of its headers overwritten.
std::string Patched(size_t offset, uint32_t value) {
    // The file keeps its 24 bytes of pixels whatever the new field says. Sizes such as a width of
    // 0x40000000 or of -3 are patched in because MakeBmp would try to create the pixels for them.
    std::string s = MakeBmp(Header{});
    // Low byte first, as the format stores it: 60000 is 0xEA60 and becomes 60 EA 00 00. The width
    // is at offset 18 and the height at 22, counted from the start of the file.
    for (int i = 0; i < 4; ++i) s[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return s;
}

struct BadCase {
    const char* name;
    // A function rather than a finished string, so the file is built when its test runs and not
    // while the table is being set up.
    std::function<std::string()> bytes;
};

// The cuts follow the layout of the default file: 14 bytes end the file header, 30 fall inside the
// information header and 54 stop just before the pixels. Entries differ from a good file in one
// respect where they can, so that a refusal points to a single rule.
const BadCase kBad[] = {
    {"empty", [] { return std::string(); }},
    {"the file header alone", [] { return MakeBmp(Header{}).substr(0, 14); }},
    {"cut inside the information header", [] { return MakeBmp(Header{}).substr(0, 30); }},
    {"one byte of pixels short", [] { return MakeBmp(With([](Header& h) { h.cut = 1; })); }},
    {"no pixels at all", [] { return MakeBmp(Header{}).substr(0, 54); }},
    {"not a bitmap", [] { return MakeBmp(With([](Header& h) { h.magic = "PK"; })); }},
    {"an unknown header size", [] { return MakeBmp(With([](Header& h) { h.infoSize = 20; })); }},
    {"no width", [] { return MakeBmp(With([](Header& h) { h.width = 0; })); }},
    {"a negative width", [] { return Patched(18, static_cast<uint32_t>(-3)); }},
    {"no height", [] { return MakeBmp(With([](Header& h) { h.height = 0; })); }},
    {"the largest height", [] { return Patched(22, 0x7fffffff); }},
    {"the most negative height", [] { return Patched(22, 0x80000000); }},
    {"a height the file is far too short for", [] { return Patched(22, 60000); }},
    {"a huge width", [] { return Patched(18, 0x40000000); }},
    {"two planes", [] { return MakeBmp(With([](Header& h) { h.planes = 2; })); }},
    {"7 bits a pixel", [] { return MakeBmp(With([](Header& h) { h.bits = 7; })); }},
    {"an unknown compression", [] { return MakeBmp(With([](Header& h) { h.compression = 9; })); }},
    {"run-length coding of 24 bits", [] { return MakeBmp(With([](Header& h) { h.compression = 1; })); }},
    {"pixels said to start past the end", [] { return MakeBmp(With([](Header& h) { h.offBitsShift = 1000; })); }},
    {"pixels said to start inside the header", [] { return MakeBmp(With([](Header& h) { h.offBitsShift = -20; })); }},
    // The caller makes a surface of the size measured: a few bytes must not
    // be able to ask for gigabytes.
    {"a run-length picture of 16384 by 16384 in two bytes of codes",
     [] {
         // The file is 14 + 40 + 1024 + 2 = 1080 bytes, while the picture it states would take
         // 268435456 bytes at one byte a pixel.
         Header h = Coded(8, std::string("\0\1", 2), 16384);
         h.width = 16384;
         return MakeBmp(h);
     }},
    {"one column wider than the widest, every pixel there",
     [] { return MakeBmp(With([](Header& h) { h.width = 8193; h.height = 1; })); }},
    {"one row taller than the tallest, every pixel there",
     [] { return MakeBmp(With([](Header& h) { h.width = 1; h.height = 8193; })); }},
    {"run-length codes that stop before the last row", [] { return MakeBmp(Coded(8, std::string("\3\5\0\0", 4), 8)); }},
    {"run-length pixels written out, cut short", [] { return MakeBmp(Coded(8, std::string("\0\5\1\2", 4))); }},
    {"4-bit run-length pixels written out, cut short", [] { return MakeBmp(Coded(4, std::string("\0\7\1\2\3", 5))); }},
    {"a run-length jump cut short", [] { return MakeBmp(Coded(8, std::string("\0\2\1", 3))); }},
    {"a run-length code cut in half", [] { return MakeBmp(Coded(8, std::string("\3\1\0\0\3", 5))); }},
};

class GdiBad : public GdiTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GdiBad, LoadImageGivesNoHandle) {
    EXPECT_EQ(Load(Write("bad.bmp", GetParam().bytes())), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, GdiBad, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase>& info) {
                             std::string s = info.param.name;
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(GdiTest, MissingFilesFoldersAndOtherRequestsGiveNoHandle) {
    // A file that loads well, so the refusals below that use it come from the arguments and not
    // from its contents.
    const std::string good = Write("good.bmp", MakeBmp(Header{}));
    EXPECT_EQ(Load((dir / "missing.bmp").string()), nullptr);
    EXPECT_EQ(Load(dir.string()), nullptr) << "a folder";
    EXPECT_EQ(LoadImageA(nullptr, nullptr, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr)
        << "there are no resources, only files";
    EXPECT_EQ(LoadImageA(nullptr, good.c_str(), IMAGE_BITMAP, -1, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(GdiTest, AGivenSizeReplacesTheFilesOwn) {
    // The width is given and the height is left at 0, so just the width is replaced. The path
    // string is a temporary that lives until the call has returned.
    HANDLE h = LoadImageA(nullptr, Write("good.bmp", MakeBmp(Header{})).c_str(), IMAGE_BITMAP, 40, 0,
                          LR_LOADFROMFILE);
    ASSERT_NE(h, nullptr);
    BITMAP bm{};
    ASSERT_NE(GetObjectA(h, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 40);
    EXPECT_EQ(bm.bmHeight, 2);
    // The row length follows the new width: 40 pixels of 24 bits are 960 bits, or 120 bytes, with
    // no padding needed.
    EXPECT_EQ(bm.bmWidthBytes, 120);
    DeleteObject(h);
}

TEST_F(GdiTest, TheMinimapPictureMeasuresAsTheAssetToolWroteIt) {
    const std::filesystem::path map = std::filesystem::path(TREADMOOR_RUN_DIR) / "textures" / "map.bmp";
    // The picture comes from the run directory and is not written by this test, so a missing file
    // is reported as such before the loader is tried.
    ASSERT_TRUE(std::filesystem::exists(map));
    HANDLE h = Load(map.string());
    ASSERT_NE(h, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(h, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 160);
    EXPECT_EQ(bm.bmHeight, 160);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    DeleteObject(h);
}

TEST_F(GdiTest, GetObjectNeedsALiveHandleAndRoomForTheRecord) {
    HANDLE h = Load(Write("good.bmp", MakeBmp(Header{})));
    ASSERT_NE(h, nullptr);
    // With no buffer the call answers with the size of the record instead of filling one in.
    EXPECT_EQ(GetObjectA(h, 0, nullptr), static_cast<int>(sizeof(BITMAP))) << "the size it needs";

    BITMAP bm;
    std::memset(&bm, 0xcd, sizeof bm);
    // One byte too few must give 0 and leave the buffer untouched. The pattern set above shows
    // that, as four bytes of 0xcd read as a LONG.
    EXPECT_EQ(GetObjectA(h, sizeof(BITMAP) - 1, &bm), 0);
    EXPECT_EQ(bm.bmWidth, static_cast<LONG>(0xcdcdcdcd)) << "nothing written to a short buffer";

    // A valid address that no load ever returned, so the call has to recognise its own handles and
    // not simply follow the pointer.
    int dummy = 0;
    EXPECT_EQ(GetObjectA(&dummy, sizeof bm, &bm), 0) << "not a handle it made";
    EXPECT_EQ(GetObjectA(nullptr, sizeof bm, &bm), 0);

    EXPECT_EQ(DeleteObject(h), TRUE);
    // Nothing is loaded between the deletion and these calls, so the old value cannot have been
    // given to a new bitmap, and both calls must see it as dead.
    EXPECT_EQ(GetObjectA(h, sizeof bm, &bm), 0) << "deleted";
    EXPECT_EQ(DeleteObject(h), FALSE) << "deleted once only";
}

}  // namespace
