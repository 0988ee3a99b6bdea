#include "game/GameState.h"

int g_nGameState = STATE_MENU;

int GetGameState() { return g_nGameState; }

void SetGameState(int nState) { g_nGameState = nState; }
