// The controls: once per frame, the keyboard and (in play) the mouse become
// state changes, the pause, the camera mode and the ten control flags.
#pragma once

const int INPUT_MODE_MENU = 0;
const int INPUT_MODE_INSTRUCTIONS = 1;
const int INPUT_MODE_CONTROLS = 2;
const int INPUT_MODE_PLAYING = 3;
const int INPUT_MODE_EXIT_CONFIRM = 4;
const int INPUT_MODE_GAME_OVER = 5;
const int INPUT_MODE_SCORES = 6;
const int INPUT_MODE_PAUSED = 7;

extern int g_nInputMode;
extern unsigned char g_keyboardState[256];

extern bool g_bForward;
extern bool g_bBackward;
extern bool g_bTurnLeft;
extern bool g_bTurnRight;
extern bool g_bBrake;
extern bool g_bTowerLeft;
extern bool g_bTowerRight;
extern bool g_bCanonUp;
extern bool g_bCanonDown;
extern bool g_bFire;

void HandleInput();
int GetInputMode();
void SetInputMode(int nMode);
