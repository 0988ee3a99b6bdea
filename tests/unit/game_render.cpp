// The frame render: what each state's frame holds, the play pass's objects
// and the states it leaves, the wheel dust's colour, and the timers.
#include <gtest/gtest.h>

#include "entities/PlayerTank.h"
#include "entities/SkyBox.h"
#include "entities/StaticMesh.h"
#include "game/Controls.h"
#include "game/Screens.h"
#include "game_core_fixture.h"
#include "render/ParticleSystem.h"

namespace {

using gametest::LoadedGameTest;
namespace pt = platform::testing;

class RenderTest : public LoadedGameTest {
protected:
    // The draws of one rendered frame in a state, and the pictures copied to the back buffer.
    struct Frame {
        unsigned draws;
        size_t copies;
        D3DCOLOR firstClear;
    };
    Frame RenderIn(int nState) {
        g_nGameState = nState;
        const size_t nClears = pt::NullDeviceRecord().clears.size();
        const size_t nCopies = pt::NullDeviceRecord().copies.size();
        game.Render();
        const auto& rec = pt::NullDeviceRecord();
        return {static_cast<unsigned>(rec.lastFrameDraws.size()), rec.copies.size() - nCopies,
                rec.clears.size() > nClears ? rec.clears[nClears].colour : 0u};
    }
    void StartPlaying() {
        SetGameState(STATE_PLAYING);
        SetInputMode(INPUT_MODE_PLAYING);
        g_bPlayStarted = true;
        g_bRestartGetReady = false;
        g_bGetReadyDone = true;
    }
    DWORD RenderState(D3DRENDERSTATETYPE state) {
        return pt::NullDeviceRecord().state.renderStates[state];
    }
};

struct StateFrameCase {
    const char* name;
    int state;
    size_t pictures;
};

class StateFrames : public RenderTest, public ::testing::WithParamInterface<StateFrameCase> {};

TEST_P(StateFrames, AreTheGreyClearAndTheirPictureWithNoSceneDrawn) {
    const Frame f = RenderIn(GetParam().state);
    EXPECT_EQ(f.firstClear, 0xff373737u);
    EXPECT_EQ(f.copies, GetParam().pictures);
    EXPECT_EQ(f.draws, 0u) << "no scene object, terrain or HUD outside play";
}

INSTANTIATE_TEST_SUITE_P(Table, StateFrames,
                         ::testing::Values(StateFrameCase{"Menu", STATE_MENU, 1},
                                           StateFrameCase{"Instructions", STATE_INSTRUCTIONS, 1},
                                           StateFrameCase{"Controls", STATE_CONTROLS, 1},
                                           StateFrameCase{"ExitConfirm", STATE_EXIT_CONFIRM, 1},
                                           StateFrameCase{"GameOver", STATE_GAME_OVER, 1},
                                           // This state has no picture: only the grey shows.
                                           StateFrameCase{"HighScoreCheck", STATE_HIGH_SCORE_CHECK, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, PlayDrawsActiveObjectsOnlyButTheSkyboxAlways) {
    StartPlaying();
    const unsigned nAll = RenderIn(STATE_PLAYING).draws;
    ASSERT_GT(nAll, 37u);

    game.pSkyBox->bActive = false;
    EXPECT_EQ(RenderIn(STATE_PLAYING).draws, nAll) << "the skybox is drawn whether active or not";

    g_vecFlags[0]->bActive = false;
    const unsigned nWithoutFlag = RenderIn(STATE_PLAYING).draws;
    EXPECT_LT(nWithoutFlag, nAll);
}

TEST_F(RenderTest, ThePlayPassLeavesItsClosingStatesBehind) {
    StartPlaying();
    RenderIn(STATE_PLAYING);
    EXPECT_EQ(RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(RenderState(D3DRS_FOGENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(RenderState(D3DRS_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(pt::NullDeviceRecord().state.stageStates[0][D3DTSS_ALPHAOP],
              static_cast<DWORD>(D3DTOP_BLENDDIFFUSEALPHA));
    // The play pass clears once more, to black.
    EXPECT_EQ(pt::NullDeviceRecord().clears.back().colour, 0u);
}

TEST_F(RenderTest, WheelDustTurnsOrangeWhileDrivingAndWhiteWhenIdle) {
    StartPlaying();
    game.AddWheelParticles(D3DXVECTOR3(0, 0, 0));
    game.AddWheelParticles(D3DXVECTOR3(1, 0, 0));
    g_pPlayerTank->fThrottle = 1;
    RenderIn(STATE_PLAYING);
    for (CParticleSystem* p : game.vecWheelParticles) {
        EXPECT_FLOAT_EQ(p->clrColour.g, 0.5f);
        EXPECT_FLOAT_EQ(p->clrColour.b, 0.0f);
    }
    g_pPlayerTank->fThrottle = 0;
    RenderIn(STATE_PLAYING);
    for (CParticleSystem* p : game.vecWheelParticles) {
        EXPECT_FLOAT_EQ(p->clrColour.g, 1.0f);
        EXPECT_FLOAT_EQ(p->clrColour.a, 0.5f);
    }
}

TEST_F(RenderTest, EveryFrameAdvancesTheFireRateTimersInAnyState) {
    for (int i = 0; i < 3; i++) {
        pt::AdvanceFakeClockMs(600);
        RenderIn(STATE_SCORES);
    }
    EXPECT_GE(game.playerFireTimer.GetSeconds(), 1);
    EXPECT_EQ(game.aiMenFireTimers[3].GetSeconds(), game.playerFireTimer.GetSeconds());
}

}  // namespace
