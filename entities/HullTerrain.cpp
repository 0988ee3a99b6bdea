/*
 * Turns a hull's pose into ground slopes. HullCorners spreads the footprint, HullGroundNormal
 * drops it onto the terrain and averages the normals, and GroundSlope reads the result along an
 * axis, with LevelRight supplying the sideways one. Nothing is kept here between calls.
 */
#include "entities/HullTerrain.h"

#include <cmath>

#include "entities/GameObject.h"
#include "render/Terrain.h"

namespace {

const float HALF_PI = 1.57079637f;

}  // namespace

void HullCorners(const D3DXVECTOR3& vPosition, const D3DXVECTOR3& vUp, const D3DXVECTOR3& vDirection,
                 const D3DXVECTOR3& vSide, D3DXVECTOR3 vCorners[4]) {
    // HullGroundNormal overwrites y, so this half height counts only when a tilted vUp shifts the
    // corners sideways.
    D3DXVECTOR3 vDownDirection = vPosition + vUp * (TANK_HEIGHT / 2.0f);
    D3DXVECTOR3 vFacingLength = vDirection * (TANK_LENGTH / 2.0f);
    D3DXVECTOR3 vPerpendicular = vSide * (TANK_WIDTH / 2.0f);

    vCorners[0] = vDownDirection + vFacingLength - vPerpendicular;
    vCorners[1] = vDownDirection + vFacingLength + vPerpendicular;
    vCorners[2] = vDownDirection - vFacingLength - vPerpendicular;
    vCorners[3] = vDownDirection - vFacingLength + vPerpendicular;
}

void HullGroundNormal(CTerrain* pTerrain, D3DXVECTOR3 vCorners[4], D3DXVECTOR3 vCornerNormals[4],
                      D3DXVECTOR3& vEdgeA, D3DXVECTOR3& vEdgeB, D3DXVECTOR3& vGroundNormal) {
    for (int i = 0; i < 4; i++) vCorners[i].y = pTerrain->getHeight(vCorners[i].x, vCorners[i].z);

    vEdgeB = vCorners[2] - vCorners[0];
    vEdgeA = vCorners[2] - vCorners[3];
    // Operand order makes the normal point up: on level ground, facing +z, edges (0, 0, -10.4) and
    // (-9.48, 0, 0) give y = +98.592.
    D3DXVec3Cross(&vCornerNormals[0], &vEdgeB, &vEdgeA);
    vEdgeB = vCorners[1] - vCorners[3];
    vEdgeA = vCorners[1] - vCorners[0];
    D3DXVec3Cross(&vCornerNormals[1], &vEdgeB, &vEdgeA);
    vEdgeB = vCorners[0] - vCorners[1];
    vEdgeA = vCorners[0] - vCorners[2];
    D3DXVec3Cross(&vCornerNormals[2], &vEdgeB, &vEdgeA);
    vEdgeB = vCorners[3] - vCorners[2];
    vEdgeA = vCorners[3] - vCorners[1];
    D3DXVec3Cross(&vCornerNormals[3], &vEdgeB, &vEdgeA);

    D3DXVECTOR3 vSum = (vCornerNormals[0] + vCornerNormals[1] + vCornerNormals[2] + vCornerNormals[3]) / 4.0f;
    D3DXVec3Normalize(&vGroundNormal, &vSum);
}

float GroundSlope(D3DXVECTOR3 vAxis, D3DXVECTOR3 vGroundNormal) {
    float d = D3DXVec3Dot(&vAxis, &vGroundNormal);
    // Rounding can push the dot product of unit vectors just past 1, where acos returns NaN.
    if (d > 1.0f) d = 1.0f;
    if (d < -1.0f) d = -1.0f;
    // Ground rising 45 degrees towards +z has normal (0, 0.707, -0.707); along +z the dot is
    // -0.707, acos 2.356, and the rise +0.785.
    return std::acos(d) - HALF_PI;
}

D3DXVECTOR3 LevelRight(const D3DXVECTOR3& vHeading) {
    D3DXVECTOR3 vRight(vHeading.z, 0.0f, -vHeading.x);
    D3DXVec3Normalize(&vRight, &vRight);
    return vRight;
}
