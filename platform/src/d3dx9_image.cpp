// D3DX textures and surfaces on the Direct3D 9 interfaces: pictures are
// decoded and prepared as plain images first, then written level by level
// through LockRect in the texture's own format.
#include <algorithm>
#include <vector>

#include "d3dx9_image_decode.h"
#include "failed_files.h"
#include "platform/d3dx9tex.h"

using d3dximage::Image;

namespace {

constexpr DWORD kImageFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
constexpr DWORD kMipFilter = D3DX_FILTER_BOX;

// Names a picture file that could not be used.
HRESULT ReportPicture(LPCSTR file, HRESULT hr) {
    if (FAILED(hr)) platform::detail::ReportFailedFile(file, "not a BMP/TGA/JPEG file");
    return hr;
}

HRESULT LoadPicture(LPCSTR file, Image& image, d3dximage::Info& info) {
    std::vector<uint8_t> bytes;
    HRESULT hr = d3dximage::ReadWholeFile(file, bytes);
    if (FAILED(hr)) return ReportPicture(file, hr);
    return ReportPicture(file, d3dximage::Decode(bytes.data(), bytes.size(), image, &info));
}

// Writes `image` at (x, y) of a locked area `pitch` bytes per row.
void WriteLocked(const D3DLOCKED_RECT& lr, D3DFORMAT format, uint32_t x, uint32_t y, const Image& image) {
    uint32_t bpp = d3dximage::BytesPerPixel(format);
    for (uint32_t row = 0; row < image.height; ++row) {
        uint8_t* dst = static_cast<uint8_t*>(lr.pBits) + size_t(y + row) * lr.Pitch + size_t(x) * bpp;
        d3dximage::PackRow(format, &image.pixels[size_t(row) * image.width], image.width, dst);
    }
}

void ReadLocked(const D3DLOCKED_RECT& lr, D3DFORMAT format, uint32_t x, uint32_t y, Image& image) {
    uint32_t bpp = d3dximage::BytesPerPixel(format);
    for (uint32_t row = 0; row < image.height; ++row) {
        const uint8_t* src = static_cast<const uint8_t*>(lr.pBits) + size_t(y + row) * lr.Pitch + size_t(x) * bpp;
        d3dximage::UnpackRow(format, src, image.width, &image.pixels[size_t(row) * image.width]);
    }
}

// The whole surface is locked and the rectangle addressed by hand, so the
// result does not depend on how a backend treats a locked sub-rectangle.
bool ResolveRect(const D3DSURFACE_DESC& desc, const RECT* rect, RECT& out) {
    out = rect ? *rect : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom &&
           uint32_t(out.right) <= desc.Width && uint32_t(out.bottom) <= desc.Height;
}

HRESULT WriteSurface(IDirect3DSurface9* surface, const RECT* destRect, const Image& source, DWORD filter) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = surface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    RECT r;
    if (!ResolveRect(desc, destRect, r)) return D3DERR_INVALIDCALL;
    Image sized = d3dximage::Resize(source, uint32_t(r.right - r.left), uint32_t(r.bottom - r.top), filter, kImageFilter);
    D3DLOCKED_RECT lr{};
    hr = surface->LockRect(&lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!lr.pBits) {
        surface->UnlockRect();
        return E_FAIL;
    }
    WriteLocked(lr, desc.Format, uint32_t(r.left), uint32_t(r.top), sized);
    return surface->UnlockRect();
}

HRESULT ReadTextureLevel(IDirect3DTexture9* tex, UINT level, Image& out) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = tex->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    D3DLOCKED_RECT lr{};
    hr = tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    if (!lr.pBits) {
        tex->UnlockRect(level);
        return E_FAIL;
    }
    out = Image(desc.Width, desc.Height);
    ReadLocked(lr, desc.Format, 0, 0, out);
    return tex->UnlockRect(level);
}

