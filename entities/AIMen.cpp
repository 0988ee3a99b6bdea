#include "entities/AIMen.h"

#include <cmath>

#include "render/XMesh.h"

int NextAIMenState(int nState, float fDistance) {
    switch (nState) {
    case AI_MEN_IDLE:
        if (fDistance <= AI_MEN_RANGE) return AI_MEN_IN_RANGE;
        break;
    case AI_MEN_IN_RANGE:
        if (fDistance > AI_MEN_RANGE) return AI_MEN_IDLE;
        break;
    default:
        break;
    }
    return nState;
}

CAIMen::CAIMen()
    : pBoundingBox(nullptr),
      fYaw(0.0f),
      fTargetDistance(0.0f),
      nHealth(FULL_HEALTH),
      nState(AI_MEN_IDLE),
      vToTarget(0.0f, 0.0f, 0.0f),
      pMesh(nullptr),
      fScale(1.0f) {
    // The game hands matWorld to the launcher before the man is first drawn.
    D3DXMatrixIdentity(&matWorld);
    D3DXMatrixIdentity(&matRotation);
    D3DXMatrixIdentity(&matScale);
    SetState(AI_MEN_IDLE);
}

CAIMen::~CAIMen() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CAIMen::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, "missileman.X")) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

void CAIMen::Render(IDirect3DDevice9* pDevice) {
    D3DXMatrixTranslation(&matWorld, vPosition.x, vPosition.y, vPosition.z);
    D3DXMatrixRotationY(&matRotation, fYaw);
    D3DXMatrixScaling(&matScale, fScale, fScale, fScale);
    D3DXMatrixMultiply(&matWorld, &matRotation, &matWorld);
    D3DXMATRIX matPlace = matWorld;
    D3DXMatrixMultiply(&matWorld, &matScale, &matWorld);

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
    // The collision rules test the box where the man was just drawn. The box
    // is measured at his scale already: carry it without the scale, or it
    // grows twice.
    if (pBoundingBox != nullptr)
        pBoundingBox->UpdateWorldBox(matPlace, pBoundingBox->aabb.vLocalMin, pBoundingBox->aabb.vLocalMax);
}

void CAIMen::SetScale(float fNewScale) { fScale = fNewScale; }

void CAIMen::SetPosition(D3DXVECTOR3 vNewPosition) { vPosition = vNewPosition; }

void CAIMen::SetHeight(float y) { vPosition.y = y; }

void CAIMen::GetPosition(D3DXVECTOR3& vOut) { vOut = vPosition; }

void CAIMen::GetBoundingBox(AABB& out) {
    // Without a box the caller gets an empty one, which meets nothing.
    out = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CAIMen::Update(float /*dt*/, D3DXVECTOR3 vTarget) {
    vToTarget = vTarget - vPosition;
    fYaw = std::atan2(vToTarget.x, vToTarget.z);
    fTargetDistance = D3DXVec3Length(&vToTarget);
    SetState(NextAIMenState(nState, fTargetDistance));
}

int CAIMen::GetState() { return nState; }

void CAIMen::SetState(int nNewState) { nState = nNewState; }
