/*
 * Turns the gun's stored offset, elevation and scale into a world matrix each time it is drawn.
 * Update changes only the offset and elevation; they reach matWorld at the next Render, which
 * builds on the matrix of g_pPlayerTankTower. GetWorldPosition therefore answers for the gun as
 * last drawn.
 */
#include "entities/PlayerTankCanon.h"

#include "entities/CanonFrame.h"
#include "entities/PlayerTankTower.h"
#include "game/Game.h"

CPlayerTankCanon::CPlayerTankCanon()
    : pBoundingBox(nullptr),
      fElevation(0.0f),
      fMuzzleDistance(0.0f),
      pMesh(nullptr),
      vDirection(0.0f, 0.0f, 1.0f),
      vOffset(0.0f, 0.0f, 0.0f),
      fScale(1.0f) {
    D3DXMatrixIdentity(&matWorld);
}

CPlayerTankCanon::~CPlayerTankCanon() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CPlayerTankCanon::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    // A failed load leaves pBoundingBox null, so GetBoundingBox then returns a default AABB.
    if (!pMesh->Load(pDevice, strMeshFile)) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    fMuzzleDistance = PLAYER_CANON_MUZZLE_DISTANCE;
    return true;
}

void CPlayerTankCanon::Render(IDirect3DDevice9* pDevice) {
    D3DXMATRIX transMatrix;
    // Vectors are rows here, so the local matrix comes first in the product below and the turret's
    // matrix second.
    CanonLocalMatrix(transMatrix, vOffset, fElevation, fScale);
    // Without a turret the gun stands in the world frame.
    if (g_pPlayerTankTower != nullptr)
        D3DXMatrixMultiply(&matWorld, &transMatrix, &g_pPlayerTankTower->matWorld);
    else matWorld = transMatrix;

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
}

void CPlayerTankCanon::SetMeshFile(std::string strFile) { strMeshFile = strFile; }

void CPlayerTankCanon::SetScale(float fNewScale) { fScale = fNewScale; }

void CPlayerTankCanon::SetOffset(D3DXVECTOR3 vNewOffset) { vOffset = vNewOffset; }

void CPlayerTankCanon::Update(float /*fDeltaTime*/, D3DXVECTOR3 vNewOffset, bool bLower, bool bRaise) {
    vOffset = vNewOffset;
    // Steps of 0.5 from 0 land on both limits exactly, so they are never passed.
    if (bRaise && !bLower) {
        // Raising subtracts: 50 calls take the barrel from 0 to -25, where the strict test stops
        // it; lowering stops at 4 after 8 calls. With both flags set neither branch runs.
        if (fElevation > PLAYER_CANON_ELEVATION_MIN) fElevation -= PLAYER_CANON_ELEVATION_STEP;
    }
    if (bLower && !bRaise) {
        if (fElevation < PLAYER_CANON_ELEVATION_MAX) fElevation += PLAYER_CANON_ELEVATION_STEP;
    }
}

void CPlayerTankCanon::GetOffset(D3DXVECTOR3& vOut) { vOut = vOffset; }

void CPlayerTankCanon::GetWorldPosition(D3DXVECTOR3& vOut) {
    // The fourth row is the translation, so this is the gun's origin, not its muzzle.
    vOut = D3DXVECTOR3(matWorld._41, matWorld._42, matWorld._43);
}

void CPlayerTankCanon::GetDirection(D3DXVECTOR3& vOut) {
    D3DXVECTOR3 tempTankDirection;
    D3DXVec3Normalize(&tempTankDirection, &vDirection);
    vOut = tempTankDirection;
}

void CPlayerTankCanon::GetBoundingBox(AABB& aabbOut) {
    aabbOut = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CPlayerTankCanon::LoadMesh(IDirect3DDevice9* pDevice, std::string strFile) {
    strMeshFile = strFile;
    if (pMesh != nullptr) pMesh->Load(pDevice, strMeshFile);
}
