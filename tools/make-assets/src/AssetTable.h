// What the asset tool writes: one entry per file, at the path the game opens
// relative to its working folder.
#pragma once

#include <string>
#include <vector>

namespace assets {

// The relative paths of every file that WriteAssets writes, in table order.
std::vector<std::string> AssetPaths();

// Writes every asset under `outDir` (folders are made as needed). On a
// failure `error` names the file and false is returned.
bool WriteAssets(const std::string& outDir, std::string& error);

// Writes only the assets whose path is in `only` (for checks that rebuild a
// few files elsewhere).
bool WriteSomeAssets(const std::string& outDir, const std::vector<std::string>& only,
                     std::string& error);

// The high-score file is the player's: it is created empty when missing and
// never touched when it exists.
constexpr const char* kScoreFile = "score.txt";
bool EnsureScoreFile(const std::string& outDir, std::string& error);

// Reads the list of expected outputs (one path a line, '#' comments).
bool ReadAssetList(const std::string& listPath, std::vector<std::string>& paths);

}  // namespace assets
