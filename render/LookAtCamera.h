// A self-contained camera placed by an eye point, a target point and an up
// vector; it keeps its view matrix, the rotation part of that view's inverse
// and a perspective projection. Its members are read directly.
#pragma once

#include "platform/d3dx9.h"

class CLookAtCamera {
public:
    // Eye at the origin looking along +z with +y up; a quarter-turn field of
    // view, square aspect, planes at 1 and 100.
    CLookAtCamera();

    // Places the camera and rebuilds the view matrices. A placement without
    // a direction (eye on the target, or up along the view) is ignored and
    // the camera stays where it was.
    void SetView(const D3DXVECTOR3* pEye, const D3DXVECTOR3* pTarget, const D3DXVECTOR3* pUp);
    // Stores the lens and rebuilds the projection; the device is not told.
    void SetLens(float fFieldOfView, float fAspect, float fNear, float fFar);

    D3DXVECTOR3 vEye;
    D3DXVECTOR3 vTarget;
    D3DXVECTOR3 vUp;
    D3DXVECTOR3 vViewDir;
    D3DXVECTOR3 vSide;
    D3DXMATRIX matView;
    D3DXMATRIX matViewInverse;
    float fFieldOfView;
    float fAspect;
    float fNear;
    float fFar;
    D3DXMATRIX matProjection;
};