// Writes `image` into `level`, resized to the level's size with `filter`.
HRESULT WriteTextureLevel(IDirect3DTexture9* tex, UINT level, const Image& image, DWORD filter, Image* written) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = tex->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    Image sized = d3dximage::Resize(image, desc.Width, desc.Height, filter, kMipFilter);
    D3DLOCKED_RECT lr{};
    hr = tex->LockRect(level, &lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!lr.pBits) {
        tex->UnlockRect(level);
        return E_FAIL;
    }
    WriteLocked(lr, desc.Format, 0, 0, sized);
    hr = tex->UnlockRect(level);
    if (written) *written = std::move(sized);
    return hr;
}

// Fills levels first+1 .. last-1, each from the one above.
HRESULT FillChain(IDirect3DTexture9* tex, UINT first, Image top, DWORD mipFilter) {
    if (mipFilter != D3DX_DEFAULT && (mipFilter & 0xFFFF) == D3DX_FILTER_NONE) return D3D_OK;
    DWORD levels = tex->GetLevelCount();
    for (UINT level = first + 1; level < levels; ++level) {
        Image next;
        HRESULT hr = WriteTextureLevel(tex, level, top, mipFilter, &next);
        if (FAILED(hr)) return hr;
        top = std::move(next);
    }
    return D3D_OK;
}

