#include "entities/Bullet.h"

namespace {

D3DXVECTOR3 Origin(const D3DXMATRIX& mat) { return D3DXVECTOR3(mat._41, mat._42, mat._43); }

}  // namespace

CBullet::CBullet()
    : fDrag(0.0f),
      fGravity(0.0f),
      vWorldPosition(0.0f, 0.0f, 0.0f),
      vMuzzlePosition(0.0f, 0.0f, 0.0f),
      bMuzzlePending(true),
      pBoundingBox(nullptr),
      pMesh(nullptr),
      vLocalPosition(0.0f, 0.0f, 0.0f),
      vVelocity(0.0f, 0.0f, 0.0f),
      fScale(1.0f),
      bOwnsMesh(true),
      pMuzzleFlash(nullptr) {
    D3DXMatrixIdentity(&matParent);
    D3DXMatrixIdentity(&matWorld);
}

CBullet::~CBullet() {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    if (bOwnsMesh) delete pMesh;
    pMesh = nullptr;
}

bool CBullet::Load(IDirect3DDevice9* pDevice) {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    if (bOwnsMesh) delete pMesh;
    pMesh = new CXMesh;
    bOwnsMesh = true;
    if (!pMesh->Load(pDevice, strMeshFile)) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

bool CBullet::LoadShared(IDirect3DDevice9* pDevice, CProjectileMeshes& meshes) {
    delete pBoundingBox;
    pBoundingBox = nullptr;
    if (bOwnsMesh) delete pMesh;
    pMesh = meshes.Get(pDevice, strMeshFile);
    bOwnsMesh = false;
    if (pMesh == nullptr) return false;
    pBoundingBox = new CBoundingBox;
    pBoundingBox->CreateBox(pDevice, pMesh->pD3DXMesh, fScale);
    return true;
}

CProjectileMeshes::~CProjectileMeshes() { Release(); }

CXMesh* CProjectileMeshes::Get(IDirect3DDevice9* pDevice, const std::string& strFile) {
    for (const Entry& entry : m_vecEntries)
        if (entry.strFile == strFile) return entry.pMesh;
    CXMesh* pMesh = new CXMesh;
    if (!pMesh->Load(pDevice, strFile)) {
        delete pMesh;
        pMesh = nullptr;
    }
    m_vecEntries.push_back(Entry{strFile, pMesh});
    return pMesh;
}

void CProjectileMeshes::Release() {
    for (Entry& entry : m_vecEntries) delete entry.pMesh;
    m_vecEntries.clear();
}

void CBullet::Render(IDirect3DDevice9* pDevice) {
    D3DXMATRIX transMatrix;
    D3DXMATRIX scaleMatrix;
    D3DXMATRIX place;
    D3DXMatrixTranslation(&transMatrix, vLocalPosition.x, vLocalPosition.y, vLocalPosition.z);
    D3DXMatrixScaling(&scaleMatrix, fScale, fScale, fScale);
    D3DXMatrixMultiply(&place, &transMatrix, &matParent);
    D3DXMatrixMultiply(&transMatrix, &scaleMatrix, &transMatrix);
    D3DXMatrixMultiply(&matWorld, &transMatrix, &matParent);

    pDevice->SetTransform(D3DTS_WORLD, &matWorld);
    if (pMesh != nullptr) pMesh->Draw(pDevice);
    // The box is scaled already: carry it without the scale, or it grows twice.
    if (pBoundingBox != nullptr)
        pBoundingBox->UpdateWorldBox(place, pBoundingBox->aabb.vLocalMin, pBoundingBox->aabb.vLocalMax);
}

void CBullet::SetMeshFile(std::string strFile) { strMeshFile = strFile; }

void CBullet::SetParentMatrix(D3DXMATRIX matFrame) {
    matParent = matFrame;
    vVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

void CBullet::SetScale(float fNewScale) { fScale = fNewScale; }

void CBullet::SetPosition(D3DXVECTOR3 vPosition) {
    vLocalPosition = vPosition;
    if (!bMuzzlePending) return;

    D3DXMATRIX bTransMat;
    D3DXMATRIX scaleMatrix;
    D3DXMATRIX bfinalMatrix;
    D3DXMatrixTranslation(&bTransMat, vLocalPosition.x, vLocalPosition.y, vLocalPosition.z);
    D3DXMatrixScaling(&scaleMatrix, fScale, fScale, fScale);
    D3DXMatrixMultiply(&bTransMat, &scaleMatrix, &bTransMat);
    D3DXMatrixMultiply(&bfinalMatrix, &bTransMat, &matParent);
    vMuzzlePosition = Origin(bfinalMatrix);
    bMuzzlePending = false;

    // Until its first drawing the projectile stands at the muzzle, so that
    // its world position is never a stale or meaningless one.
    matWorld = bfinalMatrix;
}

void CBullet::SetSpeed(float fSpeed) { vVelocity.z = fSpeed; }

void CBullet::SetVelocity(D3DXVECTOR3 vNewVelocity) { vVelocity = vNewVelocity; }

void CBullet::GetVelocity(D3DXVECTOR3& vOut) { vOut = vVelocity; }

void CBullet::Update(float fDeltaTime, float /*fRenderTime*/) {
    vLocalPosition += vVelocity;
    // The same amount off x and z whatever their signs: it slows the flight
    // along the barrel and pulls a straight shot slowly towards -x.
    vVelocity.x -= fDeltaTime * fDrag;
    vVelocity.y += fDeltaTime * fGravity;
    vVelocity.z -= fDeltaTime * fDrag;
    vWorldPosition = Origin(matWorld);
}

void CBullet::GetWorldPosition(D3DXVECTOR3& vOut) {
    vWorldPosition = Origin(matWorld);
    vOut = vWorldPosition;
}

void CBullet::GetBoundingBox(AABB& aabbOut) {
    // A projectile whose mesh did not load has no box; an empty one meets nothing.
    aabbOut = pBoundingBox != nullptr ? pBoundingBox->aabb : AABB();
}

void CBullet::LoadMesh(IDirect3DDevice9* pDevice, std::string strFile) {
    strMeshFile = strFile;
    // A shared mesh belongs to every shot of its file: never reload it here.
    if (pMesh != nullptr && bOwnsMesh) pMesh->Load(pDevice, strMeshFile);
}
