// One model from a DirectX .X file: the D3DX mesh, and one material and one
// texture per subset.
#pragma once

#include <string>
#include <vector>

#include "platform/d3dx9.h"

class CXMesh {
public:
    CXMesh();
    virtual ~CXMesh();

    // Loads the mesh as a managed mesh with its materials and their
    // textures, in place of whatever the object held before. A file that
    // cannot be loaded shows "X mesh loading FAILED: <file>" and leaves the
    // object empty.
    bool Load(IDirect3DDevice9* pDevice, std::string strFileName);
    // Draws every subset with its material and texture; the caller has set
    // the world transform.
    void Draw(IDirect3DDevice9* pDevice);

    ID3DXMesh* pD3DXMesh;
    DWORD dwNumMaterials;
    std::vector<D3DMATERIAL9> vecMaterials;
    std::vector<IDirect3DTexture9*> vecTextures;

    // The file of the latest Load that failed, in any mesh: whoever gives up
    // for a mesh that would not load can name it too.
    static std::string strLastFailedFile;

private:
    // Gives back the mesh and the textures and empties the lists.
    void Release();
};
