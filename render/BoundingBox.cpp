#include "render/BoundingBox.h"

#include <cfloat>

#include "render/ReleaseIfSet.h"
#include "shell/Colours.h"

AABB g_apartBoxA;
AABB g_apartBoxB;

namespace {

D3DMATERIAL9 BoxMaterial(const D3DXCOLOR& colour) {
    D3DMATERIAL9 material;
    material.Ambient = colour;
    material.Diffuse = colour;
    material.Specular = colour;
    material.Emissive = COLOUR_BLACK;
    material.Power = 2.0f;
    return material;
}

// True when the box from vMin to vMax holds no point: never measured (the
// minimum above the maximum) or not a number at all.
bool IsEmpty(const D3DXVECTOR3& vMin, const D3DXVECTOR3& vMax) {
    return !(vMin.x <= vMax.x && vMin.y <= vMax.y && vMin.z <= vMax.z);
}

}  // namespace

// The world box starts empty, so an object that has not been drawn yet
// meets nothing; the scale starts at one.
AABB::AABB()
    : vLocalMin(FLT_MAX, FLT_MAX, FLT_MAX),
      vLocalMax(-FLT_MAX, -FLT_MAX, -FLT_MAX),
      vWorldMin(FLT_MAX, FLT_MAX, FLT_MAX),
      vWorldMax(-FLT_MAX, -FLT_MAX, -FLT_MAX),
      fScale(1.0f) {}

