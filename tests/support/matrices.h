// Matrices built in one expression, for the expected values of tests.
#pragma once

#include "platform/d3dx9.h"

namespace testsupport {

inline D3DXMATRIX Translation(float x, float y, float z) {
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}
inline D3DXMATRIX Scaling(float s) {
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, s, s, s);
    return m;
}
inline D3DXMATRIX RotationX(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, a);
    return m;
}
inline D3DXMATRIX RotationY(float a) {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, a);
    return m;
}
inline D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace testsupport