uint32_t ChooseSize(UINT requested, uint32_t fileSize) {
    if (requested == 0 || requested == D3DX_DEFAULT) return d3dximage::RoundUpToPowerOfTwo(fileSize);
    if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return fileSize;
    return requested;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
    if (!pSrcFile || !pSrcInfo) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    HRESULT hr = d3dximage::ReadWholeFile(pSrcFile, bytes);
    if (FAILED(hr)) return ReportPicture(pSrcFile, hr);
    d3dximage::Info info;
    hr = ReportPicture(pSrcFile, d3dximage::ReadInfo(bytes.data(), bytes.size(), info));
    if (FAILED(hr)) return hr;
    d3dximage::FillImageInfo(info, pSrcInfo);
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, IDirect3DTexture9** ppTexture) {
    return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                        nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* /*pPalette*/, IDirect3DTexture9** ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    if (!pDevice || !pSrcFile || !ppTexture || !d3dximage::IsValidFilter(Filter) ||
        !d3dximage::IsValidFilter(MipFilter))
        return D3DERR_INVALIDCALL;
    Image image;
    d3dximage::Info info;
    HRESULT hr = LoadPicture(pSrcFile, image, info);
    if (FAILED(hr)) return hr;
    d3dximage::FillImageInfo(info, pSrcInfo);

    uint32_t w = ChooseSize(Width, info.width), h = ChooseSize(Height, info.height);
    if (w > d3dximage::kMaxSide || h > d3dximage::kMaxSide) return D3DERR_INVALIDCALL;
    uint32_t chain = d3dximage::FullChainLevels(w, h);
    uint32_t levels = (MipLevels == 0 || MipLevels == D3DX_DEFAULT) ? chain
                      : MipLevels == D3DX_FROM_FILE                 ? 1
                                                                    : std::min<uint32_t>(MipLevels, chain);
    // A colour key needs somewhere to put its transparency.
    if (Format == D3DFMT_UNKNOWN) Format = (info.hasAlpha || ColorKey != 0) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (d3dximage::BytesPerPixel(Format) == 0) return D3DERR_NOTAVAILABLE;

    // The key applies to the file's texels, before any filtering.
    d3dximage::ApplyColourKey(image, ColorKey);
    Image top = d3dximage::Resize(image, w, h, Filter, kImageFilter);
    image = Image{};

    IDirect3DTexture9* tex = nullptr;
    hr = pDevice->CreateTexture(w, h, levels, Usage, Format, Pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    if (!tex) return E_FAIL;
    Image written;
    hr = WriteTextureLevel(tex, 0, top, D3DX_FILTER_POINT, &written);
    if (SUCCEEDED(hr)) hr = FillChain(tex, 0, std::move(written), MipFilter);
    if (FAILED(hr)) {
        tex->Release();
        return hr;
    }
    *ppTexture = tex;
    return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
    uint32_t w = (Width == 0 || Width == D3DX_DEFAULT) ? 256 : Width;
    uint32_t h = (Height == 0 || Height == D3DX_DEFAULT) ? 256 : Height;
    if (w > d3dximage::kMaxSide || h > d3dximage::kMaxSide) return D3DERR_INVALIDCALL;
    uint32_t chain = d3dximage::FullChainLevels(w, h);
    uint32_t levels = (MipLevels == 0 || MipLevels == D3DX_DEFAULT) ? chain : std::min<uint32_t>(MipLevels, chain);
    if (Format == D3DFMT_UNKNOWN) Format = D3DFMT_A8R8G8B8;
    IDirect3DTexture9* tex = nullptr;
    HRESULT hr = pDevice->CreateTexture(w, h, levels, Usage, Format, Pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    if (!tex) return E_FAIL;
    *ppTexture = tex;
    return D3D_OK;
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* pBaseTexture, const PALETTEENTRY* /*pPalette*/, UINT SrcLevel,
                          DWORD Filter) {
    auto* tex = dynamic_cast<IDirect3DTexture9*>(pBaseTexture);
    if (!tex || !d3dximage::IsValidFilter(Filter)) return D3DERR_INVALIDCALL;
    if (SrcLevel == D3DX_DEFAULT) SrcLevel = 0;
    if (SrcLevel >= tex->GetLevelCount()) return D3DERR_INVALIDCALL;
    Image top;
    HRESULT hr = ReadTextureLevel(tex, SrcLevel, top);
    if (FAILED(hr)) return hr;
    return FillChain(tex, SrcLevel, std::move(top), Filter);
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* /*pDestPalette*/,
                                 const RECT* pDestRect, LPCSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
    if (!pDestSurface || !pSrcFile || !d3dximage::IsValidFilter(Filter)) return D3DERR_INVALIDCALL;
    Image image;
    d3dximage::Info info;
    HRESULT hr = LoadPicture(pSrcFile, image, info);
    if (FAILED(hr)) return hr;
    if (pSrcRect) {
        Image part;
        if (!d3dximage::Crop(image, *pSrcRect, part)) return D3DERR_INVALIDCALL;
        image = std::move(part);
    }
    d3dximage::ApplyColourKey(image, ColorKey);
    hr = WriteSurface(pDestSurface, pDestRect, image, Filter);
    if (FAILED(hr)) return hr;
    d3dximage::FillImageInfo(info, pSrcInfo);
    return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* /*pDestPalette*/,
                                   const RECT* pDestRect, IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* /*pSrcPalette*/, const RECT* pSrcRect, DWORD Filter,
                                   D3DCOLOR ColorKey) {
    if (!pDestSurface || !pSrcSurface || !d3dximage::IsValidFilter(Filter)) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT hr = pSrcSurface->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    RECT r;
    if (!ResolveRect(desc, pSrcRect, r)) return D3DERR_INVALIDCALL;
    // The source is copied out and unlocked before the destination is
    // locked, so a surface can be loaded from itself.
    Image image(uint32_t(r.right - r.left), uint32_t(r.bottom - r.top));
    D3DLOCKED_RECT lr{};
    hr = pSrcSurface->LockRect(&lr, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr)) return hr;
    if (!lr.pBits) {
        pSrcSurface->UnlockRect();
        return E_FAIL;
    }
    ReadLocked(lr, desc.Format, uint32_t(r.left), uint32_t(r.top), image);
    hr = pSrcSurface->UnlockRect();
    if (FAILED(hr)) return hr;
    d3dximage::ApplyColourKey(image, ColorKey);
    return WriteSurface(pDestSurface, pDestRect, image, Filter);
}
