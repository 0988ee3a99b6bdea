// The game states; the window procedure and the controls read them.
#pragma once

const int STATE_MENU = 0;
const int STATE_INSTRUCTIONS = 1;
const int STATE_CONTROLS = 2;
const int STATE_PLAYING = 3;
const int STATE_EXIT_CONFIRM = 4;
const int STATE_GAME_OVER = 5;
const int STATE_SCORES = 6;
const int STATE_HIGH_SCORE_CHECK = 7;
const int STATE_ENTER_NAME = 8;

extern int g_nGameState;
extern int g_nPauseState;

int GetGameState();
// Also reads "score.txt" into the score table again and clears the typed
// name, on every call.
void SetGameState(int nState);
int GetPauseState();
void SetPauseState(int nState);
