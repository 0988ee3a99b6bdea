// Picture files decoded into plain ARGB images, and the image operations
// D3DX applies before anything reaches a device: colour key, cropping,
// resizing with the D3DX filters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx9tex.h"

namespace d3dximage {

// Largest texture side D3DX creates.
constexpr uint32_t kMaxSide = 16384;
// Largest picture side and area a file may claim; anything beyond is taken
// for a corrupt header rather than allocated. Far above any real asset.
constexpr uint32_t kMaxPictureSide = 8192;
constexpr uint64_t kMaxPixels = uint64_t(kMaxPictureSide) * kMaxPictureSide;

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;  // D3DCOLOR (ARGB) values, rows top to bottom

    Image() = default;
    Image(uint32_t w, uint32_t h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t& At(uint32_t x, uint32_t y) { return pixels[size_t(y) * width + x]; }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

struct Info {
    uint32_t width = 0;
    uint32_t height = 0;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_BMP;
    D3DFORMAT format = D3DFMT_UNKNOWN;  // the closest Direct3D format of the file's pixels
    bool hasAlpha = false;
};

// Reads and checks the header, and that the file holds all the pixel data
// the header promises. D3D_OK or D3DXERR_INVALIDDATA.
HRESULT ReadInfo(const uint8_t* data, size_t size, Info& info);

// Decodes the whole picture. D3D_OK or D3DXERR_INVALIDDATA; on failure the
// image is left empty.
HRESULT Decode(const uint8_t* data, size_t size, Image& image, Info* info);

// D3D_OK, or D3DERR_NOTAVAILABLE when the file cannot be opened or read.
HRESULT ReadWholeFile(const char* path, std::vector<uint8_t>& out);

void FillImageInfo(const Info& info, D3DXIMAGE_INFO* out);

// Texels equal to the key (all 32 bits) become transparent black; 0 keys nothing.
void ApplyColourKey(Image& image, D3DCOLOR key);

// The part of the image inside the rectangle; false when the rectangle is
// empty or does not lie inside the image.
bool Crop(const Image& src, const RECT& rect, Image& out);

// True when the filter's kind (its low bits) is one D3DX knows, or the
// whole value is D3DX_DEFAULT.
bool IsValidFilter(DWORD filter);

// Resizes to w by h. NONE copies without scaling (texels beyond the source
// are transparent black), POINT takes the nearest texel, LINEAR blends the
// four nearest, TRIANGLE and BOX average the covered area when shrinking and
// blend linearly when growing. `fallback` is the filter D3DX_DEFAULT stands for.
Image Resize(const Image& src, uint32_t w, uint32_t h, DWORD filter, DWORD fallback);

uint32_t RoundUpToPowerOfTwo(uint32_t v);
// Levels of a full mip chain down to 1 by 1.
uint32_t FullChainLevels(uint32_t w, uint32_t h);

// Pixel formats that the loaders can write and read.
uint32_t BytesPerPixel(D3DFORMAT format);  // 0 when not supported
void PackRow(D3DFORMAT format, const uint32_t* argb, uint32_t count, uint8_t* out);
void UnpackRow(D3DFORMAT format, const uint8_t* in, uint32_t count, uint32_t* argb);

}  // namespace d3dximage
