#include "render/XMesh.h"

#include "render/ReleaseIfSet.h"

std::string CXMesh::strLastFailedFile;

CXMesh::CXMesh() : pD3DXMesh(nullptr), dwNumMaterials(0) {}

CXMesh::~CXMesh() { Release(); }

void CXMesh::Release() {
    ReleaseIfSet(pD3DXMesh);
    pD3DXMesh = nullptr;
    for (size_t i = 0; i < vecTextures.size(); i++) ReleaseIfSet(vecTextures[i]);
    vecTextures.clear();
    vecMaterials.clear();
    dwNumMaterials = 0;
}

bool CXMesh::Load(IDirect3DDevice9* pDevice, std::string strFileName) {
    // A second load replaces the first: its subsets must not be drawn with
    // the earlier file's materials, nor the earlier mesh be kept unreleased.
    Release();

    ID3DXBuffer* pMaterialBuffer = nullptr;
    ID3DXMesh* pMesh = nullptr;
    HRESULT hr = D3DXLoadMeshFromXA(strFileName.c_str(), D3DXMESH_MANAGED, pDevice, nullptr,
                                    &pMaterialBuffer, nullptr, &dwNumMaterials, &pMesh);
    if (FAILED(hr)) {
        dwNumMaterials = 0;
        strLastFailedFile = strFileName;
        // No caption: the box shows the system's default, "Error".
        MessageBoxA(nullptr, ("X mesh loading FAILED: " + strFileName).c_str(), nullptr, MB_OK);
        return false;
    }
    pD3DXMesh = pMesh;

    if (pMaterialBuffer != nullptr && dwNumMaterials != 0) {
        D3DXMATERIAL* pMaterials = static_cast<D3DXMATERIAL*>(pMaterialBuffer->GetBufferPointer());
        for (DWORD i = 0; i < dwNumMaterials; i++) {
            // The scene's ambient light then acts on each subset in its own colour.
            pMaterials[i].MatD3D.Ambient = pMaterials[i].MatD3D.Diffuse;
            vecMaterials.push_back(pMaterials[i].MatD3D);

            IDirect3DTexture9* pTexture = nullptr;
            if (pMaterials[i].pTextureFilename != nullptr) {
                // As the file names it: relative to the working folder, not the mesh's.
                if (FAILED(D3DXCreateTextureFromFileA(pDevice, pMaterials[i].pTextureFilename,
                                                      &pTexture)))
                    pTexture = nullptr;
            }
            vecTextures.push_back(pTexture);
        }
    }

    ReleaseIfSet(pMaterialBuffer);
    return true;
}

void CXMesh::Draw(IDirect3DDevice9* pDevice) {
    for (size_t i = 0; i < vecMaterials.size(); i++) {
        pDevice->SetMaterial(&vecMaterials[i]);
        pDevice->SetTexture(0, vecTextures[i]);
        pD3DXMesh->DrawSubset(static_cast<DWORD>(i));
    }
}
