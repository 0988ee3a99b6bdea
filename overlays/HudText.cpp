#include "overlays/HudText.h"

#include "shell/Colours.h"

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
