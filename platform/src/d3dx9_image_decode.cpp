// Picture decoding on stb_image, with our own header checks in front of it:
// stb reads past a truncated file as if it held zeros, so each format's
// header is checked against the bytes actually there before stb runs.
#include "d3dx9_image_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <stb_image.h>

namespace d3dximage {
namespace {

// The value is built from single bytes, so the address need not be aligned and the host's byte
// order does not matter. The caller must have checked that both bytes exist.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// JPEG stores its segment lengths and picture sizes with the high byte first, unlike BMP and TGA.
uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }

// The sides are tested before the product, which is taken in 64 bits, so a huge claimed size
// cannot wrap round to a small one. A zero side is refused.
bool SizeOk(uint64_t w, uint64_t h) {
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPixels;
}

// Writes to info only after the last check has passed, so a refused file leaves it as ReadInfo
// reset it.
HRESULT ProbeBmp(const uint8_t* d, size_t size, Info& info) {
    // 26 bytes are the 14-byte file header plus the smallest info header of 12, enough for every
    // field read in the 12-byte case.
    if (size < 26) return D3DXERR_INVALIDDATA;
    uint32_t offset = Le32(d + 10);
    uint32_t hsz = Le32(d + 14);
    if (hsz != 12 && hsz != 40 && hsz != 56 && hsz != 108 && hsz != 124) return D3DXERR_INVALIDDATA;
    // The longer headers need their own check before their fields are read. A 56-byte header
    // guarantees 70 bytes, which covers the alpha mask at bytes 66 to 69.
    if (size < 14 + uint64_t(hsz)) return D3DXERR_INVALIDDATA;
    int64_t w, h;
    uint32_t bpp, compression = 0;
    if (hsz == 12) {
        w = Le16(d + 18);
        h = Le16(d + 20);
        bpp = Le16(d + 24);
    } else {
        // Both sides are signed here. They are widened to 64 bits so that negating the smallest
        // 32-bit height below cannot overflow.
        w = int32_t(Le32(d + 18));
        h = int32_t(Le32(d + 22));
        bpp = Le16(d + 28);
        compression = Le32(d + 30);
    }
    if (h < 0) h = -h;  // rows stored top down
    // A negative width is turned into 0, which SizeOk refuses.
    if (!SizeOk(uint64_t(std::max<int64_t>(w, 0)), uint64_t(h))) return D3DXERR_INVALIDDATA;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return D3DXERR_INVALIDDATA;
    if (compression != 0 && compression != 3) return D3DXERR_INVALIDDATA;
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32
    // gives 3 words, so 12 bytes.
    uint64_t row = ((uint64_t(w) * bpp + 31) / 32) * 4;
    // The pixels may not begin inside the headers, and all the rows must lie within the file. The
    // sum is in 64 bits, so a large offset cannot wrap past the test.
    if (offset < 14 + hsz || uint64_t(offset) + row * uint64_t(h) > size) return D3DXERR_INVALIDDATA;
    // A 32-bit picture has alpha only when its header says where it is;
    // otherwise the fourth byte is padding and the picture is opaque.
    info.hasAlpha = bpp == 32 && hsz >= 56 && Le32(d + 66) != 0;
    info.width = uint32_t(w);
    info.height = uint32_t(h);
    info.fileFormat = D3DXIFF_BMP;
    // This only describes the file: Decode delivers 32-bit ARGB whatever is reported. Palette
    // pictures of 1, 4 or 8 bits are reported as R8G8B8, like 24-bit ones.
    info.format = bpp == 32 ? (info.hasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
                  : bpp == 16 ? D3DFMT_X1R5G5B5
                              : D3DFMT_R8G8B8;
    return D3D_OK;
}

// With no signature to go by, the header fields must agree with each other and with the file's
// length before the data is accepted as TGA.
HRESULT ProbeTga(const uint8_t* d, size_t size, Info& info) {
    if (size < 18) return D3DXERR_INVALIDDATA;
    uint32_t idLength = d[0], mapType = d[1], type = d[2];
    uint32_t mapLength = Le16(d + 5), mapEntry = d[7];
    uint32_t w = Le16(d + 12), h = Le16(d + 14), bpp = d[16];
    if (mapType > 1 || !SizeOk(w, h)) return D3DXERR_INVALIDDATA;
    // Types 9 to 11 are the run-length forms of types 1 to 3, so type 10 becomes kind 2, true
    // colour. Kind 1 uses a palette and kind 3 is grey.
    bool rle = type >= 9;
    uint32_t kind = rle ? type - 8 : type;
    bool mapped = kind == 1;
    if (kind < 1 || kind > 3 || (type > 3 && type < 9) || type > 11) return D3DXERR_INVALIDDATA;
    if (mapped) {
        // For a palette picture bpp is the width of an index, while mapEntry is the width of a
        // colour in the palette.
        if (mapType != 1 || (bpp != 8 && bpp != 16) || mapLength == 0) return D3DXERR_INVALIDDATA;
        if (mapEntry != 15 && mapEntry != 16 && mapEntry != 24 && mapEntry != 32) return D3DXERR_INVALIDDATA;
    } else if (kind == 2) {
        if (bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return D3DXERR_INVALIDDATA;
    } else if (bpp != 8) {
        return D3DXERR_INVALIDDATA;
    }
    // A palette is stepped over even when the picture does not use it. With no id field and 256
    // entries of 24 bits, the pixels start at 18 + 768 = 786. Entries of 15 bits round up to two
    // bytes.
    uint64_t pos = 18 + uint64_t(idLength) + (mapType ? uint64_t(mapLength) * ((mapEntry + 7) / 8) : 0);
    uint64_t pixelBytes = (bpp + 7) / 8;
    uint64_t pixels = uint64_t(w) * h;
    if (pos > size) return D3DXERR_INVALIDDATA;
    if (!rle) {
        if (pos + pixels * pixelBytes > size) return D3DXERR_INVALIDDATA;
    } else {
        // Walk the run-length packets to be sure they cover the picture.
        uint64_t seen = 0;
        // The low seven bits of a packet's head hold its pixel count less one; the top bit marks a
        // repeated pixel. At 24 bits, 0x83 means 4 pixels from 3 bytes and 0x03 means 4 pixels
        // from 12 bytes. Each packet adds at least one pixel, so the loop ends, and the last one
        // may run past the picture's end.
        while (seen < pixels) {
            if (pos >= size) return D3DXERR_INVALIDDATA;
            uint8_t head = d[pos++];
            uint64_t count = (head & 0x7f) + 1;
            uint64_t bytes = (head & 0x80) ? pixelBytes : count * pixelBytes;
            if (pos + bytes > size) return D3DXERR_INVALIDDATA;
            pos += bytes;
            seen += count;
        }
    }
    info.width = w;
    info.height = h;
    info.fileFormat = D3DXIFF_TGA;
    // A palette picture takes its alpha from the palette entries, since its bpp counts index bits
    // only.
    info.hasAlpha = mapped ? mapEntry == 32 : bpp == 32;
    if (kind == 3)
        info.format = D3DFMT_L8;
    else if (info.hasAlpha)
        info.format = D3DFMT_A8R8G8B8;
    else if (!mapped && bpp <= 16)
        info.format = D3DFMT_X1R5G5B5;
    else
        info.format = D3DFMT_R8G8B8;
    return D3D_OK;
}

// Walks every marker segment up to the end-of-image marker, scans included,
// since stb_image reads tables between scans as well as before them.
HRESULT ProbeJpeg(const uint8_t* d, size_t size, Info& info) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return D3DXERR_INVALIDDATA;
    size_t pos = 2;
    uint32_t w = 0, h = 0, components = 0;
    bool scanned = false, progressive = false;
    unsigned dcTables = 0, acTables = 0;  // Huffman tables defined so far, one bit each
    for (;;) {
        // Each turn must start on an FF. Further FFs are fill bytes and are skipped, and the first
        // other byte is the marker code.
        if (pos >= size || d[pos] != 0xFF) return D3DXERR_INVALIDDATA;
        while (pos < size && d[pos] == 0xFF) ++pos;
        if (pos >= size) return D3DXERR_INVALIDDATA;
        uint8_t marker = d[pos++];
        if (marker == 0xD9) break;
        // These markers stand alone with no length field, so reading one would take the following
        // bytes for a size.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD8 || marker == 0x00) return D3DXERR_INVALIDDATA;
        if (pos + 2 > size) return D3DXERR_INVALIDDATA;
        // The length counts its own two bytes but not the marker, so anything below 2 is corrupt
        // and pos + length is where the segment ends.
        size_t length = Be16(d + pos);
        if (length < 2 || pos + length > size) return D3DXERR_INVALIDDATA;
        // C4, C8 and CC fall within the range of frame markers but do not start a frame; C4
        // defines Huffman tables.
        bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // Only the Huffman-coded sequential and progressive kinds are read.
        if (sof && marker > 0xC2) return D3DXERR_INVALIDDATA;
        if (sof && !scanned) {
            progressive = marker == 0xC2;
            // Eight bytes are the length (2), precision (1), height (2), width (2) and component
            // count (1), so the reads up to pos + 7 stay in the segment.
            if (length < 8) return D3DXERR_INVALIDDATA;
            h = Be16(d + pos + 3);
            w = Be16(d + pos + 5);
            components = d[pos + 7];
        }
        if (marker == 0xC4) {
            // stb_image trusts a Huffman table's code counts; more than 256
            // codes would write past its tables.
            size_t q = pos + 2, end = pos + length;
            // One segment may define several tables back to back, so this goes on until its bytes
            // are used up.
            while (q < end) {
                // 17 bytes are the class and id byte plus the 16 counts, one for each code length
                // from 1 to 16 bits.
                if (end - q < 17) return D3DXERR_INVALIDDATA;
                unsigned tableClass = d[q] >> 4, id = d[q] & 15;
                if (tableClass > 1 || id > 3) return D3DXERR_INVALIDDATA;
                (tableClass ? acTables : dcTables) |= 1u << id;
                size_t codes = 0;
                for (int i = 1; i <= 16; ++i) codes += d[q + i];
                // The subtraction cannot go below zero, because at least 17 bytes were shown to
                // remain. One symbol byte follows for each code.
                if (codes > 256 || end - q - 17 < codes) return D3DXERR_INVALIDDATA;
                q += 17 + codes;
            }
        }
        if (marker == 0xDA) {
            // A scan that comes before any frame header still has w and h at 0, so SizeOk refuses
            // it here.
            if (!SizeOk(w, h) || (components != 1 && components != 3)) return D3DXERR_INVALIDDATA;
            // stb_image decodes with whatever tables a scan names, defined
            // or not: each table the scan will use must exist by now.
            if (length < 3) return D3DXERR_INVALIDDATA;
            size_t count = d[pos + 2];
            // The scan header is the length (2), the count (1), two bytes per component and three
            // closing bytes: 12 bytes for three components. This must hold before start and approx
            // are read from its tail.
            if (length < 6 + 2 * count) return D3DXERR_INVALIDDATA;
            uint8_t start = d[pos + 3 + 2 * count], approx = d[pos + 5 + 2 * count] >> 4;
            for (size_t i = 0; i < count; ++i) {
                // Each component has an id byte and then a byte naming its tables, DC in the upper
                // four bits and AC in the lower four.
                unsigned dc = d[pos + 4 + 2 * i] >> 4, ac = d[pos + 4 + 2 * i] & 15;
                if (dc > 3 || ac > 3) return D3DXERR_INVALIDDATA;
                // A sequential scan uses both kinds of table. A progressive one needs a DC table
                // only in the first DC pass, since later passes refine with plain bits, and an AC
                // table only when it starts beyond coefficient 0.
                bool usesDc = !progressive || (start == 0 && approx == 0);
                bool usesAc = !progressive || start != 0;
                if ((usesDc && !(dcTables & (1u << dc))) || (usesAc && !(acTables & (1u << ac))))
                    return D3DXERR_INVALIDDATA;
            }
        }
        pos += length;
        if (marker == 0xDA) {
            // From here on a further frame header no longer changes the size, component count or
            // progressive flag that this scan was checked against.
            scanned = true;
            // Entropy-coded data: an FF in it is followed by 00 (a stuffed
            // byte) or a restart marker; any other FF starts the next marker.
            while (pos + 1 < size &&
                   !(d[pos] == 0xFF && d[pos + 1] != 0x00 && !(d[pos + 1] >= 0xD0 && d[pos + 1] <= 0xD7)))
                ++pos;
            // A file cut short never reaches its end-of-image marker.
            if (pos + 1 >= size) return D3DXERR_INVALIDDATA;
        }
    }
    // The end marker was reached without any scan, so there is no picture to decode.
    if (!scanned) return D3DXERR_INVALIDDATA;
    // Even a flat picture costs two bits per 8x8 block; a header claiming
    // far more pixels than the data can code is corrupt.
    if (uint64_t(w) * h > uint64_t(size) * 512 + (uint64_t(1) << 20)) return D3DXERR_INVALIDDATA;
    info.width = w;
    info.height = h;
    info.fileFormat = D3DXIFF_JPG;
    info.hasAlpha = false;
    info.format = components == 1 ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
    return D3D_OK;
}

// The top bits are repeated in the low ones so that the full range is reached: 31 gives 248 + 7 =
// 255, where a plain shift would stop at 248. Shifting the result back down, as PackRow does,
// returns the original value. Expand6 and Expand4 work the same way.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
uint32_t Expand4(uint32_t v) { return (v << 4) | v; }

// One axis of a separable resize: for each output sample, the source
// samples it reads and their weights.
struct Taps {
    std::vector<uint32_t> first;   // per output: index into src/weight
    std::vector<uint32_t> count;
    // The samples of all outputs lie in one list; output i owns count[i] entries from first[i] on.
    std::vector<uint32_t> src;
    // Runs parallel to src. The weights of one output add up to 1, apart from rounding, so a flat
    // colour keeps its value.
    std::vector<float> weight;
};

enum class Kind { Point, Linear, Area };

// The caller must pass a non-zero from, because from - 1 is used as the last valid index; Resize
// turns away an empty source beforehand.
Taps MakeTaps(uint32_t from, uint32_t to, Kind kind) {
    Taps t;
    t.first.resize(to);
    t.count.resize(to);
    double scale = double(from) / double(to);
    // When enlarging, an output spans less than one source sample and area averaging would mostly
    // repeat samples, so linear is used. At equal size linear gives each sample weight 1 on
    // itself, which leaves that axis unchanged.
    if (kind == Kind::Area && to >= from) kind = Kind::Linear;
    for (uint32_t i = 0; i < to; ++i) {
        t.first[i] = uint32_t(t.src.size());
        if (kind == Kind::Point) {
            // Takes the source sample under the output's centre: going from 4 to 2 picks samples 1
            // and 3.
            uint32_t s = std::min<uint32_t>(uint32_t((i + 0.5) * scale), from - 1);
            t.src.push_back(s);
            t.weight.push_back(1.0f);
        } else if (kind == Kind::Linear) {
            // Centres are lined up, not left edges. From 2 to 4, output 1 sits at 1.5 * 0.5 - 0.5
            // = 0.25, so it takes 0.75 of sample 0 and 0.25 of sample 1.
            double c = (i + 0.5) * scale - 0.5;
            double f = std::floor(c);
            double frac = c - f;
            int64_t a = int64_t(f), b = a + 1;
            // Beyond the edges the outermost sample is repeated. For output 0 of that example c is
            // -0.25, and both entries become sample 0 with weights 0.25 and 0.75.
            a = std::clamp<int64_t>(a, 0, from - 1);
            b = std::clamp<int64_t>(b, 0, from - 1);
            t.src.push_back(uint32_t(a));
            t.weight.push_back(float(1.0 - frac));
            t.src.push_back(uint32_t(b));
            t.weight.push_back(float(frac));
        } else {
            // Each source sample counts by how much of the output's span it covers. From 3 to 2
            // the scale is 1.5, and output 0 spans 0 to 1.5: sample 0 weighs 1 / 1.5 and sample 1
            // weighs 0.5 / 1.5.
            double lo = i * scale, hi = (i + 1) * scale;
            uint32_t s0 = uint32_t(std::floor(lo));
            // The bound keeps rounding in hi from reaching one sample past the source.
            uint32_t s1 = std::min<uint32_t>(uint32_t(std::ceil(hi)), from);
            for (uint32_t s = s0; s < s1; ++s) {
                double cover = std::min<double>(hi, s + 1) - std::max<double>(lo, s);
                if (cover <= 0) continue;
                t.src.push_back(s);
                t.weight.push_back(float(cover / scale));
            }
        }
        t.count[i] = uint32_t(t.src.size()) - t.first[i];
    }
    return t;
}

}  // namespace

// Resets info first, so a failure leaves default values. The first bytes choose the format for
// good: a file starting with BM that fails ProbeBmp is not tried as TGA.
HRESULT ReadInfo(const uint8_t* data, size_t size, Info& info) {
    info = Info{};
    // The upper limit matters to Decode, which hands the size to stb_image as an int.
    if (!data || size < 4 || size > size_t(0x7fffffff)) return D3DXERR_INVALIDDATA;
    if (data[0] == 'B' && data[1] == 'M') return ProbeBmp(data, size, info);
    if (data[0] == 0xFF && data[1] == 0xD8) return ProbeJpeg(data, size, info);
    // TGA has no signature: its header has to make sense instead.
    return ProbeTga(data, size, info);
}

// The image is emptied at the start and infoOut is written only on success, so after a failure the
// caller's info keeps its old content.
HRESULT Decode(const uint8_t* data, size_t size, Image& image, Info* infoOut) {
    image = Image{};
    Info info;
    HRESULT hr = ReadInfo(data, size, info);
    if (FAILED(hr)) return hr;
    int w = 0, h = 0, comp = 0;
    // Asking for 4 channels gives RGBA bytes whatever the file holds, which is why the loop below
    // can step by 4. The pointer frees the buffer on each way out.
    std::unique_ptr<stbi_uc, void (*)(void*)> rgba(stbi_load_from_memory(data, int(size), &w, &h, &comp, 4),
                                                    stbi_image_free);
    // The loop below reads one source pixel for each pixel of an image sized from info. If
    // stb_image saw another size, it could run past the buffer or shear the rows.
    if (!rgba || uint32_t(w) != info.width || uint32_t(h) != info.height) return D3DXERR_INVALIDDATA;
    image = Image(info.width, info.height);
    const stbi_uc* p = rgba.get();
    for (uint32_t& px : image.pixels) {
        // Without alpha according to the header, the fourth byte is ignored and the pixel made
        // opaque.
        uint32_t a = info.hasAlpha ? p[3] : 0xFF;
        px = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        p += 4;
    }
    if (infoOut) *infoOut = info;
    return D3D_OK;
}

// An empty file succeeds with no bytes; ReadInfo then refuses it for its size.
HRESULT ReadWholeFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    if (!path) return D3DERR_NOTAVAILABLE;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return D3DERR_NOTAVAILABLE;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) {
        if (out.size() + n > (size_t(1) << 30)) return D3DERR_NOTAVAILABLE;
        out.insert(out.end(), buf, buf + n);
    }
    // fread returns 0 both at the end of the file and on an error, so only this test tells a
    // complete read from a broken one.
    if (std::ferror(f.get())) {
        out.clear();
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

void FillImageInfo(const Info& info, D3DXIMAGE_INFO* out) {
    if (!out) return;
    out->Width = info.width;
    out->Height = info.height;
    out->Depth = 1;
    out->MipLevels = 1;
    out->Format = info.format;
    out->ResourceType = D3DRTYPE_TEXTURE;
    out->ImageFileFormat = info.fileFormat;
}

// The whole ARGB value must match, alpha included: 0xFFFF00FF clears opaque magenta only. Matching
// pixels become transparent black, and a key of 0 turns keying off.
void ApplyColourKey(Image& image, D3DCOLOR key) {
    if (key == 0) return;
    for (uint32_t& px : image.pixels)
        if (px == key) px = 0;
}

bool Crop(const Image& src, const RECT& r, Image& out) {
    // Right and bottom are exclusive, so {2, 1, 6, 4} gives 4 by 3 pixels. The sign tests come
    // first so that the unsigned casts see no negative value. A refused rectangle leaves out
    // untouched.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || uint32_t(r.right) > src.width ||
        uint32_t(r.bottom) > src.height)
        return false;
    out = Image(uint32_t(r.right - r.left), uint32_t(r.bottom - r.top));
    for (uint32_t y = 0; y < out.height; ++y)
        std::copy_n(&src.pixels[size_t(y + r.top) * src.width + r.left], out.width, &out.pixels[size_t(y) * out.width]);
    return true;
}

