// The particle effects: muzzle flashes, ground bursts, wheel dust, hit
// bursts and respawn fountains. Every effect is a system of its own, made at
// the point given and kept by the list of its kind, which owns it.
#include "game/Game.h"
#include "render/ParticleSystem.h"
#include "shell/Colours.h"

// PlayerFire takes vecFireParticles.back() as its shell's own flash straight after this call, so
// the new system must go in on every call and at the end of the list. An early return here would
// leave that shell tied to an older flash, or read an empty list.
void CGame::AddFireParticles(D3DXVECTOR3 vPosition) {
    CParticleSystem* pFireParticle = new CParticleSystem;
    pFireParticle->SetTextureFile("particle.bmp");
    pFireParticle->SetParticleLimit(10);
    // The release equals the limit of 10, so a single release uses up the whole system.
    pFireParticle->SetReleaseCount(10);
    pFireParticle->SetReleasePeriod(0.0f);
    pFireParticle->SetLifetime(0.2f);
    pFireParticle->SetPointSize(2.0f);
    pFireParticle->SetColour(D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.5f));
    pFireParticle->SetEmitterPosition(vPosition);
    pFireParticle->SetStartVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pFireParticle->SetGravity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pFireParticle->SetWind(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pFireParticle->SetVelocitySpread(10.0f);
    // One burst: the whole flash leaves in the first update and never again.
    pFireParticle->SetRecycle(false);
    pFireParticle->Init(g_pDirectXManager->GetDevice());
    vecFireParticles.push_back(pFireParticle);
}

// Ten times as many particles as a muzzle flash, living three times as long. With neither gravity
// nor wind they fly straight: one leaving at speed 10 covers 10 * 0.6 = 6 units here, against 2 in
// a flash.
void CGame::AddFloorParticles(D3DXVECTOR3 vPosition) {
    CParticleSystem* pFloorParticle = new CParticleSystem;
    pFloorParticle->SetTextureFile("particle.bmp");
    pFloorParticle->SetParticleLimit(100);
    pFloorParticle->SetReleaseCount(100);
    pFloorParticle->SetReleasePeriod(0.0f);
    pFloorParticle->SetLifetime(0.6f);
    pFloorParticle->SetPointSize(2.0f);
    pFloorParticle->SetColour(D3DXCOLOR(1.0f, 1.0f, 0.0f, 0.5f));
    pFloorParticle->SetEmitterPosition(vPosition);
    pFloorParticle->SetStartVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pFloorParticle->SetGravity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pFloorParticle->SetWind(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pFloorParticle->SetVelocitySpread(10.0f);
    pFloorParticle->SetRecycle(false);
    pFloorParticle->Init(g_pDirectXManager->GetDevice());
    vecFloorParticles.push_back(pFloorParticle);
}

// Five particles every 0.05 make 100 per unit of time, and with a lifetime of 2.0 about 200 are
// alive at once. The limit of 500 leaves room for that; raising the rate or lifetime past it would
// starve the stream.
void CGame::AddWheelParticles(D3DXVECTOR3 vPosition) {
    CParticleSystem* pWheelParticle = new CParticleSystem;
    pWheelParticle->SetTextureFile("particle.bmp");
    pWheelParticle->SetParticleLimit(500);
    pWheelParticle->SetReleaseCount(5);
    pWheelParticle->SetReleasePeriod(0.05f);
    pWheelParticle->SetLifetime(2.0f);
    pWheelParticle->SetPointSize(1.0f);
    // This opaque orange serves for the first draw. RenderParticles then replaces it after each
    // draw with the idle or driving colour, both at alpha 0.5, as long as there is a player tank.
    pWheelParticle->SetColour(D3DXCOLOR(1.0f, 0.5f, 0.0f, 1.0f));
    pWheelParticle->SetEmitterPosition(vPosition);
    // With no gravity to pull it back, the upward 5.0 keeps the dust rising until it expires; the
    // spread of 1.5 is small beside it.
    pWheelParticle->SetStartVelocity(D3DXVECTOR3(0.0f, 5.0f, 0.0f));
    pWheelParticle->SetGravity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pWheelParticle->SetWind(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pWheelParticle->SetVelocitySpread(1.5f);
    // The dust keeps coming for the whole level: recycling stays on.
    pWheelParticle->Init(g_pDirectXManager->GetDevice());
    vecWheelParticles.push_back(pWheelParticle);
}

// CheckCollisions uses this burst for shell hits on towers and missile men as well as on tanks,
// and for hits on the player. The position comes by value, so the caller may delete the projectile
// right afterwards.
void CGame::AddTankParticles(D3DXVECTOR3 vPosition) {
    CParticleSystem* pTankParticle = new CParticleSystem;
    pTankParticle->SetTextureFile("particle.bmp");
    pTankParticle->SetParticleLimit(100);
    pTankParticle->SetReleaseCount(100);
    pTankParticle->SetReleasePeriod(0.0f);
    pTankParticle->SetLifetime(0.6f);
    pTankParticle->SetPointSize(4.0f);
    pTankParticle->SetColour(D3DXCOLOR(0.0f, 1.0f, 0.0f, 0.5f));
    pTankParticle->SetEmitterPosition(vPosition);
    pTankParticle->SetStartVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pTankParticle->SetGravity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pTankParticle->SetWind(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pTankParticle->SetVelocitySpread(10.0f);
    pTankParticle->SetRecycle(false);
    pTankParticle->Init(g_pDirectXManager->GetDevice());
    vecTankParticles.push_back(pTankParticle);
}

// Releases of 10 against a limit of 200 need 20 releases to use the system up, so the fountain
// builds up where the bursts above go off at once. CheckPlayerDeath and RespawnEnemyTanks pass a
// point 10 units above the terrain.
void CGame::AddRespawnParticles(D3DXVECTOR3 vPosition) {
    CParticleSystem* pRespawnParticle = new CParticleSystem;
    pRespawnParticle->SetTextureFile("particle.bmp");
    pRespawnParticle->SetParticleLimit(200);
    pRespawnParticle->SetReleaseCount(10);
    pRespawnParticle->SetReleasePeriod(0.0f);
    pRespawnParticle->SetLifetime(5.0f);
    pRespawnParticle->SetPointSize(5.0f);
    pRespawnParticle->SetColour(D3DXCOLOR(0.0f, 1.0f, 1.0f, 1.0f));
    pRespawnParticle->SetEmitterPosition(vPosition);
    pRespawnParticle->SetRecycle(false);
    pRespawnParticle->SetStartVelocity(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    // The start velocity is zero, so the spread of 20 supplies the upward motion and this pull
    // brings the particles down within their lifetime of 5.0.
    pRespawnParticle->SetGravity(D3DXVECTOR3(0.0f, -9.8f, 0.0f));
    pRespawnParticle->SetWind(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    pRespawnParticle->SetVelocitySpread(20.0f);
    // The fountain falls back and bounces on the world's base plane, not on
    // the terrain surface.
    pRespawnParticle->AddCollisionPlane(D3DXVECTOR3(0.0f, 1.0f, 0.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f), 1.0f,
                                        COLLISION_BOUNCE);
    pRespawnParticle->Init(g_pDirectXManager->GetDevice());
    vecRespawnParticles.push_back(pRespawnParticle);
}
