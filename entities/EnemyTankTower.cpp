/*
 * Places a turret mesh in the frame of the hull that carries it. The file name and scale must be
 * set before Load, since the box is measured there, once, at that scale. Update stores the offset
 * and the hull's matrix, and Render turns them into matWorld, which GetWorldPosition then reads.
 */
#include "entities/EnemyTankTower.h"

#include "render/XMesh.h"

CEnemyTankTower::CEnemyTankTower()
    : pBoundingBox(nullptr), strMeshFile(), pMesh(nullptr), vOffset(0.0f, 0.0f, 0.0f), fScale(1.0f) {
    // The game draws the turret during the get-ready countdown, before its
    // first Update hands it a parent.
    D3DXMatrixIdentity(&matTranslation);
    D3DXMatrixIdentity(&matScale);
    D3DXMatrixIdentity(&matWorld);
    D3DXMatrixIdentity(&matParent);
}

CEnemyTankTower::~CEnemyTankTower() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CEnemyTankTower::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, strMeshFile)) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

void CEnemyTankTower::Render(IDirect3DDevice9* pDevice) {
    D3DXMatrixTranslation(&matTranslation, vOffset.x, vOffset.y, vOffset.z);
    D3DXMatrixScaling(&matScale, fScale, fScale, fScale);
    // Scale on the left acts before the translation, so the offset itself is not scaled: at scale
    // 2, an offset of 3 still moves the turret by 3.
    D3DXMatrixMultiply(&matTranslation, &matScale, &matTranslation);
    D3DXMatrixMultiply(&matWorld, &matTranslation, &matParent);

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
}

void CEnemyTankTower::SetMeshFile(std::string strFile) { strMeshFile = strFile; }

// A change after Load alters the drawn size only; the box keeps the scale it was measured with.
void CEnemyTankTower::SetScale(float fNewScale) { fScale = fNewScale; }

void CEnemyTankTower::SetOffset(D3DXVECTOR3 vNewOffset) { vOffset = vNewOffset; }

void CEnemyTankTower::Update(float /*dt*/, D3DXVECTOR3 vNewOffset, D3DXMATRIX matNewParent) {
    vOffset = vNewOffset;
    matParent = matNewParent;
}

bool CEnemyTankTower::LoadMesh(IDirect3DDevice9* pDevice, std::string strFile) {
    // Stored before the check, so a call made ahead of Load returns false yet still decides which
    // file Load reads.
    strMeshFile = strFile;
    if (pMesh == nullptr) return false;
    return pMesh->Load(pDevice, strMeshFile);
}

void CEnemyTankTower::GetBoundingBox(AABB& out) {
    // Without a box the caller gets an empty one, which meets nothing.
    out = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CEnemyTankTower::GetOffset(D3DXVECTOR3& vOut) { vOut = vOffset; }

void CEnemyTankTower::GetWorldPosition(D3DXVECTOR3& vOut) {
    vOut = D3DXVECTOR3(matWorld._41, matWorld._42, matWorld._43);
}
