// make_assets: writes every file the game opens into its working folder.
//
//   make_assets --out DIR [--list FILE]   write all assets (and score.txt if missing);
//                                         with --list, first check that the files to be
//                                         written are exactly those the list names
//   make_assets --out DIR --score-file-only
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AssetTable.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: make_assets --out DIR [--list FILE] [--score-file-only]\n");
  return 2;
}

// The build names the outputs from the list; a file missing from either side
// would be written but never rebuilt, or expected but never written.
bool MatchesList(const std::string& listPath) {
  std::vector<std::string> expected;
  if (!assets::ReadAssetList(listPath, expected)) {
    std::fprintf(stderr, "make_assets: cannot read %s\n", listPath.c_str());
    return false;
  }
  std::vector<std::string> actual = assets::AssetPaths();
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  bool ok = true;
  for (const std::string& p : actual)
    if (!std::binary_search(expected.begin(), expected.end(), p)) {
      std::fprintf(stderr, "make_assets: %s is written but not listed in %s\n", p.c_str(), listPath.c_str());
      ok = false;
    }
  for (const std::string& p : expected)
    if (!std::binary_search(actual.begin(), actual.end(), p)) {
      std::fprintf(stderr, "make_assets: %s is listed but not written\n", p.c_str());
      ok = false;
    }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outDir, listPath;
  bool scoreOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) outDir = argv[++i];
    else if (std::strcmp(argv[i], "--list") == 0 && i + 1 < argc) listPath = argv[++i];
    else if (std::strcmp(argv[i], "--score-file-only") == 0) scoreOnly = true;
    else return Usage();
  }
  if (outDir.empty()) return Usage();
  if (!listPath.empty() && !MatchesList(listPath)) return 1;

  std::string error;
  if (!scoreOnly && !assets::WriteAssets(outDir, error)) {
    std::fprintf(stderr, "make_assets: %s\n", error.c_str());
    return 1;
  }
  if (!assets::EnsureScoreFile(outDir, error)) {
    std::fprintf(stderr, "make_assets: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
