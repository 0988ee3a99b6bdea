// Every file the game opens is in the run folder, spelled exactly as the game
// spells it; the asset tool writes the same bytes every time; the player's
// score file is created once and never overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AssetTable.h"

namespace fs = std::filesystem;

namespace {

// The folder is fixed at compile time by a macro that the build must define. The tests in this
// file never change the working folder, so each asset name has to be joined to this path.
std::string RunDir() { return TREADMOOR_RUN_DIR; }

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector and no error, so a caller that compares two files must first check that it got something.
std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The names as the game's code quotes them.
const char* const kGameFiles[] = {
    "tankBody.X", "tank_tower.X", "tank_canon.X", "AItank_tower.X", "missileman.X", "Launcher.X",
    "wall.X", "tower.X", "flag.X", "lobby_skybox.x", "./models/Bullet.X", "./models/missile.X",
    "./textures/terrainTEX/map.raw", "./textures/terrainTEX/ground.tga",
    "./textures/terrainTEX/t1.bmp", "particle.bmp", "./textures/map.bmp", "mapsprites.bmp",
    "./textures/EnergyBar.bmp", "./textures/EnergyBarBackground.bmp",
    "./textures/EnergyBarFront.bmp", "./textures/live.bmp",
    "./textures/screens/Menu.jpg", "./textures/screens/Loading.jpg",
    "./textures/screens/Instructions.jpg", "./textures/screens/Controls.jpg",
    "./textures/screens/Exit.jpg", "./textures/screens/EnterName.jpg",
    "./textures/screens/GameOver.jpg", "./textures/screens/Scores.jpg",
    "./textures/screens/Paused.jpg", "./textures/screens/GetReady.jpg",
    "./Sounds/fire.wav", "./Sounds/explode4.wav", "./Sounds/explode5.wav", "./Sounds/scifi5.wav",
    "./Sounds/rocket_launcher.mp3", "./Sounds/idle.wav", "./sounds/prepare.mp3",
    "./sounds/GAMEOVER.WAV", "./sounds/Tank.WAV", "score.txt",
};

// Looks the name up one folder level at a time by listing the folder, so
// that only an exact match of the case counts.
bool ExistsWithExactCase(const fs::path& root, const std::string& relative) {
  // Walks down from the root one part at a time and stops at the first part that isn't listed. An
  // empty name has no parts and would count as present.
  fs::path current = root;
  // Normalising drops the leading "./" that many of the quoted names carry: "./Sounds/fire.wav" is
  // looked up as "Sounds", then "fire.wav". A "." part would never match, because a directory
  // listing leaves it out.
  for (const fs::path& part : fs::path(relative).lexically_normal()) {
    bool found = false;
    std::error_code ec;
    // With the error code, a folder that can't be opened gives an empty listing, so the name is
    // reported as not found instead of an exception ending the test.
    for (const fs::directory_entry& entry : fs::directory_iterator(current, ec))
      if (entry.path().filename() == part) {
        found = true;
        break;
      }
    if (!found) return false;
    current /= part;
  }
  return true;
}

// Owns a scratch folder for the length of one test. The object's address is part of the name, so
// two that are alive at once in one process never share a folder.
class TempDir {
 public:
  explicit TempDir(const std::string& name)
      : path_(fs::temp_directory_path() / (name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                          "-" + std::to_string(reinterpret_cast<uintptr_t>(this)))) {
    // Clears what an earlier run may have left under the same name. A leftover score.txt would
    // defeat the test that needs it to be missing.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    // A destructor must not throw, so a failed clean-up is ignored here, while the constructor's
    // calls do throw.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

TEST(AssetFiles, EveryFileTheGameOpensIsThereInItsExactCase) {
  for (const char* name : kGameFiles) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ExistsWithExactCase(RunDir(), name));
    // The score file is created empty and may stay so until a score is saved, so it only has to
    // exist.
    if (std::string(name) != "score.txt") {
      EXPECT_GT(fs::file_size(fs::path(RunDir()) / name), 0u);
    }
  }
}

TEST(AssetFiles, BothSpellingsOfTheSoundFolderAreSeparateFolders) {
  EXPECT_TRUE(fs::is_directory(fs::path(RunDir()) / "Sounds"));
  EXPECT_TRUE(fs::is_directory(fs::path(RunDir()) / "sounds"));
  EXPECT_TRUE(ExistsWithExactCase(RunDir(), "sounds/Tank.WAV"));
  // Tank.WAV belongs to the lower-case folder alone. This check and the next also prove that the
  // lookup rejects a wrong case in the folder name as well as in the file name.
  EXPECT_FALSE(ExistsWithExactCase(RunDir(), "Sounds/Tank.WAV"));
  EXPECT_FALSE(ExistsWithExactCase(RunDir(), "sounds/tank.wav"));
}

// The build's run of the tool and this one, in another process at another
// time, give the same bytes: nothing depends on the clock, the machine or
// unseeded randomness.
TEST(AssetFiles, TheToolWritesTheSameBytesEveryTime) {
  TempDir fresh("assets-fresh");
  std::string error;
  ASSERT_TRUE(assets::WriteAssets(fresh.Path().string(), error)) << error;
  for (const std::string& path : assets::AssetPaths()) {
    SCOPED_TRACE(path);
    std::vector<char> bytes = ReadBytes(fresh.Path() / path);
    // ReadBytes gives an empty vector for a missing file, so without this check a file missing
    // from both folders would compare as equal.
    ASSERT_FALSE(bytes.empty());
    // Compares inside EXPECT_TRUE so that a mismatch reports just the traced path and doesn't
    // print file contents.
    EXPECT_TRUE(bytes == ReadBytes(fs::path(RunDir()) / path));
  }
}

TEST(AssetFiles, AMissingScoreFileIsCreatedEmpty) {
  TempDir dir("assets-score");
  std::string error;
  ASSERT_TRUE(assets::EnsureScoreFile(dir.Path().string(), error)) << error;
  ASSERT_TRUE(fs::exists(dir.Path() / "score.txt"));
  EXPECT_EQ(fs::file_size(dir.Path() / "score.txt"), 0u);
}

TEST(AssetFiles, ThePlayersScoresAreNeverOverwritten) {
  TempDir dir("assets-keep");
  const std::string table = "ACE 120\nBOB 40\n";
  // The stream is a temporary, closed at the end of this statement, so the scores are on disk
  // before the tool looks for them.
  std::ofstream(dir.Path() / "score.txt") << table;
  std::string error;
  ASSERT_TRUE(assets::EnsureScoreFile(dir.Path().string(), error)) << error;
  // Writes a real asset into the same folder too, since neither creating the score file nor
  // writing assets may touch existing scores.
  ASSERT_TRUE(assets::WriteSomeAssets(dir.Path().string(), {"tankBody.X"}, error)) << error;
  std::vector<char> bytes = ReadBytes(dir.Path() / "score.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), table);
}

TEST(AssetFiles, TheToolsTableMatchesTheBuildsListOfOutputs) {
  std::vector<std::string> listed;
  ASSERT_TRUE(assets::ReadAssetList(std::string(TREADMOOR_SOURCE_DIR) + "/tools/make-assets/asset_files.txt", listed));
  std::vector<std::string> written = assets::AssetPaths();
  // Order doesn't matter, so both lists are sorted. Duplicates still do: a path listed twice on
  // one side makes the vectors differ.
  std::sort(listed.begin(), listed.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(listed, written);
  EXPECT_EQ(std::find(written.begin(), written.end(), "score.txt"), written.end())
      << "the score file must not be an output that a rebuild regenerates";
}
