/*
 * Brings up Direct3D 9 and a full-screen device, then lends that device to the rest of the program
 * for frames, surfaces, buffers and transforms. Init comes first: it fills the present parameters,
 * creates the device, sets the base states and hands over to SetupLight. A frame is drawn between
 * BeginFrame and EndFrame. The null state of pDevice is the shared sign that there is no device,
 * and the drawing and creation helpers turn back on it.
 */
#include "shell/DirectXManager.h"

#include <cfloat>
#include <cmath>

namespace {

const D3DCOLOR FRAME_CLEAR_COLOUR = 0xff373737;

// Both fonts share everything but their height and face.
ID3DXFont* CreateFontOrWarn(IDirect3DDevice9* pDevice, INT nHeight, LPCSTR szFace) {
    ID3DXFont* pFont = nullptr;
    if (FAILED(D3DXCreateFontA(pDevice, nHeight, 0, FW_THIN, 0, FALSE, DEFAULT_CHARSET,
                               OUT_OUTLINE_PRECIS, DEFAULT_QUALITY, 0, szFace, &pFont))) {
        // A missing font is not fatal: the user is told, the caller stores null and Init carries
        // on.
        MessageBoxA(nullptr, "Can't create font information", "Error", MB_OK);
        pFont = nullptr;
    }
    return pFont;
}

}  // namespace

CDirectXManager* CDirectXManager::GetInstance() {
    static CDirectXManager instance;
    return &instance;
}

CDirectXManager::CDirectXManager() : pHudFont(nullptr), pDevice(nullptr), pD3D(nullptr) {}

CDirectXManager::~CDirectXManager() {}

bool CDirectXManager::Init(HWND hWnd) {
    pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!pD3D) return false;

    ZeroMemory(&d3dpp, sizeof(d3dpp));
    d3dpp.BackBufferWidth = 1024;
    d3dpp.BackBufferHeight = 768;
    // LoadSurface creates its pictures in this same format, so StretchRect to the back buffer
    // needs no colour conversion.
    d3dpp.BackBufferFormat = D3DFMT_X8R8G8B8;
    d3dpp.BackBufferCount = 1;
    d3dpp.MultiSampleType = D3DMULTISAMPLE_NONE;
    d3dpp.MultiSampleQuality = 0;
    d3dpp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    d3dpp.hDeviceWindow = hWnd;
    d3dpp.Windowed = FALSE;
    // Direct3D creates and attaches the depth buffer itself. The Z clear in BeginFrame and the
    // ZENABLE state below both depend on it.
    d3dpp.EnableAutoDepthStencil = TRUE;
    d3dpp.AutoDepthStencilFormat = D3DFMT_D16;
    d3dpp.Flags = 0;
    // Reads Windowed, so it has to come after that assignment. Full screen asks for 200 Hz; a
    // windowed device must be given 0.
    d3dpp.FullScreen_RefreshRateInHz = d3dpp.Windowed ? 0 : 200;
    d3dpp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;

    pDevice = nullptr;
    if (FAILED(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                  D3DCREATE_HARDWARE_VERTEXPROCESSING, &d3dpp, &pDevice))) {
        pDevice = nullptr;
        // Second attempt with the same parameters, for adapters that cannot process vertices in
        // hardware. Only when this fails too does Init give up.
        if (FAILED(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &d3dpp, &pDevice))) {
            pDevice = nullptr;
            return false;
        }
    }

    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    // Scaling in a world matrix also scales the normals, which would brighten or darken lit
    // models; this restores them to unit length.
    pDevice->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);

    // Needs the device to exist. It also switches lighting back on, so the FALSE set above does
    // not last beyond Init.
    SetupLight();

    pHudFont = CreateFontOrWarn(pDevice, 25, "Jedi Solid");
    pLargeFont = CreateFontOrWarn(pDevice, 35, "Times New Roman");
    return true;
}

void CDirectXManager::SetupLight() {
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    // Black global ambient adds nothing, which leaves the light's own 0.3 as the ambient
    // contribution.
    pDevice->SetRenderState(D3DRS_AMBIENT, 0xff000000);

    ZeroMemory(&d3dLight, sizeof(d3dLight));
    d3dLight.Type = D3DLIGHT_DIRECTIONAL;
    d3dLight.Diffuse.r = 1.0f;
    d3dLight.Diffuse.g = 1.0f;
    d3dLight.Diffuse.b = 1.0f;
    d3dLight.Ambient.r = 0.3f;
    d3dLight.Ambient.g = 0.3f;
    d3dLight.Ambient.b = 0.3f;
    D3DXVECTOR3 vDir(0.3f, -10.0f, 10.0f);
    // Direction should be a unit vector. The length here is about 14.15, giving roughly (0.02,
    // -0.71, 0.71): downwards and forwards at about 45 degrees. D3DX allows the output to be the
    // input.
    D3DXVec3Normalize(&vDir, &vDir);
    d3dLight.Direction = vDir;
    // The largest range Direct3D 9 accepts. A directional light has no position and is not limited
    // by it.
    d3dLight.Range = std::sqrt(FLT_MAX);

    pDevice->SetLight(0, &d3dLight);
    pDevice->LightEnable(0, TRUE);
}

