// The terrain following both tank hulls share: the footprint's corners, the
// ground normal under them and the rise of the ground along an axis. Each hull
// keeps its own members; these work on them in place.
#pragma once

#include "platform/d3dx9.h"

class CTerrain;

// The four corners of a hull footprint around vPosition, in the order
// front-left, front-right, rear-left, rear-right: half a hull height along
// vUp, half a length along vDirection and half a width along vSide.
void HullCorners(const D3DXVECTOR3& vPosition, const D3DXVECTOR3& vUp, const D3DXVECTOR3& vDirection,
                 const D3DXVECTOR3& vSide, D3DXVECTOR3 vCorners[4]);

// Drops the corners onto the terrain and sets each corner's normal (the cross
// product of the two edges that leave it) and the ground normal, their mean
// made unit. vEdgeA and vEdgeB are left holding the last corner's edges.
void HullGroundNormal(CTerrain* pTerrain, D3DXVECTOR3 vCorners[4], D3DXVECTOR3 vCornerNormals[4],
                      D3DXVECTOR3& vEdgeA, D3DXVECTOR3& vEdgeB, D3DXVECTOR3& vGroundNormal);

// The rise, in radians, of ground with unit normal vGroundNormal along the
// unit axis vAxis: acos of their dot product (clamped to [-1, 1]) less pi/2.
float GroundSlope(D3DXVECTOR3 vAxis, D3DXVECTOR3 vGroundNormal);

// The unit axis to the right of a heading, on the level: the heading turned a
// quarter turn clockwise seen from above, whatever its own tilt. A side slope
// read across it holds however the hull was last drawn.
D3DXVECTOR3 LevelRight(const D3DXVECTOR3& vHeading);
