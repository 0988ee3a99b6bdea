// The stencil shadow of one mesh: the silhouette seen from the light is
// extruded away from it into a volume, the volume's front and back faces are
// counted in the stencil buffer, and one half-transparent black quad darkens
// every pixel whose count is not zero. Needs a depth buffer with stencil bits.
#pragma once

#include "platform/d3dx9.h"

// Capacity of the volume in vertices (two triangles, six vertices, an edge).
const DWORD SHADOW_VOLUME_MAX_VERTICES = 32000;

// One corner of the full-screen darkening quad, already in screen space.
struct ShadowQuadVertex {
    D3DXVECTOR4 p;
    D3DCOLOR colour;
};
const DWORD SHADOW_QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// The darkening quad, four ShadowQuadVertex.
extern IDirect3DVertexBuffer9* g_pShadowQuadVB;
// Draws the volume itself in wireframe as well.
extern bool g_bShowVolumeWireframe;
// The device counts both sides of the volume in one pass.
extern bool g_bHasTwoSidedStencil;

class CShadowVolume {
public:
    // Starts with an empty volume.
    CShadowVolume();

    // Once the device exists: learns whether two-sided stencil is there and
    // builds the quad at the back buffer's size. The result is that of the
    // last buffer call made.
    HRESULT CreateShadowQuad(IDirect3DDevice9* pDevice);
    // After the scene has been drawn with depth: builds the mesh's volume
    // from the light of the device manager and darkens what lies inside it.
    void CastShadow(IDirect3DDevice9* pDevice, D3DXMATRIX matWorld, ID3DXMesh* pMesh);
    void Clear();
    // Adds the extruded silhouette of the mesh as seen along the light
    // vector. The mesh must have 16-bit indices and 24-byte vertices that
    // start with their position; another layout gives D3DERR_INVALIDCALL and
    // adds nothing. E_OUTOFMEMORY when the edge list cannot be made.
    HRESULT ExtrudeSilhouette(ID3DXMesh* pMesh, D3DXVECTOR3 vLight);
    // Removes the edge (a, b) or (b, a) from the packed list, or appends
    // (a, b) when it is not there.
    void ToggleEdge(WORD* pEdges, DWORD* pdwNumEdges, WORD v0, WORD v1);
    void MarkStencil(IDirect3DDevice9* pDevice, D3DXMATRIX matWorld);
    void DrawVolume(IDirect3DDevice9* pDevice);
    void DarkenShadow(IDirect3DDevice9* pDevice);

    D3DXVECTOR3 volumeVertices[SHADOW_VOLUME_MAX_VERTICES];
    DWORD dwVertexCount;
};
