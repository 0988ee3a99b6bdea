// CGameObject: the abstract base of every object in the arena. The game
// keeps all of them in one list and, through this base alone, loads them,
// draws the active ones, finds them by kind and deletes them at shutdown.
//
// Every derived class declares its own pMesh, pBoundingBox, fScale and
// (where it keeps one) matWorld, and follows the same two steps:
//   Load:   new CXMesh, load its file; on failure return false and build no
//           box; otherwise new CBoundingBox from the mesh and fScale.
//   Render: world = scale x rotation x translation (x the carrier's world
//           matrix for a carried part), set it, draw the mesh, and for the
//           objects that collide carry the box into the world with it.
#pragma once

#include <string>

#include "platform/d3d9.h"
#include "platform/d3dx9math.h"

// Sizes of a tank hull, the player's and the enemies' alike: the footprint
// that follows the ground and the height at which the hull's centre rests.
const float TANK_LENGTH = 10.4f;
const float TANK_WIDTH = 9.48f;
const float TANK_HEIGHT = 4.22f;

// Health of a fresh tank or missile man.
const int FULL_HEALTH = 100;

class CGameObject {
public:
    CGameObject();
    virtual ~CGameObject();

    virtual bool Load(IDirect3DDevice9* pDevice) = 0;
    virtual void Render(IDirect3DDevice9* pDevice) = 0;

    bool bActive;
    std::string strKind;
    // An object this one owns and deletes with itself; null unless set.
    CGameObject* pOwnedObject;
    D3DXVECTOR3 vPosition;
};
