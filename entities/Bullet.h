// CBullet: a shell or a missile in flight. It flies in the frame of the gun
// or launcher that fired it, copied at the shot: its position and velocity
// live in that frame, the velocity in units per frame, the drag and gravity
// in units per frame per second of frame time.
#pragma once

#include <string>

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

class CBullet : public CGameObject {
public:
    CBullet();
    ~CBullet() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetMeshFile(std::string strFile);
    // The firing frame; the velocity starts again from rest in it.
    void SetParentMatrix(D3DXMATRIX matFrame);
    void SetScale(float fNewScale);
    // The first call also fixes the muzzle point in the world.
    void SetPosition(D3DXVECTOR3 vPosition);
    void SetSpeed(float fSpeed);
    void SetVelocity(D3DXVECTOR3 vNewVelocity);
    void GetVelocity(D3DXVECTOR3& vOut);
    void Update(float fDeltaTime, float fRenderTime);
    // Where the projectile was last drawn.
    void GetWorldPosition(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& aabbOut);
    void LoadMesh(IDirect3DDevice9* pDevice, std::string strFile);

    float fDrag;
    float fGravity;
    D3DXVECTOR3 vWorldPosition;
    D3DXMATRIX matParent;
    D3DXVECTOR3 vMuzzlePosition;
    bool bMuzzlePending;
    std::string strMeshFile;
    CBoundingBox* pBoundingBox;
    CXMesh* pMesh;
    D3DXVECTOR3 vLocalPosition;
    D3DXVECTOR3 vVelocity;
    float fScale;
    D3DXMATRIX matWorld;
};
