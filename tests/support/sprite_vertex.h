// The vertices ID3DXSprite (and the font, which draws through it) sends:
// pre-transformed, coloured, one texture.
#pragma once

#include "platform/d3d9.h"

namespace testsupport {

struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 28, "XYZRHW | DIFFUSE | TEX1");

}  // namespace testsupport
