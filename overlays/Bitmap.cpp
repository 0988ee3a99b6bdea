/*
 * Loads a .bmp picture into a system-memory surface and copies a rectangle of it to the back
 * buffer. Create stores the format and key, then hands over to LoadFromFile, which measures the
 * file, makes a surface of that size and fills it; Draw copies rSource to ptDest. A load must
 * succeed before Draw or SetColourKey can, since both refuse while pSurface is null. Loading
 * resets the source rectangle but leaves the destination point alone.
 */
#include "overlays/Bitmap.h"

namespace {

IDirect3DDevice9* DeviceOf(IDirect3DDevice9** ppDevice) {
    return ppDevice ? *ppDevice : nullptr;
}

void ReportForFile(const char* pszMessage, const char* pszFile) {
    OutputDebugStringA(pszMessage);
    OutputDebugStringA(pszFile);
    OutputDebugStringA("\n");
}

}  // namespace

CBitmap::CBitmap()
    : pSurface(nullptr),
      d3dFormat(D3DFMT_X8R8G8B8),
      rSource{0, 0, 0, 0},
      ptDest{0, 0},
      dwColourKey(0),
      fWidth(0.0f),
      fHeight(0.0f) {}

CBitmap::~CBitmap() {
    if (pSurface) pSurface->Release();
}

HRESULT CBitmap::Create(const char* pszFile, D3DFORMAT format, long nLeft, long nTop,
                        long nRight, long nBottom, long nX, long nY, D3DCOLOR dwKey,
                        IDirect3DDevice9** ppDevice) {
    if (!DeviceOf(ppDevice)) return E_FAIL;
    // Both are set before the load, because LoadFromFile makes the surface in d3dFormat and keys
    // the pixels with dwColourKey.
    d3dFormat = format;
    dwColourKey = dwKey;
    if (FAILED(LoadFromFile(pszFile, ppDevice))) return E_FAIL;
    if (nLeft == 0 && nTop == 0 && nRight == 0 && nBottom == 0) return S_OK;
    SetSourceRect(nLeft, nTop, nRight, nBottom);
    SetDestPoint(nX, nY);
    return S_OK;
}

HRESULT CBitmap::LoadFromFile(const char* pszFile, IDirect3DDevice9** ppDevice) {
    IDirect3DDevice9* pDevice = DeviceOf(ppDevice);
    if (!pDevice || !pszFile) return E_FAIL;

    // The old picture goes first; until the new one is in, there is none.
    if (pSurface) {
        pSurface->Release();
        pSurface = nullptr;
    }
    fWidth = 0.0f;
    fHeight = 0.0f;

    HANDLE hBitmap =
        LoadImageA(nullptr, pszFile, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!hBitmap) {
        ReportForFile("Unable to load the following bitmap using GDI:\n", pszFile);
        return E_FAIL;
    }
    BITMAP Bitmap;
    ZeroMemory(&Bitmap, sizeof Bitmap);
    const int nGot = GetObjectA(hBitmap, sizeof Bitmap, &Bitmap);
    // Only the measurements in Bitmap are needed from here on, so the GDI object goes before an
    // early return below could leak it.
    DeleteObject(hBitmap);
    if (nGot == 0 || Bitmap.bmWidth <= 0 || Bitmap.bmHeight <= 0) {
        ReportForFile("Unable to load the following bitmap using GDI:\n", pszFile);
        return E_FAIL;
    }

    if (FAILED(pDevice->CreateOffscreenPlainSurface(Bitmap.bmWidth, Bitmap.bmHeight, d3dFormat,
                                                    D3DPOOL_SYSTEMMEM, &pSurface, nullptr))) {
        pSurface = nullptr;
        ReportForFile("Unable to create a new surface for the following bitmap:\n", pszFile);
        return E_FAIL;
    }

    // The surface has the picture's own size, so no filter is needed; pixels equal to a non-zero
    // key become transparent black.
    if (FAILED(D3DXLoadSurfaceFromFileA(pSurface, nullptr, nullptr, pszFile, nullptr,
                                        D3DX_FILTER_NONE, dwColourKey, nullptr))) {
        // A surface without the picture would be copied as garbage.
        pSurface->Release();
        pSurface = nullptr;
        ReportForFile("Could not load the following bitmap to a surface:\n", pszFile);
        return E_FAIL;
    }

    rSource = {0, 0, Bitmap.bmWidth, Bitmap.bmHeight};
    fWidth = static_cast<float>(Bitmap.bmWidth);
    fHeight = static_cast<float>(Bitmap.bmHeight);
    return S_OK;
}

// UpdateSurface neither converts, stretches nor clips: d3dFormat must match the back buffer's
// format, and the rectangle must fit at ptDest. A picture 200 pixels wide on a 1024-pixel buffer
// can stand at x = 824 at most.
HRESULT CBitmap::Draw(IDirect3DDevice9** ppDevice, IDirect3DSurface9* pBackBuffer) {
    IDirect3DDevice9* pDevice = DeviceOf(ppDevice);
    if (!pBackBuffer || !pSurface || !pDevice) return E_FAIL;
    return pDevice->UpdateSurface(pSurface, &rSource, pBackBuffer, &ptDest);
}

// Works on the pixels in memory and does not read the file again, so colours an earlier key
// removed do not come back. The key is kept even if D3DX fails, and a later LoadFromFile uses it.
HRESULT CBitmap::SetColourKey(D3DCOLOR dwKey) {
    if (!pSurface) return E_FAIL;
    dwColourKey = dwKey;
    if (FAILED(D3DXLoadSurfaceFromSurface(pSurface, nullptr, nullptr, pSurface, nullptr, nullptr,
                                          D3DX_FILTER_NONE, dwKey))) {
        OutputDebugStringA("Could not set the colour key on an existing CBitmap\n");
        return E_FAIL;
    }
    return S_OK;
}

void CBitmap::SetDestPoint(long nX, long nY) {
    ptDest.x = static_cast<LONG>(nX);
    ptDest.y = static_cast<LONG>(nY);
}

void CBitmap::GetDestPoint(long& nX, long& nY) {
    nX = ptDest.x;
    nY = ptDest.y;
}

void CBitmap::SetSourceRect(long nLeft, long nTop, long nRight, long nBottom) {
    rSource = {static_cast<LONG>(nLeft), static_cast<LONG>(nTop), static_cast<LONG>(nRight),
               static_cast<LONG>(nBottom)};
}

void CBitmap::GetSourceRect(long& nLeft, long& nTop, long& nRight, long& nBottom) {
    nLeft = rSource.left;
    nTop = rSource.top;
    nRight = rSource.right;
    nBottom = rSource.bottom;
}

void CBitmap::GetColourKey(D3DCOLOR& dwOut) { dwOut = dwColourKey; }
