/*
 * Simulates point particles held in linked lists and draws them in batches. Update ages, moves and
 * collides the live ones, then releases new ones at the emitter, reusing free nodes before it
 * allocates. Render copies the live list into a dynamic vertex buffer, so Init or
 * CreateDeviceObjects must have succeeded first. Both sides meet in the live list, and dwLiveCount
 * decides whether Update may release more.
 */
#include "render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

const DWORD VERTEX_STRIDE = sizeof(PointVertex);

}  // namespace

float RandomInRange(float fMin, float fMax) {
    // The generator here reaches far past 32767; fifteen bits keep the
    // steps the game was tuned with.
    const int r = std::rand() % 32768;
    // Both ends can occur: r = 0 gives fMin and r = 32767 gives fMax, up to rounding.
    return fMin + (fMax - fMin) * (static_cast<float>(r) / 32767.0f);
}

D3DXVECTOR3 RandomUnitVector() {
    D3DXVECTOR3 vVector;
    // Slices of equal height cut equal areas from a sphere, so an even z with an even angle does
    // not crowd the poles. For z = 0.6 the ring's radius is sqrt(1 - 0.36) = 0.8.
    vVector.z = RandomInRange(-1.0f, 1.0f);
    const float fRadius = std::sqrt(std::max(0.0f, 1.0f - vVector.z * vVector.z));
    const float fAngle = RandomInRange(-3.1415927f, 3.1415927f);
    vVector.x = std::cos(fAngle) * fRadius;
    vVector.y = std::sin(fAngle) * fRadius;
    return vVector;
}

int ClassifyPoint(const D3DXVECTOR3& vPoint, const CollisionPlane* pPlane) {
    // The vector runs from the point to the plane, so the sign is reversed: a point 2 units out
    // along a unit normal gives -2, the front. With a longer normal the 0.001 band gets narrower.
    const D3DXVECTOR3 vDirection = pPlane->vPoint - vPoint;
    const float fDistance = D3DXVec3Dot(&vDirection, &pPlane->vNormal);
    if (fDistance < -0.001f) return PLANE_FRONT;
    if (fDistance > 0.001f) return PLANE_BACK;
    return PLANE_ON;
}

DWORD FloatBits(float f) {
    DWORD dw;
    // Copying the bytes avoids a pointer cast that would break the aliasing rules; 1.0f becomes
    // 0x3F800000.
    std::memcpy(&dw, &f, sizeof dw);
    return dw;
}

// The buffer size must stay a whole multiple of the batch size, here 2048 / 512 = 4 batches.
// Otherwise the last batch before the wrap would reach past the end of the buffer.
CParticleSystem::CParticleSystem()
    : dwBatchStart(0),
      dwBatchSize(512),
      dwBufferSize(2048),
      pLiveParticles(nullptr),
      pFreeParticles(nullptr),
      pPlanes(nullptr),
      dwLiveCount(0),
      fCurrentTime(0.0f),
      fLastReleaseTime(0.0f),
      fMaxPointSize(0.0f),
      bSupportsPointSize(false),
      pVertexBuffer(nullptr),
      pTexture(nullptr),
      dwParticleLimit(1),
      dwReleaseCount(1),
      fReleasePeriod(1.0f),
      fLifetime(1.0f),
      fPointSize(1.0f),
      clrColour(1.0f, 1.0f, 1.0f, 1.0f),
      vEmitterPosition(0.0f, 0.0f, 0.0f),
      vStartVelocity(0.0f, 0.0f, 0.0f),
      vGravity(0.0f, 0.0f, 0.0f),
      vWind(0.0f, 0.0f, 0.0f),
      bAirResistance(true),
      bRecycle(true),
      fVelocitySpread(1.0f),
      szTextureFile(nullptr) {
    // Needs szTextureFile to be null already, because SetTextureFile frees the old name.
    SetTextureFile("particle.bmp");
}

CParticleSystem::~CParticleSystem() {
    ReleaseDeviceObjects();

    // Each node belongs to one list only. The head moves on before the delete, since pNext
    // disappears with the node.
    while (pPlanes) {
        CollisionPlane* pPlane = pPlanes;
        pPlanes = pPlane->pNext;
        delete pPlane;
    }
    while (pLiveParticles) {
        Particle* pParticle = pLiveParticles;
        pLiveParticles = pParticle->pNext;
        delete pParticle;
    }
    while (pFreeParticles) {
        Particle* pParticle = pFreeParticles;
        pFreeParticles = pParticle->pNext;
        delete pParticle;
    }

    delete[] szTextureFile;
    szTextureFile = nullptr;
    if (pTexture) {
        pTexture->Release();
        pTexture = nullptr;
    }
}

