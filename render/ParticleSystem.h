// CParticleSystem: one emitter of single-coloured, textured point sprites.
// Particles live in a pool split into a live list and a free list; they are
// moved by the seconds handed to Update and drawn by Render in batches
// through a ring of a dynamic vertex buffer. The caller sets the blending,
// the texture on stage 0 and the transforms; positions are world positions.
#pragma once

#include "platform/d3dx9.h"

// What a particle does when it crosses a collision plane.
const int COLLISION_BOUNCE = 0;
const int COLLISION_STICK = 1;
const int COLLISION_EXPIRE = 2;

// Where a point lies against a plane: on the side its normal points to, on
// the other side, or on it (within 0.001).
const int PLANE_FRONT = 0;
const int PLANE_BACK = 1;
const int PLANE_ON = 2;

struct Particle {
    D3DXVECTOR3 vPosition;
    D3DXVECTOR3 vVelocity;  // units per second
    float fReleaseTime;     // the system's time when it was released
    Particle* pNext;
};

struct CollisionPlane {
    D3DXVECTOR3 vNormal;  // used as given, not normalised
    D3DXVECTOR3 vPoint;   // any point on the plane
    float fBounceFactor;  // share of the normal velocity a bounce keeps, reversed
    int nResult;          // COLLISION_BOUNCE, COLLISION_STICK or COLLISION_EXPIRE
    CollisionPlane* pNext;
};

// The vertex of the point buffer: D3DFVF_XYZ | D3DFVF_DIFFUSE, 16 bytes.
struct PointVertex {
    D3DXVECTOR3 vPos;
    D3DCOLOR dwColour;
};

const DWORD POINT_VERTEX_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// min + (max - min) * r / 32767, r the next number from 0 to 32767 of the C
// runtime's generator, which is never seeded: every run sees the same numbers.
float RandomInRange(float fMin, float fMax);
// A vector of length 1 spread evenly over the sphere.
D3DXVECTOR3 RandomUnitVector();
int ClassifyPoint(const D3DXVECTOR3& vPoint, const CollisionPlane* pPlane);
// The bits of a float, the way render states take float values.
DWORD FloatBits(float f);

class CParticleSystem {
public:
    CParticleSystem();
    ~CParticleSystem();

    void SetEmitterPosition(D3DXVECTOR3 vPosition) { vEmitterPosition = vPosition; }
    void SetRecycle(bool bRecycleParticles) { bRecycle = bRecycleParticles; }
    void SetParticleLimit(DWORD dwLimit) { dwParticleLimit = dwLimit; }
    void SetReleaseCount(DWORD dwCount) { dwReleaseCount = dwCount; }
    void SetReleasePeriod(float fSeconds) { fReleasePeriod = fSeconds; }
    void SetLifetime(float fSeconds) { fLifetime = fSeconds; }
    void SetPointSize(float fSize) { fPointSize = fSize; }
    void SetColour(D3DXCOLOR clr) { clrColour = clr; }
    void SetStartVelocity(D3DXVECTOR3 vVelocity) { vStartVelocity = vVelocity; }
    void SetGravity(D3DXVECTOR3 vAcceleration) { vGravity = vAcceleration; }
    void SetWind(D3DXVECTOR3 vVelocity) { vWind = vVelocity; }
    void SetVelocitySpread(float fSpread) { fVelocitySpread = fSpread; }

    // Keeps a copy of the name; the texture is loaded from it by Init.
    void SetTextureFile(const char* szFileName);
    // The texture to set on stage 0 before Render (null when none loaded).
    IDirect3DTexture9*& GetTexture() { return pTexture; }
    void AddCollisionPlane(D3DXVECTOR3 vPlaneNormal, D3DXVECTOR3 vPlanePoint, float fBounce,
                           int nCollisionResult);

    HRESULT Init(IDirect3DDevice9* pDevice);
    HRESULT CreateDeviceObjects(IDirect3DDevice9* pDevice);
    HRESULT ReleaseDeviceObjects();

    HRESULT Update(float fElapsedTime);
    HRESULT Render(IDirect3DDevice9* pDevice);
    // Retires every live particle at once.
    void Restart();
    // A burst (no recycling) that has released its whole limit and has no
    // particle left alive will never show anything again; an emitter that
    // recycles never finishes.
    bool IsFinished() const;

    DWORD dwBatchStart;
    DWORD dwBatchSize;
    DWORD dwBufferSize;
    Particle* pLiveParticles;
    Particle* pFreeParticles;
    CollisionPlane* pPlanes;
    DWORD dwLiveCount;
    float fCurrentTime;
    float fLastReleaseTime;
    float fMaxPointSize;
    bool bSupportsPointSize;
    IDirect3DVertexBuffer9* pVertexBuffer;
    IDirect3DTexture9* pTexture;
    DWORD dwParticleLimit;
    DWORD dwReleaseCount;
    float fReleasePeriod;
    float fLifetime;
    float fPointSize;
    D3DXCOLOR clrColour;
    D3DXVECTOR3 vEmitterPosition;
    D3DXVECTOR3 vStartVelocity;
    D3DXVECTOR3 vGravity;
    D3DXVECTOR3 vWind;
    bool bAirResistance;
    bool bRecycle;
    float fVelocitySpread;
    char* szTextureFile;

private:
    // Moves the batch on by one, back to the start of the ring at its end.
    void AdvanceBatch();
    // Locks the current batch: a fresh buffer at the start of the ring, an
    // append otherwise.
    HRESULT LockBatch(PointVertex** ppVertices);
    HRESULT DrawBatch(IDirect3DDevice9* pDevice, DWORD dwCount);

    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;
};
