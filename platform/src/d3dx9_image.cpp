// D3DX textures and surfaces on the Direct3D 9 interfaces: pictures are
// decoded and prepared as plain images first, then written level by level
// through LockRect in the texture's own format.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "d3d9_core.h"
#include "d3dx9_image_cache.h"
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

HRESULT LoadSurfacePicture(LPCSTR file, Image& image, d3dximage::Info& info, std::vector<uint8_t>* pBytes) {
    d3dximage::Decoded decoded = d3dximage::LoadDecoded(file, true);
    if (FAILED(decoded.hr)) return ReportPicture(file, decoded.hr);
    image = std::move(decoded.image);
    info = decoded.info;
    if (pBytes) *pBytes = std::move(decoded.bytes);
    return D3D_OK;
}

// The picture of `bytes` as D3DXLoadSurfaceFromFile writes it: its part,
// keyed, and sized to w by h.
bool MakePicture(const std::vector<uint8_t>& bytes, const RECT* srcRect, D3DCOLOR key, DWORD filter, uint32_t w,
                 uint32_t h, Image& out) {
    Image image;
    if (FAILED(d3dximage::Decode(bytes.data(), bytes.size(), image, nullptr))) return false;
    if (srcRect) {
        Image part;
        if (!d3dximage::Crop(image, *srcRect, part)) return false;
        image = std::move(part);
    }
    d3dximage::ApplyColourKey(image, key);
    out = (image.width != w || image.height != h) ? d3dximage::Resize(image, w, h, filter, kImageFilter)
                                                  : std::move(image);
    return true;
}

// Writes `image` at (x, y) of a locked area `pitch` bytes per row.
void WriteLocked(const D3DLOCKED_RECT& lr, D3DFORMAT format, uint32_t x, uint32_t y, const Image& image) {
    uint32_t bpp = d3dximage::BytesPerPixel(format);
    for (uint32_t row = 0; row < image.height; ++row) {
        uint8_t* dst = static_cast<uint8_t*>(lr.pBits) + size_t(y + row) * lr.Pitch + size_t(x) * bpp;
        const uint32_t* src = &image.pixels[size_t(row) * image.width];
        // The formats of the full-screen pictures and most textures are
        // the image's own texels: whole rows at once.
        if (format == D3DFMT_A8R8G8B8) {
            std::memcpy(dst, src, size_t(image.width) * 4);
        } else if (format == D3DFMT_X8R8G8B8) {
            for (uint32_t i = 0; i < image.width; ++i) {
                const uint32_t v = src[i] | 0xFF000000u;
                std::memcpy(dst + size_t(i) * 4, &v, 4);
            }
        } else {
            d3dximage::PackRow(format, src, image.width, dst);
        }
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
    const uint32_t w = uint32_t(r.right - r.left), h = uint32_t(r.bottom - r.top);
    // A picture of the rectangle's own size goes in as it is, with no copy.
    Image sized;
    if (source.width != w || source.height != h) sized = d3dximage::Resize(source, w, h, filter, kImageFilter);
    const Image& written = sized.pixels.empty() ? source : sized;
    D3DLOCKED_RECT lr{};
    hr = surface->LockRect(&lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!lr.pBits) {
        surface->UnlockRect();
        return E_FAIL;
    }
    WriteLocked(lr, desc.Format, uint32_t(r.left), uint32_t(r.top), written);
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

// Writes `image`, of the level's own size, into `level`.
HRESULT WriteLevelImage(IDirect3DTexture9* tex, UINT level, const D3DSURFACE_DESC& desc, const Image& image) {
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    D3DLOCKED_RECT lr{};
    HRESULT hr = tex->LockRect(level, &lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!lr.pBits) {
        tex->UnlockRect(level);
        return E_FAIL;
    }
    WriteLocked(lr, desc.Format, 0, 0, image);
    return tex->UnlockRect(level);
}

// The next level of a chain with an averaging filter, when it is exactly
// half the size along each side that is longer than one texel: each texel
// is the rounded mean of the two or four above it, which is what the
// general resize computes there, in integers.
bool HalveExactly(const Image& src, uint32_t w, uint32_t h, DWORD filter, Image& out) {
    const DWORD kind = (filter == D3DX_DEFAULT ? kMipFilter : filter) & 0xFFFF;
    if (kind != D3DX_FILTER_TRIANGLE && kind != D3DX_FILTER_BOX) return false;
    const bool halveX = src.width == 2 * w, halveY = src.height == 2 * h;
    if (!(halveX || (src.width == 1 && w == 1)) || !(halveY || (src.height == 1 && h == 1)) || !(halveX || halveY))
        return false;
    out = Image(w, h);
    auto channel = [](uint32_t texel, int shift) { return (texel >> shift) & 0xffu; };
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* r0 = &src.pixels[size_t(halveY ? 2 * y : y) * src.width];
        const uint32_t* r1 = halveY ? r0 + src.width : r0;
        for (uint32_t x = 0; x < w; ++x) {
            const size_t x0 = halveX ? 2 * size_t(x) : x, x1 = halveX ? x0 + 1 : x0;
            uint32_t texel = 0;
            for (int c = 24; c >= 0; c -= 8) {
                // Along one side only, r1 is r0 or x1 is x0.
                const uint32_t mean =
                    halveX && halveY
                        ? (channel(r0[x0], c) + channel(r0[x1], c) + channel(r1[x0], c) + channel(r1[x1], c) + 2) >> 2
                        : (channel(r0[x0], c) + channel(r1[x1], c) + 1) >> 1;
                texel |= mean << c;
            }
            out.At(x, y) = texel;
        }
    }
    return true;
}

// Writes `image` into `level`, resized to the level's size with `filter`,
// and gives back what was written.
HRESULT WriteTextureLevel(IDirect3DTexture9* tex, UINT level, const Image& image, DWORD filter, Image& written) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = tex->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    if (!HalveExactly(image, desc.Width, desc.Height, filter, written))
        written = d3dximage::Resize(image, desc.Width, desc.Height, filter, kMipFilter);
    return WriteLevelImage(tex, level, desc, written);
}

