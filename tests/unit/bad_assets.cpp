// The whole game with one asset spoiled: it names the file once, a picture's
// box comes once and the score file's once per change of game state, and the
// player can still go from the menu to the scores, into play, to the exit
// question and back to the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game_core_fixture.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;
namespace pt = platform::testing;

namespace {

enum class Spoil { Missing, Empty, Garbage, Folder };

struct BadAsset {
    const char* name;
    const char* file;  // as the game names it
    Spoil spoil;
    const char* reason;  // what stderr says after "<file>: "; null: nothing
    const char* box;     // the only box the run shows; null: none
    size_t nBoxes;       // how often it shows
};

void PrintTo(const BadAsset& c, std::ostream* os) { *os << c.name; }

class BadAssetGame : public gametest::GameCoreTest, public ::testing::WithParamInterface<BadAsset> {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        if (HasFatalFailure()) return;
        // The generated assets, copied so that one of them can be spoiled.
        fs::current_path(folder.path());
        fs::copy(TREADMOOR_RUN_DIR, folder.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const fs::path file = folder.path() / GetParam().file;
        fs::remove(file);
        switch (GetParam().spoil) {
        case Spoil::Missing: break;
        case Spoil::Empty: std::ofstream(file, std::ios::binary); break;
        case Spoil::Garbage: std::ofstream(file, std::ios::binary) << "this is no asset\n"; break;
        case Spoil::Folder: fs::create_directory(file); break;
        }
    }

    // `frames` frames of 50 ms, the key held down through the first.
    void Frames(CGame& game, int frames, int vk = 0) {
        for (int i = 0; i < frames; i++) {
            if (i == 0 && vk) pt::PressKey(vk);
            pt::AdvanceFakeClockMs(50);
            game.fDeltaTime = 0.05f;
            game.Update();
            game.Render();
            if (i == 0 && vk) pt::ReleaseKey(vk);
        }
    }

    ScratchFolder folder;
};

TEST_P(BadAssetGame, NamesTheFileOnceAndNeverTrapsThePlayer) {
    const BadAsset& c = GetParam();
    CGame game;
    ASSERT_TRUE(game.Load(g_hWnd));

    Frames(game, 3);
    Frames(game, 10, 'H');  // the scores
    EXPECT_EQ(GetGameState(), STATE_SCORES);
    Frames(game, 3, 'B');
    EXPECT_EQ(GetGameState(), STATE_MENU);
    Frames(game, 10, 'G');  // play
    EXPECT_EQ(GetGameState(), STATE_PLAYING);
    Frames(game, 20, VK_ESCAPE);  // the exit question, for a second
    EXPECT_EQ(GetGameState(), STATE_EXIT_CONFIRM);
    Frames(game, 3, 'Y');
    EXPECT_EQ(GetGameState(), STATE_MENU) << "the player got back to the menu";

    std::vector<std::string> boxes;
    for (const auto& box : pt::MessageBoxes()) boxes.push_back(box.text);
    EXPECT_EQ(boxes.size(), c.nBoxes);
    for (const std::string& box : boxes) EXPECT_EQ(box, c.box ? c.box : "");

    std::vector<std::string> named = pt::FailedFileReports();
    std::string debug = pt::DebugOutput();
    for (size_t at; (at = debug.find('\n')) != std::string::npos; debug.erase(0, at + 1))
        named.push_back(debug.substr(0, at));
    const std::string line = std::string(c.file) + ": " + (c.reason ? c.reason : "");
    if (c.reason) {
        EXPECT_EQ(std::count(named.begin(), named.end(), line), 1) << line;
    }
    for (const std::string& n : named)
        EXPECT_EQ(std::count(named.begin(), named.end(), n), 1) << n << " is named more than once";

    game.Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadAssetGame,
    ::testing::Values(
        BadAsset{"ExitPictureMissing", "./textures/screens/Exit.jpg", Spoil::Missing, "not found",
                 "failed: ./textures/screens/Exit.jpg", 1},
        BadAsset{"ScoresPictureMissing", "./textures/screens/Scores.jpg", Spoil::Missing, "not found",
                 "failed: ./textures/screens/Scores.jpg", 1},
        BadAsset{"MenuPictureGarbage", "./textures/screens/Menu.jpg", Spoil::Garbage, "not a BMP/TGA/JPEG file",
                 "failed: ./textures/screens/Menu.jpg", 1},
        BadAsset{"GetReadyPictureEmpty", "./textures/screens/GetReady.jpg", Spoil::Empty, "empty file",
                 "failed: ./textures/screens/GetReady.jpg", 1},
        BadAsset{"HullTextureMissing", "./textures/models/hull.bmp", Spoil::Missing, "not found", nullptr, 0},
        BadAsset{"GroundTextureGarbage", "./textures/terrainTEX/ground.tga", Spoil::Garbage,
                 "not a BMP/TGA/JPEG file", nullptr, 0},
        BadAsset{"HeightMapEmpty", "./textures/terrainTEX/map.raw", Spoil::Empty, "0 of 4096 bytes", nullptr, 0},
        BadAsset{"EnergyBarMissing", "./textures/EnergyBar.bmp", Spoil::Missing, "not found", nullptr, 0},
        BadAsset{"MarkerSheetMissing", "mapsprites.bmp", Spoil::Missing, "not found", nullptr, 0},
        BadAsset{"MapPictureGarbage", "./textures/map.bmp", Spoil::Garbage, "not a BMP file", nullptr, 0},
        BadAsset{"FireSoundMissing", "./Sounds/fire.wav", Spoil::Missing, "not found", nullptr, 0},
        BadAsset{"PrepareSoundGarbage", "./sounds/prepare.mp3", Spoil::Garbage, "not a WAV/MP3 file", nullptr, 0},
        // One box for each change of state: the start, H, B, G, Esc and Y.
        BadAsset{"ScoreFileIsAFolder", "score.txt", Spoil::Folder, nullptr, "Can't read the score file", 6},
        BadAsset{"ScoreFileMissing", "score.txt", Spoil::Missing, nullptr, "Can't read the score file", 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
