// Any bytes as the score file, and a new score and the keys a player
// types: the table is read, the score entered under the typed name when it
// qualifies, the file written and read again. A read never fails on a file
// that is there and gives at most ten rows of two words, each a string
// inside its field; the name being typed stays within its length; and the
// table read back is the one written: the rows read at first in their order,
// the new row among them once, cut to ten. (Every control character
// compares as '?': the writer puts that in its place, and keeps every other
// byte.)
//
// Input: four bytes of score, one byte of key count, the keys, then the file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_device.h"
#include "game/GameState.h"
#include "game/HighScores.h"
#include "shell/WinMain.h"

namespace {

struct Row {
    std::string name, score;
    bool operator==(const Row& o) const { return name == o.name && score == o.score; }
};

std::string Shown(const char* sz) {
    std::string s(sz);
    for (char& c : s)
        if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
    return s;
}

std::vector<Row> ReadTable() {
    REQUIRE(ReadScoreFile());
    REQUIRE(g_nScoreCount >= 0 && g_nScoreCount <= SCORE_TABLE_SIZE);
    std::vector<Row> rows;
    for (int i = 0; i < g_nScoreCount; ++i) {
        const ScoreEntry& e = g_scoreTable[i];
        REQUIRE(std::memchr(e.szName, 0, sizeof e.szName) != nullptr);
        REQUIRE(std::memchr(e.szScore, 0, sizeof e.szScore) != nullptr);
        rows.push_back({Shown(e.szName), Shown(e.szScore)});
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Device();  // for the dialogs being captured
    if (size < 5) return 0;
    int nScore;
    std::memcpy(&nScore, data, sizeof nScore);
    if (nScore < 0) nScore = -(nScore + 1);  // the game's scores are never negative
    const size_t nKeys = std::min<size_t>(data[4], size - 5);
    const uint8_t* pKeys = data + 5;
    const uint8_t* pFile = pKeys + nKeys;
    static const std::string path = fuzzsupport::WriteInput("score.txt", nullptr, 0);
    fuzzsupport::WriteInput("score.txt", pFile, size_t(data + size - pFile));
    g_szScoreFile = path.c_str();

    g_nPendingScore = -1;
    g_nNameLength = 0;
    std::memset(g_szPlayerName, 0, sizeof g_szPlayerName);
    g_nGameState = STATE_ENTER_NAME;

    const std::vector<Row> before = ReadTable();
    REQUIRE(ReadTable() == before);  // reading changes nothing
    if (!IsHighScore(nScore)) return 0;

    // The keys, then Return: the table is written when the name is long enough.
    for (size_t i = 0; i <= nKeys; ++i) {
        g_bKeyDown = true;
        g_nLastKey = i < nKeys ? pKeys[i] : VK_RETURN;
        UpdateNameEntry();
        REQUIRE(g_nNameLength >= 0 && g_nNameLength <= MAX_NAME_LENGTH);
        REQUIRE(std::strlen(g_szPlayerName) == size_t(g_nNameLength));
        if (g_nGameState == STATE_SCORES) break;
    }
    if (g_nGameState != STATE_SCORES) {
        REQUIRE(g_nNameLength < 3);
        return 0;
    }

    // The rows read at first with the new one put in at some place, cut to ten.
    const Row added{g_szPlayerName, std::to_string(nScore)};
    const std::vector<Row> after = ReadTable();
    bool bMatches = false;
    for (size_t k = 0; k <= before.size() && !bMatches; ++k) {
        std::vector<Row> expected(before.begin(), before.begin() + long(k));
        expected.push_back(added);
        expected.insert(expected.end(), before.begin() + long(k), before.end());
        if (expected.size() > size_t(SCORE_TABLE_SIZE)) expected.resize(SCORE_TABLE_SIZE);
        bMatches = after == expected;
    }
    REQUIRE(bMatches);
    return 0;
}
