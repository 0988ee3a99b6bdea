// Writes small picture files for the image tests: BMP, TGA and JPEG through
// stb_image_write, and the BMP variants it cannot write by hand.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace imgtest {

// Pixels are given as D3DCOLOR (ARGB) values, rows top to bottom.
struct Picture {
    int width;
    int height;
    std::vector<uint32_t> argb;
};

inline std::vector<unsigned char> Rgba(const Picture& p, int comp) {
    std::vector<unsigned char> out;
    for (uint32_t c : p.argb) {
        out.push_back((c >> 16) & 0xff);
        out.push_back((c >> 8) & 0xff);
        out.push_back(c & 0xff);
        if (comp == 4) out.push_back(c >> 24);
    }
    return out;
}

inline void Collect(void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

inline std::string Bmp24(const Picture& p) {
    std::string s;
    auto px = Rgba(p, 3);
    stbi_write_bmp_to_func(Collect, &s, p.width, p.height, 3, px.data());
    return s;
}
// 32 bits with a V4 header naming the alpha mask.
inline std::string Bmp32Alpha(const Picture& p) {
    std::string s;
    auto px = Rgba(p, 4);
    stbi_write_bmp_to_func(Collect, &s, p.width, p.height, 4, px.data());
    return s;
}
inline std::string Tga(const Picture& p, int comp, bool rle) {
    std::string s;
    auto px = Rgba(p, comp);
    stbi_write_tga_with_rle = rle ? 1 : 0;
    stbi_write_tga_to_func(Collect, &s, p.width, p.height, comp, px.data());
    stbi_write_tga_with_rle = 1;
    return s;
}
#ifdef TREADMOOR_FIXTURES
// The JPEGs come from tests/fixtures/image (see the README there).
inline std::string JpegFixture(const std::string& name) {
    std::ifstream f(std::string(TREADMOOR_FIXTURES) + "/image/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
#else
inline std::string Jpeg(const Picture& p, int quality = 95) {
    std::string s;
    auto px = Rgba(p, 3);
    stbi_write_jpg_to_func(Collect, &s, p.width, p.height, 3, px.data(), quality);
    return s;
}
#endif

inline void Put16(std::string& s, uint32_t v) {
    s += char(v & 0xff);
    s += char((v >> 8) & 0xff);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// A BMP with a plain 40-byte header: 8 bits through a palette of the
// picture's colours, or 32 bits whose fourth byte is padding (written as
// `padding`). Rows bottom up, or top down with a negative height.
inline std::string BmpPlain(const Picture& p, int bpp, bool topDown = false, uint8_t padding = 0) {
    std::vector<uint32_t> palette;
    std::vector<uint8_t> index;
    if (bpp == 8) {
        for (uint32_t c : p.argb) {
            size_t i = 0;
            while (i < palette.size() && palette[i] != c) ++i;
            if (i == palette.size()) palette.push_back(c);
            index.push_back(uint8_t(i));
        }
    }
    uint32_t row = ((uint32_t(p.width) * bpp + 31) / 32) * 4;
    uint32_t offset = 14 + 40 + uint32_t(palette.size()) * 4;
    std::string s = "BM";
    Put32(s, offset + row * p.height);
    Put32(s, 0);
    Put32(s, offset);
    Put32(s, 40);
    Put32(s, uint32_t(p.width));
    Put32(s, topDown ? uint32_t(-p.height) : uint32_t(p.height));
    Put16(s, 1);
    Put16(s, uint32_t(bpp));
    Put32(s, 0);
    Put32(s, row * p.height);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, uint32_t(palette.size()));
    Put32(s, 0);
    for (uint32_t c : palette) Put32(s, c & 0xffffff);
    for (int r = 0; r < p.height; ++r) {
        int y = topDown ? r : p.height - 1 - r;
        std::string line;
        for (int x = 0; x < p.width; ++x) {
            uint32_t c = p.argb[size_t(y) * p.width + x];
            if (bpp == 8) {
                line += char(index[size_t(y) * p.width + x]);
            } else {
                line += char(c & 0xff);
                line += char((c >> 8) & 0xff);
                line += char((c >> 16) & 0xff);
                if (bpp == 32) line += char(padding);
            }
        }
        line.resize(row, '\0');
        s += line;
    }
    return s;
}

// A picture with distinct colours so that misplaced texels show.
inline Picture Pattern(int w, int h) {
    Picture p{w, h, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.argb.push_back(0xFF000000u | (uint32_t(x * 40 + 10) << 16) | (uint32_t(y * 50 + 20) << 8) |
                             uint32_t((x + y) * 20 + 5));
    return p;
}

}  // namespace imgtest
