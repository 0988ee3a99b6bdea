// CStaticMesh: the wall, a tower or a flag: one mesh placed in the world,
// which can spin about the world's up axis by the multimedia clock.
#pragma once

#include <string>

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

class CStaticMesh : public CGameObject {
public:
    CStaticMesh();
    ~CStaticMesh() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetMeshFile(std::string strFile);
    void SetScale(float fNewScale);
    void SetPosition(D3DXVECTOR3 vPosition);
    void SetHeight(float fY);
    void GetPosition(D3DXVECTOR3& vOut);
    // fDivisor: clock milliseconds per radian of turn.
    void SetSpin(float fDivisor, bool bOn);
    void GetBoundingBox(AABB& aabbOut);
    void LoadMesh(IDirect3DDevice9* pDevice, std::string strFile);
    // Turns the mesh to face the target.
    void Update(float fDeltaTime, D3DXVECTOR3 vTarget);

    CBoundingBox* pBoundingBox;
    std::string strMeshFile;
    CXMesh* pMesh;
    float fYaw;
    float fSpinDivisor;
    bool bSpin;
    float fTargetDistance;
    D3DXVECTOR3 vMeshPosition;
    D3DXVECTOR3 vToTarget;
    float fScale;
};
