#include "game/HighScores.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/GameState.h"
#include "platform/replace_file.h"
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
CFailureNotice g_scoreReadNotice;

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

// Reads the table from the file at `szPath`; false when the file cannot be
// opened or a read fails, with the rows read until then.
static bool ReadTable(const char* szPath) {
    g_nScoreCount = 0;
    FILE* pFile = std::fopen(szPath, "rt");
    if (!pFile) return false;

    int nRow = 0;
    bool bReadFailed = false;
    char szLine[LINE_BUFFER_SIZE];
    while (!std::feof(pFile) && nRow < SCORE_TABLE_SIZE) {
        std::memset(szLine, 0, sizeof szLine);
        if (!std::fgets(szLine, sizeof szLine, pFile)) {
            // Past the last line the end-of-file flag is set; anything else
            // (a folder by that name, an I/O error) would fail here forever.
            bReadFailed = std::ferror(pFile) != 0;
            break;
        }
        // A line longer than the buffer is cut: the rest of it is skipped,
        // not taken as a row of its own. The line break is looked for in
        // the whole buffer, since a NUL byte may come before it.
        if (!std::memchr(szLine, '\n', sizeof szLine - 1)) {
            int c;
            while ((c = std::fgetc(pFile)) != EOF && c != '\n') {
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
    return !bReadFailed;
}

bool ReadScoreFile() {
    if (ReadTable(g_szScoreFile)) return true;
    g_scoreReadNotice.Show("Can't read the score file", "Error");
    return false;
}

// A score as it ranks: the leading decimal number of its text (0 without
// one), held to the range of an int so that a huge score stays at the top.
static int ScoreValue(const char* szScore) {
    const long long llValue = std::strtoll(szScore, nullptr, 10);
    if (llValue > INT_MAX) return INT_MAX;
    if (llValue < INT_MIN) return INT_MIN;
    return static_cast<int>(llValue);
}

// One word of a row as it goes back into the file: control characters
// become '?', so a row stays one line of two words however the file was
// damaged; every other byte is kept, such as those of a name in UTF-8
// written into the file by hand.
static std::string WrittenWord(const char* szWord) {
    std::string strWord(szWord);
    for (char& c : strWord) {
        const unsigned char uc = static_cast<unsigned char>(c);
        if (uc < 0x20 || uc == 0x7f) c = '?';
    }
    return strWord;
}

static bool WriteRow(FILE* pFile, const char* szName, const char* szScore) {
    return std::fprintf(pFile, "%s %s\n", WrittenWord(szName).c_str(),
                        WrittenWord(szScore).c_str()) >= 0;
}

static bool WriteNewRow(FILE* pFile) {
    return WriteRow(pFile, g_szPlayerName, std::to_string(g_nPendingScore).c_str());
}

// The whole table with the pending row in its place; false at the first
// write that fails.
static bool WriteTable(FILE* pFile) {
    for (int i = 0; i < g_nScoreCount; i++) {
        if (g_nPendingScore != -1 && g_nPendingScore > ScoreValue(g_scoreTable[i].szScore)) {
            if (!WriteNewRow(pFile)) return false;
            g_nPendingScore = -1;
        }
        if (!WriteRow(pFile, g_scoreTable[i].szName, g_scoreTable[i].szScore)) return false;
    }
    if (g_nPendingScore != -1) {
        if (!WriteNewRow(pFile)) return false;
        g_nPendingScore = -1;
    }
    return std::fflush(pFile) == 0 && !std::ferror(pFile);
}

// Replaces the table in `strTarget` with the one it holds now and the
// pending row, holding the lock that every copy of the game takes to write
// it: a row another copy wrote since the name entry began stays.
static bool ReplaceTable(const std::string& strTarget) {
    // Opening the file for writing is also the test that it may be
    // written: one that may not keeps its table.
    const platform::FileLock lock(strTarget);
    if (!lock.IsOpen() || !ReadTable(strTarget.c_str())) return false;

    // The table goes to a file of its own first and replaces the old one
    // only once all of it is on the disk: the old table survives a failed
    // write, a game that dies half way through one, and a power cut.
    const std::string strTemporary = strTarget + ".new";
    FILE* pFile = std::fopen(strTemporary.c_str(), "w");
    if (!pFile) return false;
    bool bWritten = WriteTable(pFile) && platform::FlushToDisk(pFile);
    bWritten = std::fclose(pFile) == 0 && bWritten;
    bWritten = bWritten && std::rename(strTemporary.c_str(), strTarget.c_str()) == 0;
    if (!bWritten) std::remove(strTemporary.c_str());
    return bWritten;
}

void WriteScoreFile() {
    const int nPendingScore = g_nPendingScore;
    // A score file that is a link stays one: the table it points at is
    // replaced.
    if (!ReplaceTable(platform::FollowLinks(g_szScoreFile))) {
        // Nothing was written: the score is still the player's to keep.
        g_nPendingScore = nPendingScore;
        MessageBox(nullptr, "Can't write in the score file", "Error", MB_OK);
    }
}

bool IsHighScore(int nScore) {
    g_nPendingScore = nScore;
    g_nNameLength = 0;
    for (int i = g_nScoreCount - 1; i >= 0; i--) {
        if (nScore > ScoreValue(g_scoreTable[i].szScore)) return true;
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
            g_scoreReadNotice.Rearm();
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

// Forgotten once released: a later game's Shutdown must not release it again.
void ReleaseScoreFont() {
    if (g_pScoreFont) g_pScoreFont->Release();
    g_pScoreFont = nullptr;
}
