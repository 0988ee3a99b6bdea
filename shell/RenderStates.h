// Clearing the frame and the fixed-function fog, on the device manager's
// device. Each answers true exactly when the device call returned D3D_OK.
#pragma once

#include "platform/d3d9.h"

// The result of the last device call made here.
extern HRESULT g_hr;

bool ClearScreen(D3DCOLOR colour);
bool SetFogVertexMode(DWORD dwMode);
bool SetFogColour(D3DCOLOR colour);
// Float states travel as the bit pattern of the float.
bool SetFogDensity(float fDensity);
bool SetFogStart(float fStart);
bool SetFogEnd(float fEnd);
bool EnableFog(bool bEnable);
// Exponential vertex fog, white, density 0 (so nothing is fogged yet), start
// 100 and end 300, enabled; stops at the first step that fails.
bool InitialiseFog();