bool IsValidFilter(DWORD filter) {
    // D3DX_DEFAULT has all bits set and would fail the range test below, so it is accepted first.
    if (filter == D3DX_DEFAULT) return true;
    // The low 16 bits name the filter; the bits above are option flags, which are not checked
    // here.
    DWORD kind = filter & 0xFFFF;
    return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX;
}

Image Resize(const Image& src, uint32_t w, uint32_t h, DWORD filter, DWORD fallback) {
    if (filter == D3DX_DEFAULT) filter = fallback;
    DWORD kind = filter & 0xFFFF;
    // An unchanged size returns a plain copy before the filter is looked at.
    if (src.width == w && src.height == h) return src;
    // No scaling is done: the part common to both sizes is copied to the top left corner.
    if (kind == D3DX_FILTER_NONE || src.width == 0 || src.height == 0) {
        Image out(w, h, 0);
        uint32_t cw = std::min(w, src.width), ch = std::min(h, src.height);
        for (uint32_t y = 0; y < ch; ++y) std::copy_n(&src.pixels[size_t(y) * src.width], cw, &out.pixels[size_t(y) * w]);
        return out;
    }
    // Every kind other than point and linear is handled as an area average.
    Kind k = kind == D3DX_FILTER_POINT ? Kind::Point : kind == D3DX_FILTER_LINEAR ? Kind::Linear : Kind::Area;
    // The axes are set up independently, so one may shrink by area while the other grows linearly.
    Taps tx = MakeTaps(src.width, w, k), ty = MakeTaps(src.height, h, k);
    // Horizontal pass into floats, then vertical pass into texels.
    std::vector<float> mid(size_t(w) * src.height * 4);
    // The intermediate picture is already w wide but still src.height high, with four floats per
    // pixel in the order A, R, G, B. Keeping floats means rounding happens just once, at the end.
    for (uint32_t y = 0; y < src.height; ++y) {
        const uint32_t* row = &src.pixels[size_t(y) * src.width];
        float* outRow = &mid[size_t(y) * w * 4];
        for (uint32_t x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (uint32_t t = tx.first[x]; t < tx.first[x] + tx.count[x]; ++t) {
                uint32_t px = row[tx.src[t]];
                float wt = tx.weight[t];
                acc[0] += wt * float(px >> 24);
                acc[1] += wt * float((px >> 16) & 0xff);
                acc[2] += wt * float((px >> 8) & 0xff);
                acc[3] += wt * float(px & 0xff);
            }
            std::copy_n(acc, 4, &outRow[x * 4]);
        }
    }
    Image out(w, h);
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (uint32_t t = ty.first[y]; t < ty.first[y] + ty.count[y]; ++t) {
                // The row stride here is w, the output width, not src.width.
                const float* s = &mid[(size_t(ty.src[t]) * w + x) * 4];
                float wt = ty.weight[t];
                for (int c = 0; c < 4; ++c) acc[c] += wt * s[c];
            }
            uint32_t v = 0;
            for (int c = 0; c < 4; ++c) {
                // Adding 0.5 rounds to the nearest value, and the clamp catches sums that float
                // error pushes beyond 255.
                int b = int(acc[c] + 0.5f);
                // Alpha is shifted in first and so ends in the top byte.
                v = (v << 8) | uint32_t(std::clamp(b, 0, 255));
            }
            out.At(x, y) = v;
        }
    }
    return out;
}

