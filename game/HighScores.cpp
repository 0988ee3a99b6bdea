#include "game/HighScores.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/GameState.h"
#include "shell/Colours.h"
#include "shell/WinMain.h"

const char* g_szScoreFile = "score.txt";
ScoreEntry g_scoreTable[SCORE_TABLE_SIZE];
int g_nScoreCount = 0;
int g_nPendingScore = 0;
char g_szPlayerName[MAX_NAME_LENGTH + 1];
int g_nNameLength = 0;
D3DCOLOR g_dwScoreColour = 0;
ID3DXFont* g_pScoreFont = nullptr;

static const int LINE_BUFFER_SIZE = 256;

void InitialiseScoreTable() {
    g_dwScoreColour = 0xff0000ff;
    g_nPendingScore = -1;
    g_szPlayerName[0] = 0;
    g_nNameLength = 0;
    g_nScoreCount = 0;
    D3DXCreateFontA(g_pDirectXManager->GetDevice(), 40, 0, FW_BOLD, 0, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, "Arial", &g_pScoreFont);
}

bool ReadScoreFile() {
    g_nScoreCount = 0;
    FILE* pFile = std::fopen(g_szScoreFile, "rt");
    if (!pFile) {
        MessageBox(nullptr, "Can't read the score file", "Error", MB_OK);
        return false;
    }

    int nRow = 0;
    char szLine[LINE_BUFFER_SIZE];
    while (!std::feof(pFile) && nRow < SCORE_TABLE_SIZE) {
        std::memset(szLine, 0, sizeof szLine);
        if (std::fgets(szLine, sizeof szLine, pFile)) {
            // A line longer than the buffer is cut: the rest of it is skipped,
            // not taken as a row of its own.
            const size_t nLength = std::strlen(szLine);
            if (nLength > 0 && szLine[nLength - 1] != '\n') {
                int c;
                while ((c = std::fgetc(pFile)) != EOF && c != '\n') {
                }
            }
        }
        ScoreEntry& row = g_scoreTable[nRow];
        std::memset(&row, 0, sizeof row);
        if (szLine[0] != 0) {
            // Field widths keep each word inside its 128 characters.
            std::sscanf(szLine, "%127s %127s", row.szName, row.szScore);
            nRow++;
        }
    }
    g_nScoreCount = nRow;
    std::fclose(pFile);
    return true;
}

void WriteScoreFile() {
    FILE* pFile = std::fopen(g_szScoreFile, "w");
    if (!pFile) {
        MessageBox(nullptr, "Can't write in the score file", "Error", MB_OK);
        return;
    }
    for (int i = 0; i < g_nScoreCount; i++) {
        if (g_nPendingScore != -1 && g_nPendingScore > std::atoi(g_scoreTable[i].szScore)) {
            std::fprintf(pFile, "%s %d\n", g_szPlayerName, g_nPendingScore);
            g_nPendingScore = -1;
        }
        std::fprintf(pFile, "%s %s\n", g_scoreTable[i].szName, g_scoreTable[i].szScore);
    }
    if (g_nPendingScore != -1) {
        std::fprintf(pFile, "%s %d\n", g_szPlayerName, g_nPendingScore);
        g_nPendingScore = -1;
    }
    std::fclose(pFile);
}

bool IsHighScore(int nScore) {
    g_nPendingScore = nScore;
    g_nNameLength = 0;
    for (int i = g_nScoreCount - 1; i >= 0; i--) {
        if (nScore > std::atoi(g_scoreTable[i].szScore)) return true;
    }
    return g_nScoreCount < SCORE_TABLE_SIZE;
}

static void AppendNameCharacter(char c) {
    g_szPlayerName[g_nNameLength] = c;
    if (g_nNameLength < MAX_NAME_LENGTH) g_nNameLength++;
}

void UpdateNameEntry() {
    if (!g_bKeyDown) return;
    g_bKeyDown = false;

    const int nKey = g_nLastKey;
    if ((nKey >= 0x30 && nKey <= 0x39) || (nKey >= 0x40 && nKey <= 0x5B) ||
        (nKey >= 0x61 && nKey <= 0x69)) {
        AppendNameCharacter(static_cast<char>(nKey));
    } else if (nKey == VK_BACK) {
        if (g_nNameLength > 0) g_nNameLength--;
    } else if (nKey == VK_RETURN) {
        if (g_nNameLength >= 3) {
            WriteScoreFile();
            g_nGameState = STATE_SCORES;
        }
    }
    g_szPlayerName[g_nNameLength] = 0;
}

void DrawScoreScreens() {
    if (!g_pScoreFont) return;
    if (GetGameState() == STATE_SCORES) {
        for (int i = 0; i < g_nScoreCount; i++) {
            RECT rct = {300, 170 + 50 * i, 515, 220 + 50 * i};
            RECT rcta = {525, 170 + 50 * i, 675, 220 + 50 * i};
            g_pScoreFont->DrawTextA(nullptr, g_scoreTable[i].szName, -1, &rct, 0, g_dwScoreColour);
            g_pScoreFont->DrawTextA(nullptr, g_scoreTable[i].szScore, -1, &rcta, DT_RIGHT,
                                    g_dwScoreColour);
        }
    } else if (GetGameState() == STATE_ENTER_NAME) {
        RECT rctb = {300, 225, 800, 275};
        RECT rctc = {415, 300, 665, 350};
        g_pScoreFont->DrawTextA(nullptr, "Please input your name", -1, &rctb, 0, g_dwScoreColour);
        g_pScoreFont->DrawTextA(nullptr, g_szPlayerName, -1, &rctc, 0, g_dwScoreColour);
    }
}

void ReleaseScoreFont() {
    if (g_pScoreFont) g_pScoreFont->Release();
}
