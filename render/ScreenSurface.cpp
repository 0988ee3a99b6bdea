#include "render/ScreenSurface.h"

#include "shell/Colours.h"

CScreenSurface::CScreenSurface() : fWidth(0.0f), fHeight(0.0f) {}

CScreenSurface::~CScreenSurface() {}

IDirect3DSurface9* CScreenSurface::LoadSurface(std::string strFile) {
    // A new picture may fail in its own right, and says so once again.
    strFileName = strFile;
    failedNotice.Rearm();

    D3DXIMAGE_INFO imageInfo;
    if (FAILED(D3DXGetImageInfoFromFileA(strFileName.c_str(), &imageInfo))) return nullptr;

    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    if (!pDevice) return nullptr;
    IDirect3DSurface9* pSurface = nullptr;
    if (FAILED(pDevice->CreateOffscreenPlainSurface(imageInfo.Width, imageInfo.Height,
                                                    D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &pSurface,
                                                    nullptr)))
        return nullptr;

    fWidth = static_cast<float>(imageInfo.Width);
    fHeight = static_cast<float>(imageInfo.Height);

    if (FAILED(D3DXLoadSurfaceFromFileA(pSurface, nullptr, nullptr, strFileName.c_str(), nullptr,
                                        D3DX_DEFAULT, 0, nullptr))) {
        // The caller never sees this surface, so nobody else would free it.
        pSurface->Release();
        return nullptr;
    }
    return pSurface;
}

void CScreenSurface::Draw(IDirect3DSurface9* pSurface) {
    IDirect3DSurface9* pBackBuffer = g_pDirectXManager->GetBackBuffer();
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    HRESULT hr = D3DERR_INVALIDCALL;
    if (pDevice && pBackBuffer)
        hr = pDevice->StretchRect(pSurface, nullptr, pBackBuffer, nullptr, D3DTEXF_NONE);
    // Once is enough: the box is modal, and the picture would fail again on
    // every frame, leaving the player no way past it.
    if (hr != D3D_OK)
        failedNotice.Show(strFileName.empty() ? "failed" : "failed: " + strFileName, "error");
    if (pBackBuffer) pBackBuffer->Release();
}
