#include "entities/EnemyTank.h"

#include <cmath>

#include "entities/HullRender.h"
#include "entities/HullTerrain.h"
#include "game/Game.h"
#include "render/Terrain.h"
#include "render/XMesh.h"

int NextEnemyTankState(int nState, float fDistance, int nHealth) {
    switch (nState) {
    case ENEMY_TANK_CHASE:
        if (fDistance <= ENEMY_TANK_RANGE) nState = ENEMY_TANK_IN_RANGE;
        if (nHealth <= 0) nState = ENEMY_TANK_DEAD;
        break;
    case ENEMY_TANK_IN_RANGE:
        if (fDistance > ENEMY_TANK_RANGE) nState = ENEMY_TANK_CHASE;
        if (nHealth <= 0) nState = ENEMY_TANK_DEAD;
        break;
    default:
        // A dead tank leaves its state only when the game revives it.
        break;
    }
    return nState;
}

CEnemyTank::CEnemyTank()
    : pBoundingBox(nullptr),
      fYaw(0.0f),
      fTargetDistance(0.0f),
      nHealth(FULL_HEALTH),
      fForwardSlope(0.0f),
      fSideSlope(0.0f),
      nState(ENEMY_TANK_CHASE),
      vToTarget(0.0f, 0.0f, 0.0f),
      vDirection(0.0f, 0.0f, 1.0f),
      vStep(0.0f, 0.0f, 0.0f),
      vSide(1.0f, 0.0f, 0.0f),
      vUp(0.0f, 1.0f, 0.0f),
      vGroundNormal(0.0f, 1.0f, 0.0f),
      vEdgeA(0.0f, 0.0f, 0.0f),
      vEdgeB(0.0f, 0.0f, 0.0f),
      vSideAxis(1.0f, 0.0f, 0.0f),
      pMesh(nullptr),
      fScale(1.0f) {
    for (int i = 0; i < 4; i++) {
        vCorners[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        vCornerNormals[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    }
    // The hull is drawn, and its corners read the drawn frame, before the
    // first FollowTerrain: start upright, facing +z.
    D3DXMatrixIdentity(&matWorld);
    D3DXMatrixIdentity(&matRotation);
    D3DXMatrixIdentity(&matScale);
    D3DXMatrixIdentity(&matTranslation);
    SetState(ENEMY_TANK_CHASE);
}

CEnemyTank::~CEnemyTank() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CEnemyTank::Load(IDirect3DDevice9* pDevice) { return LoadHull(*this, pDevice, "tankBody.X"); }

void CEnemyTank::Render(IDirect3DDevice9* pDevice) { RenderHull(*this, pDevice); }

void CEnemyTank::SetScale(float fNewScale) { fScale = fNewScale; }

void CEnemyTank::SetPosition(D3DXVECTOR3 vNewPosition) { vPosition = vNewPosition; }

void CEnemyTank::SetHeight(float y) { vPosition.y = y; }

void CEnemyTank::GetPosition(D3DXVECTOR3& vOut) { vOut = vPosition; }

void CEnemyTank::GetBoundingBox(AABB& out) {
    // Without a box the caller gets an empty one, which meets nothing.
    out = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CEnemyTank::Update(float /*dt*/, D3DXVECTOR3 vTarget) {
    vToTarget = vTarget - vPosition;
    // A target right on the hull gives no heading: keep the one it has.
    if (vToTarget.x != 0.0f || vToTarget.z != 0.0f) fYaw = std::atan2(vToTarget.x, vToTarget.z);
    fTargetDistance = D3DXVec3Length(&vToTarget);

    // A zero vector normalises to zero, so such a target gives no step.
    D3DXVec3Normalize(&vStep, &vToTarget);
    vStep.x *= ENEMY_TANK_SPEED;
    vStep.z *= ENEMY_TANK_SPEED;

    // Only a chasing tank moves; the height is set again later in the frame.
    if (nState == ENEMY_TANK_CHASE) vPosition += vStep;
    SetState(NextEnemyTankState(nState, fTargetDistance, nHealth));
}

int CEnemyTank::GetState() { return nState; }

void CEnemyTank::SetState(int nNewState) { nState = nNewState; }

void CEnemyTank::GetUpDirection(D3DXVECTOR3& vOut) {
    D3DXVECTOR3 vUpDirection(matWorld._21, matWorld._22, matWorld._23);
    D3DXVec3Normalize(&vOut, &vUpDirection);
}

void CEnemyTank::GetForwardDirection(D3DXVECTOR3& vOut) {
    D3DXVECTOR3 vDirDirection(matWorld._31, matWorld._32, matWorld._33);
    D3DXVec3Normalize(&vOut, &vDirDirection);
}

void CEnemyTank::GetRotationMatrix(D3DXMATRIX& out) { out = matRotation; }

void CEnemyTank::ComputeCorners() {
    GetUpDirection(vUp);
    // The hull's heading on the level, towards the target: the hull lies on
    // the ground, so a target above or below it must not tip its nose. A
    // target right above or on the hull gives no heading: keep the last one.
    D3DXVECTOR3 vLevel(vToTarget.x, 0.0f, vToTarget.z);
    if (D3DXVec3Length(&vLevel) > 0.0f) D3DXVec3Normalize(&vDirection, &vLevel);
    D3DXVECTOR3 vCross;
    D3DXVec3Cross(&vCross, &vUp, &vDirection);
    D3DXVec3Normalize(&vSide, &vCross);
    HullCorners(vPosition, vUp, vDirection, vSide, vCorners);
}

void CEnemyTank::BuildRotation() {
    // Roll, then pitch, then yaw: the slopes tilt the hull in its own frame
    // before it is turned to its heading. A positive pitch about x dips the
    // nose, so the forward rise enters negated; a positive roll about z
    // lifts the right side, as the side rise wants.
    D3DXMatrixRotationYawPitchRoll(&matRotation, fYaw, -fForwardSlope, fSideSlope);
}

void CEnemyTank::FollowTerrain() {
    if (g_pTerrain == nullptr) return;

    ComputeCorners();
    HullGroundNormal(g_pTerrain, vCorners, vCornerNormals, vEdgeA, vEdgeB, vGroundNormal);

    // The side slope is measured across the heading the hull has now, on the
    // level: a right axis that already lies on the slope would read it as
    // flat, and the hull would rock between tilted and upright every frame;
    // the right axis as last drawn leans with the old pitch and, after a turn,
    // points the old way.
    vSideAxis = LevelRight(vDirection);
    fSideSlope = GroundSlope(vSideAxis, vGroundNormal);
    fForwardSlope = GroundSlope(vDirection, vGroundNormal);
    BuildRotation();

    vPosition.y = g_pTerrain->getHeight(vPosition.x, vPosition.z) + TANK_HEIGHT / 2.0f;
}
