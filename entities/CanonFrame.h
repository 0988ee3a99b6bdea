// The gun's own frame, which both tanks' guns share: scaled, raised by its
// elevation about its x axis, then carried to its offset on the turret. The
// caller puts it in the turret's frame.
#pragma once

#include "platform/d3dx9.h"

void CanonLocalMatrix(D3DXMATRIX& matOut, const D3DXVECTOR3& vOffset, float fElevation, float fScale);
