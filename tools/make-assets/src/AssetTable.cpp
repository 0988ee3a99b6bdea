/*
 * Produces the game's meshes, textures, screens and sounds from one static table that pairs a
 * relative path with a callable able to write that file. WriteAssets and WriteSomeAssets both go
 * through WriteEntries, which walks the table in order, makes the parent folder and runs the
 * entry's writer, stopping at the first failure. One Context lives as long as such a run, so the
 * height map and the screen fonts are prepared at most once and shared by the entries that need
 * them. The score file stays outside the table because a rebuild must not overwrite it.
 */
#include "AssetTable.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "HeightMap.h"
#include "Models.h"
#include "Pictures.h"
#include "Screens.h"
#include "Sounds.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

// What the writers share, made on first use.
class Context {
 public:
  // An empty vector stands for "not made yet". MakeHeightMap returns 64 * 64 = 4096 bytes, so the
  // work is done once per Context. The reference is good only while the Context lives.
  const std::vector<uint8_t>& Heights() {
    if (heights_.empty()) heights_ = MakeHeightMap();
    return heights_;
  }
  // The outcome of Open is remembered either way, so after a failure the later screens get null at
  // once instead of trying again. The pointer still belongs to the Context, and callers must test
  // it for null.
  ScreenFonts* Fonts() {
    if (!fontsTried_) {
      fontsTried_ = true;
      fontsOk_ = fonts_.Open();
    }
    return fontsOk_ ? &fonts_ : nullptr;
  }

 private:
  std::vector<uint8_t> heights_;
  ScreenFonts fonts_;
  bool fontsTried_ = false, fontsOk_ = false;
};

using Writer = std::function<bool(const std::string& path, Context& context, std::string& error)>;

// `path` serves both as the place under the output folder and as the key that WriteSomeAssets
// matches.
struct Entry {
  const char* path;
  Writer write;
};

// The builder runs only when the entry is written, so setting up the table costs no mesh work.
// Testing the stream once at the end is enough, because a failed open leaves it failed through the
// later writes.
Writer Mesh(MeshBuilder (*build)(), const char* meshName) {
  return [build, meshName](const std::string& path, Context&, std::string&) {
    std::ofstream out(path, std::ios::trunc);
    build().WriteX(out, meshName);
    return static_cast<bool>(out);
  };
}

// Fits makers that take no argument; the turret, terrain colour and mini map entries need one and
// therefore carry their own lambdas.
Writer Bmp(Image (*make)()) {
  return [make](const std::string& path, Context&, std::string&) { return WriteBmp24(path, make()); };
}

// Fonts are asked for only when the writer runs, so a run limited to other files works without
// them. This is the one kind of writer that fills `error`, as the path alone would not tell the
// cause.
Writer Screenshot(Screen screen) {
  return [screen](const std::string& path, Context& context, std::string& error) {
    ScreenFonts* fonts = context.Fonts();
    if (!fonts) {
      error = "no Liberation or DejaVu font is installed (fonts-liberation)";
      return false;
    }
    return WriteJpeg(path, MakeScreen(screen, *fonts), 92);
  };
}

Writer Wav(Sound (*make)()) {
  return [make](const std::string& path, Context&, std::string&) { return WriteWav16(path, make()); };
}

