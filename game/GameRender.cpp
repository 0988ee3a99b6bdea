// The frame render: the state picture, the play pass, then the timers.
#include "entities/GameObject.h"
#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "game/Screens.h"
#include "overlays/Hud.h"
#include "overlays/HudText.h"
#include "overlays/MiniMap.h"
#include "render/ParticleSystem.h"
#include "render/Terrain.h"
#include "shell/Colours.h"
#include "shell/RenderStates.h"

namespace {

const D3DXCOLOR WHEEL_IDLE_COLOUR(1.0f, 1.0f, 1.0f, 0.5f);
const D3DXCOLOR WHEEL_DRIVING_COLOUR(1.0f, 0.5f, 0.0f, 0.5f);

// Draws one list and leaves its ownership alone; null entries are skipped. Blending, depth and
// lighting must already be set by RenderPlay, since only the texture is bound here.
void RenderParticles(IDirect3DDevice9* pDevice, std::vector<CParticleSystem*>& vecSystems,
                     bool bWheels) {
    for (CParticleSystem* pSystem : vecSystems) {
        if (!pSystem) continue;
        pDevice->SetTexture(0, pSystem->GetTexture());
        pSystem->Render(pDevice);
        // The dust shows the throttle from the next frame on.
        if (bWheels && g_pPlayerTank)
            pSystem->SetColour(g_pPlayerTank->fThrottle == 0 ? WHEEL_IDLE_COLOUR : WHEEL_DRIVING_COLOUR);
    }
}

}  // namespace

// Solid objects and terrain come first so that their depth is in place when the blended particles
// are tested against it. The skybox follows, and the overlays go over the finished scene.
static void RenderPlay(CGame* pGame, IDirect3DDevice9* pDevice) {
    ClearScreen(0);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EnableFog(true);

    // An inactive object is not drawn, so the box that CheckCollisions reads for it stays where it
    // was last drawn.
    for (CGameObject* pObject : pGame->vecGameObjects) {
        if (pObject && pObject->bActive && pObject->strKind != KIND_SKYBOX) pObject->Render(pDevice);
    }
    D3DXMATRIX I;
    D3DXMatrixIdentity(&I);
    if (g_pTerrain) g_pTerrain->render(&I, false);

    // Fog would mix its own colour into the particles, and additive blending would then brighten
    // the picture with it.
    EnableFog(false);
    // Depth is still tested but no longer written: solid things hide particles, while particles do
    // not cut holes in one another.
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The source factor stays SRCALPHA from the end of the last pass: the
    // particles add their alpha-weighted colour.
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    RenderParticles(pDevice, pGame->vecFireParticles, false);
    RenderParticles(pDevice, pGame->vecFloorParticles, false);
    RenderParticles(pDevice, pGame->vecTankParticles, false);
    RenderParticles(pDevice, pGame->vecRespawnParticles, false);
    RenderParticles(pDevice, pGame->vecWheelParticles, true);

    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    EnableFog(true);
    // Unlike the first loop, this one does not ask for bActive.
    for (CGameObject* pObject : pGame->vecGameObjects) {
        if (pObject && pObject->strKind == KIND_SKYBOX) pObject->Render(pDevice);
    }

    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // With the next line this restores ordinary alpha blending: at alpha 0.25 a blended pixel
    // takes a quarter of its own colour and keeps three quarters of what lies beneath. The
    // particle pass of the next frame relies on this source factor.
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA);

    RenderMiniMap();
    RenderHud();
    DrawHudText(pGame->nFlagsLeft, pGame->nLevel);
    DrawPausedScreen();
    DrawGetReady();
}

void CGame::Render() {
    QueryPerformanceCounter(&liRenderStart);
    g_pDirectXManager->BeginFrame();

    DrawStateScreen();
    DrawScoreScreens();
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    // The state is read after the screens are drawn; outside play, or without a device, they are
    // the whole picture.
    if (GetGameState() == STATE_PLAYING && pDevice) RenderPlay(this, pDevice);

    g_pDirectXManager->EndFrame();
    QueryPerformanceCounter(&liRenderEnd);
    // Ticks over ticks per second give seconds: 160,000 ticks at 10,000,000 per second are 0.016.
    // liFrequency must be filled and nonzero before the first render. The span includes EndFrame.
    fRenderTime = static_cast<float>(static_cast<double>(liRenderEnd.QuadPart - liRenderStart.QuadPart) /
                                     static_cast<double>(liFrequency.QuadPart));

    // The timers are updated in every state, not just in play, and after the frame's drawing; the
    // firing checks compare their seconds with the fire gaps.
    g_frameTimer.Update();
    playerFireTimer.Update();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) enemyTankFireTimers[i].Update();
    for (int i = 0; i < AI_MEN_COUNT; i++) aiMenFireTimers[i].Update();
}