// Fills levels first+1 .. last-1, each from the one above, and adds what it
// wrote to `chain` (which holds the level `first` at its back).
HRESULT FillChain(IDirect3DTexture9* tex, UINT first, std::vector<Image>& chain, DWORD mipFilter) {
    if (mipFilter != D3DX_DEFAULT && (mipFilter & 0xFFFF) == D3DX_FILTER_NONE) return D3D_OK;
    DWORD levels = tex->GetLevelCount();
    for (UINT level = first + 1; level < levels; ++level) {
        Image next;
        HRESULT hr = WriteTextureLevel(tex, level, chain.back(), mipFilter, next);
        if (FAILED(hr)) return hr;
        chain.push_back(std::move(next));
    }
    return D3D_OK;
}

// Writes levels prepared for a texture of the same recipe; false when the
// texture's levels are not of their sizes, and nothing was written.
bool WritePrepared(IDirect3DTexture9* tex, const d3dximage::PreparedTexture& prepared, HRESULT& hr) {
    if (prepared.levels.size() > tex->GetLevelCount()) return false;
    std::vector<D3DSURFACE_DESC> descs(prepared.levels.size());
    for (UINT level = 0; level < descs.size(); ++level) {
        const Image& image = prepared.levels[level];
        if (FAILED(tex->GetLevelDesc(level, &descs[level])) || descs[level].Width != image.width ||
            descs[level].Height != image.height)
            return false;
    }
    hr = D3D_OK;
    for (UINT level = 0; level < descs.size() && SUCCEEDED(hr); ++level)
        hr = WriteLevelImage(tex, level, descs[level], prepared.levels[level]);
    return true;
}

