// The play driver shared by the benchmarks that play on the fake clock: a
// game on the null device in a headless window (or on the OpenGL device in a
// real one), loaded from the run folder and driven as a player would, one
// frame at a time.
#pragma once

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
#include "window.h"

namespace benchplay {

namespace pt = platform::testing;

const int FRAME_MS = 16;

// Drives the loaded game as a player would, one frame at a time, the way
// RunFrameLoop does: messages first, then the frame times, Update, Render.
// A closed window ends the run there, which szName names on stderr.
class CPlayDriver {
public:
    CPlayDriver(CGame* pGame, const char* szName) : m_pGame(pGame), m_szName(szName) {}

    // Returns the wall-clock milliseconds of the frame's Update and Render.
    double Frame(bool bTimeUpdate = false) {
        bench::PumpMessages(g_hWnd, m_szName);
        if (GetGameState() == STATE_PLAYING) Steer();
        pt::AdvanceFakeClockMs(FRAME_MS);
        m_pGame->fCurrentTick = static_cast<float>(GetTickCount());
        m_pGame->fElapsedMs = m_pGame->fCurrentTick - m_pGame->fLastTick;
        m_pGame->fDeltaTime = m_pGame->fElapsedMs / 1000;
        const auto t0 = std::chrono::steady_clock::now();
        m_pGame->Update();
        const auto t1 = std::chrono::steady_clock::now();
        m_pGame->Render();
        const auto t2 = std::chrono::steady_clock::now();
        m_pGame->fLastTick = m_pGame->fCurrentTick;
        if (bTimeUpdate) m_vecUpdateUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        m_nFrame++;
        return std::chrono::duration<double, std::milli>(t2 - t0).count();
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
    const char* m_szName;
    int m_nFrame = 0;
    int m_nLeftPlay = 0;
    bool m_bTurning = false;
    std::vector<double> m_vecUpdateUs;
};

// The window, the mouse, the device and the loaded game, as WinMain would
// have them, on the fake clock: the null device in a headless window, or the
// OpenGL device in a real window (which needs a display). Null (after saying
// why, as szName) when one fails.
inline CGame* StartGame(const char* szName, bool bNullDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::filesystem::current_path(TREADMOOR_RUN_DIR);
    pt::ResetWin32();
    pt::ResetD3D9();
    pt::UseNullDevice(bNullDevice);
    pt::UseHeadlessWindows(bNullDevice);
    pt::UseFakeClock(true);
    pt::SetFakeTimeMicroseconds(1'000'000);
    pt::CaptureDialogs(true);
    if (!InitialiseWindow(GetModuleHandleA(nullptr)) || !g_pMouseManager->Init(g_hInstance, g_hWnd) ||
        !g_pDirectXManager->Init(g_hWnd)) {
        std::fprintf(stderr, "%s: no window, mouse or %s device\n", szName, bNullDevice ? "null" : "OpenGL");
        return nullptr;
    }
    CGame* pGame = new CGame();
    if (!pGame->Load(g_hWnd)) {
        std::fprintf(stderr, "%s: the game did not load from %s\n", szName, TREADMOOR_RUN_DIR);
        delete pGame;
        return nullptr;
    }
    return pGame;
}

inline CGame* StartHeadlessGame(const char* szName) { return StartGame(szName, true); }

}  // namespace benchplay
