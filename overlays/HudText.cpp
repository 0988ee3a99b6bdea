#include "overlays/HudText.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "shell/Colours.h"

D3DCOLOR g_dwOffWhiteColour = 0;
D3DCOLOR g_dwRedColour = 0;
D3DCOLOR g_dwYellowColour = 0;
D3DCOLOR g_dwBlueColour = 0;
D3DCOLOR g_dwBlackColour = 0;
D3DCOLOR g_dwGreyColour = 0;
D3DCOLOR g_dwWhiteColour = 0;

void InitialiseHudColours() {
    g_dwOffWhiteColour = 0xfffffafa;
    g_dwRedColour = 0xffff0000;
    g_dwYellowColour = 0xffffff00;
    g_dwBlueColour = 0xff0000ff;
    g_dwBlackColour = 0xff000000;
    g_dwGreyColour = 0xffcdc9c9;
    g_dwWhiteColour = 0xffffffff;
}

void DrawHudText(int nFlags, int nLevel) {
    // The font is left null when it could not be made, and cleared at shutdown.
    ID3DXFont* pFont = g_pDirectXManager->pHudFont;
    if (!pFont) return;

    // Each box is the font's 25 pixels high; text wider than its box is cut.
    RECT rLevel = {10, 728, 1024, 753};
    char tLevel[100];
    std::snprintf(tLevel, sizeof tLevel, "Level: %d", nLevel);
    pFont->DrawTextA(nullptr, tLevel, -1, &rLevel, 0, g_dwRedColour);

    // Score and health belong to the player's tank; without one there are none.
    if (g_pPlayerTank) {
        RECT rScore = {462, 60, 762, 85};
        std::stringstream ss1;
        ss1 << "Score: " << g_pPlayerTank->nScore;
        const std::string strScore = ss1.str();
        pFont->DrawTextA(nullptr, strScore.c_str(), -1, &rScore, 0, g_dwRedColour);

        RECT rTHealth = {618, 25, 1018, 50};
        std::stringstream ss3;
        ss3 << g_pPlayerTank->fHealth;
        const std::string strHealth = ss3.str();
        pFont->DrawTextA(nullptr, strHealth.c_str(), -1, &rTHealth, 0, g_dwRedColour);
    }

    RECT rFlag = {874, 728, 1024, 753};
    char tflag[100];
    std::snprintf(tflag, sizeof tflag, "Flags: %d", nFlags);
    pFont->DrawTextA(nullptr, tflag, -1, &rFlag, 0, g_dwRedColour);
}

void ReleaseFonts() {
    if (g_pDirectXManager->pHudFont) {
        g_pDirectXManager->pHudFont->Release();
        g_pDirectXManager->pHudFont = nullptr;
    }
    if (g_pDirectXManager->pLargeFont) {
        g_pDirectXManager->pLargeFont->Release();
        g_pDirectXManager->pLargeFont = nullptr;
    }
}
