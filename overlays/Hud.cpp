#include "overlays/Hud.h"

#include "game/Game.h"
#include "shell/Colours.h"

CSprite g_energyBarSprite;
CSprite g_energyBarBackgroundSprite;
CSprite g_energyBarFrontSprite;
CSprite g_lifeSprites[PLAYER_LIVES];

IDirect3DTexture9* g_pEnergyBarTexture = nullptr;
IDirect3DTexture9* g_pEnergyBarBackgroundTexture = nullptr;
IDirect3DTexture9* g_pEnergyBarFrontTexture = nullptr;
IDirect3DTexture9* g_pLifeTextures[PLAYER_LIVES] = {};

D3DCOLOR g_dwHudColourKey = 0xff000000;

int g_nEnergyBarWidth = 200;
int g_nEnergyBarHeight = 20;
int g_nEnergyBarBackgroundWidth = 200;
int g_nEnergyBarBackgroundHeight = 20;
int g_nEnergyBarFrontWidth = 260;
int g_nEnergyBarFrontHeight = 32;
int g_nLifeWidth = 60;
int g_nLifeHeight = 31;

RECT g_rEnergyBar = {0, 0, 200, 20};
RECT g_rEnergyBarBackground = {0, 0, 200, 20};
RECT g_rEnergyBarFront = {0, 0, 260, 32};
RECT g_rLife = {0, 0, 60, 31};

// The bar and its background are centred on the screen's middle, the frame
// 24 pixels right of it; the icons follow each other at their width plus 20.
D3DXVECTOR2 g_vEnergyBarPosition(412.0f, 30.0f);
D3DXVECTOR2 g_vEnergyBarBackgroundPosition(412.0f, 30.0f);
D3DXVECTOR2 g_vEnergyBarFrontPosition(406.0f, 23.0f);
D3DXVECTOR2 g_vLifePositions[PLAYER_LIVES] = {
    D3DXVECTOR2(10.0f, 23.0f), D3DXVECTOR2(90.0f, 23.0f), D3DXVECTOR2(170.0f, 23.0f)};

namespace {

// Loaded as a sprite loads its own picture, keyed with the HUD's key.
void LoadHudTexture(IDirect3DDevice9* pDevice, const char* pszFile,
                    IDirect3DTexture9** ppTexture) {
    LoadSpriteTexture(pDevice, pszFile, g_dwHudColourKey, ppTexture);
}

void SetUpSprite(CSprite& sprite, IDirect3DDevice9* pDevice, RECT rSource,
                 IDirect3DTexture9* pTexture) {
    SetUpKeyedSprite(sprite, pDevice, rSource, g_dwHudColourKey, pTexture);
}

void DrawSprite(CSprite& sprite, D3DXVECTOR2 vPosition, IDirect3DDevice9* pDevice,
                IDirect3DSurface9* pBackBuffer) {
    sprite.SetTranslation(vPosition);
    sprite.Render(pDevice, pBackBuffer);
}

}  // namespace

