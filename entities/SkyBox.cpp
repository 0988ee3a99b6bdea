/*
 * Draws one fixed mesh at a movable position with clamped texture addressing. Each Render builds
 * the matrix afresh from the position and scale and passes it on to the bounding box. Sampler
 * states belong to the device and outlast the draw, so Render sets wrapping again before it
 * returns.
 */
#include "entities/SkyBox.h"

CSkyBox::CSkyBox() : pBoundingBox(nullptr), pMesh(nullptr), fScale(1.0f) {}

CSkyBox::~CSkyBox() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    delete pMesh;
    pMesh = nullptr;
}

bool CSkyBox::Load(IDirect3DDevice9* pDevice) {
    vPosition = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, "lobby_skybox.x")) return false;
    pBoundingBox = new CBoundingBox;
    // The box is created with the scale of this moment, so call SetScale before Load.
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

void CSkyBox::Render(IDirect3DDevice9* pDevice) {
    D3DXMATRIX transMatrix;
    D3DXMATRIX rotateMatrix;
    D3DXMATRIX scaleMatrix;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&transMatrix, vPosition.x, vPosition.y, vPosition.z);
    D3DXMatrixRotationY(&rotateMatrix, 0.0f);
    D3DXMatrixScaling(&scaleMatrix, fScale, fScale, fScale);
    D3DXMatrixMultiply(&world, &rotateMatrix, &transMatrix);
    // The scale is multiplied in front and acts before the translation, so vPosition stays in
    // world units. The zero rotation changes nothing.
    D3DXMatrixMultiply(&world, &scaleMatrix, &world);

    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    pDevice->SetTransform(D3DTS_WORLD, &world);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
    if (pBoundingBox != nullptr)
        pBoundingBox->UpdateWorldBox(world, pBoundingBox->aabb.vLocalMin, pBoundingBox->aabb.vLocalMax);
    // Everything else in the scene tiles its textures.
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    pDevice->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

void CSkyBox::SetScale(float fNewScale) { fScale = fNewScale; }

void CSkyBox::SetPosition(D3DXVECTOR3 vNewPosition) { vPosition = vNewPosition; }

void CSkyBox::GetPosition(D3DXVECTOR3& vOut) { vOut = vPosition; }

void CSkyBox::GetBoundingBox(AABB& aabbOut) { aabbOut = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB(); }
