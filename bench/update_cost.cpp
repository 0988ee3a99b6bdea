// CPU cost of one CGame::Update in play, on the null device (nothing drawn)
// with a headless window and a fake clock that moves 16 ms a frame. All five
// enemy tanks are out and chasing, the missile men walk and shoot, the player
// drives with W held (turning now and then), sweeps the turret with the mouse
// and holds the fire button. Render runs after every Update, as in the game's
// loop (the turrets take their parents' matrices from it), but only Update is
// timed.
//
//   build/bench_update_cost [frames]          (default 3000 measured frames)
//
// Instructions per Update under callgrind, counted only inside CGame::Update:
//   valgrind --tool=callgrind --toggle-collect='CGame::Update()'
//            --callgrind-out-file=cg.%p build/bench_update_cost 200
// and again with 700; the difference of the two totals ("Collected" in
// callgrind_annotate, or "summary:" in the output file) over 500 is the
// count per Update of play, free of the frames that lead into play.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

    void Frame(bool bTimeUpdate) {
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
        const auto t0 = std::chrono::steady_clock::now();
        m_pGame->Update();
        const auto t1 = std::chrono::steady_clock::now();
        m_pGame->Render();
        m_pGame->fLastTick = m_pGame->fCurrentTick;
        if (bTimeUpdate) m_vecUpdateUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        m_nFrame++;
    }

    // From the menu: G, then frames until the get-ready countdown is over.
    bool EnterPlay() {
        m_pGame->fLastTick = static_cast<float>(GetTickCount());
        pt::PressKey('G');
        Frame(false);
        pt::ReleaseKey('G');
        for (int i = 0; i < 10 && GetGameState() != STATE_PLAYING; i++) Frame(false);
        if (GetGameState() != STATE_PLAYING) return false;
        pt::PressKey('W');
        pt::SetMouseButton(0, true);
        for (int i = 0; i < 1000 && !g_bPlayStarted; i++) Frame(false);
        return g_bPlayStarted;
    }

    const std::vector<double>& UpdateTimes() const { return m_vecUpdateUs; }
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
    std::vector<double> m_vecUpdateUs;
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

}  // namespace

int main(int argc, char** argv) {
    const int nFrames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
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
        std::fprintf(stderr, "update_cost: no window, mouse or null device\n");
        return 1;
    }
    CGame* pGame = new CGame();
    if (!pGame->Load(g_hWnd)) {
        std::fprintf(stderr, "update_cost: the game did not load from %s\n", TREADMOOR_RUN_DIR);
        return 1;
    }
    CPlayDriver driver(pGame);
    if (!driver.EnterPlay()) {
        std::fprintf(stderr, "update_cost: the game did not reach play\n");
        return 1;
    }
    for (int i = 0; i < nFrames; i++) driver.Frame(true);

    const std::vector<double>& v = driver.UpdateTimes();
    double fSum = 0;
    for (double d : v) fSum += d;
    std::printf("update_cost: %d Updates of play on the null device, 16 ms a frame, %d enemy tanks out\n",
                nFrames, pGame->nActiveEnemies);
    std::printf("  mean %8.2f us   median %8.2f us   p95 %8.2f us   max %8.2f us per Update\n",
                fSum / v.size(), Percentile(v, 0.5), Percentile(v, 0.95), Percentile(v, 1.0));
    // Spent shells and finished effects that the scene still holds make
    // later Updates dearer: the median of each slice of 1,000 shows it.
    if (v.size() >= 2000) {
        std::printf("  median per slice of 1,000 Updates:");
        for (size_t i = 0; i + 1000 <= v.size(); i += 1000)
            std::printf(" %.2f", Percentile(std::vector<double>(v.begin() + i, v.begin() + i + 1000), 0.5));
        std::printf(" us\n");
    }
    std::printf("  scene objects at the end: %zu (player shells in flight %zu, enemy %zu, missiles %zu)\n",
                pGame->vecGameObjects.size(), pGame->vecPlayerBullets.size(), pGame->vecEnemyBullets.size(),
                pGame->vecMissiles.size());
    std::printf("  player score %d, left play %d times\n", g_pPlayerTank ? g_pPlayerTank->nScore : 0,
                driver.LeftPlay());

    pGame->Shutdown();
    delete pGame;
    g_pMouseManager->Release();
    return 0;
}
