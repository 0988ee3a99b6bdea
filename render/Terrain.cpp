#include "render/Terrain.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32.h"
#include "render/ReleaseIfSet.h"
#include "shell/WinMain.h"

namespace {

// More vertices than this is no height map this game would draw; it keeps
// the byte list and the buffer lengths far from overflowing.
const int MAX_TERRAIN_VERTICES = 1 << 24;
// 16-bit indices reach no further than this.
const int MAX_INDEXED_VERTICES = 65536;

// Counts are kept as floats; anything that is not a positive number counts
// as none, and the product counts are capped before they become lengths.
int ToCount(float fCount) {
    if (!(fCount > 0.0f)) return 0;
    if (fCount >= float(MAX_TERRAIN_VERTICES)) return MAX_TERRAIN_VERTICES;
    return int(fCount);
}

// Truncates toward zero like a cast, but saturates instead of overflowing.
int TruncateToInt(float fValue) {
    if (!(fValue == fValue)) return 0;
    if (fValue >= 2147483520.0f) return 2147483520;
    if (fValue <= -2147483520.0f) return -2147483520;
    return int(fValue);
}

// Names a height map that is missing or short on the debugger output (the
// game's stderr): a short one builds a terrain all the same, flat where its
// bytes are missing, and would otherwise go unnoticed.
void ReportHeightMap(const std::string& strFile, const std::string& strReason) {
    OutputDebugStringA((strFile + ": " + strReason + "\n").c_str());
}

// The terrain is built at start-up: a step that fails ends the run as a
// start-up that failed, whatever else loads.
void FailBox(const std::string& strText) {
    MessageBoxA(nullptr, strText.c_str(), nullptr, MB_OK);
    PostQuitMessage(STARTUP_FAILED);
}

}  // namespace

float LinearInterpolate(float a, float b, float t) {
    return a - a * t + b * t;
}

CTerrain::CTerrain(IDirect3DDevice9* pDevice, std::string strHeightMapFile, float fVertsPerRow,
                   float fVertsPerCol, float fCellSpacing, float fHeightScale)
    : pDevice(pDevice),
      pTextureStage1(nullptr),
      pTextureStage0(nullptr),
      pVertexBuffer(nullptr),
      pIndexBuffer(nullptr),
      fVertsPerRow(fVertsPerRow),
      fVertsPerCol(fVertsPerCol),
      fCellSpacing(fCellSpacing),
      fHeightScale(fHeightScale) {
    std::memset(&terrainMaterial, 0, sizeof terrainMaterial);
    fCellsPerRow = fVertsPerRow - 1;
    fCellsPerCol = fVertsPerCol - 1;
    fWidth = fCellsPerRow * fCellSpacing;
    fDepth = fCellsPerCol * fCellSpacing;
    fNumVertices = fVertsPerRow * fVertsPerCol;
    fNumTriangles = fCellsPerRow * fCellsPerCol * 2;

    if (!readRawFile(strHeightMapFile)) FailBox("readRawFile - FAILED: " + strHeightMapFile);

    for (int& nHeight : vecHeights) nHeight = TruncateToInt(float(nHeight) * fHeightScale);

    if (!computeVertices()) FailBox("computeVertices - FAILED");
    if (!computeIndices()) FailBox("computeIndices - FAILED");

    terrainMaterial.Diffuse = {0.83f, 0.8f, 0.65f, 1.0f};
    terrainMaterial.Ambient = {0.83f / 1.5f, 0.8f / 1.5f, 0.65f / 1.5f, 1.0f};
    terrainMaterial.Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    terrainMaterial.Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    terrainMaterial.Power = 0.0f;
}

CTerrain::~CTerrain() {
    ReleaseIfSet(pVertexBuffer);
    ReleaseIfSet(pIndexBuffer);
    ReleaseIfSet(pTextureStage1);
    ReleaseIfSet(pTextureStage0);
}

