#include "render/Camera.h"

namespace {

// Turns one axis in place by the rotation matrix.
void TurnAxis(D3DXVECTOR3* pAxis, const D3DXMATRIX* pTurn) {
    D3DXVec3TransformCoord(pAxis, pAxis, pTurn);
}

}  // namespace

CCamera::CCamera()
    : cameraType(CAMERA_FREE),
      vRight(1.0f, 0.0f, 0.0f),
      vUp(0.0f, 1.0f, 0.0f),
      vLook(0.0f, 0.0f, 1.0f),
      vPosition(0.0f, 0.0f, 0.0f),
      vViewOffset(0.0f, 0.0f, 0.0f) {}

CCamera::CCamera(int nCameraType) : CCamera() { cameraType = nCameraType; }

CCamera::~CCamera() {}

void CCamera::GetPosition(D3DXVECTOR3* pPosition) { *pPosition = vPosition; }

void CCamera::SetPosition(const D3DXVECTOR3* pPosition) { vPosition = *pPosition; }

void CCamera::GetRight(D3DXVECTOR3* pRight) { *pRight = vRight; }

void CCamera::GetUp(D3DXVECTOR3* pUp) { *pUp = vUp; }

void CCamera::GetLook(D3DXVECTOR3* pLook) { *pLook = vLook; }

void CCamera::SetLook(const D3DXVECTOR3* pLook) { vLook = *pLook; }

void CCamera::SetViewOffset(const D3DXVECTOR3* pOffset) { vViewOffset = *pOffset; }

void CCamera::SetCameraType(int nCameraType) { cameraType = nCameraType; }

void CCamera::MoveAlongLook(float fUnits) {
    // The ground camera uses the horizontal part as it is, so a tilted look
    // moves it more slowly.
    if (cameraType == CAMERA_GROUND)
        vPosition += D3DXVECTOR3(vLook.x, 0.0f, vLook.z) * fUnits;
    else if (cameraType == CAMERA_FREE)
        vPosition += vLook * fUnits;
}

void CCamera::MoveAlongRight(float fUnits) {
    if (cameraType == CAMERA_GROUND)
        vPosition += D3DXVECTOR3(vRight.x, 0.0f, vRight.z) * fUnits;
    else if (cameraType == CAMERA_FREE)
        vPosition += vRight * fUnits;
}

void CCamera::MoveAlongUp(float fUnits) {
    if (cameraType == CAMERA_GROUND)
        vPosition.y += fUnits;
    else if (cameraType == CAMERA_FREE)
        vPosition += vUp * fUnits;
}

void CCamera::RotateAboutRight(float fAngle) {
    // Tilting acts on every type, the external camera included.
    D3DXMATRIX matTurn;
    D3DXMatrixRotationAxis(&matTurn, &vRight, fAngle);
    TurnAxis(&vUp, &matTurn);
    TurnAxis(&vLook, &matTurn);
}

void CCamera::RotateAboutUp(float fAngle) {
    D3DXMATRIX matTurn;
    if (cameraType == CAMERA_GROUND)
        D3DXMatrixRotationY(&matTurn, fAngle);
    else if (cameraType == CAMERA_FREE)
        D3DXMatrixRotationAxis(&matTurn, &vUp, fAngle);
    else
        return;
    TurnAxis(&vRight, &matTurn);
    TurnAxis(&vLook, &matTurn);
}

void CCamera::RotateAboutLook(float fAngle) {
    if (cameraType != CAMERA_FREE) return;
    D3DXMATRIX matTurn;
    D3DXMatrixRotationAxis(&matTurn, &vLook, fAngle);
    TurnAxis(&vRight, &matTurn);
    TurnAxis(&vUp, &matTurn);
}

void CCamera::BuildViewMatrix(D3DXMATRIX* pView) {
    // A zero look has no direction: face along the last right axis instead
    // (look = right x up in a left-handed frame), so the view never fills
    // with NaNs.
    if (D3DXVec3LengthSq(&vLook) == 0.0f) {
        const D3DXVECTOR3 vWorldUp(0.0f, 1.0f, 0.0f);
        D3DXVec3Cross(&vLook, &vRight, &vWorldUp);
        if (D3DXVec3LengthSq(&vLook) == 0.0f) vLook = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
    }
    D3DXVec3Normalize(&vLook, &vLook);

    // The view never rolls, whatever up was before.
    vUp = D3DXVECTOR3(0.0f, 1.0f, 0.0f);

    D3DXVECTOR3 vNewRight;
    D3DXVec3Cross(&vNewRight, &vUp, &vLook);
    if (D3DXVec3LengthSq(&vNewRight) == 0.0f) {
        // Looking straight up or down: keep the last right axis, level.
        vNewRight = D3DXVECTOR3(vRight.x, 0.0f, vRight.z);
        if (D3DXVec3LengthSq(&vNewRight) == 0.0f) vNewRight = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    }
    D3DXVec3Normalize(&vRight, &vNewRight);

    pView->_11 = vRight.x;
    pView->_12 = vUp.x;
    pView->_13 = vLook.x;
    pView->_14 = 0.0f;
    pView->_21 = vRight.y;
    pView->_22 = vUp.y;
    pView->_23 = vLook.y;
    pView->_24 = 0.0f;
    pView->_31 = vRight.z;
    pView->_32 = vUp.z;
    pView->_33 = vLook.z;
    pView->_34 = 0.0f;
    pView->_41 = vViewOffset.x - D3DXVec3Dot(&vRight, &vPosition);
    pView->_42 = -D3DXVec3Dot(&vUp, &vPosition);
    pView->_43 = vViewOffset.z - D3DXVec3Dot(&vLook, &vPosition);
    pView->_44 = 1.0f;
}
