// The whole game's frame on the OpenGL device in a real window, in one run:
//   start-up: window and mouse, the device, Load, and the first menu frame;
//   a frame that only clears and presents (BeginFrame and EndFrame);
//   a full frame of play (Update and Render) after the get-ready countdown,
//   five enemy tanks chasing, the player driving with W held, turning now
//   and then, sweeping the turret and holding the fire button.
// The two kinds of frame take turns in rounds, so a noisy machine shifts
// both alike; the ratio is taken per round and its median reported. Run:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench_game_frame [rounds [seconds]]
// With GALLIUM_HUD=fps GALLIUM_HUD_DUMP_DIR=DIR, llvmpipe writes the frames
// per second it saw to DIR/fps once a second, an outside check on these;
// the rounds mix both kinds of frame within a second, so give some seconds
// of play alone at the end, whose rate the HUD's last lines should match.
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

using Clock = std::chrono::steady_clock;

const int FRAMES_PER_ROUND = 60;

double Ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void PumpMessages() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// One pass of the game's loop on the real clock, as RunFrameLoop makes it.
void GameFrame(CGame* pGame) {
    PumpMessages();
    pGame->fCurrentTick = static_cast<float>(GetTickCount());
    pGame->fElapsedMs = pGame->fCurrentTick - pGame->fLastTick;
    pGame->fDeltaTime = pGame->fElapsedMs / 1000;
    pGame->Update();
    pGame->Render();
    pGame->fLastTick = pGame->fCurrentTick;
}

// Keeps the run in play at its hardest: five enemies out, the player never
// out of lives, the tank driving and turning, the turret sweeping.
void Steer(CGame* pGame, int nFrame, bool* pbTurning) {
    if (GetGameState() != STATE_PLAYING) SetGameState(STATE_PLAYING);
    if (pGame->nActiveEnemies != ENEMY_TANK_COUNT) {
        pGame->nActiveEnemies = ENEMY_TANK_COUNT;
        pGame->ActivateEnemies();
    }
    if (g_pPlayerTank) g_pPlayerTank->nLives = PLAYER_LIVES;
    const bool bTurn = (nFrame / 90) % 4 == 0;
    if (bTurn && !*pbTurning) pt::PressKey('A');
    if (!bTurn && *pbTurning) pt::ReleaseKey('A');
    *pbTurning = bTurn;
    pt::MoveMouse(3, (nFrame / 200) % 2 ? 1 : -1);
}

}  // namespace

