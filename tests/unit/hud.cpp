// The energy bar and lives on the null device with the game's pictures: the
// sprites' set-up, the bar cut to the health, the frame around it, the life
// icons shown, the drawing order, and the back buffer given back each frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/PlayerTank.h"
#include "game/Game.h"
#include "overlays/Hud.h"
#include "overlays_fixture.h"

namespace {

using namespace ovtest;

// Puts a tank with full health and full lives behind g_pPlayerTank, so a test changes only the
// value it is about. The HUD keeps its textures and sprites in globals, which is why the teardown
// has to empty them as well as the device.
class HudTest : public OverlayTest {
protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function, so it has to be
        // asked for here before anything relies on the device.
        if (HasFatalFailure()) return;
        tank.fHealth = 100.0f;
        tank.nLives = PLAYER_LIVES;
        g_pPlayerTank = &tank;
        // Taken before InitialiseHud runs, so a test can count the HUD's own textures as a
        // difference from this number.
        baseTextures = Record().liveTextures;
    }
    void TearDown() override {
        // The tank is a member of the fixture and dies with it, so the global must not keep its
        // address.
        g_pPlayerTank = nullptr;
        // What the game's shutdown does; then every sprite starts afresh for the next test.
        ReleaseHud();
        ResetSprite(g_energyBarSprite);
        ResetSprite(g_energyBarBackgroundSprite);
        ResetSprite(g_energyBarFrontSprite);
        for (CSprite& s : g_lifeSprites) ResetSprite(s);
        EXPECT_EQ(g_pEnergyBarTexture, nullptr);
        OverlayTest::TearDown();
        EXPECT_EQ(Record().liveDevices, 0u) << "no sprite keeps the device alive";
    }

    // One frame of the HUD bars: the quads drawn.
    std::vector<Quad> Frame() {
        // Draws are recorded across the whole test, so the count before the call marks where this
        // frame's quads begin.
        const size_t before = Draws();
        RenderHud();
        return QuadsSince(before);
    }

    // Compares screen edges, not a size: a picture 200 wide drawn at x = 412 has its right edge at
    // 612.
    static void ExpectBox(const Quad& q, float left, float top, float right, float bottom) {
        EXPECT_FLOAT_EQ(q.left, left);
        EXPECT_FLOAT_EQ(q.top, top);
        EXPECT_FLOAT_EQ(q.right, right);
        EXPECT_FLOAT_EQ(q.bottom, bottom);
    }

    CPlayerTank tank;
    unsigned baseTextures = 0;
};

