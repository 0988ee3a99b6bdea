// GDI bitmaps from .bmp files: enough to measure a picture. LoadImageA reads
// and checks the file's headers (never more than they hold) and hands out a
// bitmap object that describes the picture; the pixels stay in the file for
// D3DX to read.
#include <cstdio>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "failed_files.h"
#include "platform/win32.h"

struct HBITMAP__ {
    BITMAP bm;
};

namespace {

// The largest file header plus the largest information header (BITMAPV5HEADER).
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kMaxInfoHeaderSize = 124;
// No picture the game could use is wider or taller than this; larger values
// are a corrupt header, and keep every size computation inside 64 bits.
constexpr int64_t kMaxSide = 1 << 16;

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

struct BitmapTable {
    std::mutex mutex;
    std::unordered_map<HBITMAP__*, std::unique_ptr<HBITMAP__>> live;
};

BitmapTable& Table() {
    // Never destroyed: a handle may be deleted by a static destructor.
    static BitmapTable* pTable = new BitmapTable;
    return *pTable;
}

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Picture {
    int64_t width = 0;
    int64_t height = 0;  // always positive; a top-down file has a negative one
    uint16_t bitsPixel = 0;
};

// Reads and checks the headers of a .bmp file. False for anything that is not
// a whole, well-formed bitmap.
bool ReadBitmapHeaders(const char* pszFile, Picture& out) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(pszFile, "rb"));
    if (!file) return false;
    uint8_t header[kFileHeaderSize + kMaxInfoHeaderSize] = {};
    const size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got < kFileHeaderSize + 12) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long endPos = std::ftell(file.get());
    if (endPos < 0) return false;
    const uint64_t fileSize = static_cast<uint64_t>(endPos);

    if (header[0] != 'B' || header[1] != 'M') return false;
    const uint32_t offBits = U32(header + 10);
    const uint32_t infoSize = U32(header + 14);

    int64_t width = 0, height = 0;
    uint16_t planes = 0, bits = 0;
    uint32_t compression = kBiRgb;
    const uint8_t* info = header + kFileHeaderSize;
    if (infoSize == 12) {  // BITMAPCOREHEADER: 16-bit sizes, never top-down
        width = U16(info + 4);
        height = U16(info + 6);
        planes = U16(info + 8);
        bits = U16(info + 10);
    } else if (infoSize == 40 || infoSize == 52 || infoSize == 56 || infoSize == 64 ||
               infoSize == 108 || infoSize == 124) {
        if (got < kFileHeaderSize + infoSize) return false;
        width = I32(info + 4);
        height = I32(info + 8);
        planes = U16(info + 12);
        bits = U16(info + 14);
        compression = U32(info + 16);
    } else {
        return false;
    }

    const bool bTopDown = height < 0;
    if (bTopDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (planes != 1) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    switch (compression) {
    case kBiRgb: break;
    case kBiRle8: if (bits != 8 || bTopDown) return false; break;
    case kBiRle4: if (bits != 4 || bTopDown) return false; break;
    case kBiBitfields: if (bits != 16 && bits != 32) return false; break;
    default: return false;
    }

    // The pixels must start after the headers and lie wholly inside the file.
    if (offBits < kFileHeaderSize + infoSize || offBits > fileSize) return false;
    if (compression == kBiRgb || compression == kBiBitfields) {
        const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
        if (stride * static_cast<uint64_t>(height) > fileSize - offBits) return false;
    } else if (offBits == fileSize) {
        return false;
    }

    out.width = width;
    out.height = height;
    out.bitsPixel = bits;
    return true;
}

}  // namespace

HANDLE LoadImageA(HINSTANCE /*instance*/, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
    // There are no resources to load from, only files.
    if (!name || type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE)) return nullptr;
    if (cx < 0 || cy < 0 || cx > kMaxSide || cy > kMaxSide) return nullptr;
    Picture picture;
    if (!ReadBitmapHeaders(name, picture)) {
        platform::detail::ReportFailedFile(name, "not a BMP file");
        return nullptr;
    }
    // Asked for another size, GDI would stretch the picture to it.
    if (cx > 0) picture.width = cx;
    if (cy > 0) picture.height = cy;

    auto object = std::make_unique<HBITMAP__>();
    BITMAP& bm = object->bm;
    bm.bmType = 0;
    bm.bmWidth = static_cast<LONG>(picture.width);
    bm.bmHeight = static_cast<LONG>(picture.height);
    bm.bmWidthBytes = static_cast<LONG>(((picture.width * picture.bitsPixel + 31) / 32) * 4);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = picture.bitsPixel;
    bm.bmBits = nullptr;

    BitmapTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    HBITMAP__* handle = object.get();
    table.live.emplace(handle, std::move(object));
    return handle;
}

int GetObjectA(HANDLE object, int bufferSize, LPVOID buffer) {
    BitmapTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.live.find(static_cast<HBITMAP__*>(object));
    if (it == table.live.end()) return 0;
    if (!buffer) return static_cast<int>(sizeof(BITMAP));
    if (bufferSize < static_cast<int>(sizeof(BITMAP))) return 0;
    std::memcpy(buffer, &it->second->bm, sizeof(BITMAP));
    return static_cast<int>(sizeof(BITMAP));
}

BOOL DeleteObject(HGDIOBJ object) {
    BitmapTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.live.erase(static_cast<HBITMAP__*>(object)) ? TRUE : FALSE;
}
