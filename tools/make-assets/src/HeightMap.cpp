#include "HeightMap.h"

#include <algorithm>
#include <cmath>

#include "Noise.h"
#include "Vec.h"

namespace assets {

namespace {

struct Hill {
  float x, z, radius, height;
};

// Rolling moorland: broad hills and a few smaller knolls, kept away from the
// player's start at the centre and sinking to low ground along the wall.
float DesignHeight(float x, float z, const std::vector<Hill>& hills) {
  float h = 0;
  for (const Hill& hill : hills) {
    float dx = x - hill.x, dz = z - hill.z;
    h += hill.height * std::exp(-(dx * dx + dz * dz) / (hill.radius * hill.radius));
  }
  // Gentle swell everywhere so that no ground is quite flat.
  h += 6.0f * (FractalNoise((x + 400) / 160.0f, (z + 400) / 160.0f, 3, 0, 17) - 0.5f);
  // Open ground round the start point.
  float centre = std::sqrt(x * x + z * z);
  h *= 0.5f + 0.5f * SmoothStep(20.0f, 150.0f, centre);
  // Down to the low ground along the wall.
  float edge = kHalfExtent - std::max(std::fabs(x), std::fabs(z));
  float inland = SmoothStep(5.0f, 130.0f, edge);
  return 5.0f + 4.0f * inland + h * inland;
}

}  // namespace

std::vector<uint8_t> MakeHeightMap() {
  Rng rng(20240601);
  std::vector<Hill> hills;
  for (int i = 0; i < 14; ++i) {
    Hill hill;
    hill.x = rng.Range(-190.0f, 190.0f);
    hill.z = rng.Range(-190.0f, 190.0f);
    hill.radius = rng.Range(55.0f, 105.0f);
    hill.height = rng.Range(9.0f, 22.0f);
    hills.push_back(hill);
  }
  std::vector<float> height(kMapSize * kMapSize);
  for (int row = 0; row < kMapSize; ++row)
    for (int col = 0; col < kMapSize; ++col) {
      float x = -kHalfExtent + static_cast<float>(col) * kCellSpacing;
      float z = kHalfExtent - static_cast<float>(row) * kCellSpacing;
      height[static_cast<size_t>(row) * kMapSize + col] = DesignHeight(x, z, hills);
    }
  // Two passes of a 3 by 3 average round off the slopes, so that a tank can
  // climb every hill.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<float> smooth(height.size());
    for (int row = 0; row < kMapSize; ++row)
      for (int col = 0; col < kMapSize; ++col) {
        float sum = 0;
        int count = 0;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            int r = row + dr, c = col + dc;
            if (r < 0 || c < 0 || r >= kMapSize || c >= kMapSize) continue;
            sum += height[static_cast<size_t>(r) * kMapSize + c];
            ++count;
          }
        smooth[static_cast<size_t>(row) * kMapSize + col] = sum / static_cast<float>(count);
      }
    height.swap(smooth);
  }
  std::vector<uint8_t> map(height.size());
  for (size_t i = 0; i < height.size(); ++i)
    map[i] = static_cast<uint8_t>(std::lround(Clamp(height[i], 0.0f, 127.0f) * 2.0f));
  return map;
}

float GroundHeight(const std::vector<uint8_t>& map, float x, float z) {
  float gx = Clamp((kHalfExtent + x) / kCellSpacing, 0.0f, kMapSize - 1.001f);
  float gz = Clamp((kHalfExtent - z) / kCellSpacing, 0.0f, kMapSize - 1.001f);
  int col = static_cast<int>(gx), row = static_cast<int>(gz);
  auto sample = [&](int r, int c) {
    return static_cast<float>(map[static_cast<size_t>(r) * kMapSize + c] / 2);
  };
  float a = sample(row, col), b = sample(row, col + 1);
  float c = sample(row + 1, col), d = sample(row + 1, col + 1);
  float dx = gx - static_cast<float>(col), dz = gz - static_cast<float>(row);
  if (dz < 1 - dx) return a + (b - a) * dx + (c - a) * dz;
  return d + (c - d) * (1 - dx) + (b - d) * (1 - dz);
}

}  // namespace assets
