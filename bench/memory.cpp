// Memory and frame cost over a long level, on the fake clock (16 ms a frame
// of play): five enemy tanks chasing and shooting, the missile men shooting,
// the player driving, sweeping the turret and holding the fire button, never
// out of lives. The run plays at least ten minutes of game time and at least
// until 3000 shots (shells and missiles, of every shooter) have been fired.
//
//   build/bench_memory [null|gl] [max minutes]     (default: null, 90; at least 10)
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench_memory gl
//
// It reports, every minute of game time, the resident set (from
// /proc/self/statm) beside the scene's counts, and ends with two lines that a
// script can read:
//   rss_growth_mb X   the resident set after 10 minutes minus after 1 minute
//   late/early X      the median frame (Update and Render, wall clock) of the
//                     100 frames after the 3000th shot over the median of
//                     the first 100 frames of play
// A run that reaches its maximum game time first takes its last 100 frames
// for the late median and says so.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <vector>

#include "entities/Bullet.h"
#include "entities/GameObject.h"
#include "play_driver.h"

namespace pt = platform::testing;
using benchplay::CPlayDriver;

namespace {

const int FRAMES_PER_MINUTE = 60000 / benchplay::FRAME_MS;
const int EARLY_MINUTE = 1;
const int LATE_MINUTE = 10;
const int SHOTS = 3000;
const size_t MEDIAN_FRAMES = 100;

double CurrentMb() {
    std::ifstream statm("/proc/self/statm");
    long nPages = 0, nResident = 0;
    statm >> nPages >> nResident;
    return static_cast<double>(nResident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A projectile fired in this frame's Update has not been moved yet: it still
// has the velocity it was fired with, and a missile (whose velocity never
// changes) still stands where it started.
bool FiredThisFrame(const CBullet* p, bool bMissile) {
    if (bMissile)
        return p->vVelocity == D3DXVECTOR3(0.0f, 0.0f, 2.0f) && p->vLocalPosition == D3DXVECTOR3(0.0f, 0.0f, 3.0f);
    return p->vVelocity == D3DXVECTOR3(0.0f, 0.0f, 3.0f);
}

int CountShots(const CGame* pGame) {
    int n = 0;
    for (const CBullet* p : pGame->vecPlayerBullets) n += FiredThisFrame(p, false);
    for (const CBullet* p : pGame->vecEnemyBullets) n += FiredThisFrame(p, false);
    for (const CBullet* p : pGame->vecMissiles) n += FiredThisFrame(p, true);
    return n;
}

// The null device keeps a record of every clear and copy for the tests to
// read; over a long run that record would be most of what grows. The game
// never reads it, so the run forgets it after every frame.
void ForgetDeviceHistory() {
    pt::D3D9NullRecord& r = const_cast<pt::D3D9NullRecord&>(pt::NullDeviceRecord());
    r.clears.clear();
    r.copies.clear();
}

void Report(int nMinute, int nShots, double fFrameMs, const CGame* pGame) {
    size_t nProjectiles = 0;
    for (const CGameObject* pObject : pGame->vecGameObjects)
        if (pObject && pObject->strKind == KIND_BULLET) nProjectiles++;
    const size_t nEffects = pGame->vecFireParticles.size() + pGame->vecFloorParticles.size() +
                            pGame->vecTankParticles.size() + pGame->vecWheelParticles.size() +
                            pGame->vecRespawnParticles.size();
    const pt::D3D9NullRecord& r = pt::NullDeviceRecord();
    std::printf("  %6d %6d %9.1f %8.2f %8zu %7zu %8zu %9u %5u\n", nMinute, nShots, CurrentMb(), fFrameMs,
                pGame->vecGameObjects.size(), nProjectiles, nEffects, r.liveTextures, r.liveVertexBuffers);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const bool bNull = !(argc > 1 && std::strcmp(argv[1], "gl") == 0);
    const int nMaxMinutes = argc > 2 ? std::max(LATE_MINUTE, std::atoi(argv[2])) : 90;
    CGame* pGame = benchplay::StartGame("memory", bNull);
    if (!pGame) return 1;
    CPlayDriver driver(pGame, "memory");
    if (!driver.EnterPlay()) {
        std::fprintf(stderr, "memory: the game did not reach play\n");
        return 1;
    }
    std::printf("memory: play on the %s device, %d ms a frame, fire held, five enemy tanks\n",
                bNull ? "null" : "OpenGL", benchplay::FRAME_MS);
    std::printf("  %6s %6s %9s %8s %8s %7s %8s %9s %5s\n", "minute", "shots", "rss MB", "frame ms", "objects",
                "flying", "effects", "textures", "vbufs");
    std::printf("  (textures and vertex buffers are the null device's live counts)\n");

    std::vector<double> vecEarly, vecLate, vecMinute;
    std::deque<double> dqRecent;  // the last MEDIAN_FRAMES frames
    double fEarlyMb = 0.0, fLateMb = 0.0;
    int nShots = 0;
    bool bShotsReached = false;
    const int nMaxFrames = nMaxMinutes * FRAMES_PER_MINUTE;
    int nFrame = 0;
    while (nFrame < nMaxFrames) {
        const double fMs = driver.Frame();
        ForgetDeviceHistory();
        nFrame++;
        nShots += CountShots(pGame);
        if (vecEarly.size() < MEDIAN_FRAMES) vecEarly.push_back(fMs);
        if (nShots >= SHOTS && vecLate.size() < MEDIAN_FRAMES) {
            bShotsReached = true;
            vecLate.push_back(fMs);
        }
        vecMinute.push_back(fMs);
        dqRecent.push_back(fMs);
        if (dqRecent.size() > MEDIAN_FRAMES) dqRecent.pop_front();
        if (nFrame % FRAMES_PER_MINUTE == 0) {
            const int nMinute = nFrame / FRAMES_PER_MINUTE;
            if (nMinute == EARLY_MINUTE) fEarlyMb = CurrentMb();
            if (nMinute == LATE_MINUTE) fLateMb = CurrentMb();
            Report(nMinute, nShots, Median(vecMinute), pGame);
            vecMinute.clear();
        }
        if (nFrame >= LATE_MINUTE * FRAMES_PER_MINUTE && vecLate.size() >= MEDIAN_FRAMES) break;
    }
    if (!bShotsReached) {
        std::printf("  only %d shots in %d minutes: the late median is of the last frames\n", nShots, nMaxMinutes);
        vecLate.assign(dqRecent.begin(), dqRecent.end());
    }
    std::printf("  first %zu frames: median %.3f ms; %zu %s: median %.3f ms\n", vecEarly.size(), Median(vecEarly),
                vecLate.size(), bShotsReached ? "frames after shot 3000" : "last frames", Median(vecLate));
    std::printf("  resident set after %d minute: %.1f MB, after %d minutes: %.1f MB; left play %d times\n",
                EARLY_MINUTE, fEarlyMb, LATE_MINUTE, fLateMb, driver.LeftPlay());

    pGame->Shutdown();
    delete pGame;
    g_pMouseManager->Release();
    if (bNull) {
        const pt::D3D9NullRecord& r = pt::NullDeviceRecord();
        std::printf("  after Shutdown: %u textures, %u vertex buffers, %u index buffers still live\n",
                    r.liveTextures, r.liveVertexBuffers, r.liveIndexBuffers);
    }
    std::printf("rss_growth_mb %.2f\n", fLateMb - fEarlyMb);
    std::printf("late/early %.3f\n", Median(vecLate) / Median(vecEarly));
    return 0;
}
