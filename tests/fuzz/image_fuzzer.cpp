// Any bytes given to the picture decoder either fail or give an image of
// the size its header claims; the image then goes through the key and the
// resize filters as a texture load would take it.
#include <cstdlib>

#include "d3dx9_image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    d3dximage::Info info;
    HRESULT probe = d3dximage::ReadInfo(data, size, info);
    d3dximage::Image image;
    d3dximage::Info decoded;
    if (FAILED(d3dximage::Decode(data, size, image, &decoded))) return 0;
    if (FAILED(probe) || decoded.width != info.width || decoded.height != info.height) std::abort();
    if (image.pixels.size() != size_t(image.width) * image.height) std::abort();
    d3dximage::ApplyColourKey(image, image.pixels[0]);
    uint32_t w = d3dximage::RoundUpToPowerOfTwo(image.width) % 512 + 1;
    uint32_t h = d3dximage::RoundUpToPowerOfTwo(image.height) % 512 + 1;
    const DWORD filters[] = {D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_DEFAULT};
    d3dximage::Image sized = d3dximage::Resize(image, w, h, filters[size % 4], D3DX_FILTER_BOX);
    if (sized.pixels.size() != size_t(w) * h) std::abort();
    return 0;
}
