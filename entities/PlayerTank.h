// CPlayerTank: the hull the player drives, with the driving model and the
// terrain following, and the player's score, lives and health.
//
// Units: the velocity is in world units per frame and is applied whole once
// per Move; the thrust is per second and scaled by the frame time; turns are
// a fixed angle per ApplyControls call.
#pragma once

#include "entities/GameObject.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

const int PLAYER_LIVES = 3;

const float PLAYER_TANK_TURN_STEP = 0.7f;      // degrees per call with a turn key
const float PLAYER_TANK_BRAKE = 0.08f;         // share of the velocity the brake takes
const float PLAYER_TANK_FRICTION = 0.03f;      // share of the velocity lost every Move
const float PLAYER_TANK_SPEED_LIMIT = 1.0f;    // no thrust above this speed, units per frame

class CPlayerTank : public CGameObject {
public:
    CPlayerTank();
    ~CPlayerTank() override;

    bool Load(IDirect3DDevice9* pDevice) override;
    void Render(IDirect3DDevice9* pDevice) override;

    void SetScale(float fNewScale);
    void SetPosition(D3DXVECTOR3 vNewPosition);
    void SetHeight(float fY);
    void GetPosition(D3DXVECTOR3& vOut);
    void GetDirection(D3DXVECTOR3& vOut);
    void GetBoundingBox(AABB& aabbOut);
    // Sets the throttle, brakes, turns and sets the thrust that the next
    // Move adds; the frame time is not needed here.
    void ApplyControls(bool bTurnRight, bool bTurnLeft, bool bForward, bool bBrake, bool bBackward,
                       float fDeltaTime);
    void Move(float fDeltaTime);
    // Rests the hull on the ground under its four corners.
    void FollowTerrain();
    void ComputeCorners();
    void GetUpDirection(D3DXVECTOR3& vOut);
    void BuildRotation();
    void GetRotationMatrix(D3DXMATRIX& matOut);

    int nScore;
    int nLives;
    float fHealth;
    float fThrottle;
    float fYaw;
    float fYawCosine;
    float fForwardSlope;
    float fSideSlope;
    D3DXMATRIX matWorld;
    CBoundingBox* pBoundingBox;
    D3DXVECTOR3 vVelocity;
    D3DXVECTOR3 vThrust;
    D3DXVECTOR3 vReferenceAxis;
    D3DXVECTOR3 vDirection;
    D3DXVECTOR3 vSide;
    D3DXVECTOR3 vUp;
    // Ground points under the front-left, front-right, rear-left and
    // rear-right corners.
    D3DXVECTOR3 vCorners[4];
    D3DXVECTOR3 vCornerNormals[4];
    D3DXVECTOR3 vGroundNormal;
    D3DXVECTOR3 vEdgeA;
    D3DXVECTOR3 vEdgeB;
    CXMesh* pMesh;
    float fScale;
    D3DXMATRIX matRotation;
    D3DXMATRIX matTranslation;
    D3DXMATRIX matScale;
};
