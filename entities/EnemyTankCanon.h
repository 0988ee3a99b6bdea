// CEnemyTankCanon: the gun of an enemy tank, at a fixed offset in its
// turret's frame. It can be lowered and raised a degree per Update within its
// limits; the game never asks it to, so in play the barrel stays level. Its
// muzzle distance, measured from the mesh at Load, is where the game starts
// the tank's shells along the gun's z axis.
#pragma once

#include <string>

#include "entities/GameObject.h"
#include "platform/d3dx9.h"
#include "render/BoundingBox.h"

class CXMesh;

// Elevation limits and step, in degrees; positive lowers the barrel.
const float ENEMY_CANON_ELEVATION_MIN = -18.0f;
const float ENEMY_CANON_ELEVATION_MAX = 12.0f;
const float ENEMY_CANON_ELEVATION_STEP = 1.0f;

class CEnemyTankCanon : public CGameObject {
public:
    CEnemyTankCanon();
    ~CEnemyTankCanon() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetMeshFile(std::string strFile);
    void SetScale(float fNewScale);
    void SetOffset(D3DXVECTOR3 vNewOffset);
    // Takes the offset, tilts one step when exactly one of lower and raise is
    // set, and takes the turret's world matrix for the next draw; dt is unused.
    void Update(float dt, D3DXVECTOR3 vNewOffset, bool bLower, bool bRaise, D3DXMATRIX matNewParent);
    // Reads another file into the mesh that Load created; no new box.
    bool LoadMesh(IDirect3DDevice9* pDevice, std::string strFile);
    void GetBoundingBox(AABB& out);
    void GetOffset(D3DXVECTOR3& vOut);
    // Where the last Render put the gun.
    void GetWorldPosition(D3DXVECTOR3& vOut);
    void GetDirection(D3DXVECTOR3& vOut);

    CBoundingBox* pBoundingBox;
    std::string strMeshFile;
    float fElevation;
    float fMuzzleDistance;
    D3DXMATRIX matWorld;
    D3DXMATRIX matParent;
    CXMesh* pMesh;
    D3DXVECTOR3 vDirection;
    D3DXVECTOR3 vOffset;
    float fScale;
};