int main(int argc, char** argv) {
    const int nRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int nPlaySeconds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::current_path(TREADMOOR_RUN_DIR);

    // ---- start-up to the first menu frame
    const Clock::time_point tStart = Clock::now();
    if (!InitialiseWindow(GetModuleHandleA(nullptr)) || !g_pMouseManager->Init(g_hInstance, g_hWnd)) {
        std::fprintf(stderr, "game_frame: no window (is DISPLAY set?)\n");
        return 1;
    }
    const Clock::time_point tWindow = Clock::now();
    if (!g_pDirectXManager->Init(g_hWnd)) {
        std::fprintf(stderr, "game_frame: no OpenGL Direct3D device\n");
        return 1;
    }
    const Clock::time_point tDevice = Clock::now();
    CGame* pGame = new CGame();
    if (!pGame->Load(g_hWnd)) {
        std::fprintf(stderr, "game_frame: the game did not load from %s\n", TREADMOOR_RUN_DIR);
        return 1;
    }
    const Clock::time_point tLoad = Clock::now();
    pGame->fLastTick = static_cast<float>(GetTickCount());
    GameFrame(pGame);
    const Clock::time_point tFirstFrame = Clock::now();

    // ---- into play: G from the menu, then the get-ready countdown on the real clock
    pt::PressKey('G');
    GameFrame(pGame);
    pt::ReleaseKey('G');
    for (int i = 0; i < 10 && GetGameState() != STATE_PLAYING; i++) GameFrame(pGame);
    if (GetGameState() != STATE_PLAYING) {
        std::fprintf(stderr, "game_frame: the game did not reach play\n");
        return 1;
    }
    pt::PressKey('W');
    pt::SetMouseButton(0, true);
    int nFrame = 0;
    bool bTurning = false;
    const Clock::time_point tCountdown = Clock::now();
    while (!g_bPlayStarted && Ms(tCountdown, Clock::now()) < 20000) {
        Steer(pGame, nFrame++, &bTurning);
        GameFrame(pGame);
    }
    if (!g_bPlayStarted) {
        std::fprintf(stderr, "game_frame: the get-ready countdown did not end\n");
        return 1;
    }
    for (int i = 0; i < 30; i++) {  // warm up: first shots, first effects
        Steer(pGame, nFrame++, &bTurning);
        GameFrame(pGame);
    }

    // ---- rounds of clear-only frames and frames of play, taking turns
    std::vector<double> vecClear, vecPlay, vecRatio;
    for (int r = 0; r < nRounds; r++) {
        std::vector<double> vecRoundClear, vecRoundPlay;
        for (int i = 0; i < FRAMES_PER_ROUND; i++) {
            const Clock::time_point t0 = Clock::now();
            g_pDirectXManager->BeginFrame();
            g_pDirectXManager->EndFrame();
            vecRoundClear.push_back(Ms(t0, Clock::now()));
        }
        // The clear frames are no time of play: the game's clock skips them.
        pGame->fLastTick = static_cast<float>(GetTickCount());
        for (int i = 0; i < FRAMES_PER_ROUND; i++) {
            Steer(pGame, nFrame++, &bTurning);
            const Clock::time_point t0 = Clock::now();
            GameFrame(pGame);
            vecRoundPlay.push_back(Ms(t0, Clock::now()));
        }
        vecRatio.push_back(Percentile(vecRoundPlay, 0.5) / Percentile(vecRoundClear, 0.5));
        vecClear.insert(vecClear.end(), vecRoundClear.begin(), vecRoundClear.end());
        vecPlay.insert(vecPlay.end(), vecRoundPlay.begin(), vecRoundPlay.end());
    }

    std::printf("game_frame: OpenGL device, 1024x768, %d rounds of %d frames of each kind\n", nRounds,
                FRAMES_PER_ROUND);
    std::printf("  start-up to the first menu frame: %8.1f ms (window and mouse %.1f, device %.1f, Load %.1f, "
                "first frame %.1f)\n",
                Ms(tStart, tFirstFrame), Ms(tStart, tWindow), Ms(tWindow, tDevice), Ms(tDevice, tLoad),
                Ms(tLoad, tFirstFrame));
    std::printf("  clear + present:        median %7.3f ms   p95 %7.3f ms per frame\n", Percentile(vecClear, 0.5),
                Percentile(vecClear, 0.95));
    std::printf("  frame of play:          median %7.3f ms   p95 %7.3f ms per frame (%.0f fps)\n",
                Percentile(vecPlay, 0.5), Percentile(vecPlay, 0.95), 1000.0 / Percentile(vecPlay, 0.5));
    std::printf("  ratio play / clear:     %7.2f (median of the rounds' ratios; %.2f to %.2f)\n",
                Percentile(vecRatio, 0.5), Percentile(vecRatio, 0.0), Percentile(vecRatio, 1.0));
    std::printf("  in play: %d enemy tanks out, %zu scene objects, score %d\n", pGame->nActiveEnemies,
                pGame->vecGameObjects.size(), g_pPlayerTank ? g_pPlayerTank->nScore : 0);

    if (nPlaySeconds > 0) {
        pGame->fLastTick = static_cast<float>(GetTickCount());
        int nPlayFrames = 0;
        const Clock::time_point t0 = Clock::now();
        while (Ms(t0, Clock::now()) < 1000.0 * nPlaySeconds) {
            Steer(pGame, nFrame++, &bTurning);
            GameFrame(pGame);
            nPlayFrames++;
        }
        std::printf("  play alone for %d s:    %.1f fps\n", nPlaySeconds, nPlayFrames * 1000.0 / Ms(t0, Clock::now()));
    }

    pt::ReleaseKey('W');
    pt::SetMouseButton(0, false);
    pGame->Shutdown();
    delete pGame;
    g_pMouseManager->Release();
    return 0;
}