Writer Mp3(Sound (*make)()) {
  return [make](const std::string& path, Context&, std::string&) { return WriteMp3(path, make(), 96); };
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The order of the rows is the order of writing and of AssetPaths. Letter case in the paths
// matters: `Sounds/` and `sounds/` are two folders on a case-sensitive file system.
const std::vector<Entry>& Table() {
  static const std::vector<Entry> table = {
      {"tankBody.X", Mesh(BuildTankBody, "TankBody")},
      {"tank_tower.X", Mesh(BuildPlayerTurret, "PlayerTurret")},
      {"AItank_tower.X", Mesh(BuildEnemyTurret, "EnemyTurret")},
      {"tank_canon.X", Mesh(BuildGun, "Gun")},
      {"missileman.X", Mesh(BuildMissileMan, "MissileMan")},
      {"Launcher.X", Mesh(BuildLauncher, "Launcher")},
      {"wall.X", Mesh(BuildWall, "Wall")},
      {"tower.X", Mesh(BuildTower, "Tower")},
      {"flag.X", Mesh(BuildFlag, "Flag")},
      {"lobby_skybox.x", Mesh(BuildSkyBox, "SkyBox")},
      {"models/Bullet.X", Mesh(BuildShell, "Shell")},
      {"models/missile.X", Mesh(BuildMissile, "Missile")},

      {"textures/models/hull.bmp", Bmp(MakeHullTexture)},
      {"textures/models/track.bmp", Bmp(MakeTrackTexture)},
      {"textures/models/turret_green.bmp",
       [](const std::string& p, Context&, std::string&) { return WriteBmp24(p, MakeTurretTexture(false)); }},
      {"textures/models/turret_red.bmp",
       [](const std::string& p, Context&, std::string&) { return WriteBmp24(p, MakeTurretTexture(true)); }},
      {"textures/models/stone.bmp", Bmp(MakeStoneTexture)},
      {"textures/models/flag.bmp", Bmp(MakeFlagTexture)},
      {"textures/models/sky_side.bmp", Bmp(MakeSkySide)},
      {"textures/models/sky_top.bmp", Bmp(MakeSkyTop)},
      {"textures/models/sky_bottom.bmp", Bmp(MakeSkyBottom)},

      {"textures/terrainTEX/map.raw",
       [](const std::string& p, Context& c, std::string&) {
         // Binary mode matters here: in text mode Windows would put a carriage return before each
         // byte of value 10 and shift the samples after it.
         std::ofstream out(p, std::ios::binary | std::ios::trunc);
         const std::vector<uint8_t>& h = c.Heights();
         out.write(reinterpret_cast<const char*>(h.data()), static_cast<std::streamsize>(h.size()));
         return static_cast<bool>(out);
       }},
      {"textures/terrainTEX/ground.tga",
       [](const std::string& p, Context&, std::string&) { return WriteTga24(p, MakeGroundDetail()); }},
      {"textures/terrainTEX/t1.bmp",
       [](const std::string& p, Context& c, std::string&) {
         return WriteBmp24(p, MakeTerrainColour(c.Heights()));
       }},

      {"particle.bmp", Bmp(MakeParticle)},
      {"mapsprites.bmp", Bmp(MakeMapSprites)},
      {"textures/map.bmp",
       [](const std::string& p, Context& c, std::string&) { return WriteBmp24(p, MakeMiniMap(c.Heights())); }},
      {"textures/EnergyBar.bmp", Bmp(MakeEnergyBar)},
      {"textures/EnergyBarBackground.bmp", Bmp(MakeEnergyBarBackground)},
      {"textures/EnergyBarFront.bmp", Bmp(MakeEnergyBarFront)},
      {"textures/live.bmp", Bmp(MakeLifeIcon)},

      {"textures/screens/Menu.jpg", Screenshot(Screen::Menu)},
      {"textures/screens/Instructions.jpg", Screenshot(Screen::Instructions)},
      {"textures/screens/Controls.jpg", Screenshot(Screen::Controls)},
      {"textures/screens/Loading.jpg", Screenshot(Screen::Loading)},
      {"textures/screens/GetReady.jpg", Screenshot(Screen::GetReady)},
      {"textures/screens/Paused.jpg", Screenshot(Screen::Paused)},
      {"textures/screens/Exit.jpg", Screenshot(Screen::Exit)},
      {"textures/screens/GameOver.jpg", Screenshot(Screen::GameOver)},
      {"textures/screens/EnterName.jpg", Screenshot(Screen::EnterName)},
      {"textures/screens/Scores.jpg", Screenshot(Screen::Scores)},

      {"Sounds/fire.wav", Wav(MakeCannonShot)},
      {"Sounds/explode4.wav", Wav(MakeGroundExplosion)},
      {"Sounds/explode5.wav", Wav(MakeHitExplosion)},
      {"Sounds/scifi5.wav", Wav(MakePickup)},
      {"Sounds/rocket_launcher.mp3", Mp3(MakeRocketLaunch)},
      {"Sounds/idle.wav", Wav(MakeEngineIdle)},
      {"sounds/prepare.mp3", Mp3(MakePrepare)},
      {"sounds/GAMEOVER.WAV", Wav(MakeGameOver)},
      {"sounds/Tank.WAV", Wav(MakeEngineDrive)},
  };
  return table;
}

// A null `only` selects the whole table, while an empty list selects nothing. Files written before
// a failure stay on disk.
bool WriteEntries(const std::string& outDir, const std::vector<std::string>* only, std::string& error) {
  Context context;
  for (const Entry& entry : Table()) {
    // Comparison with a std::string goes by content and is exact, so case and slashes must agree
    // with the table.
    if (only && std::find(only->begin(), only->end(), entry.path) == only->end()) continue;
    fs::path target = fs::path(outDir) / entry.path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // A folder that already exists leaves `ec` clear, so this catches real failures only.
    if (ec) {
      error = "cannot make the folder " + target.parent_path().string() + ": " + ec.message();
      return false;
    }
    // Fresh for each entry; if the writer leaves it empty, the message ends after the path.
    std::string why;
    if (!entry.write(target.string(), context, why)) {
      error = "cannot write " + target.string() + (why.empty() ? "" : ": " + why);
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> AssetPaths() {
  std::vector<std::string> paths;
  for (const Entry& entry : Table()) paths.emplace_back(entry.path);
  return paths;
}

bool WriteAssets(const std::string& outDir, std::string& error) {
  return WriteEntries(outDir, nullptr, error);
}

bool WriteSomeAssets(const std::string& outDir, const std::vector<std::string>& only,
                     std::string& error) {
  return WriteEntries(outDir, &only, error);
}

bool EnsureScoreFile(const std::string& outDir, std::string& error) {
  fs::path target = fs::path(outDir) / kScoreFile;
  std::error_code ec;
  // Must come before the stream is opened, since opening it for output would empty an existing
  // score file.
  if (fs::exists(target, ec)) return true;
  // The result needs no test here: if the folder is missing, the open below fails and reports it.
  fs::create_directories(target.parent_path(), ec);
  std::ofstream out(target, std::ios::binary);  // empty: a table with no rows
  if (!out) {
    error = "cannot create " + target.string();
    return false;
  }
  return true;
}

// Adds to `paths` without clearing it. A '#' starts a comment only as the first character that is
// not blank; further on it is part of the path.
bool ReadAssetList(const std::string& listPath, std::vector<std::string>& paths) {
  std::ifstream in(listPath);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string::npos || line[a] == '#') continue;
    size_t b = line.find_last_not_of(" \t\r");
    // For "  flag.X \r", a is 2 and b is 7, so six characters are kept: "flag.X". Counting '\r' as
    // blank lets lists with Windows line ends read the same.
    paths.push_back(line.substr(a, b - a + 1));
  }
  return true;
}

}  // namespace assets
