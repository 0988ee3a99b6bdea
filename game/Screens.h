// The full-screen pictures around play: the picture of each game state, the
// pause picture over the scene, and the get-ready countdown that holds play
// back for about three seconds at the start of a game and of each level.
#pragma once

#include "platform/d3d9.h"
#include "render/ScreenSurface.h"
#include "shell/D3DTimer.h"

// Times the get-ready countdown; advanced once per frame by DrawStateScreen.
extern CD3DTimer g_screenTimer;
// The whole seconds the countdown read last.
extern int g_nGetReadySeconds;
// The countdown has ended, or has not begun: DrawGetReady draws nothing.
extern bool g_bGetReadyDone;

// The picture objects; each surface beside its object is the one that
// object's LoadSurface returned (null until LoadScreens, or when the file
// could not be read).
extern CScreenSurface g_menuScreen;
extern CScreenSurface g_instructionsScreen;
extern CScreenSurface g_controlsScreen;
extern CScreenSurface g_exitScreen;
extern CScreenSurface g_enterNameScreen;
extern CScreenSurface g_gameOverScreen;
extern CScreenSurface g_scoresScreen;
extern CScreenSurface g_pausedScreen;
extern CScreenSurface g_getReadyScreen;
extern CScreenSurface g_loadingScreen;

extern IDirect3DSurface9* g_pLoadingSurface;
extern IDirect3DSurface9* g_pMenuSurface;
extern IDirect3DSurface9* g_pInstructionsSurface;
extern IDirect3DSurface9* g_pControlsSurface;
extern IDirect3DSurface9* g_pExitSurface;
extern IDirect3DSurface9* g_pEnterNameSurface;
extern IDirect3DSurface9* g_pGameOverSurface;
extern IDirect3DSurface9* g_pScoresSurface;
extern IDirect3DSurface9* g_pPausedSurface;
extern IDirect3DSurface9* g_pGetReadySurface;

// Starts the screen timer and loads the ten pictures; results are not
// checked: a picture that fails to load reports itself each time it is drawn.
void LoadScreens();
// The picture of the current game state, if it has one; advances the screen
// timer in every state.
void DrawStateScreen();
// The get-ready picture while the countdown runs; its end lets play begin.
void DrawGetReady();
// The pause picture while play is paused.
void DrawPausedScreen();