// Fills the texture from the decoded picture: colour key, then the size
// of level 0, then the chain; and keeps the levels for the next texture of
// the same recipe when `keep` is set.
HRESULT MakeLevels(IDirect3DTexture9* tex, uint32_t w, uint32_t h, DWORD filter, DWORD mipFilter, D3DCOLOR key,
                   d3dximage::Decoded& decoded, const d3dximage::TextureRecipe& recipe, bool keep) {
    Image& image = decoded.image;
    // The key applies to the file's texels, before any filtering.
    d3dximage::ApplyColourKey(image, key);
    Image top = image.width == w && image.height == h ? std::move(image)
                                                     : d3dximage::Resize(image, w, h, filter, kImageFilter);
    image = Image{};
    D3DSURFACE_DESC desc{};
    HRESULT hr = tex->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    if (d3dximage::BytesPerPixel(desc.Format) == 0) return D3DERR_NOTAVAILABLE;
    if (top.width != desc.Width || top.height != desc.Height)
        top = d3dximage::Resize(top, desc.Width, desc.Height, D3DX_FILTER_POINT, kMipFilter);
    hr = WriteLevelImage(tex, 0, desc, top);
    if (FAILED(hr)) return hr;
    auto made = std::make_shared<d3dximage::PreparedTexture>();
    made->info = decoded.info;
    made->levels.push_back(std::move(top));
    hr = FillChain(tex, 0, made->levels, mipFilter);
    if (SUCCEEDED(hr) && keep) d3dximage::KeepPreparedTexture(decoded.bytes, recipe, std::move(made));
    return hr;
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
    // The same bytes made into a texture the same way before give the same
    // texels: those are taken instead of decoding and filtering again.
    std::vector<uint8_t> bytes;
    HRESULT hr = d3dximage::ReadWholeFile(pSrcFile, bytes);
    if (FAILED(hr)) return ReportPicture(pSrcFile, hr);
    const d3dximage::TextureRecipe recipe{Width, Height, MipLevels, Format, Filter, MipFilter, ColorKey};
    std::shared_ptr<const d3dximage::PreparedTexture> prepared = d3dximage::FindPreparedTexture(bytes, recipe);
    d3dximage::Decoded decoded;
    if (!prepared) {
        decoded = d3dximage::DecodeRead(pSrcFile, std::move(bytes), false);
        if (FAILED(decoded.hr)) return ReportPicture(pSrcFile, decoded.hr);
    }
    const d3dximage::Info& info = prepared ? prepared->info : decoded.info;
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

    IDirect3DTexture9* tex = nullptr;
    hr = pDevice->CreateTexture(w, h, levels, Usage, Format, Pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    if (!tex) return E_FAIL;
    if (!prepared || !WritePrepared(tex, *prepared, hr)) {
        // Levels of other sizes than the ones prepared are made afresh.
        if (prepared) decoded = d3dximage::DecodeRead(pSrcFile, std::move(bytes), false);
        hr = decoded.hr;
        if (SUCCEEDED(hr)) hr = MakeLevels(tex, w, h, Filter, MipFilter, ColorKey, decoded, recipe, !prepared);
    }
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
    std::vector<Image> chain(1);
    HRESULT hr = ReadTextureLevel(tex, SrcLevel, chain.back());
    if (FAILED(hr)) return hr;
    return FillChain(tex, SrcLevel, chain, Filter);
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* /*pDestPalette*/,
                                 const RECT* pDestRect, LPCSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo) {
    if (!pDestSurface || !pSrcFile || !d3dximage::IsValidFilter(Filter)) return D3DERR_INVALIDCALL;
    Image image;
    d3dximage::Info info;
    std::vector<uint8_t> bytes;
    HRESULT hr = LoadSurfacePicture(pSrcFile, image, info, &bytes);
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
    // A whole offscreen surface holding a picture keeps the file's bytes
    // instead of its pixels until they are needed: the screens the game
    // loads up front weigh their compressed size until each is first shown.
    auto* surface = dynamic_cast<platform::d3d9::Surface*>(pDestSurface);
    if (!pDestRect && surface && surface->Kind() == platform::d3d9::SurfaceKind::Offscreen && !bytes.empty()) {
        const D3DSURFACE_DESC desc = surface->Desc();
        const bool hasSrcRect = pSrcRect != nullptr;
        const RECT srcRect = hasSrcRect ? *pSrcRect : RECT{};
        surface->Defer([bytes = std::move(bytes), hasSrcRect, srcRect, ColorKey, Filter, desc](uint8_t* pBits,
                                                                                              UINT pitch) {
            Image picture;
            if (!MakePicture(bytes, hasSrcRect ? &srcRect : nullptr, ColorKey, Filter, desc.Width, desc.Height,
                             picture))
                return;
            D3DLOCKED_RECT lr{static_cast<INT>(pitch), pBits};
            WriteLocked(lr, desc.Format, 0, 0, picture);
        });
    }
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
