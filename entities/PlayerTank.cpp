#include "entities/PlayerTank.h"

#include <cmath>

#include "entities/HullRender.h"
#include "entities/HullTerrain.h"
#include "game/Game.h"
#include "render/Terrain.h"

namespace {

const float DEGREES_TO_RADIANS = 0.0174532924f;
const float TWO_PI = 6.28318548f;

float ClampCosine(float f) {
    if (f > 1.0f) return 1.0f;
    if (f < -1.0f) return -1.0f;
    return f;
}

}  // namespace

CPlayerTank::CPlayerTank()
    : nScore(0),
      nLives(0),
      fHealth(0.0f),
      fThrottle(0.0f),
      fYaw(0.0f),
      fYawCosine(1.0f),
      fForwardSlope(0.0f),
      fSideSlope(0.0f),
      pBoundingBox(nullptr),
      vVelocity(0.0f, 0.0f, 0.0f),
      vThrust(0.0f, 0.0f, 0.0f),
      vReferenceAxis(0.0f, 0.0f, 1.0f),
      vDirection(0.0f, 0.0f, 1.0f),
      vSide(1.0f, 0.0f, 0.0f),
      vUp(0.0f, 1.0f, 0.0f),
      vGroundNormal(0.0f, 1.0f, 0.0f),
      vEdgeA(0.0f, 0.0f, 0.0f),
      vEdgeB(0.0f, 0.0f, 0.0f),
      pMesh(nullptr),
      fScale(1.0f) {
    for (int i = 0; i < 4; i++) {
        vCorners[i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        vCornerNormals[i] = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    }
    // The first terrain following reads the up axis from the world matrix
    // before the hull has ever been drawn: start level.
    D3DXMatrixIdentity(&matWorld);
    D3DXMatrixIdentity(&matRotation);
    D3DXMatrixIdentity(&matTranslation);
    D3DXMatrixIdentity(&matScale);
}

CPlayerTank::~CPlayerTank() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CPlayerTank::Load(IDirect3DDevice9* pDevice) { return LoadHull(*this, pDevice, "tankBody.X"); }

void CPlayerTank::Render(IDirect3DDevice9* pDevice) { RenderHull(*this, pDevice); }

void CPlayerTank::SetScale(float fNewScale) { fScale = fNewScale; }

void CPlayerTank::SetPosition(D3DXVECTOR3 vNewPosition) { vPosition = vNewPosition; }

void CPlayerTank::SetHeight(float fY) { vPosition.y = fY; }

void CPlayerTank::GetPosition(D3DXVECTOR3& vOut) { vOut = vPosition; }

void CPlayerTank::GetDirection(D3DXVECTOR3& vOut) {
    D3DXVECTOR3 tempTankDirection;
    D3DXVec3Normalize(&tempTankDirection, &vDirection);
    vOut = tempTankDirection;
}

void CPlayerTank::GetBoundingBox(AABB& aabbOut) {
    aabbOut = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CPlayerTank::ApplyControls(bool bTurnRight, bool bTurnLeft, bool bForward, bool bBrake, bool bBackward,
                                float /*fDeltaTime*/) {
    fThrottle = 0.0f;
    if (bForward) fThrottle = 1.0f;
    if (bBackward) fThrottle = -1.0f;

    if (bBrake) vVelocity *= 1.0f - PLAYER_TANK_BRAKE;

    const float fStep = PLAYER_TANK_TURN_STEP * DEGREES_TO_RADIANS;
    // A positive angle turns the heading from +z towards -x: to the left.
    if (bTurnLeft) {
        D3DXVECTOR3 vDirectionTemp = vDirection;
        vDirection.x = std::cos(fStep) * vDirectionTemp.x - std::sin(fStep) * vDirectionTemp.z;
        vDirection.z = std::sin(fStep) * vDirectionTemp.x + std::cos(fStep) * vDirectionTemp.z;
    }
    if (bTurnRight) {
        D3DXVECTOR3 vDirectionTemp = vDirection;
        vDirection.x = std::cos(-fStep) * vDirectionTemp.x - std::sin(-fStep) * vDirectionTemp.z;
        vDirection.z = std::sin(-fStep) * vDirectionTemp.x + std::cos(-fStep) * vDirectionTemp.z;
    }
    // Each turn rounds a little; over a long game the heading would grow, and
    // the thrust, the settled speed and the slope readings with it.
    if (bTurnLeft || bTurnRight) D3DXVec3Normalize(&vDirection, &vDirection);

    vThrust = vDirection * fThrottle;
}

void CPlayerTank::Move(float fDeltaTime) {
    if (D3DXVec3Length(&vVelocity) <= PLAYER_TANK_SPEED_LIMIT) vVelocity += vThrust * fDeltaTime;
    vPosition += vVelocity;
    vVelocity *= 1.0f - PLAYER_TANK_FRICTION;

    fYawCosine = ClampCosine(D3DXVec3Dot(&vDirection, &vReferenceAxis));
    fYaw = std::acos(fYawCosine);
    if (vDirection.x < 0.0f) fYaw = TWO_PI - fYaw;
}

void CPlayerTank::GetUpDirection(D3DXVECTOR3& vOut) {
    D3DXVECTOR3 vUpDirection(matWorld._21, matWorld._22, matWorld._23);
    D3DXVec3Normalize(&vUpDirection, &vUpDirection);
    vOut = vUpDirection;
}

void CPlayerTank::ComputeCorners() {
    GetUpDirection(vUp);
    D3DXVec3Cross(&vSide, &vUp, &vDirection);
    D3DXVec3Normalize(&vSide, &vSide);
    HullCorners(vPosition, vUp, vDirection, vSide, vCorners);
}

void CPlayerTank::BuildRotation() {
    // Roll comes first, about the hull's own nose axis: a positive roll lifts
    // the right side. Pitch follows, about its side axis, where a positive
    // angle dips the nose, so the forward rise enters negated. The heading
    // turns the tilted hull about the world's up axis last.
    D3DXMatrixRotationYawPitchRoll(&matRotation, fYaw, -fForwardSlope, fSideSlope);
}

void CPlayerTank::GetRotationMatrix(D3DXMATRIX& matOut) { matOut = matRotation; }

void CPlayerTank::FollowTerrain() {
    // Without ground there is nothing to follow.
    if (g_pTerrain == nullptr) return;

    ComputeCorners();
    HullGroundNormal(g_pTerrain, vCorners, vCornerNormals, vEdgeA, vEdgeB, vGroundNormal);

    // The side slope is measured across the heading on the level. vSide
    // leans with the hull as last drawn, and against it a hull already lying
    // on a side slope would measure none and drop back level next frame,
    // rocking between the two for as long as it stood there.
    fSideSlope = GroundSlope(LevelRight(vDirection), vGroundNormal);
    fForwardSlope = GroundSlope(vDirection, vGroundNormal);
    BuildRotation();

    vPosition.y = g_pTerrain->getHeight(vPosition.x, vPosition.z) + TANK_HEIGHT / 2.0f;
}
