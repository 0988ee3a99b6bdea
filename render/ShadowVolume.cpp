#include "render/ShadowVolume.h"

#include <new>

#include "shell/Colours.h"

IDirect3DVertexBuffer9* g_pShadowQuadVB = nullptr;
bool g_bShowVolumeWireframe = false;
bool g_bHasTwoSidedStencil = false;

namespace {

static_assert(sizeof(ShadowQuadVertex) == 20, "the quad's vertex is 20 bytes");

// The layout the silhouette reader expects: position and normal, 16-bit
// indices.
const DWORD SHADOW_MESH_STRIDE = 24;
// How far each silhouette edge is pulled away from the light, in lengths of
// the light vector.
const float SHADOW_EXTRUSION = 10.0f;
// Half of full coverage: a shadow darkens the picture to about half.
const D3DCOLOR SHADOW_COLOUR = D3DCOLOR_ARGB(127, 0, 0, 0);

const D3DXVECTOR3& PositionOf(const BYTE* pVertices, WORD wIndex) {
    return *reinterpret_cast<const D3DXVECTOR3*>(pVertices + wIndex * SHADOW_MESH_STRIDE);
}

}  // namespace

CShadowVolume::CShadowVolume() : dwVertexCount(0) {}

HRESULT CShadowVolume::CreateShadowQuad(IDirect3DDevice9* pDevice) {
    D3DCAPS9 d3dCaps;
    IDirect3D9* pD3D = g_pDirectXManager->pD3D;
    if (pD3D && SUCCEEDED(pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &d3dCaps)) &&
        (d3dCaps.StencilCaps & D3DSTENCILCAPS_TWOSIDED))
        g_bHasTwoSidedStencil = true;

    // A second call replaces the quad instead of losing the first one.
    if (g_pShadowQuadVB) {
        g_pShadowQuadVB->Release();
        g_pShadowQuadVB = nullptr;
    }
    HRESULT hr = pDevice->CreateVertexBuffer(4 * sizeof(ShadowQuadVertex), D3DUSAGE_WRITEONLY,
                                             SHADOW_QUAD_FVF, D3DPOOL_MANAGED, &g_pShadowQuadVB,
                                             nullptr);
    if (FAILED(hr)) {
        g_pShadowQuadVB = nullptr;
        return hr;
    }

    float sx = 0.0f;
    float sy = 0.0f;
    IDirect3DSurface9* pBackBuffer = nullptr;
    if (SUCCEEDED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)) &&
        pBackBuffer) {
        D3DSURFACE_DESC d3dsd;
        if (SUCCEEDED(pBackBuffer->GetDesc(&d3dsd))) {
            sx = static_cast<float>(d3dsd.Width);
            sy = static_cast<float>(d3dsd.Height);
        }
        pBackBuffer->Release();
    }

    ShadowQuadVertex* pQuad = nullptr;
    hr = g_pShadowQuadVB->Lock(0, 0, reinterpret_cast<void**>(&pQuad), 0);
    if (FAILED(hr) || !pQuad) return FAILED(hr) ? hr : E_FAIL;
    // As a triangle strip these cover the whole screen.
    pQuad[0].p = D3DXVECTOR4(0.0f, sy, 0.0f, 1.0f);
    pQuad[1].p = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    pQuad[2].p = D3DXVECTOR4(sx, sy, 0.0f, 1.0f);
    pQuad[3].p = D3DXVECTOR4(sx, 0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i) pQuad[i].colour = SHADOW_COLOUR;
    return g_pShadowQuadVB->Unlock();
}

