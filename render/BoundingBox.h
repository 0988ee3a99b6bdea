// Axis-aligned collision boxes: measured once from a mesh in model space,
// then turned into a world-aligned box after each draw of their owner.
#pragma once

#include "platform/d3dx9.h"

struct AABB {
    AABB();

    D3DXVECTOR3 vLocalMin;  // model space, already scaled
    D3DXVECTOR3 vLocalMax;
    D3DXVECTOR3 vWorldMin;  // world space, aligned with the world axes
    D3DXVECTOR3 vWorldMax;
    float fScale;
};

class CBoundingBox {
public:
    CBoundingBox();
    virtual ~CBoundingBox();

    // Measures the mesh, scales the box and builds the drawable box mesh;
    // returns the box mesh's creation result.
    HRESULT CreateBox(IDirect3DDevice9* pDevice, ID3DXMesh* pMesh, float fScale);
    bool ComputeLocalBox(ID3DXMesh* pMesh, AABB* pAABB);
    // The world box enclosing the model box (vMin, vMax) drawn with matWorld.
    void UpdateWorldBox(D3DXMATRIX matWorld, D3DXVECTOR3 vMin, D3DXVECTOR3 vMax);
    // Draws the box half-transparent in yellow; leaves alpha blending on.
    HRESULT RenderBox(IDirect3DDevice9* pDevice);

    AABB aabb;
    D3DMATERIAL9 boxMaterials[5];  // white, red, green, blue, yellow
    ID3DXMesh* pBoxMesh;
    // Corner i takes x, y, z from the maximum when bit 0, 1, 2 of i is set.
    D3DXVECTOR3 vLocalCorners[8];
    D3DXVECTOR3 vWorldCorners[8];
};

// True when the world boxes meet; boxes that only touch overlap.
bool BoxesOverlap(const AABB* pA, const AABB* pB);
// True when the model boxes, each moved by its offset, are apart; touching
// boxes are not apart. The moved boxes are kept in the two globals below.
bool BoxesApart(const AABB* pFirst, D3DXVECTOR3 vFirstOffset, const AABB* pSecond,
                D3DXVECTOR3 vSecondOffset);

extern AABB g_apartBoxA;
extern AABB g_apartBoxB;
