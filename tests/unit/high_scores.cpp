// The high-score file, the qualifying rule, the name entry and the score
// screens' text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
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

std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; i++) text += line;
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
        g_scoreReadNotice.Rearm();
    }
    void TearDown() override {
        pt::ResetWin32();
        if (geteuid() == 0) setfsuid(0);  // after ActAsAnOrdinaryUser
    }

    // Each key pressed down for one frame of the name entry.
    static void Type(std::initializer_list<int> keys) {
        for (int key : keys) {
            g_nLastKey = key;
            g_bKeyDown = true;
            UpdateNameEntry();
        }
    }

    // Boxes shown so far with the given text.
    static size_t Boxes(const std::string& text) {
        size_t n = 0;
        for (const auto& box : pt::MessageBoxes()) n += box.text == text;
        return n;
    }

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
                 {std::string(127, 'N') + "|" + std::string(73, 'N')}},
        // The cut is found by the line break, wherever a NUL byte stands:
        // an overlong line that begins with one is skipped whole...
        ReadCase{"OverlongLineStartingWithNul", std::string(1, '\0') + std::string(400, 'x') + "\nBEN 90\n",
                 {"BEN|90"}},
        // ...and a NUL in a short line ends its row without eating the next.
        ReadCase{"NulEndsTheRow", std::string("AB\0CD 7\nNEXT 5\n", 15), {"AB|", "NEXT|5"}}),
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
                                           QualifyCase{"EmptyTable", "", 0, true},
                                           // Scores beyond an int rank as the largest and
                                           // the smallest int.
                                           QualifyCase{"HugeScoreStaysOnTop", Repeat("BIG 99999999999999999999\n", 10),
                                                       2147483647, false},
                                           QualifyCase{"HugeNegativeScoreIsBeaten",
                                                       TenRows(9) + "LOW -99999999999999999999\n", -5,
                                                       true}),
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
    EXPECT_TRUE(pt::MessageBoxes().empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "nothing but score.txt is left behind";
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
        WriteCase{"FullTableLeavesElevenLines", TenRows(), 51, TenRows(9) + "NEW 51\nP9 50\n"},
        WriteCase{"HugeScoreRanksAbove", "BIG 99999999999999999999\nA 100\n", 500,
                  "BIG 99999999999999999999\nNEW 500\nA 100\n"},
        // A damaged row goes back as one line of two words.
        WriteCase{"ControlCharactersBecomeQuestionMarks", "A\x01\x1b\x7f 1\x02\n", 0,
                  "A??? 1?\nNEW 0\n"},
        // A name written by hand keeps its letters, whatever their bytes.
        WriteCase{"Utf8NameKept", "ZO\xc3\x8b 500\nJOS\xc3\x89 300\n", 400,
                  "ZO\xc3\x8b 500\nNEW 400\nJOS\xc3\x89 300\n"},
        WriteCase{"OnlyControlBytesAmongOthersReplaced", "\xff\x80Z\xc3\x8b\x01\x7f 5\x1b\xe2\x82\xac\n", 9,
                  "NEW 9\n\xff\x80Z\xc3\x8b?? 5?\xe2\x82\xac\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Makes the file permissions of the scratch folder bind this test: root
// passes them by, so a test run as root takes another user's identity for
// file access until it ends (TearDown). False when that cannot be had.
bool ActAsAnOrdinaryUser(const ScratchFolder& f) {
    if (geteuid() != 0) return true;
    const uid_t nobody = 65534;
    std::filesystem::permissions(f.path(), std::filesystem::perms::all);  // the folder stays writable
    setfsuid(nobody);
    return static_cast<uid_t>(setfsuid(nobody)) == nobody;  // it tells the identity it replaced
}

// Every way the new table can fail to reach the disk leaves the old table
// as it was, no half-written file beside it, the box, and the score pending.
struct WriteFailureCase {
    const char* name;
    std::function<void(const ScratchFolder&)> spoil;
    const char* left;  // what "score.txt" holds afterwards; null: it is still a folder
};

class WriteFailure : public HighScoreTest, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(WriteFailure, KeepsTheOldTableAndSaysSo) {
    folder.Write("score.txt", "A 100\nB 50\n");
    ASSERT_TRUE(ReadScoreFile());
    IsHighScore(70);
    std::strcpy(g_szPlayerName, "NEW");
    GetParam().spoil(folder);
    if (IsSkipped()) return;
    WriteScoreFile();
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "Can't write in the score file");
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(g_nPendingScore, 70);
    if (GetParam().left) {
        EXPECT_EQ(folder.Read("score.txt"), GetParam().left);
    } else {
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "score.txt"));
    }
    const auto temporary = std::filesystem::symlink_status(folder.path() / "score.txt.new");
    EXPECT_FALSE(std::filesystem::is_regular_file(temporary) || std::filesystem::is_symlink(temporary));
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFailure,
    ::testing::Values(
        // Every write goes to a full disk.
        WriteFailureCase{"DiskFull",
                         [](const ScratchFolder& f) {
                             std::filesystem::create_symlink("/dev/full", f.path() / "score.txt.new");
                         },
                         "A 100\nB 50\n"},
        // The new table has nowhere to go.
        WriteFailureCase{"NoRoomForTheNewTable",
                         [](const ScratchFolder& f) { std::filesystem::create_directory(f.path() / "score.txt.new"); },
                         "A 100\nB 50\n"},
        // A file that may not be opened for writing is not replaced either.
        WriteFailureCase{"ScoreFileIsReadOnly",
                         [](const ScratchFolder& f) {
                             std::filesystem::permissions(f.path() / "score.txt", std::filesystem::perms::owner_read |
                                                                                      std::filesystem::perms::group_read |
                                                                                      std::filesystem::perms::others_read);
                             if (!ActAsAnOrdinaryUser(f)) GTEST_SKIP() << "root cannot take another user's file access";
                         },
                         "A 100\nB 50\n"},
        // Nothing can take the old file's place.
        WriteFailureCase{"ScoreFileIsAFolder",
                         [](const ScratchFolder& f) {
                             std::filesystem::remove(f.path() / "score.txt");
                             std::filesystem::create_directory(f.path() / "score.txt");
                         },
                         nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// What another copy of the game does to the table file: a new file renamed
// over it.
void ReplaceFile(const std::filesystem::path& table, const std::string& text) {
    const auto other = table.string() + ".other";
    std::ofstream(other, std::ios::binary) << text;
    std::filesystem::rename(other, table);
}

// Every file under the folder, and whether it is a link.
std::map<std::string, bool> Files(const ScratchFolder& f) {
    std::map<std::string, bool> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(f.path()))
        files[entry.path().lexically_relative(f.path()).string()] = entry.is_symlink();
    return files;
}

// The score file as people keep it: the new row reaches the file that holds
// the table, as it is at Enter, and the folder keeps its files and links.
struct KeptFileCase {
    const char* name;
    // Lays out "score.txt" with the rows "A 100" and "B 50"; gives the file
    // that holds them, relative to the folder.
    std::function<std::string(const ScratchFolder&)> arrange;
    // What another copy writes there between the name entry's start and Enter.
    std::string meanwhile;
    std::string written;
};

class KeptFile : public HighScoreTest, public ::testing::WithParamInterface<KeptFileCase> {};

TEST_P(KeptFile, TakesTheNewRowWhereTheTableIs) {
    const std::string table = GetParam().arrange(folder);
    const auto files = Files(folder);
    SetGameState(STATE_ENTER_NAME);
    ASSERT_TRUE(IsHighScore(70));
    if (!GetParam().meanwhile.empty()) ReplaceFile(folder.path() / table, GetParam().meanwhile);
    Type({'N', 'E', 'W', VK_RETURN});
    EXPECT_EQ(folder.Read(table), GetParam().written);
    EXPECT_EQ(Files(folder), files);
    EXPECT_EQ(g_nPendingScore, -1);
    EXPECT_TRUE(pt::MessageBoxes().empty());
}

// "score.txt" a link to a table in a folder of its own.
std::string LinkedTable(const ScratchFolder& f) {
    std::filesystem::create_directory(f.path() / "tables");
    f.Write("tables/best.txt", "A 100\nB 50\n");
    std::filesystem::remove(f.path() / "score.txt");
    std::filesystem::create_symlink("tables/best.txt", f.path() / "score.txt");
    return "tables/best.txt";
}

std::string PlainTable(const ScratchFolder& f) {
    f.Write("score.txt", "A 100\nB 50\n");
    return "score.txt";
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptFile,
    ::testing::Values(
        KeptFileCase{"LinkIsFollowed", LinkedTable, "", "A 100\nNEW 70\nB 50\n"},
        // An absolute link to a link, which is read from its own folder.
        KeptFileCase{"LinkToALink",
                     [](const ScratchFolder& f) {
                         LinkedTable(f);
                         std::filesystem::create_symlink("best.txt", f.path() / "tables/current");
                         std::filesystem::remove(f.path() / "score.txt");
                         std::filesystem::create_symlink(f.path() / "tables/current", f.path() / "score.txt");
                         return std::string("tables/best.txt");
                     },
                     "", "A 100\nNEW 70\nB 50\n"},
        KeptFileCase{"RowOfAnotherCopyStays", PlainTable, "A 100\nOTHER 80\nB 50\n",
                     "A 100\nOTHER 80\nNEW 70\nB 50\n"},
        KeptFileCase{"RowOfAnotherCopyThroughALinkStays", LinkedTable, "OTHER 200\nA 100\nB 50\n",
                     "OTHER 200\nA 100\nNEW 70\nB 50\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The score file opened for writing and locked, as another copy of the game
// holds it while it replaces the table.
int LockScoreFile() {
    const int fd = open("score.txt", O_WRONLY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
    return fd;
}

// A copy that has to wait for the score file must write into the table as
// the file holds it once its turn comes, though the file it waited on has
// been replaced, and a third copy has locked the new one and read it before
// the first let go.
TEST_F(HighScoreTest, ACopyWaitingForAnotherWritesIntoTheTableItLeaves) {
    folder.Write("score.txt", "A 100\nB 50\n");
    ASSERT_TRUE(ReadScoreFile());
    IsHighScore(70);
    std::strcpy(g_szPlayerName, "NEW");

    std::promise<void> locked;
    std::thread others([&] {
        const int first = LockScoreFile();
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the game waits meanwhile
        ReplaceFile(folder.path() / "score.txt", "A 100\nOTHER 80\nB 50\n");
        const int third = LockScoreFile();
        const std::string read = folder.Read("score.txt");
        close(first);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ReplaceFile(folder.path() / "score.txt", read + "THIRD 10\n");
        close(third);
    });
    locked.get_future().wait();
    WriteScoreFile();
    others.join();
    EXPECT_EQ(folder.Read("score.txt"), "A 100\nOTHER 80\nNEW 70\nB 50\nTHIRD 10\n");
    EXPECT_TRUE(pt::MessageBoxes().empty());
}

// Runs `body` in a child process; false when it has not finished in time.
bool FinishesWithin(std::chrono::seconds limit, const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

TEST_F(HighScoreTest, AScoreFileThatCannotBeReadEndsTheReadAndSaysSo) {
    std::filesystem::remove(folder.path() / "score.txt");
    std::filesystem::create_directory(folder.path() / "score.txt");
    ASSERT_TRUE(FinishesWithin(std::chrono::seconds(10), [] { ReadScoreFile(); }))
        << "reading a folder named score.txt never ends";
    EXPECT_FALSE(ReadScoreFile());
    EXPECT_EQ(g_nScoreCount, 0);
    EXPECT_EQ(Boxes("Can't read the score file"), 1u);
}

// The scores screen reads the file on every frame: without a file the box
// comes once for each change of game state, not once a frame.
TEST_F(HighScoreTest, TheReadBoxComesOncePerChangeOfGameState) {
    std::filesystem::remove(folder.path() / "score.txt");
    SetGameState(STATE_SCORES);
    for (int frame = 0; frame < 30; frame++) EXPECT_FALSE(ReadScoreFile());
    EXPECT_EQ(Boxes("Can't read the score file"), 1u);

    SetGameState(STATE_SCORES);  // the same state set again is a change too
    SetGameState(STATE_MENU);
    ReadScoreFile();
    EXPECT_EQ(Boxes("Can't read the score file"), 3u);
}

// The name entry stores the scores state itself; that change re-arms the box.
TEST_F(HighScoreTest, AcceptingANameReArmsTheReadBox) {
    std::filesystem::remove(folder.path() / "score.txt");
    std::filesystem::create_directory(folder.path() / "score.txt");  // can be neither read nor written
    SetGameState(STATE_ENTER_NAME);
    IsHighScore(10);
    Type({'B', 'O', 'B', VK_RETURN});
    ASSERT_EQ(GetGameState(), STATE_SCORES);
    for (int frame = 0; frame < 5; frame++) ReadScoreFile();
    EXPECT_EQ(Boxes("Can't write in the score file"), 1u);
    EXPECT_EQ(Boxes("Can't read the score file"), 2u);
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
    Type({'B', 'O', 'B', VK_RETURN});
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