// A null name, or a failed allocation, leaves no name stored.
void CParticleSystem::SetTextureFile(const char* szFileName) {
    // Copy before freeing: the name given may be the one kept so far.
    char* szCopy = nullptr;
    if (szFileName) {
        const size_t nLength = std::strlen(szFileName);
        szCopy = new (std::nothrow) char[nLength + 1];
        if (szCopy) std::memcpy(szCopy, szFileName, nLength + 1);
    }
    delete[] szTextureFile;
    szTextureFile = szCopy;
}

void CParticleSystem::AddCollisionPlane(D3DXVECTOR3 vPlaneNormal, D3DXVECTOR3 vPlanePoint,
                                        float fBounce, int nCollisionResult) {
    CollisionPlane* pPlane = new (std::nothrow) CollisionPlane;
    if (!pPlane) {
        OutputDebugStringA("Unable to allocate a particle collision plane\n");
        return;
    }
    pPlane->vNormal = vPlaneNormal;
    pPlane->vPoint = vPlanePoint;
    pPlane->fBounceFactor = fBounce;
    pPlane->nResult = nCollisionResult;
    // Added at the head, so Update tests the newest plane first.
    pPlane->pNext = pPlanes;
    pPlanes = pPlane;
}

// The buffer comes before the texture: when only the texture fails, the result is E_FAIL but the
// buffer stays and GetTexture gives null.
HRESULT CParticleSystem::Init(IDirect3DDevice9* pDevice) {
    const HRESULT hr = CreateDeviceObjects(pDevice);
    if (FAILED(hr)) return hr;

    // Kept for devices that cannot draw large points; nothing reads them yet.
    D3DCAPS9 d3dCaps;
    // Zeroed so that a query that writes nothing leaves 0 and false below instead of garbage.
    std::memset(&d3dCaps, 0, sizeof d3dCaps);
    pDevice->GetDeviceCaps(&d3dCaps);
    fMaxPointSize = d3dCaps.MaxPointSize;
    bSupportsPointSize = (d3dCaps.FVFCaps & D3DFVFCAPS_PSIZE) != 0;

    if (pTexture) {
        pTexture->Release();
        pTexture = nullptr;
    }
    if (FAILED(D3DXCreateTextureFromFileA(pDevice, szTextureFile, &pTexture))) {
        pTexture = nullptr;
        if (szTextureFile) {
            OutputDebugStringA("Unable to load the particle texture from the following file:\n");
            OutputDebugStringA(szTextureFile);
            OutputDebugStringA("\n");
        } else {
            OutputDebugStringA("Unable to load the particle texture: no file name\n");
        }
        return E_FAIL;
    }
    return S_OK;
}

