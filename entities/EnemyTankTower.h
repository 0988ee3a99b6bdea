// CEnemyTankTower: the turret of an enemy tank. It has no turn of its own:
// it sits at a fixed offset in its hull's frame and points where the hull
// points. The game hands it the hull's world matrix each frame, as the hull
// was drawn the frame before.
#pragma once

#include <string>

#include "entities/GameObject.h"
#include "platform/d3dx9.h"
#include "render/BoundingBox.h"

class CXMesh;

class CEnemyTankTower : public CGameObject {
public:
    CEnemyTankTower();
    ~CEnemyTankTower() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetMeshFile(std::string strFile);
    void SetScale(float fNewScale);
    void SetOffset(D3DXVECTOR3 vNewOffset);
    // Takes the offset and the hull's world matrix for the next draw; dt is unused.
    void Update(float dt, D3DXVECTOR3 vNewOffset, D3DXMATRIX matNewParent);
    // Reads another file into the mesh that Load created; no new box.
    bool LoadMesh(IDirect3DDevice9* pDevice, std::string strFile);
    void GetBoundingBox(AABB& out);
    void GetOffset(D3DXVECTOR3& vOut);
    // Where the last Render put the turret.
    void GetWorldPosition(D3DXVECTOR3& vOut);

    CBoundingBox* pBoundingBox;
    std::string strMeshFile;
    D3DXMATRIX matTranslation;
    D3DXMATRIX matScale;
    D3DXMATRIX matWorld;
    D3DXMATRIX matParent;
    CXMesh* pMesh;
    D3DXVECTOR3 vOffset;
    float fScale;
};
