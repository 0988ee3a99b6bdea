// CTerrain: the ground of the arena. A regular grid of vertices whose heights
// come from an 8-bit raw height map, drawn as one indexed triangle list with
// two modulated texture stages, and asked for its height under any point.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3dx9.h"

// One grid vertex: position, then one set of texture coordinates (20 bytes).
struct TerrainVertex {
    TerrainVertex(float x, float y, float z, float u, float v) : x(x), y(y), z(z), u(u), v(v) {}

    float x, y, z;
    float u, v;

    static const DWORD FVF = D3DFVF_XYZ | D3DFVF_TEX1;
};

// a - a t + b t: from a at t = 0 to b at t = 1.
float LinearInterpolate(float a, float b, float t);

class CTerrain {
public:
    // Reads the height map and builds the grid. A step that fails shows its
    // box (a height map that cannot be read is named in it) and asks the
    // program to quit with STARTUP_FAILED, and building goes on regardless.
    CTerrain(IDirect3DDevice9* pDevice, std::string strHeightMapFile, float fVertsPerRow, float fVertsPerCol,
             float fCellSpacing, float fHeightScale);
    ~CTerrain();

    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    // One unsigned byte per vertex, row-major, no header. A short file leaves
    // what it lacks at 0; bytes beyond the grid are ignored. False when the
    // file cannot be opened or read (the heights are then all 0).
    bool readRawFile(std::string strFileName);
    bool computeVertices();
    bool computeIndices();
    // The first texture is drawn on stage 1, the second on stage 0.
    bool loadTextures(std::string strFirstFile, std::string strSecondFile);

    // The scaled height at a grid vertex; 0 for a vertex that is not on the
    // grid (setSample then stores nothing).
    float getSample(float fRow, float fCol);
    void setSample(float fRow, float fCol, float fValue);

    // Height of the drawn surface under world point (x, z). Off the grid the
    // point is first moved to the nearest point of the grid's edge.
    float getHeight(float x, float z);

    bool render(const D3DXMATRIX* pWorld, bool bWireframe);

    // Paints the stage-1 texture from the heights in colour bands, one texel
    // per cell, and shades it by a direction towards the light.
    bool buildBandTexture(D3DXVECTOR3* pDirection);
    bool lightTerrain(D3DXVECTOR3* pDirection);
    float shadeCell(int nRow, int nCol, D3DXVECTOR3* pDirection);

    IDirect3DDevice9* pDevice;
    IDirect3DTexture9* pTextureStage1;
    IDirect3DTexture9* pTextureStage0;
    IDirect3DVertexBuffer9* pVertexBuffer;
    IDirect3DIndexBuffer9* pIndexBuffer;
    D3DMATERIAL9 terrainMaterial;
    float fVertsPerRow;
    float fVertsPerCol;
    float fCellSpacing;
    float fCellsPerRow;
    float fCellsPerCol;
    float fWidth;
    float fDepth;
    float fNumVertices;
    float fNumTriangles;
    float fHeightScale;
    std::vector<int> vecHeights;
};
