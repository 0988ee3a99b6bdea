/*
 * Draws a map picture and, over it, one small sprite for each game object it tracks.
 * InitialiseMiniMap loads the textures, cuts each marker's cell out of the sheet and loads the
 * picture; it must run before RenderMiniMap. Each frame RenderMiniMap places the picture, reads
 * the objects' world positions, turns them into screen points with MapPoint and draws the active
 * ones. The results stay in the global position arrays, where the entry of an absent object keeps
 * its last value. ReleaseMiniMap drops the sprites and the marker textures.
 */
#include "overlays/MiniMap.h"

#include <vector>

#include "entities/AIMen.h"
#include "entities/EnemyTank.h"
#include "entities/PlayerTank.h"
#include "entities/StaticMesh.h"
#include "shell/Colours.h"

CBitmap g_mapBitmap;
CSprite g_playerMarker;
CSprite g_flagMarkers[FLAG_COUNT];
CSprite g_enemyTankMarkers[ENEMY_TANK_COUNT];
CSprite g_aiMenMarkers[AI_MEN_COUNT];

IDirect3DTexture9* g_pPlayerMarkerTexture = nullptr;
IDirect3DTexture9* g_pFlagMarkerTextures[FLAG_COUNT] = {};
IDirect3DTexture9* g_pEnemyTankMarkerTextures[ENEMY_TANK_COUNT] = {};
IDirect3DTexture9* g_pAIMenMarkerTextures[AI_MEN_COUNT] = {};

D3DCOLOR g_dwMapColourKey = 0xff000000;
int g_nMapCellSize = 10;
float g_fMapScale = 4.0f;

D3DXVECTOR3 g_vPlayerPosition(0.0f, 0.0f, 0.0f);
D3DXVECTOR3 g_vFlagPositions[FLAG_COUNT] = {};
D3DXVECTOR3 g_vEnemyTankPositions[ENEMY_TANK_COUNT] = {};
D3DXVECTOR3 g_vAIMenPositions[AI_MEN_COUNT] = {};
D3DXVECTOR2 g_vPlayerMarker(0.0f, 0.0f);
D3DXVECTOR2 g_vFlagMarkers[FLAG_COUNT] = {};
D3DXVECTOR2 g_vEnemyTankMarkers[ENEMY_TANK_COUNT] = {};
D3DXVECTOR2 g_vAIMenMarkers[AI_MEN_COUNT] = {};

namespace {

const char* const MARKER_SHEET = "mapsprites.bmp";

// Loaded as a sprite loads its own picture, keyed with the map's key.
void LoadMarkerTexture(IDirect3DDevice9* pDevice, IDirect3DTexture9** ppTexture) {
    LoadSpriteTexture(pDevice, MARKER_SHEET, g_dwMapColourKey, ppTexture);
}

void SetUpMarker(CSprite& marker, IDirect3DDevice9* pDevice, RECT rCell,
                 IDirect3DTexture9* pTexture) {
    SetUpKeyedSprite(marker, pDevice, rCell, g_dwMapColourKey, pTexture);
}

// Where a world position falls on the screen, before any shift of the marker.
D3DXVECTOR2 MapPoint(const D3DXVECTOR3& vWorld, const D3DXVECTOR2& vMapCentre) {
    // With a picture 200 pixels square at x = 824, the centre is (924, 100). At 4 units per pixel,
    // world x = 100, z = -200 gives (25 + 924, -50 + 100) = (949, 50). Points beyond the picture
    // are not clamped to its edge.
    return D3DXVECTOR2(vWorld.x / g_fMapScale + vMapCentre.x,
                       vWorld.z / g_fMapScale + vMapCentre.y);
}

void DrawMarker(CSprite& marker, D3DXVECTOR2 vPosition, IDirect3DDevice9* pDevice,
                IDirect3DSurface9* pBackBuffer) {
    marker.SetTranslation(vPosition);
    marker.Render(pDevice, pBackBuffer);
}

// The scene's lists may be shorter than the map's marker arrays.
template <typename T>
T* At(const std::vector<T*>& vec, int i) {
    return i < static_cast<int>(vec.size()) ? vec[i] : nullptr;
}

}  // namespace

HRESULT InitialiseMiniMap() {
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    g_dwMapColourKey = 0xff000000;

    // The textures load before any SetUpMarker call, because each sprite takes the pointer as it
    // stands then; a failed load leaves null, and that marker draws nothing.
    LoadMarkerTexture(pDevice, &g_pPlayerMarkerTexture);
    for (IDirect3DTexture9*& pTexture : g_pFlagMarkerTextures) LoadMarkerTexture(pDevice, &pTexture);
    for (IDirect3DTexture9*& pTexture : g_pEnemyTankMarkerTextures)
        LoadMarkerTexture(pDevice, &pTexture);
    for (IDirect3DTexture9*& pTexture : g_pAIMenMarkerTextures) LoadMarkerTexture(pDevice, &pTexture);

    const int s = g_nMapCellSize;
    // With s = 10 the sheet's top row holds the player at x 0 to 10, the flag at 10 to 20 and the
    // tank at 20 to 30; the men's cell starts the second row, at y 10 to 20.
    const RECT rPlayer = {0, 0, s, s};
    const RECT rFlag = {s, 0, 2 * s, s};
    const RECT rETank = {2 * s, 0, 3 * s, s};
    const RECT rEMen = {0, s, s, 2 * s};

    SetUpMarker(g_playerMarker, pDevice, rPlayer, g_pPlayerMarkerTexture);
    for (int i = 0; i < AI_MEN_COUNT; i++)
        SetUpMarker(g_aiMenMarkers[i], pDevice, rEMen, g_pAIMenMarkerTextures[i]);
    for (int i = 0; i < ENEMY_TANK_COUNT; i++)
        SetUpMarker(g_enemyTankMarkers[i], pDevice, rETank, g_pEnemyTankMarkerTextures[i]);
    for (int i = 0; i < FLAG_COUNT; i++)
        SetUpMarker(g_flagMarkers[i], pDevice, rFlag, g_pFlagMarkerTextures[i]);

    // The four zeros keep the whole picture, and RenderMiniMap sets its place. Only this result is
    // returned: failed marker textures do not show in it.
    return g_mapBitmap.Create("./textures/map.bmp", D3DFMT_X8R8G8B8, 0, 0, 0, 0, 0, 0, 0,
                              &g_pDirectXManager->pDevice);
}

