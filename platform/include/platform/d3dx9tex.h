// D3DX 9 textures and surfaces: picture files (BMP, TGA, JPEG) loaded into
// Direct3D textures and surfaces, with resizing, colour keys and mip chains.
#pragma once

#include "platform/d3d9.h"

// ---------------------------------------------------------------- results
#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)
#endif

// ---------------------------------------------------------------- sizes and filters
// As a width, height or level count: let D3DX choose (sizes from the file
// rounded up to powers of two, a full mip chain).
#define D3DX_DEFAULT ((UINT)-1)
// As a width or height: the file's own size, not rounded.
#define D3DX_DEFAULT_NONPOW2 ((UINT)-2)
// As a width, height or level count: exactly what the file holds.
#define D3DX_FROM_FILE ((UINT)-3)

#define D3DX_FILTER_NONE (1 << 0)
#define D3DX_FILTER_POINT (2 << 0)
#define D3DX_FILTER_LINEAR (3 << 0)
#define D3DX_FILTER_TRIANGLE (4 << 0)
#define D3DX_FILTER_BOX (5 << 0)
#define D3DX_FILTER_MIRROR_U (1 << 16)
#define D3DX_FILTER_MIRROR_V (2 << 16)
#define D3DX_FILTER_MIRROR_W (4 << 16)
#define D3DX_FILTER_MIRROR (7 << 16)
#define D3DX_FILTER_DITHER (1 << 19)
#define D3DX_FILTER_DITHER_DIFFUSION (2 << 19)
#define D3DX_FILTER_SRGB_IN (1 << 21)
#define D3DX_FILTER_SRGB_OUT (2 << 21)
#define D3DX_FILTER_SRGB (3 << 21)

// ---------------------------------------------------------------- image description
enum D3DXIMAGE_FILEFORMAT {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

// ---------------------------------------------------------------- calls
// A file that is missing or unreadable gives D3DERR_NOTAVAILABLE; one that
// is empty, truncated or corrupt gives D3DXERR_INVALIDDATA. On failure no
// object is handed out.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo);

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile,
                                   IDirect3DTexture9** ppTexture);

// Width and Height: a size, D3DX_DEFAULT (or 0) for the file's size rounded
// up to a power of two, D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE for the
// file's size. MipLevels: a count, D3DX_DEFAULT (or 0) for a full chain,
// D3DX_FROM_FILE for one level. Format D3DFMT_UNKNOWN: the file's, with
// alpha when it has alpha or a colour key is given. ColorKey: a 32-bit ARGB
// value (alpha counts) whose texels become transparent black; 0 for none.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width,
                                     UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                     D3DPOOL Pool, DWORD Filter, DWORD MipFilter,
                                     D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);

HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels,
                          DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture);

// Fills every level below SrcLevel from the one above it.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* pBaseTexture, const PALETTEENTRY* pPalette,
                          UINT SrcLevel, DWORD Filter);

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* pDestSurface,
                                 const PALETTEENTRY* pDestPalette, const RECT* pDestRect,
                                 LPCSTR pSrcFile, const RECT* pSrcRect, DWORD Filter,
                                 D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo);

// Source and destination may be the same surface.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* pDestSurface,
                                   const PALETTEENTRY* pDestPalette, const RECT* pDestRect,
                                   IDirect3DSurface9* pSrcSurface,
                                   const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect,
                                   DWORD Filter, D3DCOLOR ColorKey);
