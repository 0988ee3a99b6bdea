// Shared set-up for the game-core tests: the generated assets of the run
// folder as the working folder, a headless window, the device manager on the
// null device and the fake clock; and a game that has been loaded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "game/Game.h"
#include "game/GameState.h"
#include "overlays/HudText.h"
#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "support/run_folder.h"
#include "shell/Colours.h"
#include "shell/WinMain.h"

namespace gametest {

namespace pt = platform::testing;

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tol
                                         << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

class GameCoreTest : public testsupport::RunFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(TREADMOOR_RUN_DIR) / "tankBody.X"))
            << "the asset tool has not written the game's files into " << TREADMOOR_RUN_DIR;
        RunFolderTest::SetUp();
        pt::SetFakeTimeMicroseconds(1'000'000);
        ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(g_pDirectXManager->Init(g_hWnd));
    }
    void TearDown() override {
        // A game's Shutdown gives back the fonts; a test without one does here.
        ReleaseFonts();
        g_pDirectXManager->Release();
        RunFolderTest::TearDown();
    }
};

// A game whose Load has run; Shutdown runs at the end unless the test ran it.
class LoadedGameTest : public GameCoreTest {
protected:
    void SetUp() override {
        GameCoreTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(game.Load(g_hWnd));
        loaded = true;
    }
    void TearDown() override {
        if (loaded) game.Shutdown();
        GameCoreTest::TearDown();
    }
    void Shutdown() {
        game.Shutdown();
        loaded = false;
    }

    CGame game;
    bool loaded = false;
};

}  // namespace gametest
