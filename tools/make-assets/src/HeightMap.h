// The arena's height map: 64 by 64 bytes, row 0 at the +z edge, each row
// from -x to +x; the game halves every byte (heights 0 to 127) and spaces
// the samples 10 units apart over -315..315 on both axes.
#pragma once

#include <cstdint>
#include <vector>

namespace assets {

constexpr int kMapSize = 64;
constexpr float kCellSpacing = 10.0f;
constexpr float kHalfExtent = 315.0f;

std::vector<uint8_t> MakeHeightMap();

// The height of the drawn ground at world (x, z), as the game computes it
// (bytes halved and truncated, the same two triangles per cell); clamped to
// the grid outside it.
float GroundHeight(const std::vector<uint8_t>& map, float x, float z);

}  // namespace assets
