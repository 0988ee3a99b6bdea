// The height map: the exact raw format, rolling hills inside, low ground by
// the wall, and slopes a tank can drive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "HeightMap.h"

namespace {

std::vector<unsigned char> ReadMap() {
  std::ifstream in(std::string(TREADMOOR_RUN_DIR) + "/textures/terrainTEX/map.raw", std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// World height of a sample as the game computes it: each byte halved.
int Height(const std::vector<unsigned char>& map, int row, int col) { return map[row * 64 + col] / 2; }

}  // namespace

TEST(AssetTerrain, IsSixtyFourBySixtyFourBytesWithoutAHeader) {
  EXPECT_EQ(ReadMap().size(), 4096u);
  EXPECT_EQ(std::filesystem::file_size(std::string(TREADMOOR_RUN_DIR) + "/textures/terrainTEX/map.raw"), 4096u);
}

TEST(AssetTerrain, HillsRiseInsideAndTheGroundIsLowByTheWall) {
  std::vector<unsigned char> map = ReadMap();
  ASSERT_EQ(map.size(), 4096u);
  double edgeSum = 0, innerSum = 0;
  int edgeCount = 0, innerCount = 0, innerMin = 255, innerMax = 0, edgeMax = 0;
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 64; ++col) {
      int h = Height(map, row, col);
      int fromEdge = std::min({row, col, 63 - row, 63 - col});
      if (fromEdge < 3) {
        edgeSum += h;
        ++edgeCount;
        edgeMax = std::max(edgeMax, h);
      } else if (fromEdge >= 12) {
        innerSum += h;
        ++innerCount;
        innerMin = std::min(innerMin, h);
        innerMax = std::max(innerMax, h);
      }
    }
  EXPECT_GT(innerSum / innerCount, edgeSum / edgeCount + 10);
  EXPECT_GT(innerMax - innerMin, 25);  // hills and hollows, not a plateau
  EXPECT_LT(edgeMax, 20);
}

TEST(AssetTerrain, EverySlopeCanBeDriven) {
  std::vector<unsigned char> map = ReadMap();
  ASSERT_EQ(map.size(), 4096u);
  int steepest = 0;  // height change between neighbours 10 units apart
  for (int row = 0; row < 64; ++row)
    for (int col = 0; col < 64; ++col) {
      if (col < 63) steepest = std::max(steepest, std::abs(Height(map, row, col + 1) - Height(map, row, col)));
      if (row < 63) steepest = std::max(steepest, std::abs(Height(map, row + 1, col) - Height(map, row, col)));
    }
  EXPECT_LE(steepest, 7);
}

TEST(AssetTerrain, GroundHeightFollowsTheGamesTrianglesAndRowOrder) {
  // Row 0 is the +z edge and each row runs from -x to +x; a cell splits
  // along the diagonal from its +x, +z corner to its -x, -z corner.
  std::vector<uint8_t> map(4096, 0);
  map[0] = 40;           // (-315, +315)
  map[1] = 80;           // (-305, +315)
  map[64] = 120;         // (-315, +305)
  map[65] = 200;         // (-305, +305)
  const struct {
    float x, z, expected;
  } cases[] = {{-315, 315, 20}, {-305, 315, 40}, {-315, 305, 60}, {-312.5f, 312.5f, 20 + 5 + 10},
               {-307.5f, 307.5f, 100 - 10 - 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.z);
    EXPECT_NEAR(assets::GroundHeight(map, c.x, c.z), c.expected, 1e-4);
  }
}
