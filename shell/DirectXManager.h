// The Direct3D device manager: owns the Direct3D interface, the full-screen
// device, its present parameters, the scene light and the two fonts.
#pragma once

#include <string>

#include "platform/d3dx9.h"

class CDirectXManager {
public:
    // The one instance, made on first use and destroyed at exit.
    static CDirectXManager* GetInstance();

    CDirectXManager();
    ~CDirectXManager();

    // Creates Direct3D and the device (hardware vertex processing, then
    // software), the base render states, the light and the fonts. False when
    // Direct3D or the device cannot be made; a font that cannot be made is
    // reported in a message box and left null.
    bool Init(HWND hWnd);
    void SetupLight();
    // Releases the device, then Direct3D; safe to call again.
    void Release();

    void BeginFrame();
    void EndFrame();

    IDirect3DDevice9* GetDevice();
    // The caller owns the reference it gets and releases it.
    IDirect3DSurface9* GetBackBuffer();
    // An off-screen surface holding the picture in the file, or null.
    IDirect3DSurface9* LoadSurface(std::string strFileName);
    void StretchToBackBuffer(IDirect3DSurface9* pSource, RECT* pSourceRect, RECT* pDestRect);
    IDirect3DVertexBuffer9* CreateVertexBuffer(UINT nLength, DWORD dwFVF);
    void SetProjection(float fNear, float fFar);
    void SetPoint(float x, float y, float z);

    D3DPRESENT_PARAMETERS d3dpp;
    ID3DXFont* pHudFont;
    ID3DXFont* pLargeFont;
    IDirect3DDevice9* pDevice;
    IDirect3D9* pD3D;
    D3DLIGHT9 d3dLight;
    D3DXMATRIX matProjection;
    D3DXVECTOR3 vPoint;
};
