/*
 * Places one mesh by position, yaw and scale, and hands its box the same matrix at each draw. The
 * yaw has two sources: Render takes it from the clock while the mesh spins, otherwise it stays as
 * Update last worked it out from the target. A spinning mesh thus loses the yaw from Update at its
 * next draw, but keeps the target distance.
 */
#include "entities/StaticMesh.h"

#include <cmath>

CStaticMesh::CStaticMesh()
    : pBoundingBox(nullptr),
      pMesh(nullptr),
      fYaw(0.0f),
      fSpinDivisor(0.0f),
      bSpin(false),
      fTargetDistance(0.0f),
      vMeshPosition(0.0f, 0.0f, 0.0f),
      vToTarget(0.0f, 0.0f, 0.0f),
      fScale(1.0f) {}

CStaticMesh::~CStaticMesh() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CStaticMesh::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, strMeshFile)) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

void CStaticMesh::Render(IDirect3DDevice9* pDevice) {
    // Every spinning mesh reads the same clock, so all turn in step; the
    // angle is left unreduced and restarts when the clock wraps.
    if (bSpin) fYaw = static_cast<float>(timeGetTime()) / fSpinDivisor;

    D3DXMATRIX transMatrix;
    D3DXMATRIX rotMatrix;
    D3DXMATRIX scaleMatrix;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&transMatrix, vMeshPosition.x, vMeshPosition.y, vMeshPosition.z);
    D3DXMatrixRotationY(&rotMatrix, fYaw);
    D3DXMatrixScaling(&scaleMatrix, fScale, fScale, fScale);
    D3DXMatrixMultiply(&world, &rotMatrix, &transMatrix);
    D3DXMatrixMultiply(&world, &scaleMatrix, &world);

    pDevice->SetTransform(D3DTS_WORLD, &world);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
    // The box gets its matrix only here, so SetPosition and SetHeight reach it at the next draw.
    if (pBoundingBox != nullptr)
        pBoundingBox->UpdateWorldBox(world, pBoundingBox->aabb.vLocalMin, pBoundingBox->aabb.vLocalMax);
}

void CStaticMesh::SetMeshFile(std::string strFile) { strMeshFile = strFile; }

void CStaticMesh::SetScale(float fNewScale) { fScale = fNewScale; }

void CStaticMesh::SetPosition(D3DXVECTOR3 vPosition) { vMeshPosition = vPosition; }

void CStaticMesh::SetHeight(float fY) { vMeshPosition.y = fY; }

void CStaticMesh::GetPosition(D3DXVECTOR3& vOut) { vOut = vMeshPosition; }

void CStaticMesh::SetSpin(float fDivisor, bool bOn) {
    // With a divisor of 500 a full turn takes about 3142 ms. Switching the spin off leaves fYaw at
    // the last drawn angle.
    fSpinDivisor = fDivisor;
    bSpin = bOn;
}

void CStaticMesh::GetBoundingBox(AABB& aabbOut) {
    aabbOut = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CStaticMesh::LoadMesh(IDirect3DDevice9* pDevice, std::string strFile) {
    strMeshFile = strFile;
    if (pMesh != nullptr) pMesh->Load(pDevice, strMeshFile);
}

void CStaticMesh::Update(float /*fDeltaTime*/, D3DXVECTOR3 vTarget) {
    vToTarget = vTarget - vMeshPosition;
    // With x before z, yaw 0 faces +z and height plays no part, while the distance below counts
    // it: an offset of (3, 4, 0) gives a yaw of about 1.57 and a distance of 5.
    fYaw = std::atan2(vToTarget.x, vToTarget.z);
    D3DXVECTOR3 vBetween = vTarget - vMeshPosition;
    fTargetDistance = D3DXVec3Length(&vBetween);
}
