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
#include "render/Terrain.h"
#include "render/XMesh.h"
#include "overlays/Hud.h"
#include "overlays/MiniMap.h"

namespace {

using gametest::LoadedGameTest;
namespace pt = platform::testing;

// Renders single frames of a loaded game and judges them by what the null device recorded: clears,
// copies to the back buffer, draws and the render states each draw was made with. The tests render
// through RenderIn, which sets the game state and returns the counts of one frame. Those about
// play call StartPlaying first, because RenderIn sets nothing but the state variable. Play frames
// are then split into passes by what each draw reads from, and checked for order and states. The
// last tests follow values that rendering itself changes, the dust colour and the fire timers.
class RenderTest : public LoadedGameTest {
protected:
    // The draws of one rendered frame in a state, and the pictures copied to the back buffer.
    struct Frame {
        unsigned draws;
        size_t copies;
        // Zero when the frame made no clear at all, which reads the same as a clear to 0.
        D3DCOLOR firstClear;
    };
    // Clears and copies pile up in the record across frames, so their sizes are taken before the
    // render. With 5 clears already recorded, this frame's first is clears[5]. The draw list is
    // used whole, as it holds the last frame alone.
    Frame RenderIn(int nState) {
        g_nGameState = nState;
        const size_t nClears = pt::NullDeviceRecord().clears.size();
        const size_t nCopies = pt::NullDeviceRecord().copies.size();
        game.Render();
        const auto& rec = pt::NullDeviceRecord();
        return {static_cast<unsigned>(rec.lastFrameDraws.size()), rec.copies.size() - nCopies,
                rec.clears.size() > nClears ? rec.clears[nClears].colour : 0u};
    }
    // Marks play as begun and the get-ready phase as done. Call it before RenderIn(STATE_PLAYING),
    // which touches none of these flags.
    void StartPlaying() {
        SetGameState(STATE_PLAYING);
        SetInputMode(INPUT_MODE_PLAYING);
        g_bPlayStarted = true;
        g_bRestartGetReady = false;
        g_bGetReadyDone = true;
    }
    // Reads the state as it stands now, after the frame. For the state during a given draw, use
    // the snapshot kept in that draw's record.
    DWORD RenderState(D3DRENDERSTATETYPE state) {
        return pt::NullDeviceRecord().state.renderStates[state];
    }
};

struct StateFrameCase {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and a
    // valid googletest name.
    const char* name;
    int state;
    // How many copies to the back buffer the frame must make.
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
    // Guards the comparisons below: with no draws at all, the skybox check would pass as 0 == 0.
    ASSERT_GT(nAll, 37u);

    game.pSkyBox->bActive = false;
    EXPECT_EQ(RenderIn(STATE_PLAYING).draws, nAll) << "the skybox is drawn whether active or not";

