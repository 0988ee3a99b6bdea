// CEnemyTank: the hull of an enemy tank. Every frame of play it turns to face
// the player, drives straight at him a fixed step per call while farther than
// its range, stands once within it, and stands for good once its health is
// gone until the game revives it. After each Update the game has it settle on
// the terrain under the four corners of its footprint.
#pragma once

#include "entities/GameObject.h"
#include "entities/HullTerrain.h"
#include "platform/d3dx9.h"
#include "render/BoundingBox.h"

class CXMesh;

// AI states of an enemy tank.
const int ENEMY_TANK_CHASE = 0;
const int ENEMY_TANK_IN_RANGE = 1;
const int ENEMY_TANK_DEAD = 2;

// Factor on the horizontal part of the unit vector to the target: the
// chasing step of one Update.
const float ENEMY_TANK_SPEED = 0.2f;
// The chase stops at this distance or nearer and starts again beyond it.
const float ENEMY_TANK_RANGE = 50.0f;

class CEnemyTank : public CGameObject {
public:
    CEnemyTank();
    ~CEnemyTank() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetScale(float fNewScale);
    void SetPosition(D3DXVECTOR3 vNewPosition);
    void SetHeight(float y);
    void GetPosition(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& out);
    // Faces the target and, by the AI state, steps towards it; dt is unused:
    // the step is the same at any frame rate.
    void Update(float dt, D3DXVECTOR3 vTarget);
    int GetState();
    void SetState(int nNewState);
    // Sets the hull on g_pTerrain: tilted to the ground under its corners,
    // its centre half a hull height above the ground under it.
    void FollowTerrain();
    void ComputeCorners();
    void GetUpDirection(D3DXVECTOR3& vOut);
    void BuildRotation();
    void GetForwardDirection(D3DXVECTOR3& vOut);
    void GetRotationMatrix(D3DXMATRIX& out);

    CBoundingBox* pBoundingBox;
    float fYaw;
    float fTargetDistance;
    int nHealth;
    float fForwardSlope;
    float fSideSlope;
    int nState;
    D3DXVECTOR3 vToTarget;
    D3DXVECTOR3 vDirection;
    D3DXVECTOR3 vStep;
    D3DXVECTOR3 vSide;
    D3DXVECTOR3 vUp;
    D3DXVECTOR3 vCorners[4];
    D3DXVECTOR3 vCornerNormals[4];
    D3DXVECTOR3 vGroundNormal;
    D3DXVECTOR3 vEdgeA;
    D3DXVECTOR3 vEdgeB;
    D3DXVECTOR3 vSideAxis;
    D3DXMATRIX matWorld;
    CXMesh* pMesh;
    float fScale;
    D3DXMATRIX matRotation;
    D3DXMATRIX matScale;
    D3DXMATRIX matTranslation;
};

// The AI state that follows nState for a target fDistance away (measured
// before this call's step) and the tank's health. Death is judged last.
int NextEnemyTankState(int nState, float fDistance, int nHealth);