bool CTerrain::readRawFile(std::string strFileName) {
    // Whatever happens below, there is one height per vertex afterwards, so
    // the rest of the terrain never reads past the list.
    vecHeights.clear();
    if (fNumVertices >= float(MAX_TERRAIN_VERTICES)) return false;
    const size_t nCount = size_t(ToCount(fNumVertices));
    std::vector<unsigned char> vecBytes(nCount, 0);
    vecHeights.assign(nCount, 0);

    FILE* pFile = std::fopen(strFileName.c_str(), "rb");
    if (pFile == nullptr) {
        std::error_code ec;
        ReportHeightMap(strFileName, std::filesystem::exists(strFileName, ec) ? "cannot be read" : "not found");
        return false;
    }
    size_t nRead = nCount > 0 ? std::fread(vecBytes.data(), 1, nCount, pFile) : 0;
    bool bFailed = std::ferror(pFile) != 0;
    std::fclose(pFile);
    if (bFailed) {
        ReportHeightMap(strFileName, "cannot be read");
        return false;
    }
    if (nRead < nCount)
        ReportHeightMap(strFileName, std::to_string(nRead) + " of " + std::to_string(nCount) + " bytes");

    for (size_t i = 0; i < nRead; ++i) vecHeights[i] = vecBytes[i];
    return true;
}

bool CTerrain::computeVertices() {
    const int nVertsPerRow = ToCount(fVertsPerRow);
    const int nVertsPerCol = ToCount(fVertsPerCol);
    if (pDevice == nullptr || nVertsPerRow == 0 || nVertsPerCol == 0) return false;
    const size_t nVertices = size_t(nVertsPerRow) * size_t(nVertsPerCol);
    if (nVertices > vecHeights.size()) return false;

    ReleaseIfSet(pVertexBuffer);
    pVertexBuffer = nullptr;
    if (FAILED(pDevice->CreateVertexBuffer(UINT(nVertices * sizeof(TerrainVertex)), D3DUSAGE_WRITEONLY,
                                           TerrainVertex::FVF, D3DPOOL_MANAGED, &pVertexBuffer, nullptr)))
        return false;

    // Whole-number start and step; the positions are worked out in floats so
    // that no size, however odd, overflows an integer.
    const float fStartX = float(TruncateToInt(-fWidth / 2));
    const float fStartZ = float(TruncateToInt(fDepth / 2));
    const float fStep = float(TruncateToInt(fCellSpacing));
    const float fUStep = 1.0f / fCellsPerRow;
    const float fVStep = 1.0f / fCellsPerCol;

    TerrainVertex* pVertices = nullptr;
    if (FAILED(pVertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pVertices), 0))) return false;
    for (int i = 0; i < nVertsPerCol; ++i) {
        for (int j = 0; j < nVertsPerRow; ++j) {
            const int nIndex = i * nVertsPerRow + j;
            pVertices[nIndex] =
                TerrainVertex(fStartX + float(j) * fStep, float(vecHeights[nIndex]),
                              fStartZ - float(i) * fStep, float(j) * fUStep, float(i) * fVStep);
        }
    }
    pVertexBuffer->Unlock();
    return true;
}

bool CTerrain::computeIndices() {
    const int nVertsPerRow = ToCount(fVertsPerRow);
    const int nCellsPerRow = ToCount(fCellsPerRow);
    const int nCellsPerCol = ToCount(fCellsPerCol);
    if (pDevice == nullptr || nCellsPerRow == 0 || nCellsPerCol == 0) return false;
    // A grid with more vertices than a 16-bit index reaches would be drawn
    // with wrapped indices.
    if (size_t(nVertsPerRow) * size_t(ToCount(fVertsPerCol)) > size_t(MAX_INDEXED_VERTICES)) return false;
    const size_t nIndices = size_t(nCellsPerRow) * size_t(nCellsPerCol) * 6;

    ReleaseIfSet(pIndexBuffer);
    pIndexBuffer = nullptr;
    if (FAILED(pDevice->CreateIndexBuffer(UINT(nIndices * sizeof(WORD)), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, &pIndexBuffer, nullptr)))
        return false;

    WORD* pIndices = nullptr;
    if (FAILED(pIndexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pIndices), 0))) return false;
    const WORD n = WORD(nVertsPerRow);
    size_t k = 0;
    for (int i = 0; i < nCellsPerCol; ++i) {
        for (int j = 0; j < nCellsPerRow; ++j) {
            const WORD a = WORD(i * n + j);
            const WORD b = WORD(i * n + j + 1);
            const WORD c = WORD((i + 1) * n + j);
            const WORD d = WORD((i + 1) * n + j + 1);
            pIndices[k++] = a;
            pIndices[k++] = b;
            pIndices[k++] = c;
            pIndices[k++] = c;
            pIndices[k++] = b;
            pIndices[k++] = d;
        }
    }
    pIndexBuffer->Unlock();
    return true;
}