// The device goes before the interface that created it. Nulling each pointer makes a second call
// do nothing and makes later frame calls return early.
void CDirectXManager::Release() {
    if (pDevice) {
        pDevice->Release();
        pDevice = nullptr;
    }
    if (pD3D) {
        pD3D->Release();
        pD3D = nullptr;
    }
}

void CDirectXManager::BeginFrame() {
    if (!pDevice) return;
    // Depth 1.0 is the far plane, so the first thing drawn at a pixel passes the depth test.
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, FRAME_CLEAR_COLOUR, 1.0f, 0);
    pDevice->BeginScene();
}

void CDirectXManager::EndFrame() {
    // Only reached after a successful Init, but a released device must not
    // be touched either.
    if (!pDevice) return;
    // The scene has to be closed before Present shows it. The four nulls present the whole back
    // buffer to the device window.
    pDevice->EndScene();
    pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

IDirect3DDevice9* CDirectXManager::GetDevice() { return pDevice; }

IDirect3DSurface9* CDirectXManager::GetBackBuffer() {
    if (!pDevice) return nullptr;
    IDirect3DSurface9* pBackBuffer = nullptr;
    if (FAILED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer))) return nullptr;
    return pBackBuffer;
}

IDirect3DSurface9* CDirectXManager::LoadSurface(std::string strFileName) {
    if (!pDevice) return nullptr;
    D3DXIMAGE_INFO imageInfo;
    // The size is read first so that the surface matches the picture and the load below does not
    // have to scale it.
    if (FAILED(D3DXGetImageInfoFromFileA(strFileName.c_str(), &imageInfo))) return nullptr;

    IDirect3DSurface9* pSurface = nullptr;
    // StretchRect needs its source in the default pool. Such surfaces do not survive a device
    // reset and have to be released before one.
    if (FAILED(pDevice->CreateOffscreenPlainSurface(imageInfo.Width, imageInfo.Height,
                                                    D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &pSurface,
                                                    nullptr)))
        return nullptr;

    if (FAILED(D3DXLoadSurfaceFromFileA(pSurface, nullptr, nullptr, strFileName.c_str(), nullptr,
                                        D3DX_DEFAULT, 0, nullptr))) {
        // Nobody else holds the empty surface.
        pSurface->Release();
        return nullptr;
    }
    return pSurface;
}

void CDirectXManager::StretchToBackBuffer(IDirect3DSurface9* pSource, RECT* pSourceRect,
                                          RECT* pDestRect) {
    // This lookup also covers a missing device, as it then yields null. The reference it returns
    // is given back after the copy. A null rectangle stands for the whole surface.
    IDirect3DSurface9* pBackBuffer = GetBackBuffer();
    if (!pBackBuffer) return;
    pDevice->StretchRect(pSource, pSourceRect, pBackBuffer, pDestRect, D3DTEXF_NONE);
    pBackBuffer->Release();
}

// The caller owns the buffer and gets null on failure. Being in the default pool, it too has to be
// released before a device reset.
IDirect3DVertexBuffer9* CDirectXManager::CreateVertexBuffer(UINT nLength, DWORD dwFVF) {
    if (!pDevice) return nullptr;
    IDirect3DVertexBuffer9* pVertexBuffer = nullptr;
    if (FAILED(pDevice->CreateVertexBuffer(nLength, 0, dwFVF, D3DPOOL_DEFAULT, &pVertexBuffer,
                                           nullptr)))
        return nullptr;
    return pVertexBuffer;
}

void CDirectXManager::SetProjection(float fNear, float fFar) {
    // A 45-degree vertical field of view with an aspect ratio of 1. The matrix is stored even when
    // there is no device to receive it.
    D3DXMatrixPerspectiveFovLH(&matProjection, D3DX_PI / 4.0f, 1.0f, fNear, fFar);
    if (pDevice) pDevice->SetTransform(D3DTS_PROJECTION, &matProjection);
}

void CDirectXManager::SetPoint(float x, float y, float z) {
    vPoint.x = x;
    vPoint.y = y;
    vPoint.z = z;
}