    // The skybox stays inactive here, but nAll is still the right baseline because the count did
    // not change. The check asks for fewer draws, not one fewer, since a mesh is drawn once per
    // material.
    g_vecFlags[0]->bActive = false;
    const unsigned nWithoutFlag = RenderIn(STATE_PLAYING).draws;
    EXPECT_LT(nWithoutFlag, nAll);
}

// Looks at what is left after the whole frame. Fog ends up on although the overlay draws are made
// with it off, so it must be switched back after them. The source blend left here is the one the
// next frame's particles are drawn with.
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

// What each draw of a frame of play is, told apart by what it draws from.
enum class Pass { SceneObject, Terrain, Particles, Sky, Overlay };

// Indexed by the enum's value, so the names must stay in the order of Pass.
const char* PassName(Pass p) {
    static const char* const names[] = {"scene object", "terrain", "particles", "sky", "overlay"};
    return names[static_cast<int>(p)];
}

// The render states a draw of each pass must be made with.
struct PassStates {
    Pass pass;
    DWORD zEnable, zWrite, fog, lighting, alphaBlend, pointSprite;
};

// Overlay has no row, so the table loop checks nothing for it; its fog and lighting are checked
// separately in the test.
const PassStates PASS_STATES[] = {
    {Pass::SceneObject, D3DZB_TRUE, TRUE, TRUE, TRUE, FALSE, FALSE},
    {Pass::Terrain, D3DZB_TRUE, TRUE, TRUE, FALSE, FALSE, FALSE},
    // Additive: the depth test stays on, but the points write no depth.
    {Pass::Particles, D3DZB_TRUE, FALSE, FALSE, FALSE, TRUE, TRUE},
    {Pass::Sky, D3DZB_TRUE, TRUE, TRUE, FALSE, FALSE, FALSE},
};

TEST_F(RenderTest, EachPassOfPlayDrawsWithItsOwnStatesInItsOwnTurn) {
    StartPlaying();
    // Effects with live particles: a muzzle flash, a ground burst and the dust.
    game.AddFireParticles(D3DXVECTOR3(0, 30, 0));
    game.AddFloorParticles(D3DXVECTOR3(10, 30, 0));
    game.AddWheelParticles(D3DXVECTOR3(20, 30, 0));
    for (auto* pList : {&game.vecFireParticles, &game.vecFloorParticles, &game.vecWheelParticles})
        for (CParticleSystem* p : *pList) p->Update(0.1f);

    IDirect3DVertexBuffer9* pSkyVertices = nullptr;
    ASSERT_EQ(game.pSkyBox->pMesh->pD3DXMesh->GetVertexBuffer(&pSkyVertices), D3D_OK);
    // GetVertexBuffer added a reference, which is given back here. The mesh still holds the
    // buffer, so the pointer stays good for comparing.
    pSkyVertices->Release();  // only its identity is wanted
    // The order of the tests decides the pass: point lists and pretransformed vertices are
    // recognised before the stream is looked at. Whatever matches nothing counts as a scene
    // object, so an unknown draw made late in the frame fails the order check.
    auto PassOf = [&](const pt::D3D9DrawRecord& d) {
        if (d.type == D3DPT_POINTLIST) return Pass::Particles;
        if (d.state.fvf & D3DFVF_XYZRHW) return Pass::Overlay;
        if (d.state.stream0 == g_pTerrain->pVertexBuffer) return Pass::Terrain;
        if (d.state.stream0 == pSkyVertices) return Pass::Sky;
        return Pass::SceneObject;
    };

    // Whatever an earlier frame left, each pass sets its own states.
    IDirect3DDevice9* pDevice = g_pDirectXManager->GetDevice();
    // These five values are the opposite of the scene object row, so a pass that relied on
    // inherited states would fail in the first frame. The second frame starts from what the first
    // one left.
    pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (int frame = 0; frame < 2; frame++) {
        SCOPED_TRACE(frame == 0 ? "first frame of play" : "second frame of play");
        RenderIn(STATE_PLAYING);
        const auto& draws = pt::NullDeviceRecord().lastFrameDraws;
        // One slot per value of Pass; a new pass needs a larger array.
        int seen[5] = {};
        bool bMarkerDrawn = false;
        bool bEnergyBarDrawn = false;
        Pass last = Pass::SceneObject;
        for (size_t i = 0; i < draws.size(); i++) {
            const pt::D3D9DrawRecord& d = draws[i];
            const Pass pass = PassOf(d);
            seen[static_cast<int>(pass)]++;
            // Passes may repeat but not go back: terrain (1) after particles (2) fails. Since last
            // then follows the stray draw, one misplaced draw is reported once and not for the
            // rest of the frame.
            EXPECT_GE(static_cast<int>(pass), static_cast<int>(last))
                << "draw " << i << " (" << PassName(pass) << ") comes after the " << PassName(last);
            last = pass;
            const DWORD* rs = d.state.renderStates;
            for (const PassStates& e : PASS_STATES) {
                if (e.pass != pass) continue;
                EXPECT_EQ(rs[D3DRS_ZENABLE], e.zEnable) << "draw " << i << ", " << PassName(pass);
                EXPECT_EQ(rs[D3DRS_ZWRITEENABLE], e.zWrite) << "draw " << i << ", " << PassName(pass);
                EXPECT_EQ(rs[D3DRS_FOGENABLE], e.fog) << "draw " << i << ", " << PassName(pass);
                EXPECT_EQ(rs[D3DRS_LIGHTING], e.lighting) << "draw " << i << ", " << PassName(pass);
                EXPECT_EQ(rs[D3DRS_ALPHABLENDENABLE], e.alphaBlend) << "draw " << i << ", " << PassName(pass);
                EXPECT_EQ(rs[D3DRS_POINTSPRITEENABLE], e.pointSprite) << "draw " << i << ", " << PassName(pass);
            }
            if (pass == Pass::Particles) {
                EXPECT_EQ(rs[D3DRS_DESTBLEND], static_cast<DWORD>(D3DBLEND_ONE)) << "draw " << i;
                // The source factor is the one the last frame of play left.
                if (frame == 1) {
                    EXPECT_EQ(rs[D3DRS_SRCBLEND], static_cast<DWORD>(D3DBLEND_SRCALPHA)) << "draw " << i;
                }
            }
            if (pass == Pass::Overlay) {
                // The minimap, the bars and the text lie over the finished scene.
                EXPECT_EQ(rs[D3DRS_FOGENABLE], static_cast<DWORD>(FALSE)) << "draw " << i;
                EXPECT_EQ(rs[D3DRS_LIGHTING], static_cast<DWORD>(FALSE)) << "draw " << i;
                // One matching overlay draw is enough, so the flags gather over the frame and are
                // checked after the loop.
                bMarkerDrawn |= d.state.textures[0] == g_pPlayerMarkerTexture;
                bEnergyBarDrawn |= d.state.textures[0] == g_pEnergyBarTexture;
            }
        }
        EXPECT_GT(seen[static_cast<int>(Pass::SceneObject)], 30);
        EXPECT_EQ(seen[static_cast<int>(Pass::Terrain)], 1);
        // One point list for each of the three effects added above.
        EXPECT_EQ(seen[static_cast<int>(Pass::Particles)], 3);
        EXPECT_GT(seen[static_cast<int>(Pass::Sky)], 0);
        EXPECT_TRUE(bMarkerDrawn) << "the minimap's player marker is drawn over the scene";
        EXPECT_TRUE(bEnergyBarDrawn) << "the HUD's energy bar is drawn over the scene";
    }
}

// No Update runs between the frames, so the colour change comes from Render reading the throttle.
// The same two systems are checked both times: green goes from 0.5 to 1 once the throttle is back
// at 0.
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

// Three steps of 600 ms make 1800 ms, past the one second asked for, while a single step would
// fall short. A state outside play is used to show that the timers do not depend on it.
TEST_F(RenderTest, EveryFrameAdvancesTheFireRateTimersInAnyState) {
    for (int i = 0; i < 3; i++) {
        pt::AdvanceFakeClockMs(600);
        RenderIn(STATE_SCORES);
    }
    EXPECT_GE(game.playerFireTimer.GetSeconds(), 1);
    // Both timers went through the same frames, so they must read the same.
    EXPECT_EQ(game.aiMenFireTimers[3].GetSeconds(), game.playerFireTimer.GetSeconds());
}

}  // namespace
