// D3DX 9 meshes: .X files loaded into vertex and index buffers on the
// device, drawn subset by subset; the box mesh and the bounding-box helper.
#pragma once

#include "platform/d3d9.h"
#include "platform/d3dx9math.h"

// ---------------------------------------------------------------- results
#ifndef D3DXERR_INVALIDDATA
#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)
#endif

// ---------------------------------------------------------------- mesh options
#define D3DXMESH_32BIT 0x001
#define D3DXMESH_VB_SYSTEMMEM 0x010
#define D3DXMESH_VB_MANAGED 0x020
#define D3DXMESH_IB_SYSTEMMEM 0x100
#define D3DXMESH_IB_MANAGED 0x200
#define D3DXMESH_SYSTEMMEM (D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM)
#define D3DXMESH_MANAGED (D3DXMESH_VB_MANAGED | D3DXMESH_IB_MANAGED)

// ---------------------------------------------------------------- interfaces
struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
    virtual DWORD GetBufferSize() = 0;
};
typedef ID3DXBuffer* LPD3DXBUFFER;

// One record per material of a loaded mesh, in subset order. The texture
// name is the one the file stores (null when it names none); it points
// into the same buffer.
struct D3DXMATERIAL {
    D3DMATERIAL9 MatD3D;
    LPSTR pTextureFilename;
};
typedef D3DXMATERIAL* LPD3DXMATERIAL;

// A triangle list in one vertex and one index buffer; faces are grouped by
// attribute, and subset i is the run of faces whose attribute is i.
struct ID3DXMesh : IUnknown {
    // Sets the vertex format, stream 0 and the indices, and draws subset i's
    // faces with the device's current states. A subset without faces draws
    // nothing and succeeds.
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    // D3DXMESH_* flags; D3DXMESH_32BIT when the indices are 32 bits wide.
    virtual DWORD GetOptions() = 0;
    // The next three hand out a reference that the caller releases.
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** ppVB) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ppIB) = 0;
    virtual HRESULT LockVertexBuffer(DWORD flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockVertexBuffer() = 0;
    virtual HRESULT LockIndexBuffer(DWORD flags, LPVOID* ppData) = 0;
    virtual HRESULT UnlockIndexBuffer() = 0;
};
typedef ID3DXMesh* LPD3DXMESH;

// ---------------------------------------------------------------- calls
// Loads every mesh of an .X file (text, binary or compressed) as one mesh,
// placed by its frames. Vertices carry a position, a normal when the file
// has normals and one texture coordinate set when it has them. The
// materials buffer holds *pNumMaterials D3DXMATERIAL records (none, and a
// null buffer, when the file has no materials). Effect instances are not
// read: *ppEffectInstances is set to null. A missing file gives
// D3DERR_NOTAVAILABLE, a malformed one D3DXERR_INVALIDDATA; nothing is
// handed out on failure.
HRESULT D3DXLoadMeshFromXA(LPCSTR pFilename, DWORD options, IDirect3DDevice9* pDevice,
                           ID3DXBuffer** ppAdjacency, ID3DXBuffer** ppMaterials,
                           ID3DXBuffer** ppEffectInstances, DWORD* pNumMaterials,
                           ID3DXMesh** ppMesh);

UINT D3DXGetFVFVertexSize(DWORD fvf);

// A box centred on the origin: 24 vertices (position and normal, each face
// with its own four), 12 faces, one subset.
HRESULT D3DXCreateBox(IDirect3DDevice9* pDevice, FLOAT width, FLOAT height, FLOAT depth,
                      ID3DXMesh** ppMesh, ID3DXBuffer** ppAdjacency);

// Smallest and largest coordinates of `count` positions, each `stride`
// bytes after the one before.
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* pFirstPosition, DWORD count, DWORD stride,
                               D3DXVECTOR3* pMin, D3DXVECTOR3* pMax);
