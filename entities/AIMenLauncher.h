// CAIMenLauncher: the missile launcher a missile man carries. It sits at a
// fixed offset in the man's frame, shares his heading and tilts about its own
// x axis so that its z axis, along which missiles leave, dips towards the
// target's height. It is drawn on the man's world matrix of the frame before.
#pragma once

#include "entities/GameObject.h"
#include "platform/d3dx9.h"
#include "render/BoundingBox.h"

class CXMesh;

class CAIMenLauncher : public CGameObject {
public:
    CAIMenLauncher();
    ~CAIMenLauncher() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetScale(float fNewScale);
    // The offset in the man's frame (the base's position).
    void SetPosition(D3DXVECTOR3 vOffset);
    // Takes the offset and the man's world matrix for the next draw, and aims
    // from where the last draw put the launcher.
    void Update(D3DXVECTOR3 vOffset, D3DXVECTOR3 vTarget, D3DXMATRIX matNewParent);
    void SetHeight(float y);
    void GetPosition(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& out);

    CBoundingBox* pBoundingBox;
    D3DXVECTOR3 vToTarget;
    D3DXMATRIX matParent;
    D3DXMATRIX matTranslation;
    D3DXMATRIX matWorld;
    CXMesh* pMesh;
    float fScale;
    float fElevation;
    D3DXMATRIX matRotation;
    D3DXMATRIX matScale;
};

// Tilt in radians about x that points a launcher at vFrom towards vTarget:
// the arc tangent of the drop over the full distance, positive (down) when
// the launcher stands above. fCurrent when the two points coincide.
float LauncherElevation(D3DXVECTOR3 vFrom, D3DXVECTOR3 vTarget, float fCurrent);