// 640 gives 1024, and 0 gives 1. Above 0x80000000 the result stays at 0x80000000, since one more
// shift would make p zero and the loop would never end.
uint32_t RoundUpToPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

// Counts halvings of the longer side down to 1, plus the full-size level: 256 by 64 gives 9. A
// size of 0 by 0 still gives 1.
uint32_t FullChainLevels(uint32_t w, uint32_t h) {
    uint32_t levels = 1;
    uint32_t m = std::max(w, h);
    while (m > 1) {
        m >>= 1;
        ++levels;
    }
    return levels;
}

uint32_t BytesPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        return 4;
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return 2;
    case D3DFMT_L8:
    case D3DFMT_A8:
        return 1;
    default:
        // Zero marks a format that PackRow and UnpackRow do not convert either.
        return 0;
    }
}

// The caller provides count * BytesPerPixel(format) bytes. Narrower channels are cut, not rounded,
// and an unsupported format writes nothing.
void PackRow(D3DFORMAT format, const uint32_t* argb, uint32_t count, uint8_t* out) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t p = argb[i];
        uint32_t a = p >> 24, r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        uint32_t v;
        switch (format) {
        case D3DFMT_A8R8G8B8:
            // memcpy is used because a row in out need not be aligned for 32-bit writes.
            std::memcpy(out + i * 4, &p, 4);
            break;
        case D3DFMT_X8R8G8B8:
            v = p | 0xFF000000u;
            std::memcpy(out + i * 4, &v, 4);
            break;
        case D3DFMT_R8G8B8:
            out[i * 3] = uint8_t(b);
            out[i * 3 + 1] = uint8_t(g);
            out[i * 3 + 2] = uint8_t(r);
            break;
        case D3DFMT_R5G6B5:
            // 0xFF8040 becomes 31, 32 and 8, packed as 0xFC08, with the low byte written first.
            v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            out[i * 2] = uint8_t(v);
            out[i * 2 + 1] = uint8_t(v >> 8);
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            // One bit of alpha is left: 128 and above count as opaque. X1R5G5B5 always has the bit
            // set.
            v = ((format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            out[i * 2] = uint8_t(v);
            out[i * 2 + 1] = uint8_t(v >> 8);
            break;
        case D3DFMT_A4R4G4B4:
            v = ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
            out[i * 2] = uint8_t(v);
            out[i * 2 + 1] = uint8_t(v >> 8);
            break;
        case D3DFMT_L8:
            // The weights add up to 256, so white stays 255, and the 128 rounds to nearest.
            out[i] = uint8_t((r * 77 + g * 150 + b * 29 + 128) >> 8);
            break;
        case D3DFMT_A8:
            out[i] = uint8_t(a);
            break;
        default:
            break;
        }
    }
}

