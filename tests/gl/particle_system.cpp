// CParticleSystem drawn for real on the OpenGL device: bursts with the
// game's particle picture, added onto the frame the way the game draws its
// effects, at the size the point scale gives them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "render/ParticleSystem.h"
#include "support/gl_device.h"

namespace {

using testsupport::Rgb;

const Rgb kBackground = {0x20, 0x30, 0x40};

class GlParticleTest : public testsupport::GlDeviceTest {
protected:
    void SetUp() override {
        const std::string run = TREADMOOR_RUN_DIR;
        ASSERT_TRUE(std::filesystem::exists(run + "/particle.bmp"))
            << "the asset tool writes particle.bmp into " << run;
        ASSERT_NO_FATAL_FAILURE(EnterRunFolder());
        ASSERT_NO_FATAL_FAILURE(OpenDevice(D3DFMT_D24S8));
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 4, 1024.0f / 768.0f, 1.0f, 1500.0f);
        pDevice->SetTransform(D3DTS_WORLD, &identity);
        pDevice->SetTransform(D3DTS_VIEW, &identity);
        pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    }

    void TearDown() override {
        if (pDevice) {
            pDevice->SetTexture(0, nullptr);
            pDevice->SetStreamSource(0, nullptr, 0, 0);
        }
        CloseDevice();
    }

    // A burst of still particles at one point, as the game's spawners make
    // them but with no spread, so that they all lie on top of each other.
    std::unique_ptr<CParticleSystem> Burst(DWORD n, D3DXVECTOR3 vAt, float fSize, D3DXCOLOR clr) {
        auto p = std::make_unique<CParticleSystem>();
        p->SetTextureFile("particle.bmp");
        p->SetParticleLimit(n);
        p->SetReleaseCount(n);
        p->SetReleasePeriod(0.0f);
        p->SetLifetime(1.0f);
        p->SetPointSize(fSize);
        p->SetColour(clr);
        p->SetEmitterPosition(vAt);
        p->SetVelocitySpread(0.0f);
        p->SetRecycle(false);
        EXPECT_EQ(p->Init(pDevice), S_OK);
        EXPECT_EQ(p->Update(0.02f), S_OK);
        return p;
    }

    // Red above the background: how much a point added here.
    int Added(int x, int y) const { return Pixel(x, y).r - kBackground.r; }

    // The run of pixels, through (x, y) along a row or a column, to which
    // the points added more than a trace.
    int LitRun(int x, int y, bool bRow) const {
        auto lit = [&](int i) { return bRow ? Added(i, y) > 2 : Added(x, i) > 2; };
        const int at = bRow ? x : y, limit = bRow ? 1023 : 767;
        int lo = at, hi = at;
        while (lo > 0 && lit(lo - 1)) lo--;
        while (hi < limit && lit(hi + 1)) hi++;
        return hi - lo + 1;
    }
};

TEST_F(GlParticleTest, BurstsAddTheirTexturedPointsAtTheScaledSize) {
    const float fDepth = 40.0f, fSide = 8.0f, fSize = 2.0f;
    const D3DXCOLOR clrGrey(0.25f, 0.25f, 0.25f, 1.0f);
    auto pOne = Burst(1, D3DXVECTOR3(-fSide, 0, fDepth), fSize, clrGrey);
    auto pThree = Burst(3, D3DXVECTOR3(fSide, 0, fDepth), fSize, clrGrey);

    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                             D3DCOLOR_XRGB(kBackground.r, kBackground.g, kBackground.b), 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    // The effect pass of a frame of play.
    pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    for (CParticleSystem* p : {pOne.get(), pThree.get()}) {
        ASSERT_NE(p->GetTexture(), nullptr);
        pDevice->SetTexture(0, p->GetTexture());
        ASSERT_EQ(p->Render(pDevice), S_OK);
    }
    ASSERT_NO_FATAL_FAILURE(Show());

    // Where the two points land, and how big the point scale makes them:
    // the back buffer's height times the size over the distance from the eye.
    const float fScreenX = 512.0f * (fSide / fDepth) / std::tan(D3DX_PI / 8) / (1024.0f / 768.0f);
    const int xOne = static_cast<int>(512 - fScreenX), xThree = static_cast<int>(512 + fScreenX);
    const float fExpected = 768.0f * fSize / std::sqrt(fSide * fSide + fDepth * fDepth);

    // Added, not painted over: the background still shows through in every
    // channel, and three points on one spot add three times one point's light.
    const int one = Added(xOne, 384), three = Added(xThree, 384);
    EXPECT_NEAR(one, 0.25 * 255, 8) << "one point at its centre";
    EXPECT_NEAR(three, 3 * one, 6);
    EXPECT_NEAR(Pixel(xThree, 384).g - kBackground.g, three, 3);
    EXPECT_NEAR(Pixel(xThree, 384).b - kBackground.b, three, 3);

    // The picture is a soft round spot: dimmer away from the centre.
    EXPECT_LT(Added(xThree + 10, 384), three * 2 / 3);
    EXPECT_GT(Added(xThree + 10, 384), 0);

    // The lit spot fills most of the point's square and nothing beyond it.
    for (bool bRow : {true, false}) {
        const int run = LitRun(xThree, 384, bRow);
        EXPECT_GE(run, 0.8f * fExpected) << (bRow ? "across" : "down");
        EXPECT_LE(run, fExpected + 2) << (bRow ? "across" : "down");
    }
    const int half = static_cast<int>(fExpected / 2) + 2;
    for (int x : {xOne, xThree}) {
        for (int d : {-half, half}) {
            EXPECT_EQ(Added(x + d, 384), 0);
            EXPECT_EQ(Added(x, 384 + d), 0);
        }
    }
    EXPECT_EQ(Added(512, 384), 0);
}

}  // namespace
