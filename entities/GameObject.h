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
