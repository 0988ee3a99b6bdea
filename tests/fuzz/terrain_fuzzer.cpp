// Any bytes read as a height map give one height per vertex, each a halved
// byte, and ground heights anywhere, on the grid or off it, that lie between
// the lowest and highest of them. The grid is the game's 64 by 64, and then
// one of the size that the first two bytes give.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/Terrain.h"

// The terrain is built without a device, so only the reader and the height
// queries run; what it calls of Windows and D3DX does nothing here.
int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) {
    return IDOK;
}
void PostQuitMessage(int) {}
void OutputDebugStringA(LPCSTR) {}
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9*, LPCSTR, IDirect3DTexture9** ppTexture) {
    if (ppTexture) *ppTexture = nullptr;
    return E_FAIL;
}

namespace {

void Check(const std::string& path, float fVertsPerRow, float fVertsPerCol) {
    CTerrain terrain(nullptr, path, fVertsPerRow, fVertsPerCol, 10, 0.5f);
    if (terrain.vecHeights.size() != size_t(fVertsPerRow * fVertsPerCol)) std::abort();
    int nLow = 0, nHigh = 0;
    if (!terrain.vecHeights.empty()) {
        nLow = *std::min_element(terrain.vecHeights.begin(), terrain.vecHeights.end());
        nHigh = *std::max_element(terrain.vecHeights.begin(), terrain.vecHeights.end());
    }
    if (nLow < 0 || nHigh > 127) std::abort();
    const float fHalfX = terrain.fWidth / 2 + 25, fHalfZ = terrain.fDepth / 2 + 25;
    for (float x = -fHalfX; x <= fHalfX; x += 3.7f)
        for (float z = -fHalfZ; z <= fHalfZ; z += 4.3f) {
            float h = terrain.getHeight(x, z);
            if (!std::isfinite(h) || h < float(nLow) - 1e-3f || h > float(nHigh) + 1e-3f) std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/treadmoor_terrain_fuzz_" + std::to_string(getpid()) + ".raw";
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, pFile);
    std::fclose(pFile);

    Check(path, 64, 64);
    if (size >= 2) Check(path, float(data[0] % 72 + 1), float(data[1] % 72 + 1));
    return 0;
}
