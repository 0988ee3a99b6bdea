// CBitmap: a picture from a .bmp file held in an off-screen surface in
// system memory, copied unscaled and unblended onto the back buffer at a
// destination point. GDI only measures the picture; D3DX reads its pixels.
//
// The device is passed as the address of the caller's device pointer, so a
// device made or lost later is seen; a null pointer there counts as no
// device.
#pragma once

#include "platform/d3dx9.h"

class CBitmap {
public:
    CBitmap();
    virtual ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    // A rectangle of four zeros keeps the whole picture and the destination
    // point as they are; any other takes the rectangle and the point.
    HRESULT Create(const char* pszFile, D3DFORMAT format, long nLeft, long nTop, long nRight,
                   long nBottom, long nX, long nY, D3DCOLOR dwKey, IDirect3DDevice9** ppDevice);
    HRESULT LoadFromFile(const char* pszFile, IDirect3DDevice9** ppDevice);
    // The device's result; E_FAIL without a back buffer or a picture.
    HRESULT Draw(IDirect3DDevice9** ppDevice, IDirect3DSurface9* pBackBuffer);
    HRESULT SetColourKey(D3DCOLOR dwKey);

    void SetDestPoint(long nX, long nY);
    void GetDestPoint(long& nX, long& nY);
    void SetSourceRect(long nLeft, long nTop, long nRight, long nBottom);
    void GetSourceRect(long& nLeft, long& nTop, long& nRight, long& nBottom);
    void GetColourKey(D3DCOLOR& dwOut);

    IDirect3DSurface9* pSurface;
    D3DFORMAT d3dFormat;
    RECT rSource;
    POINT ptDest;
    // 0: no key.
    D3DCOLOR dwColourKey;
    // The picture's size in pixels; 0 until a picture has loaded.
    float fWidth;
    float fHeight;
};