void CShadowVolume::CastShadow(IDirect3DDevice9* pDevice, D3DXMATRIX matWorld, ID3DXMesh* pMesh) {
    const D3DXVECTOR3 vLightInWorldSpace = g_pDirectXManager->d3dLight.Position;

    // The light is a direction: take it into the mesh's own space. A world
    // matrix without an inverse leaves it as it is.
    D3DXMATRIX matInverse;
    if (!D3DXMatrixInverse(&matInverse, nullptr, &matWorld)) D3DXMatrixIdentity(&matInverse);
    D3DXVECTOR3 vLightInObjectSpace;
    D3DXVec3TransformNormal(&vLightInObjectSpace, &vLightInWorldSpace, &matInverse);

    Clear();
    ExtrudeSilhouette(pMesh, vLightInObjectSpace);

    if (g_bShowVolumeWireframe) {
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        pDevice->SetTransform(D3DTS_WORLD, &matWorld);
        DrawVolume(pDevice);
        pDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    }
    MarkStencil(pDevice, matWorld);
    DarkenShadow(pDevice);
}

void CShadowVolume::Clear() { dwVertexCount = 0; }

HRESULT CShadowVolume::ExtrudeSilhouette(ID3DXMesh* pMesh, D3DXVECTOR3 vLight) {
    if (!pMesh || (pMesh->GetOptions() & D3DXMESH_32BIT) ||
        pMesh->GetNumBytesPerVertex() != SHADOW_MESH_STRIDE)
        return D3DERR_INVALIDCALL;

    BYTE* pVertices = nullptr;
    WORD* pIndices = nullptr;
    HRESULT hr = pMesh->LockVertexBuffer(0, reinterpret_cast<void**>(&pVertices));
    if (FAILED(hr) || !pVertices) {
        if (SUCCEEDED(hr)) pMesh->UnlockVertexBuffer();
        return FAILED(hr) ? hr : E_FAIL;
    }
    hr = pMesh->LockIndexBuffer(0, reinterpret_cast<void**>(&pIndices));
    if (FAILED(hr) || !pIndices) {
        if (SUCCEEDED(hr)) pMesh->UnlockIndexBuffer();
        pMesh->UnlockVertexBuffer();
        return FAILED(hr) ? hr : E_FAIL;
    }
    const DWORD dwNumFaces = pMesh->GetNumFaces();
    const DWORD dwNumVertices = pMesh->GetNumVertices();

    // Every face can leave three edges of two indices each; sized in size_t
    // so that a large face count cannot wrap round to a short list.
    WORD* pEdges = new (std::nothrow) WORD[static_cast<size_t>(dwNumFaces) * 3 * 2];
    if (!pEdges) {
        pMesh->UnlockVertexBuffer();
        pMesh->UnlockIndexBuffer();
        return E_OUTOFMEMORY;
    }

    DWORD dwNumEdges = 0;
    for (DWORD i = 0; i < dwNumFaces; ++i) {
        const WORD wFace0 = pIndices[3 * static_cast<size_t>(i) + 0];
        const WORD wFace1 = pIndices[3 * static_cast<size_t>(i) + 1];
        const WORD wFace2 = pIndices[3 * static_cast<size_t>(i) + 2];
        // A face naming a vertex the mesh does not have is not read.
        if (wFace0 >= dwNumVertices || wFace1 >= dwNumVertices || wFace2 >= dwNumVertices)
            continue;
        const D3DXVECTOR3& v0 = PositionOf(pVertices, wFace0);
        const D3DXVECTOR3& v1 = PositionOf(pVertices, wFace1);
        const D3DXVECTOR3& v2 = PositionOf(pVertices, wFace2);

        const D3DXVECTOR3 vCross1 = v2 - v1;
        const D3DXVECTOR3 vCross2 = v1 - v0;
        D3DXVECTOR3 vNormal;
        D3DXVec3Cross(&vNormal, &vCross1, &vCross2);
        // Faces edge-on to the light count as lit.
        if (D3DXVec3Dot(&vNormal, &vLight) >= 0.0f) {
            ToggleEdge(pEdges, &dwNumEdges, wFace0, wFace1);
            ToggleEdge(pEdges, &dwNumEdges, wFace1, wFace2);
            ToggleEdge(pEdges, &dwNumEdges, wFace2, wFace0);
        }
    }

    // What is left belongs to exactly one lit face: the silhouette. Edges
    // that no longer fit in the volume are left out whole.
    const D3DXVECTOR3 vExtrusion = vLight * SHADOW_EXTRUSION;
    for (DWORD i = 0; i < dwNumEdges && dwVertexCount + 6 <= SHADOW_VOLUME_MAX_VERTICES; ++i) {
        const D3DXVECTOR3& v1 = PositionOf(pVertices, pEdges[2 * i + 0]);
        const D3DXVECTOR3& v2 = PositionOf(pVertices, pEdges[2 * i + 1]);
        const D3DXVECTOR3 v3 = v1 - vExtrusion;
        const D3DXVECTOR3 v4 = v2 - vExtrusion;
        volumeVertices[dwVertexCount++] = v1;
        volumeVertices[dwVertexCount++] = v2;
        volumeVertices[dwVertexCount++] = v3;
        volumeVertices[dwVertexCount++] = v2;
        volumeVertices[dwVertexCount++] = v4;
        volumeVertices[dwVertexCount++] = v3;
    }

    delete[] pEdges;
    pMesh->UnlockVertexBuffer();
    pMesh->UnlockIndexBuffer();
    return S_OK;
}