// Memory in the default pool does not survive a device reset: call ReleaseDeviceObjects before the
// reset and this again after it.
HRESULT CParticleSystem::CreateDeviceObjects(IDirect3DDevice9* pDevice) {
    ReleaseDeviceObjects();
    if (!pDevice ||
        FAILED(pDevice->CreateVertexBuffer(dwBufferSize * VERTEX_STRIDE,
                                           D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                           POINT_VERTEX_FVF, D3DPOOL_DEFAULT, &pVertexBuffer,
                                           nullptr))) {
        pVertexBuffer = nullptr;
        OutputDebugStringA("Unable to create the particle vertex buffer\n");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CParticleSystem::ReleaseDeviceObjects() {
    // Cleared as well, so that a second call cannot release it again.
    if (pVertexBuffer) {
        pVertexBuffer->Release();
        pVertexBuffer = nullptr;
    }
    return S_OK;
}

HRESULT CParticleSystem::Update(float fElapsedTime) {
    fCurrentTime += fElapsedTime;

    // ppLink is the link leading to the current particle: the list head or the previous pNext.
    // Writing through it unlinks the particle without a search for its predecessor, and it then
    // already leads to the next one.
    Particle** ppLink = &pLiveParticles;
    while (*ppLink) {
        Particle* pParticle = *ppLink;

        if (fCurrentTime - pParticle->fReleaseTime >= fLifetime) {
            *ppLink = pParticle->pNext;
            pParticle->pNext = pFreeParticles;
            pFreeParticles = pParticle;
            // A burst keeps its retired particles in the count, so the limit caps its total
            // releases and IsFinished can tell that it is spent.
            if (bRecycle) --dwLiveCount;
            continue;
        }

        pParticle->vVelocity += vGravity * fElapsedTime;
        // Closes a share of the gap to the wind: in still air a speed of 10 drops to 9 in a step
        // of 0.1 seconds.
        if (bAirResistance) pParticle->vVelocity += (vWind - pParticle->vVelocity) * fElapsedTime;

        const D3DXVECTOR3 vOldPosition = pParticle->vPosition;
        pParticle->vPosition += pParticle->vVelocity * fElapsedTime;

        // A later plane sees the position and velocity an earlier one left behind.
        for (CollisionPlane* pPlane = pPlanes; pPlane; pPlane = pPlane->pNext) {
            if (ClassifyPoint(pParticle->vPosition, pPlane) != PLANE_BACK) continue;
            switch (pPlane->nResult) {
                case COLLISION_BOUNCE: {
                    pParticle->vPosition = vOldPosition;
                    // Splits the velocity into the part along the normal and the rest; the split
                    // needs a unit normal. With normal (0, 1, 0), velocity (3, -4, 0) and factor
                    // 0.5, Vn is (0, -4, 0), Vt is (3, 0, 0) and the result is (3, 2, 0).
                    const D3DXVECTOR3 Vn =
                        D3DXVec3Dot(&pPlane->vNormal, &pParticle->vVelocity) * pPlane->vNormal;
                    const D3DXVECTOR3 Vt = pParticle->vVelocity - Vn;
                    const D3DXVECTOR3 Vp = Vt - pPlane->fBounceFactor * Vn;
                    pParticle->vVelocity = Vp;
                    break;
                }
                case COLLISION_STICK:
                    pParticle->vPosition = vOldPosition;
                    // Gravity and wind act again in the next step, so a stuck particle is put back
                    // each time it crosses.
                    pParticle->vVelocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
                    break;
                case COLLISION_EXPIRE:
                    // Adds a whole lifetime to the age, so the next Update retires the particle
                    // through the usual path; until then it stays in the live list.
                    pParticle->fReleaseTime -= fLifetime;
                    break;
                default:
                    break;
            }
        }
        ppLink = &pParticle->pNext;
    }

    if (fCurrentTime - fLastReleaseTime > fReleasePeriod) {
        // At most one release happens per call, however long the step, and the excess is not
        // carried over: with a period of 1, a release at 1.3 makes the next one wait until after
        // 2.3.
        fLastReleaseTime = fCurrentTime;
        for (DWORD i = 0; i < dwReleaseCount; ++i) {
            // Once the cap is reached the rest of the release is nothing:
            // stop instead of counting through a huge release count.
            if (dwLiveCount >= dwParticleLimit) break;

            // A reused node still holds its old values, so each field is set again below.
            Particle* pParticle = pFreeParticles;
            if (pParticle) {
                pFreeParticles = pParticle->pNext;
            } else {
                pParticle = new (std::nothrow) Particle;
                if (!pParticle) {
                    OutputDebugStringA("Unable to allocate a new particle\n");
                    // Particles already released in this loop stay live.
                    return E_OUTOFMEMORY;
                }
            }
            pParticle->pNext = pLiveParticles;
            pLiveParticles = pParticle;

            pParticle->vVelocity = vStartVelocity;
            // Without spread no random numbers are drawn, which leaves the shared sequence where
            // it was.
            if (fVelocitySpread != 0.0f) {
                const D3DXVECTOR3 vRandomVec = RandomUnitVector();
                pParticle->vVelocity += vRandomVec * fVelocitySpread;
            }
            pParticle->fReleaseTime = fCurrentTime;
            pParticle->vPosition = vEmitterPosition;
            ++dwLiveCount;
        }
    }
    return S_OK;
}

void CParticleSystem::AdvanceBatch() {
    // With the default sizes the start runs 512, 1024, 1536, 0.
    dwBatchStart += dwBatchSize;
    if (dwBatchStart >= dwBufferSize) dwBatchStart = 0;
}

HRESULT CParticleSystem::LockBatch(PointVertex** ppVertices) {
    void* pData = nullptr;
    // Discarding at the start of the ring gives fresh memory while the device may still read the
    // old. Elsewhere the no-overwrite flag promises to leave vertices already handed over alone,
    // which holds because each batch has its own range.
    const HRESULT hr =
        pVertexBuffer->Lock(dwBatchStart * VERTEX_STRIDE, dwBatchSize * VERTEX_STRIDE, &pData,
                            dwBatchStart == 0 ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE);
    if (FAILED(hr)) {
        OutputDebugStringA("Unable to lock the particle vertex buffer\n");
        return hr;
    }
    *ppVertices = static_cast<PointVertex*>(pData);
    return S_OK;
}

HRESULT CParticleSystem::DrawBatch(IDirect3DDevice9* pDevice, DWORD dwCount) {
    pDevice->SetStreamSource(0, pVertexBuffer, 0, VERTEX_STRIDE);
    pDevice->SetFVF(POINT_VERTEX_FVF);
    // The start is counted in vertices here, while Lock takes bytes. A point is one vertex, so
    // dwCount is also the number of primitives.
    const HRESULT hr = pDevice->DrawPrimitive(D3DPT_POINTLIST, dwBatchStart, dwCount);
    if (FAILED(hr)) OutputDebugStringA("Unable to draw the particles\n");
    return hr;
}

HRESULT CParticleSystem::Render(IDirect3DDevice9* pDevice) {
    // Without the buffer a successful Init makes there is nothing to draw
    // through; leave the device's point states alone.
    if (!pDevice || !pVertexBuffer) {
        OutputDebugStringA("Unable to render particles without a vertex buffer\n");
        return E_FAIL;
    }

    pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_POINTSIZE, FloatBits(fPointSize));
    // Keeps distant particles from shrinking below one pixel.
    pDevice->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
    // With A and B at 0 and C at 1, the size on screen is viewport height * size / distance: a
    // size of 0.5 at distance 10 covers 30 pixels of a 600-pixel viewport.
    pDevice->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
    pDevice->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
    pDevice->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(1.0f));

    // Moves on before the lock, so that this call does not write over the batch drawn last.
    AdvanceBatch();
    PointVertex* pVertices = nullptr;
    HRESULT hr = LockBatch(&pVertices);
    if (FAILED(hr)) return hr;

    // Every particle has the system's one colour.
    const D3DCOLOR dwColour = clrColour;
    DWORD dwCount = 0;
    for (Particle* pParticle = pLiveParticles; pParticle; pParticle = pParticle->pNext) {
        pVertices->vPos = pParticle->vPosition;
        pVertices->dwColour = dwColour;
        ++pVertices;
        ++dwCount;

        // A full batch is drawn at once and the next one locked, which replaces pVertices. With
        // 600 live particles, 512 are drawn here and 88 after the loop.
        if (dwCount == dwBatchSize) {
            pVertexBuffer->Unlock();
            hr = DrawBatch(pDevice, dwCount);
            if (FAILED(hr)) return hr;

            AdvanceBatch();
            hr = LockBatch(&pVertices);
            if (FAILED(hr)) return hr;
            dwCount = 0;
        }
    }

    pVertexBuffer->Unlock();
    // Nothing is left over when the list is empty or its length is a multiple of the batch size,
    // and a draw of zero primitives is not valid.
    if (dwCount != 0) {
        hr = DrawBatch(pDevice, dwCount);
        if (FAILED(hr)) return hr;
    }

    pDevice->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
    return S_OK;
}

// Nodes move to the free list for later releases to reuse. The clock and the last release time run
// on, so the next release keeps its schedule.
void CParticleSystem::Restart() {
    while (pLiveParticles) {
        Particle* pParticle = pLiveParticles;
        pLiveParticles = pParticle->pNext;
        pParticle->pNext = pFreeParticles;
        pFreeParticles = pParticle;
        // The count is unsigned; going below 0 would wrap to a huge value and block further
        // releases.
        if (dwLiveCount > 0) --dwLiveCount;
    }
}

bool CParticleSystem::IsFinished() const {
    // An empty live list is not enough, as a burst can have one between two releases while still
    // under its limit. With a limit of 0 it is finished at once.
    return !bRecycle && pLiveParticles == nullptr && dwLiveCount >= dwParticleLimit;
}
