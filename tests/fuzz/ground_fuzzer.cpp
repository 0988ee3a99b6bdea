// Any bytes as the height map of a terrain built on the null device, as
// the game builds its ground: on the game's 64 by 64 grid, and on one of the
// size the first two bytes give (2 to 72 vertices a side). The vertex buffer holds one vertex per
// grid point at its height, its texture coordinates inside the texture; the
// index buffer two triangles per cell, every index below the vertex count;
// the ground draws, takes its band texture and lighting, and gives heights
// between the lowest and highest vertex; and letting it go leaves nothing
// alive on the device.
#include <algorithm>
#include <cmath>

#include "fuzz_device.h"
#include "render/Terrain.h"

namespace {

void Check(const std::string& path, int nRows, int nCols) {
    IDirect3DDevice9* pDevice = fuzzsupport::Device();
    const unsigned nLiveBefore = fuzzsupport::LiveObjects();
    {
        CTerrain terrain(pDevice, path, float(nCols), float(nRows), 10, 0.5f);
        const size_t nVertices = size_t(nRows) * nCols;
        REQUIRE(terrain.vecHeights.size() == nVertices);
        const auto [pLow, pHigh] = std::minmax_element(terrain.vecHeights.begin(), terrain.vecHeights.end());
        REQUIRE(*pLow >= 0 && *pHigh <= 127);

        REQUIRE(terrain.pVertexBuffer != nullptr);
        D3DVERTEXBUFFER_DESC vb;
        REQUIRE(SUCCEEDED(terrain.pVertexBuffer->GetDesc(&vb)) && vb.Size == nVertices * sizeof(TerrainVertex));
        TerrainVertex* pVertices = nullptr;
        REQUIRE(SUCCEEDED(terrain.pVertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pVertices), D3DLOCK_READONLY)));
        for (size_t i = 0; i < nVertices; ++i) {
            const TerrainVertex& v = pVertices[i];
            REQUIRE(v.y == float(terrain.vecHeights[i]) && std::isfinite(v.x) && std::isfinite(v.z));
            REQUIRE(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1);
        }
        terrain.pVertexBuffer->Unlock();

        const size_t nCells = size_t(nRows - 1) * (nCols - 1);
        {
            REQUIRE(terrain.pIndexBuffer != nullptr);
            D3DINDEXBUFFER_DESC ib;
            REQUIRE(SUCCEEDED(terrain.pIndexBuffer->GetDesc(&ib)) && ib.Size == nCells * 6 * sizeof(WORD));
            WORD* pIndices = nullptr;
            REQUIRE(SUCCEEDED(terrain.pIndexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pIndices), D3DLOCK_READONLY)));
            for (size_t i = 0; i < nCells * 6; ++i) REQUIRE(pIndices[i] < nVertices);
            terrain.pIndexBuffer->Unlock();

            D3DXVECTOR3 light(0.3f, 1.0f, -0.5f);
            REQUIRE(terrain.buildBandTexture(&light));
            D3DXMATRIX world;
            D3DXMatrixIdentity(&world);
            REQUIRE(terrain.render(&world, true));
            fuzzsupport::NextFrame();
        }

        const float fHalfX = terrain.fWidth / 2 + 25, fHalfZ = terrain.fDepth / 2 + 25;
        for (float x = -fHalfX; x <= fHalfX; x += 7.3f)
            for (float z = -fHalfZ; z <= fHalfZ; z += 8.9f) {
                const float h = terrain.getHeight(x, z);
                REQUIRE(std::isfinite(h) && h >= float(*pLow) - 1e-3f && h <= float(*pHigh) + 1e-3f);
            }
    }
    fuzzsupport::Unbind();
    REQUIRE(fuzzsupport::LiveObjects() == nLiveBefore);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzsupport::WriteInput("map.raw", data, size);
    Check(path, 64, 64);
    if (size >= 2) Check(path, data[0] % 71 + 2, data[1] % 71 + 2);
    return 0;
}
