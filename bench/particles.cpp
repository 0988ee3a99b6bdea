// What the particle effects cost a frame of play: ten systems with the
// settings of the game's effects (two each of muzzle flash, ground burst,
// hit burst, respawn fountain and wheel dust), updated at 60 frames a second
// and drawn on the null device. A spent burst is fired again at once, so the
// load stays at what a busy fight shows. Reports microseconds per frame
// (median of several runs), per live particle and as a share of a 60 Hz
// frame.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "render/ParticleSystem.h"
#include "tests/support/device.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Effect {
    const char* name;
    DWORD dwLimit, dwCount;
    float fPeriod, fLifetime, fSize;
    D3DXCOLOR clr;
    D3DXVECTOR3 vStartVelocity, vGravity;
    float fSpread;
    bool bRecycle, bPlane;
};

// The five kinds of effect the game spawns.
const Effect kEffects[] = {
    {"muzzle flash", 10, 10, 0.0f, 0.2f, 2.0f, {1, 0, 0, 0.5f}, {0, 0, 0}, {0, 0, 0}, 10.0f, false,
     false},
    {"ground burst", 100, 100, 0.0f, 0.6f, 2.0f, {1, 1, 0, 0.5f}, {0, 0, 0}, {0, 0, 0}, 10.0f,
     false, false},
    {"hit burst", 100, 100, 0.0f, 0.6f, 4.0f, {0, 1, 0, 0.5f}, {0, 0, 0}, {0, 0, 0}, 10.0f, false,
     false},
    {"respawn fountain", 200, 10, 0.0f, 5.0f, 5.0f, {0, 1, 1, 1}, {0, 0, 0}, {0, -9.8f, 0}, 20.0f,
     false, true},
    {"wheel dust", 500, 5, 0.05f, 2.0f, 1.0f, {1, 0.5f, 0, 1}, {0, 5, 0}, {0, 0, 0}, 1.5f, true,
     false},
};

CParticleSystem* Spawn(const Effect& e, IDirect3DDevice9* pDevice, D3DXVECTOR3 vAt) {
    CParticleSystem* p = new CParticleSystem;
    p->SetTextureFile("particle.bmp");
    p->SetParticleLimit(e.dwLimit);
    p->SetReleaseCount(e.dwCount);
    p->SetReleasePeriod(e.fPeriod);
    p->SetLifetime(e.fLifetime);
    p->SetPointSize(e.fSize);
    p->SetColour(e.clr);
    p->SetEmitterPosition(vAt);
    p->SetStartVelocity(e.vStartVelocity);
    p->SetGravity(e.vGravity);
    p->SetVelocitySpread(e.fSpread);
    p->SetRecycle(e.bRecycle);
    if (e.bPlane) {
        p->AddCollisionPlane(D3DXVECTOR3(0, 1, 0), D3DXVECTOR3(0, 0, 0), 1.0f, COLLISION_BOUNCE);
    }
    p->Init(pDevice);
    return p;
}

struct Timing {
    double updateUs, renderUs, frameUs, meanLive;
};

Timing Run(IDirect3DDevice9* pDevice, std::vector<CParticleSystem*>& systems, int frames) {
    const float dt = 1.0f / 60;
    double update = 0, render = 0, live = 0;
    for (int f = 0; f < frames; ++f) {
        pDevice->BeginScene();
        const auto t0 = Clock::now();
        for (CParticleSystem* p : systems) {
            p->Update(dt);
            // A spent burst goes off again, as new shots and hits would.
            if (!p->bRecycle && !p->pLiveParticles && p->dwLiveCount >= p->dwParticleLimit) {
                p->dwLiveCount = 0;
            }
        }
        const auto t1 = Clock::now();
        for (CParticleSystem* p : systems) {
            pDevice->SetTexture(0, p->GetTexture());
            p->Render(pDevice);
        }
        const auto t2 = Clock::now();
        pDevice->EndScene();
        pDevice->Present(nullptr, nullptr, nullptr, nullptr);
        update += std::chrono::duration<double, std::micro>(t1 - t0).count();
        render += std::chrono::duration<double, std::micro>(t2 - t1).count();
        for (CParticleSystem* p : systems)
            for (Particle* q = p->pLiveParticles; q; q = q->pNext) live += 1;
    }
    Timing t;
    t.updateUs = update / frames;
    t.renderUs = render / frames;
    t.frameUs = t.updateUs + t.renderUs;
    t.meanLive = live / frames;
    return t;
}

}  // namespace

int main() {
    platform::testing::CaptureDialogs(true);  // a missing texture is reported, not fatal
    if (chdir(TREADMOOR_RUN_DIR) != 0) std::fprintf(stderr, "no run folder %s\n", TREADMOOR_RUN_DIR);
    IDirect3D9* pD3D = nullptr;
    IDirect3DDevice9* pDevice = testsupport::CreateHeadlessNullDevice("ParticleBench", &pD3D);
    if (!pDevice) {
        std::fprintf(stderr, "no null device\n");
        return 1;
    }

    std::vector<CParticleSystem*> systems;
    for (int i = 0; i < 2; ++i) {
        for (const Effect& e : kEffects) {
            systems.push_back(Spawn(e, pDevice, D3DXVECTOR3(100.0f + 40 * i, 10, 200)));
        }
    }
    const bool bTextured = systems[0]->GetTexture() != nullptr;

    // Warm up past the respawn fountains' first fill and the dust's first lives.
    Run(pDevice, systems, 600);
    std::vector<double> update, render, frame, live;
    for (int run = 0; run < 7; ++run) {
        const Timing t = Run(pDevice, systems, 3000);
        update.push_back(t.updateUs);
        render.push_back(t.renderUs);
        frame.push_back(t.frameUs);
        live.push_back(t.meanLive);
    }
    const double fFrame = Median(frame), fLive = Median(live);
    std::printf("Particle effects, 10 systems (2 each of flash, ground burst, hit burst, "
                "fountain, dust)%s, null device, 60 updates a second:\n",
                bTextured ? "" : " without their texture");
    std::printf("  live particles per frame: %.0f on average\n", fLive);
    std::printf("  update %.2f us + draw %.2f us = %.2f us per frame (%.1f ns per live particle)\n",
                Median(update), Median(render), fFrame, fFrame * 1000.0 / std::max(fLive, 1.0));
    std::printf("  share of a 60 Hz frame (16667 us): %.3f%%\n", fFrame / 16667.0 * 100.0);

    for (CParticleSystem* p : systems) delete p;
    pDevice->SetTexture(0, nullptr);
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    pDevice->Release();
    pD3D->Release();
    return 0;
}
