// CSkyBox: the sky around the arena, one mesh drawn with its texture
// coordinates clamped so that the seams between its faces do not show.
#pragma once

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

class CSkyBox : public CGameObject {
public:
    CSkyBox();
    ~CSkyBox() override;

    // Puts the sky back at the origin: place it after loading.
    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetScale(float fNewScale);
    void SetPosition(D3DXVECTOR3 vNewPosition);
    void GetPosition(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& aabbOut);

    CBoundingBox* pBoundingBox;
    CXMesh* pMesh;
    float fScale;
};
