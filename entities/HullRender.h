// The load and draw both tank hulls share, written once over the members
// they both have: the mesh, its box, the scale, position and rotation, and
// the matrices the world frame is built from.
#pragma once

#include <string>

#include "platform/d3dx9.h"
#include "render/BoundingBox.h"
#include "render/XMesh.h"

// Loads the hull's mesh from strFile and measures its box at the hull's
// scale; false when the mesh will not load (the mesh is kept for the
// destructor to free).
template <class THull>
bool LoadHull(THull& hull, IDirect3DDevice9* pDevice, const std::string& strFile) {
    hull.pMesh = new CXMesh;
    if (!hull.pMesh->Load(pDevice, strFile)) return false;
    hull.pBoundingBox = new CBoundingBox;
    hull.pBoundingBox->CreateBox(pDevice, hull.pMesh->pD3DXMesh, hull.fScale);
    return true;
}

// Builds the world frame (scale, then rotation, then translation), draws the
// mesh in it and carries the box along.
template <class THull>
void RenderHull(THull& hull, IDirect3DDevice9* pDevice) {
    D3DXMatrixTranslation(&hull.matTranslation, hull.vPosition.x, hull.vPosition.y, hull.vPosition.z);
    D3DXMatrixScaling(&hull.matScale, hull.fScale, hull.fScale, hull.fScale);
    D3DXMatrixMultiply(&hull.matTranslation, &hull.matRotation, &hull.matTranslation);
    D3DXMatrixMultiply(&hull.matWorld, &hull.matScale, &hull.matTranslation);

    pDevice->SetTransform(D3DTS_WORLD, &hull.matWorld);
    if (hull.pMesh != nullptr) hull.pMesh->Draw(pDevice);
    // The box is measured at the hull's scale already: carry it with the
    // rotation and translation alone, or it grows twice.
    if (hull.pBoundingBox != nullptr)
        hull.pBoundingBox->UpdateWorldBox(hull.matTranslation, hull.pBoundingBox->aabb.vLocalMin,
                                          hull.pBoundingBox->aabb.vLocalMax);
}
