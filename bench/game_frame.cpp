// The whole game's frame on the OpenGL device in a real window, in one run:
//   start-up: window and mouse, the device, Load, and the first menu frame;
//   the floor: a plain clear and swap straight into the window, no
//     framebuffer object, in the device's own context;
//   the device's clear and present (BeginFrame and EndFrame);
//   a full frame of play (Update and Render) after the get-ready countdown,
//     five enemy tanks chasing, the player driving with W held, turning now
//     and then, sweeping the turret and holding the fire button;
//   the same frame with every clear, draw and copy cut to one pixel, which
//     leaves the draw path's own cost without the fill;
//   the main thread's CPU time per frame of play and per floor frame, and
//     the resident memory at the start of play.
// The kinds of frame take turns in rounds, so a noisy machine shifts them
// alike; each ratio is taken per round and its median reported. The last
// lines are one figure each, "name value", for scripts. Run:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench_game_frame [rounds [seconds]]
// With GALLIUM_HUD=fps GALLIUM_HUD_DUMP_DIR=DIR, llvmpipe writes the frames
// per second it saw to DIR/fps once a second, an outside check on these;
// the rounds mix the kinds of frame within a second, so give some seconds
// of play alone at the end, whose rate the HUD's last lines should match.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "game/GameState.h"
#include "platform/testing.h"
#include "shell/Colours.h"
#include "shell/MouseManager.h"
#include "shell/WinMain.h"
#include "window.h"

// After the Windows types, which name APIENTRY as the GL headers accept.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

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

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The floor: what any program pays to clear the window and show it, drawn
// in the device's context straight into the window's own framebuffer. The
// device's bindings and switches are put back as they were.
class CFloor {
public:
    bool Init() {
        m_pWindow = SDL_GL_GetCurrentWindow();
        m_BindFramebuffer =
            reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        return m_pWindow && m_BindFramebuffer;
    }
    void Frame() {
        GLint framebuffer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        m_BindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SDL_GL_SwapWindow(m_pWindow);
        m_BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
        if (scissor) glEnable(GL_SCISSOR_TEST);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }

private:
    SDL_Window* m_pWindow = nullptr;
    PFNGLBINDFRAMEBUFFERPROC m_BindFramebuffer = nullptr;
};

// One pass of the game's loop on the real clock, as RunFrameLoop makes it;
// a closed window ends the run.
void GameFrame(CGame* pGame) {
    bench::PumpMessages(g_hWnd, "game_frame");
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

    const double fRssMb = ResidentMb();
    CFloor floor;
    if (!floor.Init()) {
        std::fprintf(stderr, "game_frame: no OpenGL context to take the floor in\n");
        return 1;
    }

    // ---- rounds of floor, clear-only, play and one-pixel play frames, taking turns
    enum { FLOOR, PRESENT, PLAY, NOFILL, KINDS };
    std::vector<double> vecAll[KINDS], vecRatio[KINDS], vecCpu, vecFloorCpu;
    auto playFrame = [&](std::vector<double>* pRound, bool bCpu) {
        Steer(pGame, nFrame++, &bTurning);
        const double fCpu0 = ThreadCpuMs();
        const Clock::time_point t0 = Clock::now();
        GameFrame(pGame);
        pRound->push_back(Ms(t0, Clock::now()));
        if (bCpu) vecCpu.push_back(ThreadCpuMs() - fCpu0);
    };
    for (int r = 0; r < nRounds; r++) {
        std::vector<double> vecRound[KINDS];
        for (int i = 0; i < FRAMES_PER_ROUND; i++) {
            const double fCpu0 = ThreadCpuMs();
            const Clock::time_point t0 = Clock::now();
            floor.Frame();
            vecRound[FLOOR].push_back(Ms(t0, Clock::now()));
            vecFloorCpu.push_back(ThreadCpuMs() - fCpu0);
        }
        for (int i = 0; i < FRAMES_PER_ROUND; i++) {
            const Clock::time_point t0 = Clock::now();
            g_pDirectXManager->BeginFrame();
            g_pDirectXManager->EndFrame();
            vecRound[PRESENT].push_back(Ms(t0, Clock::now()));
        }
        // The frames that are not play are no time of play: the game's clock skips them.
        pGame->fLastTick = static_cast<float>(GetTickCount());
        for (int i = 0; i < FRAMES_PER_ROUND; i++) playFrame(&vecRound[PLAY], true);
        pt::ClipGlToOnePixel(true);
        for (int i = 0; i < FRAMES_PER_ROUND; i++) playFrame(&vecRound[NOFILL], false);
        pt::ClipGlToOnePixel(false);
        const double fFloor = Percentile(vecRound[FLOOR], 0.5);
        for (int k = 0; k < KINDS; k++) {
            vecRatio[k].push_back(Percentile(vecRound[k], 0.5) / fFloor);
            vecAll[k].insert(vecAll[k].end(), vecRound[k].begin(), vecRound[k].end());
        }
    }

    const char* szKind[KINDS] = {"floor (clear + swap)", "device clear + present", "frame of play",
                                 "play, one-pixel fill"};
    std::printf("game_frame: OpenGL device, %s, %d rounds of %d frames of each kind\n",
                bench::DrawnSize(g_pDirectXManager->GetDevice()).c_str(), nRounds, FRAMES_PER_ROUND);
    const double fStartup = Ms(tStart, tFirstFrame);
    std::printf("  start-up to the first menu frame: %8.1f ms (window and mouse %.1f, device %.1f, Load %.1f, "
                "first frame %.1f)\n",
                fStartup, Ms(tStart, tWindow), Ms(tWindow, tDevice), Ms(tDevice, tLoad), Ms(tLoad, tFirstFrame));
    for (int k = 0; k < KINDS; k++) {
        std::printf("  %-24s median %7.3f ms  p95 %7.3f ms  x floor %5.2f (rounds %.2f to %.2f)\n", szKind[k],
                    Percentile(vecAll[k], 0.5), Percentile(vecAll[k], 0.95), Percentile(vecRatio[k], 0.5),
                    Percentile(vecRatio[k], 0.0), Percentile(vecRatio[k], 1.0));
    }
    std::printf("  main thread CPU per frame of play: median %.3f ms  p95 %.3f ms\n", Percentile(vecCpu, 0.5),
                Percentile(vecCpu, 0.95));
    // Showing a frame at all costs the main thread too: llvmpipe wakes its
    // rasterizer threads at each swap.
    std::printf("  main thread CPU per floor frame:   median %.3f ms  p95 %.3f ms\n", Percentile(vecFloorCpu, 0.5),
                Percentile(vecFloorCpu, 0.95));
    std::printf("  resident memory at the start of play: %.1f MB\n", fRssMb);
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

    std::printf("play/floor %.2f\n", Percentile(vecRatio[PLAY], 0.5));
    std::printf("nofill/floor %.2f\n", Percentile(vecRatio[NOFILL], 0.5));
    std::printf("present/floor %.2f\n", Percentile(vecRatio[PRESENT], 0.5));
    std::printf("mainthread_ms %.2f\n", Percentile(vecCpu, 0.5));
    std::printf("floor_mainthread_ms %.2f\n", Percentile(vecFloorCpu, 0.5));
    std::printf("startup_ms %.0f\n", fStartup);
    std::printf("rss_mb %.0f\n", fRssMb);
    std::fflush(stdout);

    pt::ReleaseKey('W');
    pt::SetMouseButton(0, false);
    pGame->Shutdown();
    delete pGame;
    g_pMouseManager->Release();
    return 0;
}
