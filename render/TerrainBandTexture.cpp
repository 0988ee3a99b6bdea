// The terrain's own stage-1 texture, painted from its heights instead of
// loaded: one texel per grid cell, coloured by height band, darkened by how
// squarely the cell faces the light, with the lower mip levels filtered from
// the result.
#include <algorithm>

#include "platform/d3dx9.h"
#include "platform/win32.h"
#include "render/ReleaseIfSet.h"
#include "render/Terrain.h"
#include "shell/Colours.h"

namespace {

// Six bands across the file's 0 to 255, from sand at the bottom to snow.
D3DXCOLOR BandColour(float fValue) {
    if (fValue < 42.5f) return COLOUR_PALE_YELLOW;
    if (fValue < 85.0f) return COLOUR_LIGHT_GRASS;
    if (fValue < 127.5f) return COLOUR_JADE;
    if (fValue < 170.0f) return COLOUR_DARK_GRASS;
    if (fValue < 212.5f) return COLOUR_GREY_BROWN;
    return COLOUR_WHITE;
}

// The cell grid's counts, 0 for a grid without cells.
int Cells(float fCount) {
    return fCount >= 1.0f && fCount < 65536.0f ? int(fCount) : 0;
}

bool IsX8R8G8B8(IDirect3DTexture9* pTexture, D3DSURFACE_DESC* pDesc) {
    return pTexture != nullptr && SUCCEEDED(pTexture->GetLevelDesc(0, pDesc)) &&
           pDesc->Format == D3DFMT_X8R8G8B8;
}

}  // namespace

bool CTerrain::buildBandTexture(D3DXVECTOR3* pDirection) {
    const int nCellsPerRow = Cells(fCellsPerRow);
    const int nCellsPerCol = Cells(fCellsPerCol);
    if (pDevice == nullptr || nCellsPerRow == 0 || nCellsPerCol == 0) return false;

    // A texture loaded earlier (or painted before) gives way to this one.
    ReleaseIfSet(pTextureStage1);
    pTextureStage1 = nullptr;
    if (FAILED(D3DXCreateTexture(pDevice, UINT(nCellsPerRow), UINT(nCellsPerCol), 0, 0, D3DFMT_X8R8G8B8,
                                 D3DPOOL_MANAGED, &pTextureStage1)))
        return false;

    D3DSURFACE_DESC desc;
    if (!IsX8R8G8B8(pTextureStage1, &desc)) return false;

    D3DLOCKED_RECT rect;
    if (FAILED(pTextureStage1->LockRect(0, &rect, nullptr, 0))) return false;
    DWORD* pTexels = static_cast<DWORD*>(rect.pBits);
    // Never past the level, should the device have made it smaller.
    const int nRows = std::min(nCellsPerCol, int(desc.Height));
    const int nCols = std::min(nCellsPerRow, int(desc.Width));
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nCols; ++j) {
            // Back to the file's range, so the bands do not depend on the scale.
            const float fValue = getSample(float(i), float(j)) / fHeightScale;
            pTexels[i * rect.Pitch / 4 + j] = DWORD(BandColour(fValue));
        }
    }
    pTextureStage1->UnlockRect(0);

    if (!lightTerrain(pDirection)) {
        MessageBoxA(nullptr, "lightTerrain() - FAILED", nullptr, MB_OK);
        return false;
    }
    if (FAILED(D3DXFilterTexture(pTextureStage1, nullptr, 0, D3DX_DEFAULT))) {
        MessageBoxA(nullptr, "D3DXFilterTexture() - FAILED", nullptr, MB_OK);
        return false;
    }
    return true;
}

bool CTerrain::lightTerrain(D3DXVECTOR3* pDirection) {
    D3DSURFACE_DESC desc;
    if (!IsX8R8G8B8(pTextureStage1, &desc)) return false;

    D3DLOCKED_RECT rect;
    if (FAILED(pTextureStage1->LockRect(0, &rect, nullptr, 0))) return false;
    DWORD* pTexels = static_cast<DWORD*>(rect.pBits);
    const int nRows = std::min(Cells(fCellsPerCol), int(desc.Height));
    const int nCols = std::min(Cells(fCellsPerRow), int(desc.Width));
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < nCols; ++j) {
            DWORD& texel = pTexels[i * rect.Pitch / 4 + j];
            D3DXCOLOR colour(texel);
            colour *= shadeCell(i, j, pDirection);
            // Alpha is shaded too; the conversion clamps and rounds each part.
            texel = DWORD(colour);
        }
    }
    pTextureStage1->UnlockRect(0);
    return true;
}

float CTerrain::shadeCell(int nRow, int nCol, D3DXVECTOR3* pDirection) {
    if (pDirection == nullptr) return 0.0f;
    const float fA = getSample(float(nRow), float(nCol));
    const float fB = getSample(float(nRow), float(nCol + 1));
    const float fC = getSample(float(nRow + 1), float(nCol));

    D3DXVECTOR3 u(fCellSpacing, fB - fA, 0.0f);
    D3DXVECTOR3 v(0.0f, fC - fA, -fCellSpacing);
    D3DXVECTOR3 n;
    D3DXVec3Cross(&n, &u, &v);
    D3DXVec3Normalize(&n, &n);

    const float fShade = D3DXVec3Dot(&n, pDirection);
    return fShade < 0.0f ? 0.0f : fShade;
}
