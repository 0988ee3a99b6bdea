/*
 * Keeps the game state and the pause state as two plain globals.
 */
#include "game/GameState.h"

#include <cstring>

#include "game/HighScores.h"

int g_nGameState = STATE_MENU;
int g_nPauseState = 0;

int GetGameState() { return g_nGameState; }

void SetGameState(int nState) {
    g_nGameState = nState;
    // Rearmed before the read, so a failure in that read can be shown.
    g_scoreReadNotice.Rearm();
    ReadScoreFile();
    std::memset(g_szPlayerName, 0, sizeof g_szPlayerName);
}

int GetPauseState() { return g_nPauseState; }

void SetPauseState(int nState) { g_nPauseState = nState; }
