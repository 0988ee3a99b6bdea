// CPlayerTankCanon: the player's gun. It rides on the turret at an offset,
// reading the turret's world matrix each time it is drawn, and tilts a fixed
// step per call between 25 degrees up and 4 degrees down. Shells leave from
// its muzzle, fMuzzleDistance along its z axis.
#pragma once

#include <string>

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

const float PLAYER_CANON_ELEVATION_STEP = 0.5f;     // degrees per call
const float PLAYER_CANON_ELEVATION_MIN = -25.0f;    // highest barrel, degrees
const float PLAYER_CANON_ELEVATION_MAX = 4.0f;      // lowest barrel, degrees
const float PLAYER_CANON_MUZZLE_DISTANCE = 8.5f;

class CPlayerTankCanon : public CGameObject {
public:
    CPlayerTankCanon();
    ~CPlayerTankCanon() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    // Built on the turret's world matrix of the same frame: draw the turret first.
    void Render(IDirect3DDevice9* pDevice) override;

    void SetMeshFile(std::string strFile);
    void SetScale(float fNewScale);
    void SetOffset(D3DXVECTOR3 vNewOffset);
    void Update(float fDeltaTime, D3DXVECTOR3 vNewOffset, bool bLower, bool bRaise);
    void GetOffset(D3DXVECTOR3& vOut);
    void GetWorldPosition(D3DXVECTOR3& vOut);
    void GetDirection(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& aabbOut);
    void LoadMesh(IDirect3DDevice9* pDevice, std::string strFile);

    CBoundingBox* pBoundingBox;
    std::string strMeshFile;
    float fElevation;  // degrees; negative raises the barrel
    float fMuzzleDistance;
    D3DXMATRIX matWorld;
    CXMesh* pMesh;
    D3DXVECTOR3 vDirection;
    D3DXVECTOR3 vOffset;
    float fScale;
};
