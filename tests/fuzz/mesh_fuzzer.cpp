// Any bytes loaded as an .X file through D3DXLoadMeshFromXA, as the game
// loads its models: the load fails and hands out nothing, or gives a mesh
// whose every index lies below its vertex count, whose materials buffer
// holds the count it claims, and whose every subset draws; releasing it
// leaves nothing alive on the device.
#include <cstring>

#include "fuzz_device.h"
#include "platform/d3dx9.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DDevice9* pDevice = fuzzsupport::Device();
    const unsigned nLiveBefore = fuzzsupport::LiveObjects();
    const std::string path = fuzzsupport::WriteInput("model.x", data, size);

    ID3DXBuffer* pAdjacency = nullptr;
    ID3DXBuffer* pMaterials = nullptr;
    ID3DXBuffer* pEffects = nullptr;
    DWORD nMaterials = 0xdeadbeef;
    ID3DXMesh* pMesh = nullptr;
    HRESULT hr = D3DXLoadMeshFromXA(path.c_str(), D3DXMESH_MANAGED, pDevice, &pAdjacency, &pMaterials,
                                    &pEffects, &nMaterials, &pMesh);
    REQUIRE(pEffects == nullptr);
    if (FAILED(hr)) {
        REQUIRE(pMesh == nullptr && pMaterials == nullptr && pAdjacency == nullptr);
        REQUIRE(fuzzsupport::LiveObjects() == nLiveBefore);
        return 0;
    }
    REQUIRE(pMesh != nullptr);

    const DWORD nVertices = pMesh->GetNumVertices(), nFaces = pMesh->GetNumFaces();
    REQUIRE(nVertices > 0 && nFaces > 0);
    REQUIRE(pMesh->GetNumBytesPerVertex() == D3DXGetFVFVertexSize(pMesh->GetFVF()));

    // The materials: as many records as claimed, each texture name a string
    // that ends inside the buffer.
    if (nMaterials == 0) {
        REQUIRE(pMaterials == nullptr);
    } else {
        REQUIRE(pMaterials != nullptr && pMaterials->GetBufferSize() >= nMaterials * sizeof(D3DXMATERIAL));
        const char* pBegin = static_cast<const char*>(pMaterials->GetBufferPointer());
        const char* pEnd = pBegin + pMaterials->GetBufferSize();
        const D3DXMATERIAL* pRecords = static_cast<const D3DXMATERIAL*>(pMaterials->GetBufferPointer());
        for (DWORD i = 0; i < nMaterials; ++i) {
            const char* pName = pRecords[i].pTextureFilename;
            if (!pName) continue;
            REQUIRE(pName >= pBegin && pName < pEnd);
            REQUIRE(std::memchr(pName, 0, size_t(pEnd - pName)) != nullptr);
        }
    }
    if (pAdjacency) REQUIRE(pAdjacency->GetBufferSize() >= nFaces * 3 * sizeof(DWORD));

    // Every index below the vertex count, in whichever width the mesh uses.
    void* pIndices = nullptr;
    REQUIRE(SUCCEEDED(pMesh->LockIndexBuffer(0, &pIndices)) && pIndices != nullptr);
    const bool b32 = (pMesh->GetOptions() & D3DXMESH_32BIT) != 0;
    for (DWORD i = 0; i < nFaces * 3; ++i) {
        const DWORD nIndex =
            b32 ? static_cast<const uint32_t*>(pIndices)[i] : static_cast<const uint16_t*>(pIndices)[i];
        REQUIRE(nIndex < nVertices);
    }
    REQUIRE(SUCCEEDED(pMesh->UnlockIndexBuffer()));

    // Every subset draws, as the game draws one per material.
    const DWORD nSubsets = nMaterials == 0 ? 1 : nMaterials;
    for (DWORD i = 0; i < nSubsets; ++i) REQUIRE(SUCCEEDED(pMesh->DrawSubset(i)));
    fuzzsupport::NextFrame();

    pMesh->Release();
    if (pMaterials) pMaterials->Release();
    if (pAdjacency) pAdjacency->Release();
    fuzzsupport::Unbind();
    REQUIRE(fuzzsupport::LiveObjects() == nLiveBefore);
    return 0;
}
