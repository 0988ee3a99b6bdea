// The clear and fog helpers on the null device: the states they set, float
// states as bit patterns, and their answers when a device call fails.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/testing.h"
#include "shell/Colours.h"
#include "shell/RenderStates.h"
#include "support/directx_manager.h"
#include "support/null_device.h"

using namespace platform::testing;

namespace {

using testsupport::Bits;

// Each test gets a manager initialised on a headless null device. The helpers take no device
// argument: they reach it through g_pDirectXManager and leave the last result in g_hr, so both
// globals are set up here.
class RenderStatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessNullDevice();
        HWND hWnd = testsupport::CreateTestWindow("RenderStatesTest", "Treadmoor");
        ASSERT_NE(hWnd, nullptr);
        ASSERT_TRUE(g_pDirectXManager->Init(hWnd));
        pDevice = g_pDirectXManager->GetDevice();
        // g_hr outlives a test, so it starts from success and a failure read later comes from the
        // helper under test.
        g_hr = S_OK;
    }

    void TearDown() override {
        // The manager goes first, since a device it still held would count as alive in the next
        // check.
        testsupport::ReleaseManager(g_pDirectXManager);
        testsupport::ExpectNothingLeftAlive();
        ResetD3D9();
        ResetWin32();
    }

    DWORD State(D3DRENDERSTATETYPE state) {
        // The odd start value keeps a read that writes nothing from passing for a real state such
        // as 0.
        DWORD value = 0xdeadbeef;
        EXPECT_EQ(pDevice->GetRenderState(state, &value), D3D_OK);
        return value;
    }

    IDirect3DDevice9* pDevice = nullptr;
};

// One helper call and the raw DWORD the device must hold afterwards.
struct SetterCase {
    const char* name;
    std::function<bool()> call;
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// Float states are stored as their IEEE bits, not converted to integers: 100.0f is 1.5625 * 2^6,
// so its exponent field is 127 + 6 = 133 and the word is 0x42C80000.
const SetterCase kSetters[] = {
    {"vertex mode linear", [] { return SetFogVertexMode(D3DFOG_LINEAR); }, D3DRS_FOGVERTEXMODE,
     D3DFOG_LINEAR},
    {"vertex mode exp2", [] { return SetFogVertexMode(D3DFOG_EXP2); }, D3DRS_FOGVERTEXMODE,
     D3DFOG_EXP2},
    {"colour", [] { return SetFogColour(0x80123456); }, D3DRS_FOGCOLOR, 0x80123456},
    {"density is the float's bits", [] { return SetFogDensity(0.002f); }, D3DRS_FOGDENSITY,
     0x3B03126F},
    {"start", [] { return SetFogStart(100.0f); }, D3DRS_FOGSTART, 0x42C80000},
    {"end", [] { return SetFogEnd(300.0f); }, D3DRS_FOGEND, 0x43960000},
    {"enable", [] { return EnableFog(true); }, D3DRS_FOGENABLE, 1},
    {"disable", [] { return EnableFog(false); }, D3DRS_FOGENABLE, 0},
};

TEST_F(RenderStatesTest, EachSetterSetsItsStateAndAnswersTrue) {
    for (const SetterCase& c : kSetters) {
        SCOPED_TRACE(c.name);
        // Junk in the state and a failure in g_hr make the setter prove both writes. Without them
        // "disable" could pass on a state that was 0 already.
        pDevice->SetRenderState(c.state, 0x0badf00d);
        g_hr = E_FAIL;
        EXPECT_TRUE(c.call());
        EXPECT_EQ(g_hr, D3D_OK);
        EXPECT_EQ(State(c.state), c.value);
    }
}

TEST_F(RenderStatesTest, EachSetterAnswersFalseWhenTheDeviceRefuses) {
    for (const SetterCase& c : kSetters) {
        SCOPED_TRACE(c.name);
        // The reset keeps the refusal armed for one row out of the next. The null device is chosen
        // again after it, before the new refusal is armed.
        ResetD3D9();
        UseNullDevice(true);
        FailRenderState(c.state);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(g_hr, D3DERR_INVALIDCALL);
    }
}

TEST_F(RenderStatesTest, InitialiseFogSetsDefaultExponentialFogThatFogsNothing) {
    EXPECT_TRUE(InitialiseFog());
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), (DWORD)D3DFOG_EXP);
    EXPECT_EQ(State(D3DRS_FOGCOLOR), 0xc8ffffffu);
    // Exponential fog scales with density, so at 0 nothing fades. Start and end matter to linear
    // fog alone.
    EXPECT_EQ(State(D3DRS_FOGDENSITY), Bits(0.0f));
    EXPECT_EQ(State(D3DRS_FOGSTART), Bits(100.0f));
    EXPECT_EQ(State(D3DRS_FOGEND), Bits(300.0f));
    EXPECT_EQ(State(D3DRS_FOGENABLE), 1u);
    EXPECT_EQ(State(D3DRS_FOGTABLEMODE), (DWORD)D3DFOG_NONE);  // vertex fog is in force
}

