// CPlayerTankTower: the player's turret. It rides on the hull at an offset,
// reading the hull's world matrix each time it is drawn, and turns about the
// hull's up axis at a fixed rate per second, up to 100 degrees either way.
#pragma once

#include <string>

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

const float PLAYER_TOWER_TURN_RATE = 50.0f;   // degrees per second of frame time
const float PLAYER_TOWER_YAW_LIMIT = 100.0f;  // degrees either side of the hull's heading

class CPlayerTankTower : public CGameObject {
public:
    CPlayerTankTower();
    ~CPlayerTankTower() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    // Built on the hull's world matrix of the same frame: draw the hull first.
    void Render(IDirect3DDevice9* pDevice) override;

    void SetMeshFile(std::string strFile);
    void SetScale(float fNewScale);
    void SetOffset(D3DXVECTOR3 vNewOffset);
    // Takes the aim direction from the turret as it was last drawn.
    void Update(float fDeltaTime, D3DXVECTOR3 vNewOffset, bool bTurnLeft, bool bTurnRight);
    void GetOffset(D3DXVECTOR3& vOut);
    void GetWorldPosition(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& aabbOut);
    void LoadMesh(IDirect3DDevice9* pDevice, std::string strFile);

    CBoundingBox* pBoundingBox;
    std::string strMeshFile;
    float fYaw;  // degrees from the hull's heading, positive to the right
    D3DXVECTOR3 vAimDirection;
    D3DXMATRIX matTranslation;
    D3DXMATRIX matRotation;
    D3DXMATRIX matScale;
    D3DXMATRIX matWorld;
    CXMesh* pMesh;
    D3DXVECTOR3 vOffset;
    float fScale;
};
