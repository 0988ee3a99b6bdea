// CBullet: a shell or a missile in flight. It flies in the frame of the gun
// or launcher that fired it, copied at the shot: its position and velocity
// live in that frame, the velocity in units per frame, the drag and gravity
// in units per frame per second of frame time.
#pragma once

#include <string>
#include <vector>

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

class CParticleSystem;

// The projectile meshes, each file read once and shared by every shot that
// flies with it. A file that fails is tried, and its box shown, only once.
class CProjectileMeshes {
public:
    CProjectileMeshes() = default;
    ~CProjectileMeshes();

    // The mesh of the file, loaded at the first call for it; null when that
    // load failed.
    CXMesh* Get(IDirect3DDevice9* pDevice, const std::string& strFile);
    // Lets every mesh go; the next Get of a file reads it again.
    void Release();

private:
    struct Entry {
        std::string strFile;
        CXMesh* pMesh;  // null: the file did not load
    };
    std::vector<Entry> m_vecEntries;

    CProjectileMeshes(const CProjectileMeshes&) = delete;
    CProjectileMeshes& operator=(const CProjectileMeshes&) = delete;
};

class CBullet : public CGameObject {
public:
    CBullet();
    ~CBullet() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    // Load with the mesh of strMeshFile taken from the shared set instead of
    // read from the file: the same result, the same box.
    bool LoadShared(IDirect3DDevice9* pDevice, CProjectileMeshes& meshes);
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
    // Whether pMesh is this projectile's own, to be deleted with it.
    bool bOwnsMesh;
    // The muzzle flash of this shot while it burns (the effect list owns it).
    CParticleSystem* pMuzzleFlash;
};
