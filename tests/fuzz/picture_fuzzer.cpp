// Any bytes as a picture file, through the four ways the game loads one:
// a texture from the file, a texture from the file with the sprites'
// settings and colour key, a surface the size D3DX reads from the file's
// header, and the GDI bitmap path (LoadImageA and GetObjectA measure it, a
// surface of that size takes its pixels). Each load fails and hands out
// nothing, or gives a texture or surface of the size the header claims;
// a file D3DX cannot measure never loads; releasing everything leaves
// nothing alive on the device.
#include "fuzz_device.h"
#include "platform/d3dx9.h"
#include "platform/win32.h"

namespace {

uint32_t PowerOfTwoAtLeast(uint32_t n) {
    uint32_t p = 1;
    while (p < n) p <<= 1;
    return p;
}

// A texture that loaded: its top level is the picture's size rounded up to
// powers of two (both texture calls ask D3DX for its default size).
void CheckTexture(IDirect3DTexture9* pTexture, bool bMeasured, const D3DXIMAGE_INFO& info) {
    REQUIRE(bMeasured);
    D3DSURFACE_DESC desc;
    REQUIRE(SUCCEEDED(pTexture->GetLevelDesc(0, &desc)));
    REQUIRE(desc.Width == PowerOfTwoAtLeast(info.Width) && desc.Height == PowerOfTwoAtLeast(info.Height));
    pTexture->Release();
}

// Loads the file into a new system-memory surface of w by h.
void LoadIntoSurface(IDirect3DDevice9* pDevice, const char* szPath, UINT w, UINT h, D3DFORMAT format,
                     DWORD dwFilter, D3DCOLOR dwKey, bool bMeasured) {
    IDirect3DSurface9* pSurface = nullptr;
    if (FAILED(pDevice->CreateOffscreenPlainSurface(w, h, format, D3DPOOL_SYSTEMMEM, &pSurface, nullptr))) return;
    D3DXIMAGE_INFO loaded;
    if (SUCCEEDED(D3DXLoadSurfaceFromFileA(pSurface, nullptr, nullptr, szPath, nullptr, dwFilter, dwKey, &loaded)))
        REQUIRE(bMeasured);
    pSurface->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* pDevice = fuzzsupport::Device();
    const unsigned nLiveBefore = fuzzsupport::LiveObjects();
    const std::string path = fuzzsupport::WriteInput("picture", data, size);
    const char* szPath = path.c_str();
    // The key the game gives its sprites, or one taken from the file's bytes.
    const D3DCOLOR dwKey = size % 2 ? 0xff000000u : (size >= 4 ? 0xff000000u | (data[size - 1] * 0x010101u) : 0);

    D3DXIMAGE_INFO info = {};
    const bool bMeasured = SUCCEEDED(D3DXGetImageInfoFromFileA(szPath, &info));
    if (bMeasured) REQUIRE(info.Width > 0 && info.Height > 0);

    IDirect3DTexture9* pTexture = nullptr;
    if (SUCCEEDED(D3DXCreateTextureFromFileA(pDevice, szPath, &pTexture))) CheckTexture(pTexture, bMeasured, info);
    else REQUIRE(pTexture == nullptr);

    pTexture = nullptr;
    D3DXIMAGE_INFO fromFile = {};
    if (SUCCEEDED(D3DXCreateTextureFromFileExA(pDevice, szPath, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               D3DUSAGE_RENDERTARGET, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                               D3DX_DEFAULT, D3DX_DEFAULT, dwKey, &fromFile, nullptr,
                                               &pTexture))) {
        REQUIRE(fromFile.Width == info.Width && fromFile.Height == info.Height);
        CheckTexture(pTexture, bMeasured, info);
    } else {
        REQUIRE(pTexture == nullptr);
    }

    // The full-screen pictures: a surface the size of the file's picture.
    if (bMeasured) LoadIntoSurface(pDevice, szPath, info.Width, info.Height, D3DFMT_X8R8G8B8, D3DX_DEFAULT, 0, true);

    // The bitmaps: GDI measures the file, D3DX reads it unscaled.
    HANDLE hBitmap = LoadImageA(nullptr, szPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (hBitmap) {
        BITMAP bm = {};
        REQUIRE(GetObjectA(hBitmap, sizeof bm, &bm) == int(sizeof bm));
        REQUIRE(DeleteObject(hBitmap) == TRUE);
        REQUIRE(bm.bmWidth > 0 && bm.bmHeight > 0 && bm.bmWidth <= 8192 && bm.bmHeight <= 8192);
        if (bMeasured) REQUIRE(UINT(bm.bmWidth) == info.Width && UINT(bm.bmHeight) == info.Height);
        const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_A8R8G8B8};
        LoadIntoSurface(pDevice, szPath, UINT(bm.bmWidth), UINT(bm.bmHeight), formats[size % 3], D3DX_FILTER_NONE,
                        dwKey, bMeasured);
    }

    REQUIRE(fuzzsupport::LiveObjects() == nLiveBefore);
    return 0;
}