TEST_F(HudTest, SetUpGivesEachSpriteItsOwnKeyedPictureAndRectangle) {
    // Keys left other than black by anything earlier are set again.
    g_dwHudColourKey = 0xff00ff00;
    for (CSprite* p : {&g_energyBarSprite, &g_energyBarBackgroundSprite, &g_energyBarFrontSprite,
                       &g_lifeSprites[0], &g_lifeSprites[1], &g_lifeSprites[2]})
        p->dwColourKey = 0xff00ff00;
    InitialiseHud();
    EXPECT_EQ(g_dwHudColourKey, 0xff000000u);
    EXPECT_EQ(Record().liveTextures, baseTextures + 6) << "the bar, its background, its frame, three lives";
    // The sprite is held by reference but the texture pointer is copied, so the table below has to
    // be built after InitialiseHud; built earlier, it would hold the pointers from before the
    // textures were loaded.
    struct Expected {
        CSprite& sprite;
        IDirect3DTexture9* pTexture;
        RECT rect;
        UINT textureWidth;
    };
    // The rectangle is the picture's own size, while the texture behind it is the next power of
    // two wide: 200 gives 256, 260 gives 512 and 60 gives 64.
    const Expected expected[] = {
        {g_energyBarSprite, g_pEnergyBarTexture, {0, 0, 200, 20}, 256},
        {g_energyBarBackgroundSprite, g_pEnergyBarBackgroundTexture, {0, 0, 200, 20}, 256},
        {g_energyBarFrontSprite, g_pEnergyBarFrontTexture, {0, 0, 260, 32}, 512},
        {g_lifeSprites[0], g_pLifeTextures[0], {0, 0, 60, 31}, 64},
        {g_lifeSprites[1], g_pLifeTextures[1], {0, 0, 60, 31}, 64},
        {g_lifeSprites[2], g_pLifeTextures[2], {0, 0, 60, 31}, 64},
    };
    for (const Expected& e : expected) {
        // Fatal, because the texture is dereferenced further down.
        ASSERT_NE(e.pTexture, nullptr);
        EXPECT_EQ(e.sprite.pTexture, e.pTexture);
        EXPECT_NE(e.sprite.pSprite, nullptr);
        // The sprite only borrows the texture that the global pointer holds.
        EXPECT_EQ(e.sprite.bOwnsTexture, FALSE);
        EXPECT_EQ(e.sprite.dwColourKey, 0xff000000u);
        EXPECT_EQ(e.sprite.rSource.right, e.rect.right);
        EXPECT_EQ(e.sprite.rSource.bottom, e.rect.bottom);
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(e.pTexture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, e.textureWidth);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8) << "keyed, so it has alpha";
        // Black, and only black, became transparent.
        const KeyedTexels k = CountKeyedTexels(e.pTexture);
        EXPECT_GT(k.opaque, 0);
        EXPECT_EQ(k.opaqueBlack, 0);
    }
    EXPECT_GT(CountKeyedTexels(g_pLifeTextures[0]).transparent, 0) << "the icon's black surround";
    EXPECT_NE(g_pLifeTextures[0], g_pLifeTextures[1]) << "one texture per icon";
    EXPECT_EQ(g_vEnergyBarPosition, D3DXVECTOR2(412, 30));
    EXPECT_EQ(pt::DebugOutput(), "");
}

// Later quads cover earlier ones, so the order is part of the look: the bar hides its background,
// and the frame lies over both.
TEST_F(HudTest, AFrameDrawsTheBackgroundThenTheBarThenTheFrameThenTheLives) {
    InitialiseHud();
    const std::vector<Quad> quads = Frame();
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_EQ(quads[0].pTexture, g_pEnergyBarBackgroundTexture);
    ExpectBox(quads[0], 412, 30, 612, 50);
    EXPECT_EQ(quads[1].pTexture, g_pEnergyBarTexture);
    ExpectBox(quads[1], 412, 30, 612, 50);
    EXPECT_EQ(quads[2].pTexture, g_pEnergyBarFrontTexture);
    // The frame is 260 by 32 and starts 6 pixels left of the bar and 7 above it: 412 - 6 = 406 and
    // 30 - 7 = 23, ending at 666 and 55.
    ExpectBox(quads[2], 406, 23, 666, 55);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(quads[3 + k].pTexture, g_pLifeTextures[k]);
        // Icons are 60 by 31 and stand 80 apart, so the third (k = 2) runs from 170 to 230.
        ExpectBox(quads[3 + k], 10.0f + 80 * k, 23, 70.0f + 80 * k, 54);
    }
    for (const Quad& q : quads) EXPECT_EQ(q.colour, 0xffffffffu) << "drawn unchanged";
}

struct BarCase {
    float fHealth;
    int nWidth;
};

// The width is twice the health with the fraction dropped: 99.9 gives 199.8, so 199, and 0.4 gives
// 0.8, so 0. Health below zero gives 0, not a negative width.
const BarCase kBars[] = {
    {100.0f, 200}, {50.0f, 100}, {37.5f, 75}, {99.9f, 199}, {0.4f, 0}, {0.0f, 0}, {-15.0f, 0},
};

