// The HUD text: level, score, health and flags left, drawn in red with the
// HUD font over a frame of play; and the release of the device manager's
// fonts at shutdown.
#pragma once

#include "platform/d3d9.h"

// The HUD's palette; all 0 until InitialiseHudColours. Only the red is drawn.
extern D3DCOLOR g_dwOffWhiteColour;
extern D3DCOLOR g_dwRedColour;
extern D3DCOLOR g_dwYellowColour;
extern D3DCOLOR g_dwBlueColour;
extern D3DCOLOR g_dwBlackColour;
extern D3DCOLOR g_dwGreyColour;
extern D3DCOLOR g_dwWhiteColour;

void InitialiseHudColours();
// Level at the bottom left, score at the top centre, health at the top right
// and flags at the bottom right. Draws nothing without a HUD font.
void DrawHudText(int nFlags, int nLevel);
// Releases the device manager's fonts that are still set and clears them.
void ReleaseFonts();