// The reverse of PackRow, to ARGB. Bits lost in packing are not recovered, and an unsupported
// format yields zeros.
void UnpackRow(D3DFORMAT format, const uint8_t* in, uint32_t count, uint32_t* argb) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = 0, p = 0;
        switch (format) {
        case D3DFMT_A8R8G8B8:
            std::memcpy(&p, in + i * 4, 4);
            break;
        case D3DFMT_X8R8G8B8:
            std::memcpy(&p, in + i * 4, 4);
            // The unused byte may hold anything in the source, so it is replaced with full alpha.
            p |= 0xFF000000u;
            break;
        case D3DFMT_R8G8B8:
            p = 0xFF000000u | (uint32_t(in[i * 3 + 2]) << 16) | (uint32_t(in[i * 3 + 1]) << 8) | in[i * 3];
            break;
        case D3DFMT_R5G6B5:
            v = Le16(in + i * 2);
            // 0xFC08 comes back as 0xFFFF8242, since 32 of 63 expands to 130 and 8 of 31 to 66.
            p = 0xFF000000u | (Expand5(v >> 11) << 16) | (Expand6((v >> 5) & 63) << 8) | Expand5(v & 31);
            break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            v = Le16(in + i * 2);
            p = ((format == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 0xFF000000u : 0u) | (Expand5((v >> 10) & 31) << 16) |
                (Expand5((v >> 5) & 31) << 8) | Expand5(v & 31);
            break;
        case D3DFMT_A4R4G4B4:
            v = Le16(in + i * 2);
            p = (Expand4(v >> 12) << 24) | (Expand4((v >> 8) & 15) << 16) | (Expand4((v >> 4) & 15) << 8) |
                Expand4(v & 15);
            break;
        case D3DFMT_L8:
            // The multiplication copies the grey value into all three colour bytes: 0x80 gives
            // 0x808080.
            p = 0xFF000000u | (uint32_t(in[i]) * 0x010101u);
            break;
        case D3DFMT_A8:
            // Only alpha is stored in this format, so the colour comes back as black.
            p = uint32_t(in[i]) << 24;
            break;
        default:
            break;
        }
        argb[i] = p;
    }
}

}  // namespace d3dximage
