// Memory over a long run of play on the null device: the peak resident set
// (getrusage ru_maxrss) after Load, against the peak and the current resident
// set every 2,000 frames of play, with the scene's counts beside them (scene
// objects, shells in the scene list, particle systems, the null device's live
// textures and buffers). Play as in update_cost: five enemy tanks chasing,
// the player driving, sweeping the turret and holding the fire button, never
// out of lives; shells fly and land, effects are made and cleared.
//
//   build/bench_memory [frames]          (default 20000 frames of play)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "entities/GameObject.h"
#include "play_driver.h"

namespace pt = platform::testing;
using benchplay::CPlayDriver;

namespace {

long PeakKb() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long CurrentKb() {
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return nResident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Report(const char* szWhen, int nFrame, CGame* pGame) {
    size_t nShells = 0;
    for (const CGameObject* pObject : pGame->vecGameObjects)
        if (pObject && pObject->strKind == KIND_BULLET) nShells++;
    const size_t nEffects = pGame->vecFireParticles.size() + pGame->vecFloorParticles.size() +
                            pGame->vecTankParticles.size() + pGame->vecWheelParticles.size() +
                            pGame->vecRespawnParticles.size();
    const pt::D3D9NullRecord& r = pt::NullDeviceRecord();
    std::printf("  %-11s %6d %9ld %9ld %8zu %7zu %8zu %9u %5u %5u  %d\n", szWhen, nFrame, PeakKb(), CurrentKb(),
                pGame->vecGameObjects.size(), nShells, nEffects, r.liveTextures, r.liveVertexBuffers,
                r.liveIndexBuffers, pGame->GetLevel());
}

}  // namespace

int main(int argc, char** argv) {
    const int nFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    CGame* pGame = benchplay::StartHeadlessGame("memory");
    if (!pGame) return 1;
    std::printf("memory: %d frames of play on the null device, 16 ms a frame\n", nFrames);
    std::printf("  %-11s %6s %9s %9s %8s %7s %8s %9s %5s %5s  %s\n", "", "frame", "peak kB", "now kB", "objects",
                "shells", "effects", "textures", "vbufs", "ibufs", "level");
    Report("after Load", 0, pGame);
    CPlayDriver driver(pGame);
    if (!driver.EnterPlay()) {
        std::fprintf(stderr, "memory: the game did not reach play\n");
        return 1;
    }
    Report("in play", 0, pGame);
    const long nPlayKb = PeakKb();
    for (int i = 1; i <= nFrames; i++) {
        driver.Frame();
        if (i % 2000 == 0 || i == nFrames) Report("playing", i, pGame);
    }
    std::printf("  peak grew %ld kB over the run of play (%.2f kB per 1,000 frames); left play %d times\n",
                PeakKb() - nPlayKb, (PeakKb() - nPlayKb) * 1000.0 / nFrames, driver.LeftPlay());

    std::printf("  effects by list: fire %zu, floor %zu, tank %zu, wheel %zu, respawn %zu\n",
                pGame->vecFireParticles.size(), pGame->vecFloorParticles.size(), pGame->vecTankParticles.size(),
                pGame->vecWheelParticles.size(), pGame->vecRespawnParticles.size());

    pGame->Shutdown();
    delete pGame;
    g_pMouseManager->Release();
    const pt::D3D9NullRecord& r = pt::NullDeviceRecord();
    std::printf("  after Shutdown: %u textures, %u vertex buffers, %u index buffers still live\n", r.liveTextures,
                r.liveVertexBuffers, r.liveIndexBuffers);
    return 0;
}
