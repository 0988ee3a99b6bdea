// The HUD bars: the player's health as an energy bar between a background
// and a front frame at the top centre, and the lives left as icons at the
// top left. The sprites and their textures live as long as the program.
#pragma once

#include "entities/PlayerTank.h"
#include "overlays/Sprite.h"

extern CSprite g_energyBarSprite;
extern CSprite g_energyBarBackgroundSprite;
extern CSprite g_energyBarFrontSprite;
extern CSprite g_lifeSprites[PLAYER_LIVES];

extern IDirect3DTexture9* g_pEnergyBarTexture;
extern IDirect3DTexture9* g_pEnergyBarBackgroundTexture;
extern IDirect3DTexture9* g_pEnergyBarFrontTexture;
extern IDirect3DTexture9* g_pLifeTextures[PLAYER_LIVES];

extern D3DCOLOR g_dwHudColourKey;

// The bar's width follows the health every frame; the other sizes are fixed.
extern int g_nEnergyBarWidth;
extern int g_nEnergyBarHeight;
extern int g_nEnergyBarBackgroundWidth;
extern int g_nEnergyBarBackgroundHeight;
extern int g_nEnergyBarFrontWidth;
extern int g_nEnergyBarFrontHeight;
extern int g_nLifeWidth;
extern int g_nLifeHeight;

extern RECT g_rEnergyBar;
extern RECT g_rEnergyBarBackground;
extern RECT g_rEnergyBarFront;
extern RECT g_rLife;

extern D3DXVECTOR2 g_vEnergyBarPosition;
extern D3DXVECTOR2 g_vEnergyBarBackgroundPosition;
extern D3DXVECTOR2 g_vEnergyBarFrontPosition;
extern D3DXVECTOR2 g_vLifePositions[PLAYER_LIVES];

// Loads the pictures and sets up the sprites, once, at the game's load.
void InitialiseHud();
// Draws the background, the bar cut to the health, the frame and the lives.
void RenderHud();
// Lets go of the HUD sprites, so that the device can go at shutdown.
void ReleaseHud();
