/*
 * Keeps the turret's yaw and offset relative to the hull and builds a world matrix from them when
 * drawn. Update steps the yaw, then takes the aim from the matrix of the last Render, so the aim
 * trails a new yaw until the next draw and Update. Render reads the hull's matrix through
 * g_pPlayerTank and leaves matWorld for the gun to build on, which fixes the drawing order as
 * hull, turret, gun.
 */
#include "entities/PlayerTankTower.h"

#include "entities/PlayerTank.h"
#include "game/Game.h"

namespace {

const float DEGREES_TO_RADIANS = 0.0174532924f;

}  // namespace

CPlayerTankTower::CPlayerTankTower()
    : pBoundingBox(nullptr),
      fYaw(0.0f),
      vAimDirection(0.0f, 0.0f, 1.0f),
      pMesh(nullptr),
      vOffset(0.0f, 0.0f, 0.0f),
      fScale(1.0f) {
    // The first update reads the aim from the world matrix before the
    // turret has been drawn: start straight ahead.
    D3DXMatrixIdentity(&matTranslation);
    D3DXMatrixIdentity(&matRotation);
    D3DXMatrixIdentity(&matScale);
    D3DXMatrixIdentity(&matWorld);
}

CPlayerTankTower::~CPlayerTankTower() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CPlayerTankTower::Load(IDirect3DDevice9* pDevice) {
    pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, strMeshFile)) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

void CPlayerTankTower::Render(IDirect3DDevice9* pDevice) {
    D3DXMatrixTranslation(&matTranslation, vOffset.x, vOffset.y, vOffset.z);
    D3DXMatrixRotationY(&matRotation, fYaw * DEGREES_TO_RADIANS);
    D3DXMatrixScaling(&matScale, fScale, fScale, fScale);
    // The two products apply scale, then yaw, then offset, so the turret turns about its own
    // origin and fScale does not stretch the offset. matTranslation ends up holding the whole
    // local matrix.
    D3DXMatrixMultiply(&matTranslation, &matRotation, &matTranslation);
    D3DXMatrixMultiply(&matTranslation, &matScale, &matTranslation);
    // Without a hull the turret stands in the world frame.
    if (g_pPlayerTank != nullptr) D3DXMatrixMultiply(&matWorld, &matTranslation, &g_pPlayerTank->matWorld);
    else matWorld = matTranslation;

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
}

void CPlayerTankTower::SetMeshFile(std::string strFile) { strMeshFile = strFile; }

void CPlayerTankTower::SetScale(float fNewScale) { fScale = fNewScale; }

void CPlayerTankTower::SetOffset(D3DXVECTOR3 vNewOffset) { vOffset = vNewOffset; }

void CPlayerTankTower::Update(float fDeltaTime, D3DXVECTOR3 vNewOffset, bool bTurnLeft, bool bTurnRight) {
    vOffset = vNewOffset;
    // The limit is tested before the step, so a turn may pass it by less
    // than one step before the next call puts it back.
    if (bTurnRight) {
        // A 0.02 s frame steps 1 degree: 99.5 becomes 100.5, and the next call with bTurnRight set
        // brings it to 100. Well inside the limits, both flags together cancel out.
        if (fYaw > PLAYER_TOWER_YAW_LIMIT) fYaw = PLAYER_TOWER_YAW_LIMIT;
        else fYaw += PLAYER_TOWER_TURN_RATE * fDeltaTime;
    }
    if (bTurnLeft) {
        if (fYaw < -PLAYER_TOWER_YAW_LIMIT) fYaw = -PLAYER_TOWER_YAW_LIMIT;
        else fYaw -= PLAYER_TOWER_TURN_RATE * fDeltaTime;
    }
    // The third row is the turret's z axis in the world; normalising it removes the scale.
    D3DXVECTOR3 vForward(matWorld._31, matWorld._32, matWorld._33);
    D3DXVec3Normalize(&vAimDirection, &vForward);
}

void CPlayerTankTower::GetOffset(D3DXVECTOR3& vOut) { vOut = vOffset; }

void CPlayerTankTower::GetWorldPosition(D3DXVECTOR3& vOut) {
    vOut = D3DXVECTOR3(matWorld._41, matWorld._42, matWorld._43);
}

void CPlayerTankTower::GetBoundingBox(AABB& aabbOut) {
    aabbOut = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CPlayerTankTower::LoadMesh(IDirect3DDevice9* pDevice, std::string strFile) {
    strMeshFile = strFile;
    if (pMesh != nullptr) pMesh->Load(pDevice, strMeshFile);
}