CBoundingBox::CBoundingBox() : pBoxMesh(nullptr) {
    boxMaterials[0] = BoxMaterial(COLOUR_WHITE);
    boxMaterials[1] = BoxMaterial(COLOUR_RED);
    boxMaterials[2] = BoxMaterial(COLOUR_GREEN);
    boxMaterials[3] = BoxMaterial(COLOUR_BLUE);
    boxMaterials[4] = BoxMaterial(COLOUR_YELLOW);
    for (int i = 0; i < 8; i++) {
        vLocalCorners[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        vWorldCorners[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
}

CBoundingBox::~CBoundingBox() { ReleaseIfSet(pBoxMesh); }

HRESULT CBoundingBox::CreateBox(IDirect3DDevice9* pDevice, ID3DXMesh* pMesh, float fScale) {
    ComputeLocalBox(pMesh, &aabb);
    aabb.fScale = fScale;
    // A second call replaces the box mesh rather than leaking the first.
    ReleaseIfSet(pBoxMesh);
    pBoxMesh = nullptr;
    // A mesh that could not be measured leaves the box empty: scaled, its
    // extremes would overflow to infinities, and the world box drawn from
    // them to NaN, which meets everything. There is nothing to draw.
    if (IsEmpty(aabb.vLocalMin, aabb.vLocalMax)) return D3DERR_INVALIDCALL;

    aabb.vLocalMax.x *= fScale;
    aabb.vLocalMax.y *= fScale;
    aabb.vLocalMax.z *= fScale;
    aabb.vLocalMin.x *= fScale;
    aabb.vLocalMin.y *= fScale;
    aabb.vLocalMin.z *= fScale;
    return D3DXCreateBox(pDevice, aabb.vLocalMax.x - aabb.vLocalMin.x,
                         aabb.vLocalMax.y - aabb.vLocalMin.y, aabb.vLocalMax.z - aabb.vLocalMin.z,
                         &pBoxMesh, nullptr);
}

bool CBoundingBox::ComputeLocalBox(ID3DXMesh* pMesh, AABB* pAABB) {
    if (pMesh == nullptr || pAABB == nullptr) return false;
    void* pVertices = nullptr;
    if (FAILED(pMesh->LockVertexBuffer(0, &pVertices))) return false;
    HRESULT hr = D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(pVertices),
                                        pMesh->GetNumVertices(),
                                        D3DXGetFVFVertexSize(pMesh->GetFVF()), &pAABB->vLocalMin,
                                        &pAABB->vLocalMax);
    pMesh->UnlockVertexBuffer();
    return SUCCEEDED(hr);
}

void CBoundingBox::UpdateWorldBox(D3DXMATRIX matWorld, D3DXVECTOR3 vMin, D3DXVECTOR3 vMax) {
    if (IsEmpty(vMin, vMax)) {
        // Nothing measured, nothing in the world: the corners all sit at the
        // owner's origin and the world box stays empty.
        for (int i = 0; i < 8; i++) {
            vLocalCorners[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
            D3DXVec3TransformCoord(&vWorldCorners[i], &vLocalCorners[i], &matWorld);
        }
        aabb.vWorldMin = AABB().vWorldMin;
        aabb.vWorldMax = AABB().vWorldMax;
        return;
    }
    for (int i = 0; i < 8; i++) {
        vLocalCorners[i] = D3DXVECTOR3((i & 1) ? vMax.x : vMin.x, (i & 2) ? vMax.y : vMin.y,
                                       (i & 4) ? vMax.z : vMin.z);
        D3DXVec3TransformCoord(&vWorldCorners[i], &vLocalCorners[i], &matWorld);
    }

    D3DXVECTOR3 vLow = vWorldCorners[0];
    D3DXVECTOR3 vHigh = vWorldCorners[0];
    for (int i = 1; i < 8; i++) {
        const D3DXVECTOR3& v = vWorldCorners[i];
        if (v.x < vLow.x) vLow.x = v.x;
        if (v.y < vLow.y) vLow.y = v.y;
        if (v.z < vLow.z) vLow.z = v.z;
        if (v.x > vHigh.x) vHigh.x = v.x;
        if (v.y > vHigh.y) vHigh.y = v.y;
        if (v.z > vHigh.z) vHigh.z = v.z;
    }
    aabb.vWorldMin = vLow;
    aabb.vWorldMax = vHigh;
}

HRESULT CBoundingBox::RenderBox(IDirect3DDevice9* pDevice) {
    // A box whose mesh could not be made has nothing to draw.
    if (pBoxMesh == nullptr) return E_FAIL;

    D3DMATERIAL9 material = boxMaterials[4];
    material.Diffuse.a = 0.5f;
    pDevice->SetMaterial(&material);
    pDevice->SetTexture(0, nullptr);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    return pBoxMesh->DrawSubset(0);
}

bool BoxesOverlap(const AABB* pA, const AABB* pB) {
    // An empty box meets nothing, however its extremes compare.
    if (IsEmpty(pA->vWorldMin, pA->vWorldMax) || IsEmpty(pB->vWorldMin, pB->vWorldMax)) return false;
    if (pA->vWorldMax.x < pB->vWorldMin.x) return false;
    if (pA->vWorldMin.x > pB->vWorldMax.x) return false;
    if (pA->vWorldMax.y < pB->vWorldMin.y) return false;
    if (pA->vWorldMin.y > pB->vWorldMax.y) return false;
    if (pA->vWorldMax.z < pB->vWorldMin.z) return false;
    if (pA->vWorldMin.z > pB->vWorldMax.z) return false;
    return true;
}

bool BoxesApart(const AABB* pFirst, D3DXVECTOR3 vFirstOffset, const AABB* pSecond,
                D3DXVECTOR3 vSecondOffset) {
    g_apartBoxA.vLocalMin = pFirst->vLocalMin + vFirstOffset;
    g_apartBoxA.vLocalMax = pFirst->vLocalMax + vFirstOffset;
    g_apartBoxB.vLocalMin = pSecond->vLocalMin + vSecondOffset;
    g_apartBoxB.vLocalMax = pSecond->vLocalMax + vSecondOffset;

    const AABB& a = g_apartBoxA;
    const AABB& b = g_apartBoxB;
    if (a.vLocalMax.x < b.vLocalMin.x) return true;
    if (a.vLocalMin.x > b.vLocalMax.x) return true;
    if (a.vLocalMax.y < b.vLocalMin.y) return true;
    if (a.vLocalMin.y > b.vLocalMax.y) return true;
    if (a.vLocalMax.z < b.vLocalMin.z) return true;
    if (a.vLocalMin.z > b.vLocalMax.z) return true;
    return false;
}
