/*
 * Loads the screen pictures from one table and draws the one the game state calls for, with
 * separate draws for the pause and get-ready pictures. LoadScreens has to run first, since it
 * initialises the timer and fills the surface pointers. DrawStateScreen advances g_screenTimer and
 * DrawGetReady reads it to decide when play starts, so within a frame they run in that order.
 */
#include "game/Screens.h"

#include "game/Game.h"
#include "game/GameState.h"

CD3DTimer g_screenTimer;
int g_nGetReadySeconds = 0;
// Starts true, so DrawGetReady shows nothing until g_bRestartGetReady is set.
bool g_bGetReadyDone = true;

// Constructed in this order, so destroyed in the reverse one at exit.
CScreenSurface g_menuScreen;
CScreenSurface g_instructionsScreen;
CScreenSurface g_controlsScreen;
CScreenSurface g_exitScreen;
CScreenSurface g_enterNameScreen;
CScreenSurface g_gameOverScreen;
CScreenSurface g_scoresScreen;
CScreenSurface g_pausedScreen;
CScreenSurface g_getReadyScreen;
CScreenSurface g_loadingScreen;

IDirect3DSurface9* g_pLoadingSurface = nullptr;
IDirect3DSurface9* g_pMenuSurface = nullptr;
IDirect3DSurface9* g_pInstructionsSurface = nullptr;
IDirect3DSurface9* g_pControlsSurface = nullptr;
IDirect3DSurface9* g_pExitSurface = nullptr;
IDirect3DSurface9* g_pEnterNameSurface = nullptr;
IDirect3DSurface9* g_pGameOverSurface = nullptr;
IDirect3DSurface9* g_pScoresSurface = nullptr;
IDirect3DSurface9* g_pPausedSurface = nullptr;
IDirect3DSurface9* g_pGetReadySurface = nullptr;

namespace {

// Ties a picture file to the object that loads and draws it and to the global that holds its
// surface. ppSurface points at that global, so LoadScreens can release and replace the surface in
// place.
struct ScreenPicture {
    const char* szFile;
    CScreenSurface* pScreen;
    IDirect3DSurface9** ppSurface;
};

// In the order the pictures are loaded.
const ScreenPicture g_screenPictures[] = {
    {"./textures/screens/Loading.jpg", &g_loadingScreen, &g_pLoadingSurface},
    {"./textures/screens/Menu.jpg", &g_menuScreen, &g_pMenuSurface},
    {"./textures/screens/Instructions.jpg", &g_instructionsScreen, &g_pInstructionsSurface},
    {"./textures/screens/Controls.jpg", &g_controlsScreen, &g_pControlsSurface},
    {"./textures/screens/Exit.jpg", &g_exitScreen, &g_pExitSurface},
    {"./textures/screens/EnterName.jpg", &g_enterNameScreen, &g_pEnterNameSurface},
    {"./textures/screens/GameOver.jpg", &g_gameOverScreen, &g_pGameOverSurface},
    {"./textures/screens/Scores.jpg", &g_scoresScreen, &g_pScoresSurface},
    {"./textures/screens/Paused.jpg", &g_pausedScreen, &g_pPausedSurface},
    {"./textures/screens/GetReady.jpg", &g_getReadyScreen, &g_pGetReadySurface},
};

}  // namespace

void LoadScreens() {
    g_screenTimer.Init();
    g_screenTimer.ResetSeconds();
    for (const ScreenPicture& picture : g_screenPictures) {
        // A second load would otherwise lose the first surface for good.
        if (*picture.ppSurface) (*picture.ppSurface)->Release();
        *picture.ppSurface = picture.pScreen->LoadSurface(picture.szFile);
    }
}

void DrawStateScreen() {
    switch (GetGameState()) {
    case STATE_MENU:
        // G shows the loading picture for the one frame before play begins.
        if (g_bStartRequested)
            g_loadingScreen.Draw(g_pLoadingSurface);
        else
            g_menuScreen.Draw(g_pMenuSurface);
        break;
    case STATE_INSTRUCTIONS:
        g_instructionsScreen.Draw(g_pInstructionsSurface);
        break;
    case STATE_CONTROLS:
        g_controlsScreen.Draw(g_pControlsSurface);
        break;
    case STATE_EXIT_CONFIRM:
        g_exitScreen.Draw(g_pExitSurface);
        break;
    case STATE_GAME_OVER:
        g_gameOverScreen.Draw(g_pGameOverSurface);
        break;
    case STATE_SCORES:
        g_scoresScreen.Draw(g_pScoresSurface);
        break;
    case STATE_ENTER_NAME:
        g_enterNameScreen.Draw(g_pEnterNameSurface);
        break;
    default:
        // Play and the high-score check show no picture of their own.
        break;
    }
    // Runs in every state, even those without a picture, because the get-ready count depends on
    // it.
    g_screenTimer.Update();
}

void DrawGetReady() {
    if (g_bRestartGetReady) {
        g_screenTimer.ResetSeconds();
        g_bGetReadyDone = false;
        // Cleared at once, or each later frame would reset the count and it would never end.
        g_bRestartGetReady = false;
    }
    if (g_bGetReadyDone) return;

    // DrawStateScreen has advanced the timer earlier in this frame.
    g_nGetReadySeconds = g_screenTimer.GetSeconds();
    g_getReadyScreen.Draw(g_pGetReadySurface);
    // The count is in whole seconds: at 2 the picture stays, at 3 it is drawn a last time and play
    // starts. Setting g_bPlayStarted lets PlayFrame go on past its early return to the enemies,
    // projectiles and camera.
    if (g_nGetReadySeconds > 2) {
        g_bRestartGetReady = false;
        g_bGetReadyDone = true;
        g_bPlayStarted = true;
    }
}

void DrawPausedScreen() {
    // Pause is kept apart from the game state, so this does not depend on which state is current.
    if (GetPauseState() == 1) g_pausedScreen.Draw(g_pPausedSurface);
}
