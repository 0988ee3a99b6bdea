// The table of the ten best scores in "score.txt", the name entry of a new
// best score, and the text of the scores and name screens.
#pragma once

#include "platform/d3dx9.h"
#include "shell/FailureNotice.h"

const int SCORE_TABLE_SIZE = 10;
const int MAX_NAME_LENGTH = 9;

struct ScoreEntry {
    char szName[128];
    char szScore[128];
};

extern const char* g_szScoreFile;
extern ScoreEntry g_scoreTable[SCORE_TABLE_SIZE];
extern int g_nScoreCount;
extern int g_nPendingScore;
extern char g_szPlayerName[MAX_NAME_LENGTH + 1];
extern int g_nNameLength;
extern D3DCOLOR g_dwScoreColour;
extern ID3DXFont* g_pScoreFont;
// "Can't read the score file" comes up once until the game state changes
// again: the scores screen reads the file on every frame.
extern CFailureNotice g_scoreReadNotice;

void InitialiseScoreTable();
bool ReadScoreFile();
void WriteScoreFile();
bool IsHighScore(int nScore);
void UpdateNameEntry();
void DrawScoreScreens();
void ReleaseScoreFont();
