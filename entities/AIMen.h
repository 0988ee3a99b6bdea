// CAIMen: a missile man standing by one of the corner towers. He never moves;
// every frame of play he turns to face the player and tells the game whether
// the player is close enough to be fired at from his launcher.
#pragma once

#include "entities/GameObject.h"
#include "platform/d3dx9.h"
#include "render/BoundingBox.h"

class CXMesh;

// AI states of a missile man.
const int AI_MEN_IDLE = 0;
const int AI_MEN_IN_RANGE = 1;

// A man is in range of his target at this distance or nearer.
const float AI_MEN_RANGE = 300.0f;

class CAIMen : public CGameObject {
public:
    CAIMen();
    ~CAIMen() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetScale(float fNewScale);
    void SetPosition(D3DXVECTOR3 vNewPosition);
    void SetHeight(float y);
    void GetPosition(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& out);
    // Faces the target and steps the AI state by its distance; dt is unused.
    void Update(float dt, D3DXVECTOR3 vTarget);
    int GetState();
    void SetState(int nNewState);

    CBoundingBox* pBoundingBox;
    float fYaw;
    float fTargetDistance;
    int nHealth;
    int nState;
    D3DXVECTOR3 vToTarget;
    D3DXMATRIX matWorld;
    CXMesh* pMesh;
    float fScale;
    D3DXMATRIX matRotation;
    D3DXMATRIX matScale;
};

// The AI state that follows nState once the target is fDistance away.
int NextAIMenState(int nState, float fDistance);
