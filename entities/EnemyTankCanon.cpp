/*
 * Keeps a gun's tilt and offset and turns them into a world matrix at each draw. The mesh file and
 * scale have to be set before Load, which measures the box and the muzzle distance from them.
 * Update only stores its inputs and the new elevation; Render combines them into matWorld, so
 * GetWorldPosition shows an Update only after the next draw.
 */
#include "entities/EnemyTankCanon.h"

#include "entities/CanonFrame.h"
#include "render/XMesh.h"

CEnemyTankCanon::CEnemyTankCanon()
    : pBoundingBox(nullptr),
      strMeshFile(),
      fElevation(0.0f),
      fMuzzleDistance(0.0f),
      pMesh(nullptr),
      vDirection(0.0f, 0.0f, 1.0f),
      vOffset(0.0f, 0.0f, 0.0f),
      fScale(1.0f) {
    // Drawn during the get-ready countdown before its first Update.
    D3DXMatrixIdentity(&matWorld);
    D3DXMatrixIdentity(&matParent);
}

CEnemyTankCanon::~CEnemyTankCanon() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CEnemyTankCanon::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    // A failed load leaves pMesh set, so LoadMesh can still read another file into it.
    if (!pMesh->Load(pDevice, strMeshFile)) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    // The box is already scaled, so the muzzle moves out with the scale.
    fMuzzleDistance = pBoundingBox->aabb.vLocalMax.z;
    return true;
}

void CEnemyTankCanon::Render(IDirect3DDevice9* pDevice) {
    D3DXMATRIX transMatrix;
    CanonLocalMatrix(transMatrix, vOffset, fElevation, fScale);
    D3DXMatrixMultiply(&matWorld, &transMatrix, &matParent);

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
}

void CEnemyTankCanon::SetMeshFile(std::string strFile) { strMeshFile = strFile; }

void CEnemyTankCanon::SetScale(float fNewScale) { fScale = fNewScale; }

void CEnemyTankCanon::SetOffset(D3DXVECTOR3 vNewOffset) { vOffset = vNewOffset; }

void CEnemyTankCanon::Update(float /*dt*/, D3DXVECTOR3 vNewOffset, bool bLower, bool bRaise,
                             D3DXMATRIX matNewParent) {
    vOffset = vNewOffset;
    // The limit is tested before the step: from 0, eighteen raises reach -18 and a nineteenth
    // changes nothing. With both flags set, neither line acts.
    if (bRaise && !bLower && fElevation > ENEMY_CANON_ELEVATION_MIN) fElevation -= ENEMY_CANON_ELEVATION_STEP;
    if (bLower && !bRaise && fElevation < ENEMY_CANON_ELEVATION_MAX) fElevation += ENEMY_CANON_ELEVATION_STEP;
    matParent = matNewParent;
}

bool CEnemyTankCanon::LoadMesh(IDirect3DDevice9* pDevice, std::string strFile) {
    strMeshFile = strFile;
    // Before Load there is no mesh object to read into, but the name is already stored and a later
    // Load will use it.
    if (pMesh == nullptr) return false;
    return pMesh->Load(pDevice, strMeshFile);
}

void CEnemyTankCanon::GetBoundingBox(AABB& out) {
    // Without a box the caller gets an empty one, which meets nothing.
    out = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CEnemyTankCanon::GetOffset(D3DXVECTOR3& vOut) { vOut = vOffset; }

void CEnemyTankCanon::GetWorldPosition(D3DXVECTOR3& vOut) {
    vOut = D3DXVECTOR3(matWorld._41, matWorld._42, matWorld._43);
}

void CEnemyTankCanon::GetDirection(D3DXVECTOR3& vOut) {
    D3DXVECTOR3 tempTankDirection;
    D3DXVec3Normalize(&tempTankDirection, &vDirection);
    vOut = tempTankDirection;
}
