// The frame render: the state picture, the play pass, then the timers.
#include "game/Game.h"
#include "shell/Colours.h"

void CGame::Render() {
    QueryPerformanceCounter(&liRenderStart);
    g_pDirectXManager->BeginFrame();

    g_pDirectXManager->EndFrame();
    QueryPerformanceCounter(&liRenderEnd);
    fRenderTime = static_cast<float>(static_cast<double>(liRenderEnd.QuadPart - liRenderStart.QuadPart) /
                                     static_cast<double>(liFrequency.QuadPart));

    g_frameTimer.Update();
    playerFireTimer.Update();
    for (int i = 0; i < ENEMY_TANK_COUNT; i++) enemyTankFireTimers[i].Update();
    for (int i = 0; i < AI_MEN_COUNT; i++) aiMenFireTimers[i].Update();
}
