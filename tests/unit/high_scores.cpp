// The high-score file, the qualifying rule, the name entry and the score
// screens' text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/GameState.h"
#include "game/HighScores.h"
#include "platform/testing.h"
#include "scratch_folder.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

// Ten rows, P0 140 down to P9 50; the first `upTo` of them.
std::string TenRows(int upTo = 10) {
    std::string text;
    for (int i = 0; i < upTo; i++) text += "P" + std::to_string(i) + " " + std::to_string(140 - 10 * i) + "\n";
    return text;
}

class HighScoreTest : public ::testing::Test {
protected:
    ScratchFolder folder;

    void SetUp() override {
        pt::ResetWin32();
        pt::CaptureDialogs(true);
        g_nPendingScore = -1;
        g_nNameLength = 0;
        std::memset(g_szPlayerName, 0, sizeof g_szPlayerName);
        g_bKeyDown = false;
        g_nLastKey = 0;
    }
    void TearDown() override { pt::ResetWin32(); }

    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < g_nScoreCount; i++)
            rows.push_back(std::string(g_scoreTable[i].szName) + "|" + g_scoreTable[i].szScore);
        return rows;
    }
};

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<std::string> rows;
};

class ReadScores : public HighScoreTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadScores, TakesAtMostTenRowsOfTwoWords) {
    folder.Write("score.txt", GetParam().file);
    EXPECT_TRUE(ReadScoreFile());
    EXPECT_EQ(Rows(), GetParam().rows);
    EXPECT_TRUE(pt::MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadScores,
    ::testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{"TwoRows", "ANNA 120\nBEN 90\n", {"ANNA|120", "BEN|90"}},
        ReadCase{"NoFinalLineBreak", "ANNA 120\nBEN 90", {"ANNA|120", "BEN|90"}},
        // An empty line in the middle is a row with no name and no score.
        ReadCase{"BlankLineIsARow", "ANNA 120\n\nBEN 90\n", {"ANNA|120", "|", "BEN|90"}},
        ReadCase{"ElevenLinesReadAsTen",
                 "A 11\nB 10\nC 9\nD 8\nE 7\nF 6\nG 5\nH 4\nI 3\nJ 2\nK 1\n",
                 {"A|11", "B|10", "C|9", "D|8", "E|7", "F|6", "G|5", "H|4", "I|3", "J|2"}},
        // A line longer than the buffer is cut, and what is left of it is
        // not read as another row; a word longer than a field is cut too.
        ReadCase{"OverlongLineIsCut", "ANNA 120" + std::string(400, 'x') + "\nBEN 90\n",
                 {"ANNA|120" + std::string(124, 'x'), "BEN|90"}},
        ReadCase{"OverlongWordIsCut", std::string(200, 'N') + " 5\n",
                 {std::string(127, 'N') + "|" + std::string(73, 'N')}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighScoreTest, AMissingFileSaysSoAndLeavesNoRows) {
    folder.Write("score.txt", "ANNA 120\n");
    ASSERT_TRUE(ReadScoreFile());
    std::filesystem::remove(folder.path() / "score.txt");

    EXPECT_FALSE(ReadScoreFile());
    EXPECT_EQ(g_nScoreCount, 0);
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "Can't read the score file");
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
}

struct QualifyCase {
    const char* name;
    std::string file;
    int score;
    bool qualifies;
};

class Qualifying : public HighScoreTest, public ::testing::WithParamInterface<QualifyCase> {};

TEST_P(Qualifying, BeatsARowOrFindsRoom) {
    folder.Write("score.txt", GetParam().file);
    ASSERT_TRUE(ReadScoreFile());
    g_nNameLength = 4;
    EXPECT_EQ(IsHighScore(GetParam().score), GetParam().qualifies);
    EXPECT_EQ(g_nPendingScore, GetParam().score);
    EXPECT_EQ(g_nNameLength, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Qualifying,
                         ::testing::Values(QualifyCase{"FullTableEqualToLowest", TenRows(), 50, false},
                                           QualifyCase{"FullTableAboveLowest", TenRows(), 51, true},
                                           QualifyCase{"RoomTakesZero", "ANNA 120\n", 0, true},
                                           QualifyCase{"EmptyTable", "", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
    const char* name;
    std::string file;
    int score;
    std::string written;
};

class WriteScores : public HighScoreTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteScores, PutTheNewRowBeforeTheFirstLowerOne) {
    folder.Write("score.txt", GetParam().file);
    ASSERT_TRUE(ReadScoreFile());
    IsHighScore(GetParam().score);
    std::strcpy(g_szPlayerName, "NEW");
    WriteScoreFile();
    EXPECT_EQ(folder.Read("score.txt"), GetParam().written);
    EXPECT_EQ(g_nPendingScore, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteScores,
    ::testing::Values(
        WriteCase{"Middle", "A 100\nB 50\n", 60, "A 100\nNEW 60\nB 50\n"},
        WriteCase{"EqualGoesAfter", "A 100\nB 50\nC 50\n", 50, "A 100\nB 50\nC 50\nNEW 50\n"},
        WriteCase{"Top", "A 100\n", 200, "NEW 200\nA 100\n"},
        WriteCase{"IntoEmpty", "", 30, "NEW 30\n"},
        // Scores are kept as the text read.
        WriteCase{"KeepsScoreText", "A 0100\n", 99, "A 0100\nNEW 99\n"},
        WriteCase{"FullTableLeavesElevenLines", TenRows(), 51, TenRows(9) + "NEW 51\nP9 50\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighScoreTest, AFileThatCannotBeWrittenSaysSoAndKeepsTheScorePending) {
    std::filesystem::remove(folder.path() / "score.txt");
    std::filesystem::create_directory(folder.path() / "score.txt");
    g_nPendingScore = 70;
    WriteScoreFile();
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "Can't write in the score file");
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(g_nPendingScore, 70);
}

struct NameCase {
    const char* name;
    std::vector<int> keys;
    const char* typed;
};

class NameEntry : public HighScoreTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameEntry, TypesOneCharacterPerKeyDown) {
    g_nGameState = STATE_ENTER_NAME;
    for (int key : GetParam().keys) {
        g_nLastKey = key;
        g_bKeyDown = true;
        UpdateNameEntry();
        EXPECT_FALSE(g_bKeyDown) << "each key is taken once";
    }
    EXPECT_STREQ(g_szPlayerName, GetParam().typed);
    EXPECT_EQ(g_nNameLength, static_cast<int>(std::strlen(GetParam().typed)));
    EXPECT_EQ(g_nGameState, STATE_ENTER_NAME);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameEntry,
    ::testing::Values(
        NameCase{"LettersAreCapitals", {'T', 'O', 'M'}, "TOM"},
        NameCase{"Digits", {'R', '2', 'D', '2'}, "R2D2"},
        NameCase{"NumpadOneToNineAreLowerCaseAToI", {VK_NUMPAD1, VK_NUMPAD5, VK_NUMPAD9}, "aei"},
        NameCase{"NumpadZeroTypesNothing", {'A', VK_NUMPAD0}, "A"},
        NameCase{"TenLettersGiveNine", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}, "ABCDEFGHI"},
        NameCase{"Backspace", {'A', 'B', VK_BACK, 'C'}, "AC"},
        NameCase{"BackspaceOnEmpty", {VK_BACK, VK_BACK, 'Z'}, "Z"},
        NameCase{"EnterWithTwoDoesNothing", {'A', 'B', VK_RETURN}, "AB"},
        NameCase{"OtherKeysNothing", {VK_SPACE, VK_F2, VK_ESCAPE, 'Q'}, "Q"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HighScoreTest, AKeyReleasedBeforeTheFrameIsNotTaken) {
    g_nLastKey = 0;  // the key-up cleared both records
    g_bKeyDown = false;
    UpdateNameEntry();
    EXPECT_STREQ(g_szPlayerName, "");
}

TEST_F(HighScoreTest, EnterWithThreeWritesTheFileAndShowsTheScoresWithoutRereading) {
    folder.Write("score.txt", "A 100\n");
    SetGameState(STATE_ENTER_NAME);
    IsHighScore(150);
    for (int key : {int{'B'}, int{'O'}, int{'B'}, VK_RETURN}) {
        g_nLastKey = key;
        g_bKeyDown = true;
        UpdateNameEntry();
    }
    EXPECT_EQ(folder.Read("score.txt"), "BOB 150\nA 100\n");
    EXPECT_EQ(GetGameState(), STATE_SCORES);
    EXPECT_STREQ(g_szPlayerName, "BOB") << "the state was stored directly: the name stays";
    EXPECT_EQ(g_nScoreCount, 1) << "and the table was not read again";
}

TEST_F(HighScoreTest, SettingAnyStateRereadsTheFileAndClearsTheName) {
    folder.Write("score.txt", "A 100\n");
    SetGameState(STATE_SCORES);
    ASSERT_EQ(g_nScoreCount, 1);
    std::strcpy(g_szPlayerName, "ABC");
    folder.Write("score.txt", "A 100\nB 90\n");
    SetGameState(STATE_SCORES);
    EXPECT_EQ(g_nScoreCount, 2);
    EXPECT_STREQ(g_szPlayerName, "");
}

}  // namespace
