#include "game/Controls.h"

#include "game/Game.h"
#include "game/GameState.h"
#include "shell/Colours.h"
#include "shell/Keyboard.h"
#include "shell/Sound.h"

int g_nInputMode = INPUT_MODE_MENU;
unsigned char g_keyboardState[256];

bool g_bForward = false;
bool g_bBackward = false;
bool g_bTurnLeft = false;
bool g_bTurnRight = false;
bool g_bBrake = false;
bool g_bTowerLeft = false;
bool g_bTowerRight = false;
bool g_bCanonUp = false;
bool g_bCanonDown = false;
bool g_bFire = false;

// DirectInput marks a held key by the high bit of its byte.
static bool KeyDown(int nDik) { return (g_keyboardState[nDik] & 0x80) != 0; }

// Without a keyboard device, or while it cannot be read, every key reads up.
static void ReadKeyboard() { ReadKeyboardState(g_keyboardState); }

int GetInputMode() { return g_nInputMode; }

void SetInputMode(int nMode) { g_nInputMode = nMode; }

static void HandlePlayingInput() {
    g_pMouseManager->Update();
    ReadKeyboard();

    g_bForward = g_bBackward = g_bTurnLeft = g_bTurnRight = g_bBrake = false;
    g_bTowerLeft = g_bTowerRight = g_bCanonUp = g_bCanonDown = g_bFire = false;

    // The play mode lingers after a game ends, through the name entry, where
    // the keys are letters of the name: they drive, fire and pause only in play.
    if (GetGameState() != STATE_PLAYING) return;

    if (KeyDown(DIK_F2)) g_nCameraMode = CAMERA_MODE_CHASE;
    if (KeyDown(DIK_W)) g_bForward = true;
    if (KeyDown(DIK_S)) g_bBackward = true;
    if (KeyDown(DIK_A)) g_bTurnLeft = true;
    if (KeyDown(DIK_D)) g_bTurnRight = true;
    if (KeyDown(DIK_SPACE)) g_bBrake = true;

    // Only the direction of the movement counts: the turret and the gun turn at their own rates.
    const LONG lDeltaX = g_pMouseManager->GetDeltaX();
    const LONG lDeltaY = g_pMouseManager->GetDeltaY();
    if (lDeltaX < 0) g_bTowerLeft = true;
    if (lDeltaX > 0) g_bTowerRight = true;
    if (lDeltaY < 0) g_bCanonUp = true;
    if (lDeltaY > 0) g_bCanonDown = true;
    if (g_pMouseManager->IsButtonDown(0)) g_bFire = true;

    if (KeyDown(DIK_P)) SetPauseState(1);
    if (KeyDown(DIK_ESCAPE)) SetGameState(STATE_EXIT_CONFIRM);
    PlayGameSound((g_bBackward || g_bForward) ? SOUND_TANK : SOUND_IDLE);
}

void HandleInput() {
    // A request made with G in the menu waits for the next call and is served before the mode is
    // read.
    if (g_bStartRequested) {
        SetGameState(STATE_PLAYING);
        g_bStartRequested = false;
    }

    const int nMode = GetInputMode();
    // A mode outside 0 to 7 gets no input: the keyboard is not even read.
    if (nMode < INPUT_MODE_MENU || nMode > INPUT_MODE_PAUSED) return;
    if (nMode == INPUT_MODE_PLAYING) {
        HandlePlayingInput();
        return;
    }

    ReadKeyboard();
    switch (nMode) {
        case INPUT_MODE_MENU:
            if (KeyDown(DIK_G)) g_bStartRequested = true;
            if (KeyDown(DIK_H)) SetGameState(STATE_SCORES);
            if (KeyDown(DIK_I)) SetGameState(STATE_INSTRUCTIONS);
            if (KeyDown(DIK_C)) SetGameState(STATE_CONTROLS);
            break;
        case INPUT_MODE_EXIT_CONFIRM:
            if (KeyDown(DIK_Y)) SetGameState(STATE_MENU);
            if (KeyDown(DIK_N)) SetGameState(STATE_PLAYING);
            break;
        case INPUT_MODE_PAUSED:
            if (KeyDown(DIK_SPACE)) SetPauseState(0);
            break;
        default:  // instructions, controls, game over and scores all go back with B
            if (KeyDown(DIK_B)) SetGameState(STATE_MENU);
            break;
    }
}