TEST_F(RenderStatesTest, InitialiseFogStopsAtTheFirstFailingStep) {
    const D3DRENDERSTATETYPE kLater[] = {D3DRS_FOGDENSITY, D3DRS_FOGSTART, D3DRS_FOGEND,
                                         D3DRS_FOGENABLE};
    // Every later state gets its own mark, so one written after the failing colour step shows up
    // by number.
    for (D3DRENDERSTATETYPE s : kLater) pDevice->SetRenderState(s, 0x5eed0000u + s);
    FailRenderState(D3DRS_FOGCOLOR);
    EXPECT_FALSE(InitialiseFog());
    EXPECT_EQ(g_hr, D3DERR_INVALIDCALL);
    EXPECT_EQ(State(D3DRS_FOGVERTEXMODE), (DWORD)D3DFOG_EXP);  // the first step ran
    for (D3DRENDERSTATETYPE s : kLater) EXPECT_EQ(State(s), 0x5eed0000u + s) << "state " << s;
}

TEST_F(RenderStatesTest, InitialiseFogAnswersWithTheEnableStep) {
    FailRenderState(D3DRS_FOGENABLE);
    EXPECT_FALSE(InitialiseFog());
    // The end distance is in place although the answer is false, so the earlier step is not
    // undone.
    EXPECT_EQ(State(D3DRS_FOGEND), Bits(300.0f));
}

TEST_F(RenderStatesTest, ClearScreenClearsTargetAndDepthButNotStencil) {
    // The record is held by reference, so the clear made below appears in it. Counting from before
    // leaves out any clears made during Init.
    const D3D9NullRecord& r = NullDeviceRecord();
    const size_t before = r.clears.size();
    EXPECT_TRUE(ClearScreen(0x00000000));
    ASSERT_EQ(r.clears.size(), before + 1);
    const D3D9ClearRecord& c = r.clears.back();
    EXPECT_EQ(c.rectCount, 0u);
    EXPECT_EQ(c.flags, (DWORD)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    EXPECT_EQ(c.colour, 0u);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.stencil, 0u);
    EXPECT_EQ(g_hr, D3D_OK);
}

TEST_F(RenderStatesTest, OnlyD3DOkCountsAsSuccess) {
    // S_FALSE is the telling row: SUCCEEDED() would accept it, but the helper must still answer
    // false.
    const struct {
        HRESULT hr;
    } kResults[] = {{D3DERR_INVALIDCALL}, {D3DERR_DEVICELOST}, {S_FALSE}};
    for (const auto& c : kResults) {
        // Each injected failure is used up by one Clear, which is why the call after the loop
        // succeeds without a reset.
        FailD3D9Calls(D3D9Call::Clear, 1, c.hr);
        EXPECT_FALSE(ClearScreen(0xff00ff00));
        EXPECT_EQ(g_hr, c.hr);
    }
    EXPECT_TRUE(ClearScreen(0xff00ff00));
}

TEST_F(RenderStatesTest, WithoutADeviceEveryHelperAnswersFalse) {
    IDirect3DDevice9* pKeep = g_pDirectXManager->pDevice;
    g_pDirectXManager->pDevice = nullptr;
    EXPECT_FALSE(ClearScreen(0));
    EXPECT_FALSE(EnableFog(true));
    EXPECT_FALSE(InitialiseFog());
    EXPECT_TRUE(FAILED(g_hr));
    // The pointer was set aside, not released. It must be back before TearDown, or the manager
    // could not release the device and the leak check would fail.
    g_pDirectXManager->pDevice = pKeep;
}

}  // namespace
