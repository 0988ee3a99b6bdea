// The game's camera: an eye position and three axes, from which the view
// matrix is built. The camera type decides how its own moves and turns act.
#pragma once

#include "platform/d3dx9.h"

// Moves stay in the horizontal plane and turns go about the world's vertical.
const int CAMERA_GROUND = 0;
// Moves and turns follow the camera's own axes.
const int CAMERA_FREE = 1;
// Its owner places it each frame; only the tilt about its right axis acts.
const int CAMERA_EXTERNAL = 2;

class CCamera {
public:
    CCamera();
    explicit CCamera(int nCameraType);
    ~CCamera();

    void GetPosition(D3DXVECTOR3* pPosition);
    void SetPosition(const D3DXVECTOR3* pPosition);
    void GetRight(D3DXVECTOR3* pRight);
    void GetUp(D3DXVECTOR3* pUp);
    void GetLook(D3DXVECTOR3* pLook);
    // Any length: the next BuildViewMatrix normalises it.
    void SetLook(const D3DXVECTOR3* pLook);
    // Its x and z go into the view matrix's translation; its y is not used.
    void SetViewOffset(const D3DXVECTOR3* pOffset);
    void SetCameraType(int nCameraType);

    void MoveAlongLook(float fUnits);
    void MoveAlongRight(float fUnits);
    void MoveAlongUp(float fUnits);
    void RotateAboutRight(float fAngle);
    void RotateAboutUp(float fAngle);
    void RotateAboutLook(float fAngle);

    // Rebuilds the axes (unit look, world up, right from the two) and writes
    // the view matrix with the view offset in its translation.
    void BuildViewMatrix(D3DXMATRIX* pView);

    int cameraType;
    D3DXVECTOR3 vRight;
    D3DXVECTOR3 vUp;
    D3DXVECTOR3 vLook;
    D3DXVECTOR3 vPosition;
    D3DXVECTOR3 vViewOffset;
};
