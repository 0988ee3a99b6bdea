// The minimap: the map picture in the top-right corner of the screen with a
// marker for the player, each flag not yet taken, each enemy tank taking part
// and each missile man still standing. The centre of the picture is the
// world's origin, one pixel is g_fMapScale world units, world x runs to the
// right and world z down the screen.
#pragma once

#include "game/Game.h"
#include "overlays/Bitmap.h"
#include "overlays/Sprite.h"

extern CBitmap g_mapBitmap;
extern CSprite g_playerMarker;
extern CSprite g_flagMarkers[FLAG_COUNT];
extern CSprite g_enemyTankMarkers[ENEMY_TANK_COUNT];
extern CSprite g_aiMenMarkers[AI_MEN_COUNT];

// Each a texture of its own, all from the marker sheet "mapsprites.bmp".
extern IDirect3DTexture9* g_pPlayerMarkerTexture;
extern IDirect3DTexture9* g_pFlagMarkerTextures[FLAG_COUNT];
extern IDirect3DTexture9* g_pEnemyTankMarkerTextures[ENEMY_TANK_COUNT];
extern IDirect3DTexture9* g_pAIMenMarkerTextures[AI_MEN_COUNT];

extern D3DCOLOR g_dwMapColourKey;
// Side of a marker's cell in the sheet, pixels.
extern int g_nMapCellSize;
// World units per map pixel.
extern float g_fMapScale;

// World positions read, and marker positions on the screen computed, in the
// last frame.
extern D3DXVECTOR3 g_vPlayerPosition;
extern D3DXVECTOR3 g_vFlagPositions[FLAG_COUNT];
extern D3DXVECTOR3 g_vEnemyTankPositions[ENEMY_TANK_COUNT];
extern D3DXVECTOR3 g_vAIMenPositions[AI_MEN_COUNT];
extern D3DXVECTOR2 g_vPlayerMarker;
extern D3DXVECTOR2 g_vFlagMarkers[FLAG_COUNT];
extern D3DXVECTOR2 g_vEnemyTankMarkers[ENEMY_TANK_COUNT];
extern D3DXVECTOR2 g_vAIMenMarkers[AI_MEN_COUNT];

// Loads the marker textures, sets up the markers and loads the picture;
// the picture's result.
HRESULT InitialiseMiniMap();
// Copies the picture and draws the markers over it.
void RenderMiniMap();
// Lets go of the marker sprites, so that the device can go at shutdown.
void ReleaseMiniMap();
