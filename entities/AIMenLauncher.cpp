#include "entities/AIMenLauncher.h"

#include <cmath>

#include "render/XMesh.h"

float LauncherElevation(D3DXVECTOR3 vFrom, D3DXVECTOR3 vTarget, float fCurrent) {
    D3DXVECTOR3 vToTarget = vTarget - vFrom;
    float fDistance = D3DXVec3Length(&vToTarget);
    // A target at the launcher itself gives no direction to aim along.
    if (fDistance == 0.0f) return fCurrent;
    return std::atan((vFrom.y - vTarget.y) / fDistance);
}

CAIMenLauncher::CAIMenLauncher()
    : pBoundingBox(nullptr), vToTarget(0.0f, 0.0f, 0.0f), pMesh(nullptr), fScale(1.0f), fElevation(0.0f) {
    // The first Update reads matWorld before the first Render.
    D3DXMatrixIdentity(&matParent);
    D3DXMatrixIdentity(&matTranslation);
    D3DXMatrixIdentity(&matWorld);
    D3DXMatrixIdentity(&matRotation);
    D3DXMatrixIdentity(&matScale);
}

CAIMenLauncher::~CAIMenLauncher() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CAIMenLauncher::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, "Launcher.X")) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

void CAIMenLauncher::Render(IDirect3DDevice9* pDevice) {
    D3DXMatrixTranslation(&matTranslation, vPosition.x, vPosition.y, vPosition.z);
    D3DXMatrixRotationX(&matRotation, fElevation);
    D3DXMatrixScaling(&matScale, fScale, fScale, fScale);
    D3DXMatrixMultiply(&matTranslation, &matRotation, &matTranslation);
    D3DXMatrixMultiply(&matTranslation, &matScale, &matTranslation);
    D3DXMatrixMultiply(&matWorld, &matTranslation, &matParent);

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
}

void CAIMenLauncher::SetScale(float fNewScale) { fScale = fNewScale; }

void CAIMenLauncher::SetPosition(D3DXVECTOR3 vOffset) { vPosition = vOffset; }

void CAIMenLauncher::Update(D3DXVECTOR3 vOffset, D3DXVECTOR3 vTarget, D3DXMATRIX matNewParent) {
    vPosition = vOffset;
    matParent = matNewParent;
    // Aim from where the last draw put the launcher; the new parent takes
    // effect only when it is next drawn.
    D3DXVECTOR3 vWorldPosition(matWorld._41, matWorld._42, matWorld._43);
    vToTarget = vTarget - vWorldPosition;
    fElevation = LauncherElevation(vWorldPosition, vTarget, fElevation);
}

void CAIMenLauncher::SetHeight(float y) { vPosition.y = y; }

void CAIMenLauncher::GetPosition(D3DXVECTOR3& vOut) { vOut = vPosition; }

void CAIMenLauncher::GetBoundingBox(AABB& out) {
    // Without a box the caller gets an empty one, which meets nothing.
    out = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}
