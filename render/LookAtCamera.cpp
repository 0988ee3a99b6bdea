/*
 * Derives a view and a projection from a placement and a lens. The constructor runs SetView, then
 * SetLens, so both matrices are filled from the start. Each setter rebuilds its own matrices
 * alone, so they can be called in either order.
 */
#include "render/LookAtCamera.h"

CLookAtCamera::CLookAtCamera() {
    const D3DXVECTOR3 vEyePt(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 vLookatPt(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 vUpVec(0.0f, 1.0f, 0.0f);
    SetView(&vEyePt, &vLookatPt, &vUpVec);
    SetLens(D3DX_PI / 4.0f, 1.0f, 1.0f, 100.0f);
}

void CLookAtCamera::SetView(const D3DXVECTOR3* pEye, const D3DXVECTOR3* pTarget,
                            const D3DXVECTOR3* pUp) {
    const D3DXVECTOR3 vDir = *pTarget - *pEye;
    D3DXVECTOR3 vNewViewDir;
    D3DXVec3Normalize(&vNewViewDir, &vDir);
    D3DXVECTOR3 vNewSide;
    // Kept unnormalised: its length is that of up times the sine of the angle between up and the
    // view.
    D3DXVec3Cross(&vNewSide, &vNewViewDir, pUp);
    // Without a direction and a side the look-at matrix has no inverse.
    D3DXMATRIX matNewView;
    D3DXMatrixLookAtLH(&matNewView, pEye, pTarget, pUp);
    D3DXMATRIX matNewInverse;
    if (D3DXVec3LengthSq(&vNewSide) == 0.0f ||
        D3DXMatrixInverse(&matNewInverse, nullptr, &matNewView) == nullptr)
        return;

    vEye = *pEye;
    vTarget = *pTarget;
    vUp = *pUp;
    vViewDir = vNewViewDir;
    vSide = vNewSide;
    matView = matNewView;
    // Only the camera's rotation is kept.
    matViewInverse = matNewInverse;
    // The fourth row is the translation; zeroing it leaves a matrix that turns points without
    // moving them.
    matViewInverse._41 = 0.0f;
    matViewInverse._42 = 0.0f;
    matViewInverse._43 = 0.0f;
}

void CLookAtCamera::SetLens(float fNewFieldOfView, float fNewAspect, float fNewNear,
                            float fNewFar) {
    fFieldOfView = fNewFieldOfView;
    fAspect = fNewAspect;
    fNear = fNewNear;
    fFar = fNewFar;
    D3DXMatrixPerspectiveFovLH(&matProjection, fFieldOfView, fAspect, fNear, fFar);
}
