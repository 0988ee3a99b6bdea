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
#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "platform/testing.h"
#include "shell/Colours.h"
#include "shell/MouseManager.h"
#include "shell/WinMain.h"

namespace pt = platform::testing;

namespace {

const int FRAME_MS = 16;

// Drives the loaded game as a player would, one frame at a time, the way
// RunFrameLoop does: messages first, then the frame times, Update, Render.
class CPlayDriver {
public:
    explicit CPlayDriver(CGame* pGame) : m_pGame(pGame) {}

    void Frame() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (GetGameState() == STATE_PLAYING) Steer();
        pt::AdvanceFakeClockMs(FRAME_MS);
        m_pGame->fCurrentTick = static_cast<float>(GetTickCount());
        m_pGame->fElapsedMs = m_pGame->fCurrentTick - m_pGame->fLastTick;
        m_pGame->fDeltaTime = m_pGame->fElapsedMs / 1000;
        m_pGame->Update();
        m_pGame->Render();
        m_pGame->fLastTick = m_pGame->fCurrentTick;
        m_nFrame++;
    }

    // From the menu: G, then frames until the get-ready countdown is over.
    bool EnterPlay() {
        m_pGame->fLastTick = static_cast<float>(GetTickCount());
        pt::PressKey('G');
        Frame();
        pt::ReleaseKey('G');
        for (int i = 0; i < 10 && GetGameState() != STATE_PLAYING; i++) Frame();
        if (GetGameState() != STATE_PLAYING) return false;
        pt::PressKey('W');
        pt::SetMouseButton(0, true);
        for (int i = 0; i < 1000 && !g_bPlayStarted; i++) Frame();
        return g_bPlayStarted;
    }

    int LeftPlay() const { return m_nLeftPlay; }

private:
    // Keeps the run in play at its hardest: five enemies out, the player
    // never out of lives (deaths and respawns still happen), and back in
    // play should a level-five win end the game.
    void Steer() {
        if (GetGameState() != STATE_PLAYING) {
            m_nLeftPlay++;
            SetGameState(STATE_PLAYING);
        }
        if (m_pGame->nActiveEnemies != ENEMY_TANK_COUNT) {
            m_pGame->nActiveEnemies = ENEMY_TANK_COUNT;
            m_pGame->ActivateEnemies();
        }
        if (g_pPlayerTank) g_pPlayerTank->nLives = PLAYER_LIVES;
        const bool bTurn = (m_nFrame / 90) % 4 == 0;
        if (bTurn && !m_bTurning) pt::PressKey('A');
        if (!bTurn && m_bTurning) pt::ReleaseKey('A');
        m_bTurning = bTurn;
        pt::MoveMouse(3, (m_nFrame / 200) % 2 ? 1 : -1);
    }

    CGame* m_pGame;
    int m_nFrame = 0;
    int m_nLeftPlay = 0;
    bool m_bTurning = false;
};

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
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::current_path(TREADMOOR_RUN_DIR);
    pt::ResetWin32();
    pt::ResetD3D9();
    pt::UseNullDevice(true);
    pt::UseHeadlessWindows(true);
    pt::UseFakeClock(true);
    pt::SetFakeTimeMicroseconds(1'000'000);
    pt::CaptureDialogs(true);
    if (!InitialiseWindow(GetModuleHandleA(nullptr)) || !g_pMouseManager->Init(g_hInstance, g_hWnd) ||
        !g_pDirectXManager->Init(g_hWnd)) {
        std::fprintf(stderr, "memory: no window, mouse or null device\n");
        return 1;
    }
    CGame* pGame = new CGame();
    if (!pGame->Load(g_hWnd)) {
        std::fprintf(stderr, "memory: the game did not load from %s\n", TREADMOOR_RUN_DIR);
        return 1;
    }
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