bool CTerrain::loadTextures(std::string strFirstFile, std::string strSecondFile) {
    bool bFirst = SUCCEEDED(D3DXCreateTextureFromFileA(pDevice, strFirstFile.c_str(), &pTextureStage1));
    bool bSecond = SUCCEEDED(D3DXCreateTextureFromFileA(pDevice, strSecondFile.c_str(), &pTextureStage0));
    return bFirst && bSecond;
}

float CTerrain::getSample(float fRow, float fCol) {
    if (!(fRow >= 0.0f && fRow < fVertsPerCol && fCol >= 0.0f && fCol < fVertsPerRow)) return 0.0f;
    const float fIndex = fRow * fVertsPerRow + fCol;
    if (!(fIndex < float(vecHeights.size()))) return 0.0f;
    return float(vecHeights[size_t(fIndex)]);
}

void CTerrain::setSample(float fRow, float fCol, float fValue) {
    if (!(fRow >= 0.0f && fRow < fVertsPerCol && fCol >= 0.0f && fCol < fVertsPerRow)) return;
    const float fIndex = fRow * fVertsPerRow + fCol;
    if (!(fIndex < float(vecHeights.size()))) return;
    vecHeights[size_t(fIndex)] = TruncateToInt(fValue);
}

float CTerrain::getHeight(float x, float z) {
    float fGridX = (fWidth / 2 + x) / fCellSpacing;
    float fGridZ = (fDepth / 2 - z) / fCellSpacing;

    const int nCellsPerRow = ToCount(fCellsPerRow);
    const int nCellsPerCol = ToCount(fCellsPerCol);
    if (nCellsPerRow == 0 || nCellsPerCol == 0) return getSample(0, 0);

    // Off the grid, answer for the nearest point of its edge, so that a hull
    // half over the wall still sits on the ground and no sample beyond the
    // grid is asked for. The far edges belong to the last cells.
    if (!(fGridX > 0.0f)) fGridX = 0.0f;
    if (fGridX > float(nCellsPerRow)) fGridX = float(nCellsPerRow);
    if (!(fGridZ > 0.0f)) fGridZ = 0.0f;
    if (fGridZ > float(nCellsPerCol)) fGridZ = float(nCellsPerCol);

    float fCol = std::floor(fGridX);
    float fRow = std::floor(fGridZ);
    if (fCol > float(nCellsPerRow - 1)) fCol = float(nCellsPerRow - 1);
    if (fRow > float(nCellsPerCol - 1)) fRow = float(nCellsPerCol - 1);

    const float fA = getSample(fRow, fCol);
    const float fB = getSample(fRow, fCol + 1);
    const float fC = getSample(fRow + 1, fCol);
    const float fD = getSample(fRow + 1, fCol + 1);

    const float dx = fGridX - fCol;
    const float dz = fGridZ - fRow;

    if (dz < 1.0f - dx) {
        // The cell's triangle on the +z, -x side of its diagonal.
        return (fA + LinearInterpolate(0.0f, fB - fA, dx)) + LinearInterpolate(0.0f, fC - fA, dz);
    }
    return (fD + LinearInterpolate(0.0f, fC - fD, 1.0f - dx)) + LinearInterpolate(0.0f, fB - fD, 1.0f - dz);
}

bool CTerrain::render(const D3DXMATRIX* pWorld, bool bWireframe) {
    if (pDevice == nullptr) return true;

    pDevice->SetTransform(D3DTS_WORLD, pWorld);
    pDevice->SetStreamSource(0, pVertexBuffer, 0, sizeof(TerrainVertex));
    pDevice->SetFVF(TerrainVertex::FVF);
    pDevice->SetIndices(pIndexBuffer);

    pDevice->SetTexture(0, pTextureStage0);
    pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

    pDevice->SetTexture(1, pTextureStage1);
    pDevice->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    pDevice->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);

    const UINT nVertices = UINT(ToCount(fNumVertices));
    const UINT nTriangles = UINT(ToCount(fNumTriangles));

    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    HRESULT hr = pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nVertices, 0, nTriangles);
    pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);

    if (bWireframe) {
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        hr = pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nVertices, 0, nTriangles);
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }

    if (FAILED(hr)) return false;

    // Set after drawing: the draws that follow in the frame inherit it.
    pDevice->SetMaterial(&terrainMaterial);
    pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    return true;
}
