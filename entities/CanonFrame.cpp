/*
 * Composes the gun's local matrix for row vectors, where the left factor of a product acts first.
 */
#include "entities/CanonFrame.h"

namespace {

// pi / 180 as the game has always held it.
const float DEGREES_TO_RADIANS = 0.0174532924f;

}  // namespace

void CanonLocalMatrix(D3DXMATRIX& matOut, const D3DXVECTOR3& vOffset, float fElevation, float fScale) {
    D3DXMATRIX transMatrix, rotMatrix, scaleMatrix;
    D3DXMatrixTranslation(&transMatrix, vOffset.x, vOffset.y, vOffset.z);
    D3DXMatrixRotationX(&rotMatrix, fElevation * DEGREES_TO_RADIANS);
    D3DXMatrixScaling(&scaleMatrix, fScale, fScale, fScale);
    // Rotation goes on the left so that the gun tilts about its own origin and the offset is not
    // swung.
    D3DXMatrixMultiply(&transMatrix, &rotMatrix, &transMatrix);
    D3DXMatrixMultiply(&matOut, &scaleMatrix, &transMatrix);
}
