/*
 * Passes clears and fog settings to the shared device, fetching it anew on each call so that a
 * released device is noticed. Every call leaves its result in g_hr, overwriting the one before, so
 * read it straight after a false return.
 */
#include "shell/RenderStates.h"

#include <cstring>

#include "shell/Colours.h"

HRESULT g_hr = S_OK;

namespace {

const D3DCOLOR FOG_COLOUR = 0xc8ffffff;
const float FOG_DENSITY = 0.0f;
const float FOG_START = 100.0f;
const float FOG_END = 300.0f;

DWORD FloatBits(float f) {
    DWORD dw;
    // SetRenderState takes a DWORD, but Direct3D reads these states as floats. 100.0f has to
    // travel as 0x42C80000; a plain cast would send 0x64, which reads as almost 0.
    std::memcpy(&dw, &f, sizeof(dw));
    return dw;
}

// Stores the result in g_hr; without a device there is nothing to set.
bool SetState(D3DRENDERSTATETYPE state, DWORD dwValue) {
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    // A missing device reports the error Direct3D uses for an invalid call, so callers have one
    // failure path.
    g_hr = pDevice ? pDevice->SetRenderState(state, dwValue) : D3DERR_INVALIDCALL;
    return g_hr == D3D_OK;
}

}  // namespace

bool ClearScreen(D3DCOLOR colour) {
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    g_hr = pDevice ? pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0)
                   : D3DERR_INVALIDCALL;
    return g_hr == D3D_OK;
}

bool SetFogVertexMode(DWORD dwMode) { return SetState(D3DRS_FOGVERTEXMODE, dwMode); }
bool SetFogColour(D3DCOLOR colour) { return SetState(D3DRS_FOGCOLOR, colour); }
bool SetFogDensity(float fDensity) { return SetState(D3DRS_FOGDENSITY, FloatBits(fDensity)); }
bool SetFogStart(float fStart) { return SetState(D3DRS_FOGSTART, FloatBits(fStart)); }
bool SetFogEnd(float fEnd) { return SetState(D3DRS_FOGEND, FloatBits(fEnd)); }
bool EnableFog(bool bEnable) { return SetState(D3DRS_FOGENABLE, bEnable ? 1 : 0); }

bool InitialiseFog() {
    // Exponential fog depends on density alone; start and end take effect only in linear mode.
    if (!SetFogVertexMode(D3DFOG_EXP)) return false;
    if (!SetFogColour(FOG_COLOUR)) return false;
    if (!SetFogDensity(FOG_DENSITY)) return false;
    if (!SetFogStart(FOG_START)) return false;
    if (!SetFogEnd(FOG_END)) return false;
    return EnableFog(true);
}