void RenderMiniMap() {
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    IDirect3DSurface9* pBackBuffer = g_pDirectXManager->GetBackBuffer();
    const float W = g_mapBitmap.fWidth;
    const float H = g_mapBitmap.fHeight;

    // The picture's top-right corner at the screen's top-right corner.
    g_mapBitmap.SetDestPoint(static_cast<long>(1024.0f - W), 0);
    // The copy overwrites the pixels beneath it, so it comes before the markers.
    g_mapBitmap.Draw(&g_pDirectXManager->pDevice, pBackBuffer);

    long nMapX = 0, nMapY = 0;
    g_mapBitmap.GetDestPoint(nMapX, nMapY);
    const D3DXVECTOR2 vMapCentre(static_cast<float>(nMapX) + W / 2.0f,
                                 static_cast<float>(nMapY) + H / 2.0f);
    // Without a picture there is nothing to mark: positions are still read.
    const bool bDraw = g_mapBitmap.pSurface != nullptr;
    // The player's and the flags' markers are centred on their point; the
    // enemies' have their top-left corner on it.
    const float fHalfCell = static_cast<float>(g_nMapCellSize / 2);
    // A cell of 10 gives a shift of 5 each way: the point (949, 50) puts the marker's corner at
    // (944, 45), and its middle on the point. The halving is in whole numbers, so a cell of 11
    // would also shift by 5.
    const D3DXVECTOR2 vCentred(-fHalfCell, -fHalfCell);

    if (g_pPlayerTank) {
        g_pPlayerTank->GetPosition(g_vPlayerPosition);
        g_vPlayerMarker = MapPoint(g_vPlayerPosition, vMapCentre) + vCentred;
        if (bDraw) DrawMarker(g_playerMarker, g_vPlayerMarker, pDevice, pBackBuffer);
    }

    for (int i = 0; i < FLAG_COUNT; i++) {
        CStaticMesh* pFlag = At(g_vecFlags, i);
        if (!pFlag) continue;
        pFlag->GetPosition(g_vFlagPositions[i]);
        g_vFlagMarkers[i] = MapPoint(g_vFlagPositions[i], vMapCentre) + vCentred;
        // bActive governs the drawing alone; the position and marker above are refreshed for an
        // inactive flag too. Tanks and men below follow the same rule.
        if (bDraw && pFlag->bActive) DrawMarker(g_flagMarkers[i], g_vFlagMarkers[i], pDevice, pBackBuffer);
    }

    for (int i = 0; i < ENEMY_TANK_COUNT; i++) {
        // Read directly, without At: this loop relies on g_pEnemyTanks having ENEMY_TANK_COUNT
        // entries, with null for an absent tank.
        CEnemyTank* pTank = g_pEnemyTanks[i];
        if (!pTank) continue;
        pTank->GetPosition(g_vEnemyTankPositions[i]);
        g_vEnemyTankMarkers[i] = MapPoint(g_vEnemyTankPositions[i], vMapCentre);
        if (bDraw && pTank->bActive)
            DrawMarker(g_enemyTankMarkers[i], g_vEnemyTankMarkers[i], pDevice, pBackBuffer);
    }

    for (int i = 0; i < AI_MEN_COUNT; i++) {
        CAIMen* pMan = At(g_vecAIMen, i);
        if (!pMan) continue;
        pMan->GetPosition(g_vAIMenPositions[i]);
        g_vAIMenMarkers[i] = MapPoint(g_vAIMenPositions[i], vMapCentre);
        if (bDraw && pMan->bActive) DrawMarker(g_aiMenMarkers[i], g_vAIMenMarkers[i], pDevice, pBackBuffer);
    }

    // Gives back the reference taken for this frame; holding on to one would stand in the way of a
    // device reset.
    if (pBackBuffer) pBackBuffer->Release();
}

static void ReleaseTexture(IDirect3DTexture9*& pTexture) {
    if (pTexture) pTexture->Release();
    pTexture = nullptr;
}

// Each marker texture has two references, one from loading, held by the global pointer, and one
// added by the sprite in CreateFromTexture. Both must go before the texture is freed. The pointers
// are cleared on the way, so a second call does nothing.
void ReleaseMiniMap() {
    g_playerMarker.Release();
    for (CSprite& sprite : g_flagMarkers) sprite.Release();
    for (CSprite& sprite : g_enemyTankMarkers) sprite.Release();
    for (CSprite& sprite : g_aiMenMarkers) sprite.Release();
    ReleaseTexture(g_pPlayerMarkerTexture);
    for (IDirect3DTexture9*& pTexture : g_pFlagMarkerTextures) ReleaseTexture(pTexture);
    for (IDirect3DTexture9*& pTexture : g_pEnemyTankMarkerTextures) ReleaseTexture(pTexture);
    for (IDirect3DTexture9*& pTexture : g_pAIMenMarkerTextures) ReleaseTexture(pTexture);
}