void CShadowVolume::ToggleEdge(WORD* pEdges, DWORD* pdwNumEdges, WORD v0, WORD v1) {
    for (DWORD i = 0; i < *pdwNumEdges; ++i) {
        if ((pEdges[2 * i + 0] == v0 && pEdges[2 * i + 1] == v1) ||
            (pEdges[2 * i + 0] == v1 && pEdges[2 * i + 1] == v0)) {
            // Keep the list packed: the last edge takes the removed one's slot.
            if (*pdwNumEdges > 1) {
                pEdges[2 * i + 0] = pEdges[2 * (*pdwNumEdges - 1) + 0];
                pEdges[2 * i + 1] = pEdges[2 * (*pdwNumEdges - 1) + 1];
            }
            (*pdwNumEdges)--;
            return;
        }
    }
    pEdges[2 * (*pdwNumEdges) + 0] = v0;
    pEdges[2 * (*pdwNumEdges) + 1] = v1;
    (*pdwNumEdges)++;
}

void CShadowVolume::MarkStencil(IDirect3DDevice9* pDevice, D3DXMATRIX matWorld) {
    // Count in the stencil buffer only: no depth and no colour written.
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    pDevice->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    pDevice->SetRenderState(D3DRS_STENCILREF, 0x1);
    pDevice->SetRenderState(D3DRS_STENCILMASK, 0xffffffff);
    pDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 0xffffffff);
    pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

    if (g_bHasTwoSidedStencil) {
        // One pass: clockwise faces add one, counter-clockwise faces take one.
        pDevice->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, TRUE);
        pDevice->SetRenderState(D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS);
        pDevice->SetRenderState(D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP);
        pDevice->SetRenderState(D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP);
        pDevice->SetRenderState(D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR);
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pDevice->SetTransform(D3DTS_WORLD, &matWorld);
        DrawVolume(pDevice);
        pDevice->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    } else {
        // Front faces add one with the device's own culling, then back faces
        // take one away.
        pDevice->SetTransform(D3DTS_WORLD, &matWorld);
        DrawVolume(pDevice);
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
        pDevice->SetTransform(D3DTS_WORLD, &matWorld);
        DrawVolume(pDevice);
    }

    pDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void CShadowVolume::DrawVolume(IDirect3DDevice9* pDevice) {
    pDevice->SetFVF(D3DFVF_XYZ);
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, dwVertexCount / 3, volumeVertices,
                             sizeof(D3DXVECTOR3));
}

void CShadowVolume::DarkenShadow(IDirect3DDevice9* pDevice) {
    pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

    pDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

    // Drawn only where 1 <= the count.
    pDevice->SetRenderState(D3DRS_STENCILREF, 0x1);
    pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
    pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);

    pDevice->SetFVF(SHADOW_QUAD_FVF);
    pDevice->SetStreamSource(0, g_pShadowQuadVB, 0, sizeof(ShadowQuadVertex));
    pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