class HudBar : public HudTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(HudBar, IsCutToTwicePixelsTheHealthFromItsLeftEnd) {
    InitialiseHud();
    tank.fHealth = GetParam().fHealth;
    const float w = static_cast<float>(GetParam().nWidth);
    const std::vector<Quad> quads = Frame();
    // Even at zero health the bar is still drawn, as a quad of no width, so the positions of the
    // other quads in the list do not shift.
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_EQ(g_nEnergyBarWidth, GetParam().nWidth);
    EXPECT_EQ(g_rEnergyBar.right, GetParam().nWidth);
    EXPECT_EQ(g_rEnergyBar.bottom, 20);
    const Quad& bar = quads[1];
    ExpectBox(bar, 412, 30, 412 + w, 50);
    EXPECT_FLOAT_EQ(bar.u0, 0.0f);
    // At health 50 the right edge samples 100 / 256 = 0.390625. A scaled bar would keep 200 / 256
    // = 0.78125 and squeeze the whole picture into the shorter box.
    EXPECT_FLOAT_EQ(bar.u1, w / 256.0f) << "cut, not scaled";
    EXPECT_EQ(g_vEnergyBarPosition, D3DXVECTOR2(412, 30)) << "the bar does not move";
    ExpectBox(quads[0], 412, 30, 612, 50);
}

INSTANTIATE_TEST_SUITE_P(Healths, HudBar, ::testing::ValuesIn(kBars),
                         [](const ::testing::TestParamInfo<BarCase>& info) {
                             // Test names may hold only letters, digits and underscores, so 37.5
                             // becomes "health_37_500000" and the minus sign of -15 turns into a
                             // second underscore.
                             std::string s = "health_" + std::to_string(info.param.fHealth);
                             for (char& ch : s)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return s;
                         });

TEST_F(HudTest, OneIconForEachLifeLeft) {
    InitialiseHud();
    const struct {
        int nLives;
        // Left edges of the icons still shown. Lives are lost from the right: with two left, the
        // icons at 10 and 90 remain.
        std::vector<float> lefts;
    } cases[] = {{3, {10, 90, 170}}, {2, {10, 90}}, {1, {10}}, {0, {}}};
    for (const auto& c : cases) {
        tank.nLives = c.nLives;
        const std::vector<Quad> quads = Frame();
        // The three bar quads come first whatever the lives, so two lives make five quads. Fatal,
        // since the loop indexes the list by this count.
        ASSERT_EQ(quads.size(), 3 + c.lefts.size()) << c.nLives << " lives";
        for (size_t k = 0; k < c.lefts.size(); ++k) {
            EXPECT_EQ(quads[3 + k].pTexture, g_pLifeTextures[k]);
            EXPECT_FLOAT_EQ(quads[3 + k].left, c.lefts[k]) << c.nLives << " lives";
        }
    }
}

TEST_F(HudTest, EachFrameGivesBackTheBackBufferItAskedFor) {
    InitialiseHud();
    IDirect3DSurface9* pBackBuffer = g_pDirectXManager->GetBackBuffer();
    ASSERT_NE(pBackBuffer, nullptr);
    // AddRef returns the count after adding, so one less is the count before the call, which
    // includes the reference GetBackBuffer gave this test.
    const ULONG refs = pBackBuffer->AddRef() - 1;
    pBackBuffer->Release();
    // Three frames make a leak of one reference per frame show as a count three too high.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(pBackBuffer->AddRef() - 1, refs);
    pBackBuffer->Release();
    // The release above undoes the AddRef of the check; this one gives back the reference from
    // GetBackBuffer.
    pBackBuffer->Release();
}

TEST_F(HudTest, WithoutThePlayersTankNothingIsDrawn) {
    InitialiseHud();
    // Removed only after the set-up, so the empty frame is due to the missing tank and not to
    // missing pictures.
    g_pPlayerTank = nullptr;
    EXPECT_TRUE(Frame().empty());
}

TEST_F(HudTest, MissingPicturesLeaveTheHudBlankWithoutACrash) {
    ASSERT_EQ(chdir(dir.c_str()), 0) << "a folder without the game's pictures";
    InitialiseHud();
    EXPECT_EQ(g_pEnergyBarTexture, nullptr);
    EXPECT_EQ(g_pLifeTextures[2], nullptr);
    EXPECT_EQ(g_energyBarSprite.pSprite, nullptr);
    // The tank is still set here, so it is the sprites without pictures that draw nothing.
    EXPECT_TRUE(Frame().empty());
}

}  // namespace