void InitialiseHud() {
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    g_dwHudColourKey = 0xff000000;

    LoadHudTexture(pDevice, "./textures/EnergyBar.bmp", &g_pEnergyBarTexture);
    LoadHudTexture(pDevice, "./textures/EnergyBarBackground.bmp", &g_pEnergyBarBackgroundTexture);
    LoadHudTexture(pDevice, "./textures/EnergyBarFront.bmp", &g_pEnergyBarFrontTexture);
    for (int i = 0; i < PLAYER_LIVES; i++)
        LoadHudTexture(pDevice, "./textures/live.bmp", &g_pLifeTextures[i]);

    // The bar starts whole, whatever a frame drawn before has cut it to.
    g_nEnergyBarWidth = 200;
    g_rEnergyBar = {0, 0, g_nEnergyBarWidth, g_nEnergyBarHeight};
    g_rEnergyBarBackground = {0, 0, g_nEnergyBarBackgroundWidth, g_nEnergyBarBackgroundHeight};
    g_rEnergyBarFront = {0, 0, g_nEnergyBarFrontWidth, g_nEnergyBarFrontHeight};
    g_rLife = {0, 0, g_nLifeWidth, g_nLifeHeight};

    SetUpSprite(g_energyBarSprite, pDevice, g_rEnergyBar, g_pEnergyBarTexture);
    SetUpSprite(g_energyBarBackgroundSprite, pDevice, g_rEnergyBarBackground,
                g_pEnergyBarBackgroundTexture);
    SetUpSprite(g_energyBarFrontSprite, pDevice, g_rEnergyBarFront, g_pEnergyBarFrontTexture);
    for (int i = 0; i < PLAYER_LIVES; i++)
        SetUpSprite(g_lifeSprites[i], pDevice, g_rLife, g_pLifeTextures[i]);

    // Placed once from the full width: the bar shrinks towards its left end.
    g_vEnergyBarPosition = D3DXVECTOR2(static_cast<float>(512 - g_nEnergyBarWidth / 2), 30.0f);
}

void RenderHud() {
    if (!g_pPlayerTank) return;
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    IDirect3DSurface9* pBackBuffer = g_pDirectXManager->GetBackBuffer();

    g_vEnergyBarBackgroundPosition =
        D3DXVECTOR2(static_cast<float>(512 - g_nEnergyBarBackgroundWidth / 2), 30.0f);
    DrawSprite(g_energyBarBackgroundSprite, g_vEnergyBarBackgroundPosition, pDevice, pBackBuffer);

    // Cut, not scaled: two pixels of the picture per point of health. Below
    // zero (a death not yet handled) the bar is empty, not mirrored.
    g_nEnergyBarWidth = static_cast<int>(2.0f * g_pPlayerTank->fHealth);
    if (g_nEnergyBarWidth < 0) g_nEnergyBarWidth = 0;
    g_rEnergyBar = {0, 0, g_nEnergyBarWidth, g_nEnergyBarHeight};
    g_energyBarSprite.SetSourceRect(g_rEnergyBar);
    DrawSprite(g_energyBarSprite, g_vEnergyBarPosition, pDevice, pBackBuffer);

    g_vEnergyBarFrontPosition =
        D3DXVECTOR2(static_cast<float>(512 + 24 - g_nEnergyBarFrontWidth / 2), 23.0f);
    DrawSprite(g_energyBarFrontSprite, g_vEnergyBarFrontPosition, pDevice, pBackBuffer);

    // One icon per life left: the first from one life, the second from two,
    // the third with all three.
    const int nLives = g_pPlayerTank->nLives;
    const bool bShown[PLAYER_LIVES] = {nLives >= 1, nLives >= 2, nLives == 3};
    for (int k = 0; k < PLAYER_LIVES; k++) {
        g_vLifePositions[k] =
            D3DXVECTOR2(static_cast<float>(10 + k * (g_nLifeWidth + 20)), 23.0f);
        if (bShown[k]) DrawSprite(g_lifeSprites[k], g_vLifePositions[k], pDevice, pBackBuffer);
    }

    if (pBackBuffer) pBackBuffer->Release();
}

void ReleaseHud() {
    g_energyBarSprite.Release();
    g_energyBarBackgroundSprite.Release();
    g_energyBarFrontSprite.Release();
    for (CSprite& sprite : g_lifeSprites) sprite.Release();
    for (IDirect3DTexture9** ppTexture :
         {&g_pEnergyBarTexture, &g_pEnergyBarBackgroundTexture, &g_pEnergyBarFrontTexture}) {
        if (*ppTexture) (*ppTexture)->Release();
        *ppTexture = nullptr;
    }
    for (IDirect3DTexture9*& pTexture : g_pLifeTextures) {
        if (pTexture) pTexture->Release();
        pTexture = nullptr;
    }
}
