// The null Direct3D 9 device: state round-trips, reference counts, locks,
// draw and frame records, copies, and bad arguments failing cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "support/null_device.h"

using namespace platform::testing;

namespace {

using testsupport::Bits;
using testsupport::GameParameters;

// Direct3D multiplies row vectors from the left, so the offset goes in the fourth row, _41 to _43,
// not in the fourth column. The tests tell matrices apart by these fields: Translation(4, 5, 6) is
// recognised by a _42 of 5.
D3DMATRIX Translation(float x, float y, float z) {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    m._41 = x, m._42 = y, m._43 = z;
    return m;
}

// The layout must match kVertexFvf: three floats take 12 bytes and the colour 4, so a vertex is 16
// bytes without padding. The byte sizes in the tests rest on this, such as 4 vertices making a
// 64-byte buffer.
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};
// Position and diffuse colour, in the order a flexible vertex format fixes. The device derives the
// smallest stride and buffer size from it, which is why a stride of 12 and a buffer of 8 bytes are
// refused further down.
const DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// The shared null device, out of any scene: these tests begin their own.
class NullDeviceTest : public testsupport::NullDeviceTest {
protected:
    // A failed ASSERT inside OpenDevice returns only from OpenDevice. The wrapper turns it into a
    // fatal failure of SetUp, after which googletest skips the test body instead of running it
    // without a device.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDevice("D3DTest")); }

    void TearDown() override { CloseDevice(); }

    // The caller owns the one reference returned and must release it. Failure is reported with
    // EXPECT because ASSERT cannot be used in a function that returns a value; the result is then
    // whatever the device put in vb. The defaults make a static buffer in the managed pool.
    IDirect3DVertexBuffer9* MakeVertexBuffer(UINT vertices, DWORD usage = 0,
                                             D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(pDevice->CreateVertexBuffer(vertices * sizeof(Vertex), usage, kVertexFvf, pool,
                                              &vb, nullptr),
                  D3D_OK);
        return vb;
    }
};

// ---------------------------------------------------------------- creation
TEST_F(NullDeviceTest, RecordsHowTheDeviceWasMadeOnAHeadlessWindow) {
    const D3D9NullRecord& r = NullDeviceRecord();
    EXPECT_EQ(r.devicesCreated, 1u);
    EXPECT_EQ(r.liveDevices, 1u);
    EXPECT_EQ(r.presentParameters.BackBufferWidth, 1024u);
    EXPECT_EQ(r.presentParameters.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(r.behaviorFlags, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    EXPECT_EQ(r.focusWindow, hWnd);
    // GetDirect3D gives the caller a reference of its own to the object that made the device, so
    // it is released again even though pD3D is the same pointer.
    IDirect3D9* pOwner = nullptr;
    ASSERT_EQ(pDevice->GetDirect3D(&pOwner), D3D_OK);
    EXPECT_EQ(pOwner, pD3D);
    pOwner->Release();
}

TEST_F(NullDeviceTest, Direct3DCreate9FailsWhenToldOrGivenAnotherVersion) {
    // Direct3D 9 takes only D3D_SDK_VERSION, which is 32, so 31 stands for a program built against
    // another version and gets null instead of an object.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    FailDirect3DCreate9(true);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    // The switch is turned off again, and the last creation shows that the failure came from the
    // switch and not from the version passed.
    FailDirect3DCreate9(false);
    IDirect3D9* p = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(p, nullptr);
    p->Release();
}

TEST_F(NullDeviceTest, WithoutTheTestDoorDirect3DIsTheOpenGLBackend) {
    // The OpenGL backend needs a real window, so a headless one gets no device.
    UseNullDevice(false);
    // The fixture opened its null device before the switch, so only the object made here belongs
    // to the other backend. The count of one null device at the end shows that the attempt did not
    // quietly fall back to it.
    IDirect3D9* pGl = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(pGl, nullptr);
    D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
    IDirect3DDevice9* p = nullptr;
    EXPECT_EQ(pGl->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &p),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(NullDeviceRecord().devicesCreated, 1u);  // only the fixture's
    pGl->Release();
}

TEST_F(NullDeviceTest, CreateDeviceFailuresFollowTheVertexProcessingAsked) {
    // Pairs an injected failure with the vertex processing a caller asks for. The first two rows
    // are the ones that matter to a caller with a fallback: hardware processing is refused while
    // software processing on the same object still works.
    struct Case {
        CreateDeviceFailure mode;
        DWORD flags;
        HRESULT expected;
    };
    const Case cases[] = {
        {CreateDeviceFailure::HardwareVertexProcessing, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         D3DERR_NOTAVAILABLE},
        {CreateDeviceFailure::HardwareVertexProcessing, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
         D3D_OK},
        {CreateDeviceFailure::All, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_NOTAVAILABLE},
        {CreateDeviceFailure::All, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DERR_NOTAVAILABLE},
        {CreateDeviceFailure::None, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3D_OK},
    };
    for (const Case& c : cases) {
        FailCreateDevice(c.mode);
        D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
        IDirect3DDevice9* p = reinterpret_cast<IDirect3DDevice9*>(&pp);  // not left as it was
        EXPECT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, c.flags, &pp, &p),
                  c.expected)
            << static_cast<int>(c.mode) << " " << c.flags;
        // On success the pointer must be a usable device recorded with the flags asked for, and it
        // is released at once so that devices do not pile up over the cases. On failure the
        // made-up address it started with must have been replaced by null.
        if (c.expected == D3D_OK) {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(NullDeviceRecord().behaviorFlags, c.flags);
            p->Release();
        } else {
            EXPECT_EQ(p, nullptr);
        }
    }
}

TEST_F(NullDeviceTest, CreateDeviceRejectsBadArguments) {
    struct Case {
        const char* what;
        // Each case gets references to the arguments of a call that would otherwise succeed, and
        // spoils only what it is about. A failure therefore points at that argument and at nothing
        // else.
        std::function<void(D3DPRESENT_PARAMETERS&, DWORD&, D3DDEVTYPE&, HWND&)> change;
        HRESULT expected;
    };
    // The loop starts from hardware vertex processing, so setting the flags to 0 leaves no kind at
    // all and adding the software flag leaves two. The device wants exactly one. The window case
    // clears both the focus window and the device window, since either one could serve.
    const Case cases[] = {
        {"no vertex processing", [](auto&, DWORD& f, auto&, auto&) { f = 0; },
         D3DERR_INVALIDCALL},
        {"two kinds of vertex processing",
         [](auto&, DWORD& f, auto&, auto&) { f |= D3DCREATE_SOFTWARE_VERTEXPROCESSING; },
         D3DERR_INVALIDCALL},
        {"reference rasteriser", [](auto&, auto&, D3DDEVTYPE& t, auto&) { t = D3DDEVTYPE_REF; },
         D3DERR_NOTAVAILABLE},
        {"no window",
         [](D3DPRESENT_PARAMETERS& p, auto&, auto&, HWND& h) { p.hDeviceWindow = h = nullptr; },
         D3DERR_INVALIDCALL},
        {"full screen of size zero",
         [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&) { p.BackBufferWidth = 0; },
         D3DERR_INVALIDCALL},
        {"depth format as colour",
         [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&) { p.BackBufferFormat = D3DFMT_D16; },
         D3DERR_INVALIDCALL},
        {"colour format as depth",
         [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&) {
             p.AutoDepthStencilFormat = D3DFMT_X8R8G8B8;
         },
         D3DERR_INVALIDCALL},
        {"unknown presentation interval",
         [](D3DPRESENT_PARAMETERS& p, auto&, auto&, auto&) { p.PresentationInterval = 7; },
         D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        // The arguments are built afresh for every case, or one case's damage would carry over and
        // make the next fail for the wrong reason.
        D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
        DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        D3DDEVTYPE type = D3DDEVTYPE_HAL;
        HWND focus = hWnd;
        c.change(pp, flags, type, focus);
        IDirect3DDevice9* p = nullptr;
        EXPECT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, type, focus, flags, &pp, &p), c.expected)
            << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
    }
    // These two calls pass null for the result pointer and for the parameters themselves, which
    // the table cannot express because it always passes the address of both.
    D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
    EXPECT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 nullptr),
              D3DERR_INVALIDCALL);
    IDirect3DDevice9* p = nullptr;
    EXPECT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 nullptr, &p),
              D3DERR_INVALIDCALL);
    // Still one, the fixture's own: a refused creation must not be counted.
    EXPECT_EQ(NullDeviceRecord().devicesCreated, 1u);
}

// The capabilities can be asked of the device or, before there is one, of the Direct3D object.
// Both must offer two-sided stencil, or a caller that decides before creating the device would
// choose differently from one that asks afterwards.
TEST_F(NullDeviceTest, CapsOfferTwoSidedStencilAndPointSprites) {
    D3DCAPS9 fromDevice, fromD3D;
    ASSERT_EQ(pDevice->GetDeviceCaps(&fromDevice), D3D_OK);
    ASSERT_EQ(pD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &fromD3D), D3D_OK);
    EXPECT_TRUE(fromDevice.StencilCaps & D3DSTENCILCAPS_TWOSIDED);
    EXPECT_TRUE(fromD3D.StencilCaps & D3DSTENCILCAPS_TWOSIDED);
    EXPECT_GE(fromDevice.MaxPointSize, 32.0f);
    EXPECT_GE(fromDevice.MaxSimultaneousTextures, 2u);
    EXPECT_EQ(pDevice->GetDeviceCaps(nullptr), D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------- state
TEST_F(NullDeviceTest, StartsWithDirect3DsDefaultStates) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // Render states are DWORDs, so float states hold the bit pattern of the float and not its
    // rounded value: a default density of 1 is Bits(1.0f), not the integer 1.
    const Case cases[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},  // the device has an automatic depth buffer
        {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHABLENDENABLE, FALSE},
        {D3DRS_FOGENABLE, FALSE},
        {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
        {D3DRS_FOGDENSITY, Bits(1.0f)},
        {D3DRS_FOGEND, Bits(1.0f)},
        {D3DRS_POINTSIZE, Bits(1.0f)},
        {D3DRS_POINTSCALE_A, Bits(1.0f)},
        {D3DRS_POINTSCALE_C, Bits(0.0f)},
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
        {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    };
    for (const Case& c : cases) {
        // The filler is none of the expected values, so a getter that returned D3D_OK without
        // writing its result would be caught.
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(pDevice->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
    }
    struct StageCase {
        DWORD stage;
        D3DTEXTURESTAGESTATETYPE type;
        DWORD value;
    };
    // Only stage 0 is active at the start; stage 1 is disabled, which ends the texture cascade.
    // The coordinate index of a stage defaults to the stage's own number, hence 1 for stage 1.
    const StageCase stages[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE},    {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},  {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT},    {1, D3DTSS_TEXCOORDINDEX, 1},
    };
    for (const StageCase& c : stages) {
        DWORD value = 0xDEADBEEF;
        ASSERT_EQ(pDevice->GetTextureStageState(c.stage, c.type, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "stage " << c.stage << " state " << c.type;
    }
    DWORD filter = 0;
    ASSERT_EQ(pDevice->GetSamplerState(0, D3DSAMP_MIPFILTER, &filter), D3D_OK);
    EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_NONE));
    // Nobody has set a viewport yet, so it must cover the whole 1024 by 768 back buffer.
    D3DVIEWPORT9 vp;
    ASSERT_EQ(pDevice->GetViewport(&vp), D3D_OK);
    EXPECT_EQ(vp.Width, 1024u);
    EXPECT_EQ(vp.Height, 768u);
    EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(NullDeviceTest, RenderStatesRoundTripAndShowInTheRecord) {
    struct Case {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // The values differ from the states' defaults, so a set that was accepted but ignored would
    // show up in the value read back.
    const Case cases[] = {
        {D3DRS_FOGDENSITY, 0x3B03126F},  // the bits of 0.002f, passed unchanged
        {D3DRS_FOGCOLOR, 0xc8ffffff},
        {D3DRS_FOGVERTEXMODE, D3DFOG_EXP},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_AMBIENT, 0xff000000},
        {D3DRS_POINTSCALE_C, Bits(1.0f)},
        {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_DECR},
        {static_cast<D3DRENDERSTATETYPE>(200), 42},  // a state the game never names
    };
    for (const Case& c : cases) {
        ASSERT_EQ(pDevice->SetRenderState(c.state, c.value), D3D_OK);
        DWORD value = 0;
        ASSERT_EQ(pDevice->GetRenderState(c.state, &value), D3D_OK);
        EXPECT_EQ(value, c.value) << "render state " << c.state;
        // The record is indexed by the numeric value of the state, so the unnamed state 200 is
        // found there like any other.
        EXPECT_EQ(NullDeviceRecord().state.renderStates[c.state], c.value);
    }
    // D3DRS_MAX_STATE is one past the last index the device stores, so it is the first state to be
    // refused.
    EXPECT_EQ(pDevice->SetRenderState(static_cast<D3DRENDERSTATETYPE>(D3DRS_MAX_STATE), 1),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->GetRenderState(D3DRS_LIGHTING, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(NullDeviceTest, TransformsRoundTripForEachKind) {
    const D3DTRANSFORMSTATETYPE kinds[] = {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION,
                                           D3DTS_TEXTURE0, D3DTS_TEXTURE7};
    // Grows by one for each kind so that no two matrices are equal and a kind stored in another's
    // place is noticed. World comes first and gets 1, view 2 and projection 3, the values checked
    // in the record below.
    float offset = 1.0f;
    for (D3DTRANSFORMSTATETYPE kind : kinds) {
        const D3DMATRIX m = Translation(offset, 2.0f * offset, -offset);
        ASSERT_EQ(pDevice->SetTransform(kind, &m), D3D_OK);
        D3DMATRIX back;
        ASSERT_EQ(pDevice->GetTransform(kind, &back), D3D_OK);
        EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0) << "transform " << kind;
        offset += 1.0f;
    }
    EXPECT_EQ(NullDeviceRecord().state.world._41, 1.0f);
    EXPECT_EQ(NullDeviceRecord().state.view._41, 2.0f);
    EXPECT_EQ(NullDeviceRecord().state.projection._41, 3.0f);
    const D3DMATRIX m = Translation(0, 0, 0);
    D3DMATRIX back;
    // The value 7 names no transform. The 300 below lies above D3DTS_WORLD, which is 256, where
    // Direct3D puts the extra world matrices for vertex blending; this device keeps just the first
    // and refuses the rest.
    EXPECT_EQ(pDevice->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(7), &m),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->SetTransform(D3DTS_WORLD, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(300), &back),
              D3DERR_INVALIDCALL);
}

TEST_F(NullDeviceTest, LightsAndMaterialRoundTrip) {
    D3DLIGHT9 light;
    // The light is compared byte for byte further down, so the fields that are not set here must
    // have a known value too.
    ZeroMemory(&light, sizeof light);
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Ambient = {0.3f, 0.3f, 0.3f, 0.0f};
    light.Direction = {0.02121f, -0.70695f, 0.70695f};
    light.Range = 1.8446743e19f;
    ASSERT_EQ(pDevice->SetLight(0, &light), D3D_OK);
    ASSERT_EQ(pDevice->LightEnable(0, TRUE), D3D_OK);
    D3DLIGHT9 back;
    ASSERT_EQ(pDevice->GetLight(0, &back), D3D_OK);
    EXPECT_EQ(std::memcmp(&back, &light, sizeof light), 0);
    BOOL enabled = FALSE;
    ASSERT_EQ(pDevice->GetLightEnable(0, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(NullDeviceRecord().state.lightEnabled[0]);
    EXPECT_EQ(NullDeviceRecord().state.lights[0].Direction.y, -0.70695f);

    // A light enabled without being set is Direct3D's default white light along +z.
    ASSERT_EQ(pDevice->LightEnable(3, TRUE), D3D_OK);
    ASSERT_EQ(pDevice->GetLight(3, &back), D3D_OK);
    EXPECT_EQ(back.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(back.Diffuse.r, 1.0f);
    EXPECT_EQ(back.Direction.z, 1.0f);
    // Light 5 was neither set nor enabled, so it does not exist and cannot be read. Light 3 could
    // be read only because enabling it created it.
    EXPECT_EQ(pDevice->GetLight(5, &back), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->GetLightEnable(5, &enabled), D3DERR_INVALIDCALL);
    // The same light that was accepted above, with only its type made invalid, so the type alone
    // is what gets it refused.
    light.Type = static_cast<D3DLIGHTTYPE>(9);
    EXPECT_EQ(pDevice->SetLight(1, &light), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->SetLight(1, nullptr), D3DERR_INVALIDCALL);

    // Zeroed first for the same reason as the light: the comparison covers the whole structure,
    // including the colours left unset.
    D3DMATERIAL9 material;
    ZeroMemory(&material, sizeof material);
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Power = 8.0f;
    ASSERT_EQ(pDevice->SetMaterial(&material), D3D_OK);
    D3DMATERIAL9 m2;
    ASSERT_EQ(pDevice->GetMaterial(&m2), D3D_OK);
    EXPECT_EQ(std::memcmp(&m2, &material, sizeof material), 0);
    EXPECT_EQ(NullDeviceRecord().state.material.Diffuse.g, 0.25f);
    EXPECT_EQ(pDevice->SetMaterial(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(NullDeviceTest, StageAndSamplerStatesRoundTripAndCheckTheirIndices) {
    ASSERT_EQ(pDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_BLENDDIFFUSEALPHA), D3D_OK);
    ASSERT_EQ(pDevice->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR), D3D_OK);
    ASSERT_EQ(pDevice->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), D3D_OK);
    DWORD v = 0;
    ASSERT_EQ(pDevice->GetTextureStageState(1, D3DTSS_COLOROP, &v), D3D_OK);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTOP_MODULATE));
    ASSERT_EQ(pDevice->GetSamplerState(1, D3DSAMP_MINFILTER, &v), D3D_OK);
    EXPECT_EQ(v, static_cast<DWORD>(D3DTEXF_LINEAR));
    // A reference into the live record, not a copy. Both values looked at here were set through
    // the device above, without any draw in between, so the record follows the state at once.
    const D3D9State& s = NullDeviceRecord().state;
    EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_BLENDDIFFUSEALPHA));
    EXPECT_EQ(s.samplerStates[0][D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_CLAMP));

    // The indices sit just outside their ranges: stages and samplers run from 0 to 7, so 8 is
    // refused; stage state types run from 1 to 32, so 0 and 33 are refused; sampler state types
    // end at 13, so 14 is refused.
    const std::function<HRESULT()> bad[] = {
        [&] { return pDevice->SetTextureStageState(8, D3DTSS_COLOROP, 1); },
        [&] {
            return pDevice->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(0), 1);
        },
        [&] {
            return pDevice->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(33), 1);
        },
        [&] { return pDevice->GetTextureStageState(0, D3DTSS_COLOROP, nullptr); },
        [&] { return pDevice->SetSamplerState(8, D3DSAMP_MINFILTER, 1); },
        [&] { return pDevice->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), 1); },
        [&] { return pDevice->GetSamplerState(0, D3DSAMP_MINFILTER, nullptr); },
        [&] { return pDevice->SetTexture(8, nullptr); },
    };
    for (size_t i = 0; i < sizeof bad / sizeof bad[0]; i++) {
        // The calls have no names, so the failure message gives the position in the table, counted
        // from 0.
        EXPECT_EQ(bad[i](), D3DERR_INVALIDCALL) << "call " << i;
    }
}

// ---------------------------------------------------------------- references
TEST_F(NullDeviceTest, GetBackBufferHandsTheCallerAReference) {
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    ASSERT_NE(pBack, nullptr);
    // The device's own reference and the caller's.
    EXPECT_EQ(pBack->AddRef(), 3u);
    // AddRef and Release return the new count. With the device's reference, the caller's and the
    // extra one just added the count was 3, and this call takes back only the extra one.
    EXPECT_EQ(pBack->Release(), 2u);
    D3DSURFACE_DESC d;
    ASSERT_EQ(pBack->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 1024u);
    EXPECT_EQ(d.Height, 768u);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d.Pool, D3DPOOL_DEFAULT);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(pBack->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);  // not lockable
    // The caller's reference goes and the device's remains, so the surface lives on without any
    // pointer held here.
    EXPECT_EQ(pBack->Release(), 1u);

    IDirect3DSurface9* pOther = nullptr;
    // There is one swap chain with one back buffer, both numbered 0, so index 1 is refused for
    // either. The output pointer must still be null after both failures.
    EXPECT_EQ(pDevice->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &pOther), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &pOther), D3DERR_INVALIDCALL);
    EXPECT_EQ(pOther, nullptr);
    EXPECT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(NullDeviceTest, ABackBufferHeldPastTheDeviceIsFreedByItsLastRelease) {
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(pDevice->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                     nullptr),
              D3D_OK);
    // The count reaches 0 although a surface and a texture are still held here: resources do not
    // keep their device alive. Were they to hold a reference to it, this would return more than 0.
    EXPECT_EQ(pDevice->Release(), 0u);
    // Nulled because the device is gone and the fixture's TearDown still runs after this test.
    pDevice = nullptr;
    // Both outlive the device; their calls fail instead of reaching it.
    IDirect3DDevice9* pOwner = reinterpret_cast<IDirect3DDevice9*>(&pBack);
    EXPECT_EQ(pBack->GetDevice(&pOwner), D3DERR_INVALIDCALL);
    EXPECT_EQ(pOwner, nullptr);
    EXPECT_EQ(pTexture->GetDevice(&pOwner), D3DERR_INVALIDCALL);
    // The last reference to each is dropped only now, after the device has gone, so freeing them
    // must not go through it.
    EXPECT_EQ(pBack->Release(), 0u);
    EXPECT_EQ(pTexture->Release(), 0u);
}

TEST_F(NullDeviceTest, BoundTexturesAndStreamsAreHeldUntilReplaced) {
    IDirect3DTexture9* pTexture = nullptr;
    // A level count of 0 asks for the full chain down to 1 by 1, which is where the five levels
    // below come from.
    ASSERT_EQ(pDevice->CreateTexture(16, 16, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                     nullptr),
              D3D_OK);
    EXPECT_EQ(pTexture->GetLevelCount(), 5u);  // 16, 8, 4, 2, 1
    ASSERT_EQ(pDevice->SetTexture(0, pTexture), D3D_OK);
    // The caller's reference is given up here, but pTexture stays valid as long as the stage holds
    // the texture. The checks that follow rely on that.
    EXPECT_EQ(pTexture->Release(), 1u);  // the device still holds it
    EXPECT_EQ(NullDeviceRecord().liveTextures, 1u);
    IDirect3DBaseTexture9* pBound = nullptr;
    ASSERT_EQ(pDevice->GetTexture(0, &pBound), D3D_OK);
    EXPECT_EQ(pBound, pTexture);
    // GetTexture added a reference for the caller, so releasing it brings the count back to the 1
    // held by the stage.
    EXPECT_EQ(pBound->Release(), 1u);
    EXPECT_EQ(NullDeviceRecord().state.textures[0], pTexture);
    // Unbinding drops the last reference, which frees the texture; pTexture must not be used after
    // this line.
    ASSERT_EQ(pDevice->SetTexture(0, nullptr), D3D_OK);
    EXPECT_EQ(NullDeviceRecord().liveTextures, 0u);

    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(3);
    ASSERT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    // Like the texture, the buffer now belongs to the stream binding alone. It is left bound on
    // purpose, so that the device has something to let go of when it is closed.
    EXPECT_EQ(vb->Release(), 1u);
    EXPECT_EQ(NullDeviceRecord().state.stream0, vb);
    EXPECT_EQ(NullDeviceRecord().liveVertexBuffers, 1u);
    // The device's release frees what it still holds (checked in TearDown).
}

TEST_F(NullDeviceTest, TextureLevelsShareTheTexturesReferences) {
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(pDevice->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                     nullptr),
              D3D_OK);
    // Level 1 of a 4 by 4 texture is 2 by 2. The surface has no count of its own: its references
    // are those of the whole texture.
    IDirect3DSurface9* pLevel = nullptr;
    ASSERT_EQ(pTexture->GetSurfaceLevel(1, &pLevel), D3D_OK);
    D3DSURFACE_DESC d;
    ASSERT_EQ(pLevel->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 2u);
    EXPECT_EQ(pTexture->Release(), 1u);  // the level keeps the texture alive
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pLevel->LockRect(&lr, nullptr, 0), D3D_OK);
    // Two texels of four bytes each make a row of 8 bytes in this level, half of the 16 in the top
    // level.
    EXPECT_EQ(lr.Pitch, 8);
    static_cast<uint32_t*>(lr.pBits)[0] = 0xff112233;
    ASSERT_EQ(pLevel->UnlockRect(), D3D_OK);
    // Releasing the level gives up the last shared reference and so frees the texture with all its
    // levels.
    EXPECT_EQ(pLevel->Release(), 0u);
    EXPECT_EQ(NullDeviceRecord().liveTextures, 0u);
}

TEST_F(NullDeviceTest, ResourcesOfAnotherDeviceAreRefused) {
    D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
    IDirect3DDevice9* pSecond = nullptr;
    // A second device from the same Direct3D object on the same window. Its resources have the
    // right interface types, so only the device that owns them can be the reason for refusing
    // them.
    ASSERT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                                 &pSecond),
              D3D_OK);
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(pSecond->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                     nullptr),
              D3D_OK);
    EXPECT_EQ(pDevice->SetTexture(0, pTexture), D3DERR_INVALIDCALL);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(pSecond->CreateVertexBuffer(64, 0, kVertexFvf, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    EXPECT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3DERR_INVALIDCALL);
    // Both resources go before the device that made them, so nothing of the second device is left
    // when it is released.
    vb->Release();
    pTexture->Release();
    pSecond->Release();
}

// ---------------------------------------------------------------- locks
TEST_F(NullDeviceTest, DiscardingLockOfADynamicBufferGivesFreshMemory) {
    // Dynamic use needs the default pool; the managed pool refuses it, as the creation test below
    // shows. 64 vertices leave room for a second batch behind the first.
    IDirect3DVertexBuffer9* vb =
        MakeVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
    // The address from this first lock is kept and compared with those of the later ones. It is
    // read again only during the next lock, when the buffer still has the same memory.
    void* p1 = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p1, D3DLOCK_DISCARD), D3D_OK);
    static_cast<Vertex*>(p1)[0].x = 5.0f;
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // Appending leaves what was written in place.
    void* p2 = nullptr;
    ASSERT_EQ(vb->Lock(16 * sizeof(Vertex), 16 * sizeof(Vertex), &p2, D3DLOCK_NOOVERWRITE),
              D3D_OK);
    // Vertex 16 begins 16 times 16, or 256, bytes into the same memory. That the addresses match
    // proves that the lock without overwriting gave no new block.
    EXPECT_EQ(static_cast<uint8_t*>(p2), static_cast<uint8_t*>(p1) + 16 * sizeof(Vertex));
    EXPECT_EQ(static_cast<Vertex*>(p1)[0].x, 5.0f);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // Discarding hands out other memory, so nothing drawn before is overwritten.
    void* p3 = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p3, D3DLOCK_DISCARD), D3D_OK);
    // A different address means that draws already made from the old block can keep reading it
    // while the new one is filled.
    EXPECT_NE(p3, p1);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    vb->Release();

    // A static buffer keeps its memory: discarding means nothing to it.
    IDirect3DVertexBuffer9* fixed = MakeVertexBuffer(4);
    void* q1 = nullptr;
    void* q2 = nullptr;
    // The marker written through q1 is looked for through q2 after a discarding lock. In a static
    // buffer both the address and the contents must survive, so a caller may update a part of it.
    ASSERT_EQ(fixed->Lock(0, 0, &q1, 0), D3D_OK);
    static_cast<Vertex*>(q1)[1].y = 7.0f;
    ASSERT_EQ(fixed->Unlock(), D3D_OK);
    ASSERT_EQ(fixed->Lock(0, 0, &q2, D3DLOCK_DISCARD), D3D_OK);
    EXPECT_EQ(q1, q2);
    EXPECT_EQ(static_cast<Vertex*>(q2)[1].y, 7.0f);
    ASSERT_EQ(fixed->Unlock(), D3D_OK);
    fixed->Release();
}

TEST_F(NullDeviceTest, BufferLocksAreBoundsChecked) {
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(4);  // 64 bytes
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(pDevice->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    // One range is tried on two buffers of different size, so a case can be valid for the 64-byte
    // one and too long for the 12-byte one.
    struct Case {
        UINT offset, size;
        HRESULT vbResult;  // against the 64-byte vertex buffer
        HRESULT ibResult;  // against the 12-byte index buffer
    };
    // A size of 0 means everything from the offset to the end, so offset 8 locks 56 bytes of the
    // vertex buffer and offset 64 leaves none. 60 plus 8 ends at 68, past 64. In the last row the
    // sum wraps to 0x10 in 32 bits, so a check that simply added the two would let it through.
    const Case cases[] = {
        {0, 0, D3D_OK, D3D_OK},                          // the whole buffer
        {8, 0, D3D_OK, D3D_OK},                          // from 8 to the end
        {0, 12, D3D_OK, D3D_OK},                         // exactly the index buffer
        {48, 16, D3D_OK, D3DERR_INVALIDCALL},            // the last vertex
        {60, 8, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},  // runs past the end
        {64, 0, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},  // nothing left to lock
        {65, 1, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},
        {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL, D3DERR_INVALIDCALL},  // wraps around
    };
    for (const Case& c : cases) {
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(c.offset, c.size, &p, 0), c.vbResult) << c.offset << "+" << c.size;
        // A lock that succeeded must be undone before the next case, and one that failed must
        // leave the pointer null and nothing to unlock.
        if (c.vbResult == D3D_OK) {
            EXPECT_NE(p, nullptr);
            EXPECT_EQ(vb->Unlock(), D3D_OK);
        } else {
            EXPECT_EQ(p, nullptr);
        }
        EXPECT_EQ(ib->Lock(c.offset, c.size, &p, 0), c.ibResult) << c.offset << "+" << c.size;
        if (c.ibResult == D3D_OK) {
            EXPECT_EQ(ib->Unlock(), D3D_OK);
        }
    }
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);  // not locked
    EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC vd;
    ASSERT_EQ(vb->GetDesc(&vd), D3D_OK);
    EXPECT_EQ(vd.Size, 64u);
    EXPECT_EQ(vd.FVF, kVertexFvf);
    D3DINDEXBUFFER_DESC id;
    ASSERT_EQ(ib->GetDesc(&id), D3D_OK);
    EXPECT_EQ(id.Format, D3DFMT_INDEX16);
    ib->Release();
    vb->Release();
}

TEST_F(NullDeviceTest, TextureAndSurfaceLocksAreBoundsChecked) {
    IDirect3DTexture9* pTexture = nullptr;
    // 0 levels asks for the full chain: 8x4, 4x2, 2x1 and 1x1. Each halving stops at 1, so the
    // longer side decides that there are four.
    ASSERT_EQ(pDevice->CreateTexture(8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                     nullptr),
              D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Eight texels of four bytes.
    EXPECT_EQ(lr.Pitch, 32);
    EXPECT_EQ(pTexture->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    ASSERT_EQ(pTexture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(pTexture->UnlockRect(0), D3DERR_INVALIDCALL);
    // Right and bottom are exclusive, so this is the 2 by 2 block of columns 2 and 3 in rows 1 and
    // 2. It shows that part of a level can be locked before the bad rectangles are tried.
    RECT inside{2, 1, 4, 3};
    ASSERT_EQ(pTexture->LockRect(0, &lr, &inside, 0), D3D_OK);
    ASSERT_EQ(pTexture->UnlockRect(0), D3D_OK);
    // One column too wide, one row too high, starting left of the texture, and with no width at
    // all. None of them may leave the level locked, or the lock of the next would be refused for
    // that reason instead.
    const RECT outside[] = {{0, 0, 9, 4}, {0, 0, 8, 5}, {-1, 0, 2, 2}, {3, 3, 3, 4}};
    for (const RECT& r : outside) {
        EXPECT_EQ(pTexture->LockRect(0, &lr, &r, 0), D3DERR_INVALIDCALL)
            << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    EXPECT_EQ(pTexture->LockRect(4, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // 8x4 has 4 levels
    ASSERT_EQ(pTexture->LockRect(3, &lr, nullptr, 0), D3D_OK);             // the 1x1 level
    ASSERT_EQ(pTexture->UnlockRect(3), D3D_OK);
    pTexture->Release();

    IDirect3DSurface9* pSurface = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(5, 3, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &pSurface, nullptr),
              D3D_OK);
    ASSERT_EQ(pSurface->LockRect(&lr, nullptr, 0), D3D_OK);
    // Five texels of four bytes give 20, an odd width without padding. Code that walks the rows
    // must still step by the pitch returned and not by a width of its own.
    EXPECT_EQ(lr.Pitch, 20);
    EXPECT_EQ(pSurface->LockRect(&lr, nullptr, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(pSurface->UnlockRect(), D3D_OK);
    const RECT tooWide{0, 0, 6, 3};
    EXPECT_EQ(pSurface->LockRect(&lr, &tooWide, 0), D3DERR_INVALIDCALL);
    pSurface->Release();
}

// ---------------------------------------------------------------- frames and draws
TEST_F(NullDeviceTest, CountsScenesClearsDrawsAndPresents) {
    // Six vertices serve both draws from this buffer that take no indices: two triangles use all
    // of them, and the four points start at vertex 2 and end at vertex 5.
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(6);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(pDevice->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    // Two triangles that share the edge between vertices 1 and 2. The highest index is 3, which
    // fits the 4 vertices named in the indexed draw.
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    std::memcpy(p, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    const Vertex up[3] = {{0, 0, 0, 0xffffffff}, {1, 0, 0, 0xffffffff}, {0, 1, 0, 0xff00ff00}};
    const uint16_t upIndices[3] = {2, 1, 0};

    // One clear before the scene and one inside it, with different colours, so the record shows
    // that both are accepted and kept in order.
    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xff373737, 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(pDevice->SetFVF(kVertexFvf), D3D_OK);
    ASSERT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(pDevice->SetIndices(ib), D3D_OK);
    const D3DMATRIX world = Translation(4, 5, 6);
    ASSERT_EQ(pDevice->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    // Fog is on for the first draw only. If the draws shared one state instead of keeping a copy,
    // both would show the later value when the record is read.
    ASSERT_EQ(pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
    ASSERT_EQ(pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    ASSERT_EQ(pDevice->SetRenderState(D3DRS_FOGENABLE, FALSE), D3D_OK);
    ASSERT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    ASSERT_EQ(pDevice->DrawPrimitive(D3DPT_POINTLIST, 2, 4), D3D_OK);
    // The draws from memory come last because they unset stream 0, and the indexed one the index
    // buffer too; a buffer draw after them would have nothing to read.
    ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, upIndices,
                                              D3DFMT_INDEX16, up, sizeof(Vertex)),
              D3D_OK);
    ASSERT_EQ(pDevice->EndScene(), D3D_OK);

    // A reference to the live record: it is read again after Present below without being fetched
    // anew.
    const D3D9NullRecord& r = NullDeviceRecord();
    ASSERT_EQ(r.clears.size(), 2u);
    EXPECT_EQ(r.clears[0].colour, 0xff373737u);
    EXPECT_EQ(r.clears[0].flags, static_cast<DWORD>(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    EXPECT_EQ(r.clears[1].colour, 0u);
    EXPECT_EQ(r.scenesBegun, 1u);
    EXPECT_EQ(r.scenesEnded, 1u);
    // Two draws from the stream: 2 triangles and 4 points, which make the 6 primitives on the next
    // line.
    EXPECT_EQ(r.draws[static_cast<int>(D3D9DrawKind::Primitive)], 2u);
    EXPECT_EQ(r.primitives[static_cast<int>(D3D9DrawKind::Primitive)], 6u);
    EXPECT_EQ(r.draws[static_cast<int>(D3D9DrawKind::IndexedPrimitive)], 1u);
    EXPECT_EQ(r.draws[static_cast<int>(D3D9DrawKind::PrimitiveUP)], 1u);
    EXPECT_EQ(r.draws[static_cast<int>(D3D9DrawKind::IndexedPrimitiveUP)], 1u);
    EXPECT_EQ(r.DrawCount(), 5u);
    // 2 and 4 from the stream, 2 indexed, and 1 from each of the two memory draws.
    EXPECT_EQ(r.PrimitiveCount(), 10u);
    // Each draw keeps the state it was made with.
    ASSERT_EQ(r.frameDraws.size(), 5u);
    EXPECT_EQ(r.frameDraws[0].state.renderStates[D3DRS_FOGENABLE], static_cast<DWORD>(TRUE));
    EXPECT_EQ(r.frameDraws[1].state.renderStates[D3DRS_FOGENABLE], static_cast<DWORD>(FALSE));
    EXPECT_EQ(r.frameDraws[0].state.world._42, 5.0f);
    EXPECT_EQ(r.frameDraws[0].state.stream0, vb);
    EXPECT_EQ(r.frameDraws[2].type, D3DPT_POINTLIST);
    EXPECT_EQ(r.frameDraws[2].startVertex, 2u);
    // Drawing from memory keeps a copy of the vertices and unsets stream 0.
    ASSERT_EQ(r.frameDraws[3].vertexData.size(), sizeof up);
    EXPECT_EQ(std::memcmp(r.frameDraws[3].vertexData.data(), up, sizeof up), 0);
    // The indices were passed with 16 bits each and are kept with 32, in the order given and not
    // sorted.
    EXPECT_EQ(r.frameDraws[4].indexData, (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_EQ(r.state.stream0, nullptr);
    EXPECT_EQ(r.state.indices, nullptr);
    EXPECT_EQ(r.presents, 0u);

    // Present ends the frame: the draws gathered so far move to the last frame's list and the
    // current list starts empty. A test that wants a frame's draws after Present must look in the
    // last frame's list.
    ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(r.presents, 1u);
    EXPECT_TRUE(r.frameDraws.empty());
    EXPECT_EQ(r.lastFrameDraws.size(), 5u);
    ib->Release();
    vb->Release();
}

TEST_F(NullDeviceTest, BadDrawsFailWithoutBeingCounted) {
    IDirect3DVertexBuffer9* vb = MakeVertexBuffer(4);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(pDevice->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    const uint16_t indices[] = {0, 1, 2, 2, 1, 4};  // index 4 is past the 4 vertices
    std::memcpy(p, indices, sizeof indices);
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    const Vertex up[3] = {};
    // Only 3 vertices are passed with these indices, numbered 0 to 2, so the 3 reaches past them.
    const uint16_t farIndex[3] = {0, 1, 3};

    // Outside a scene nothing draws.
    ASSERT_EQ(pDevice->SetFVF(kVertexFvf), D3D_OK);
    // Format and stream are both valid here, so the only thing missing for the draw below is the
    // scene.
    ASSERT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);

    ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    // Scenes do not nest. The refused call leaves the first scene open, which the draws and the
    // EndScene below depend on.
    EXPECT_EQ(pDevice->BeginScene(), D3DERR_INVALIDCALL);
    struct Case {
        const char* what;
        std::function<HRESULT()> draw;
    };
    // The buffer holds 4 vertices and 6 indices. A triangle from vertex 2 needs vertices 2 to 4; a
    // strip of 3 triangles needs 5 vertices; base vertex 2 turns indices 0, 1, 2 into 2, 3, 4; two
    // triangles from index 3 need 9 indices. Each is past the end by a little, to test the limit
    // itself.
    const Case cases[] = {
        {"no primitives", [&] { return pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); }},
        {"unknown primitive type",
         [&] { return pDevice->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(7), 0, 1); }},
        {"past the buffer's end", [&] { return pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); }},
        {"strip past the end", [&] { return pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 3); }},
        {"index past the vertices",
         [&] { return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2); }},
        {"base vertex past the vertices",
         [&] { return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 1); }},
        {"negative base vertex",
         [&] { return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 1); }},
        {"indices past the index buffer",
         [&] { return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2); }},
        {"no vertex data",
         [&] { return pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, 16); }},
        {"stride shorter than a vertex",
         [&] { return pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, up, 12); }},
        {"memory index outside the vertices named",
         [&] {
             return pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, farIndex,
                                                    D3DFMT_INDEX16, up, sizeof(Vertex));
         }},
        {"memory indices of an unknown format",
         [&] {
             return pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, farIndex,
                                                    D3DFMT_D16, up, sizeof(Vertex));
         }},
    };
    ASSERT_EQ(pDevice->SetIndices(ib), D3D_OK);
    for (const Case& c : cases) {
        // Bound again before every case, so that no earlier draw can leave the stream unset and
        // make the next one fail for want of a buffer.
        ASSERT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
        EXPECT_EQ(c.draw(), D3DERR_INVALIDCALL) << c.what;
    }
    // The first triangle of the index buffer is sound.
    EXPECT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);
    // No stream, or no vertex format.
    ASSERT_EQ(pDevice->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // The stream is put back before the format is cleared, so that the two things a draw needs are
    // missing one at a time.
    ASSERT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    ASSERT_EQ(pDevice->SetFVF(0), D3D_OK);
    EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
    // Already transformed positions cannot be combined with a normal, since such vertices are not
    // lit, so the format itself is refused.
    EXPECT_EQ(pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_NORMAL), D3DERR_INVALIDCALL);
    ASSERT_EQ(pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(pDevice->EndScene(), D3DERR_INVALIDCALL);
    // The one valid indexed draw. Every refused one left the counters alone.
    EXPECT_EQ(NullDeviceRecord().DrawCount(), 1u);
    ib->Release();
    vb->Release();
}

TEST_F(NullDeviceTest, ClearChecksItsFlagsAgainstTheDepthBuffer) {
    D3DRECT rect{0, 0, 10, 10};
    // A count of 1 without rectangles, no flags, a flag bit that does not exist, and a depth
    // beyond the range from 0 to 1: each is refused by itself.
    EXPECT_EQ(pDevice->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->Clear(0, nullptr, 0x10, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
    // D3DFMT_D16 has no stencil bits to clear.
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->Clear(1, &rect, D3DCLEAR_TARGET, 0xff0000ff, 1.0f, 0), D3D_OK);
    // The refused clears left no entry, so the one with the rectangle is the first in the record.
    ASSERT_EQ(NullDeviceRecord().clears.size(), 1u);
    EXPECT_EQ(NullDeviceRecord().clears[0].rectCount, 1u);
    EXPECT_EQ(NullDeviceRecord().clears[0].colour, 0xff0000ffu);

    D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
    // This depth format has 8 stencil bits besides its 24 for depth, so the same kind of clear
    // that the fixture's device refused must now succeed.
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* pStencilled = nullptr;
    ASSERT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &pStencilled),
              D3D_OK);
    EXPECT_EQ(pStencilled->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 1), D3D_OK);
    pStencilled->Release();
}

// ---------------------------------------------------------------- copies
TEST_F(NullDeviceTest, UpdateSurfaceCopiesFromSystemMemoryWhereItFits) {
    // Three surfaces, one for each role: system memory to copy from, the default pool to copy into
    // and read back, and the back buffer, which cannot be locked and is checked through the
    // record.
    IDirect3DSurface9* pSys = nullptr;
    IDirect3DSurface9* pDefault = nullptr;
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(4, 2, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &pSys,
                                                   nullptr),
              D3D_OK);
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                   &pDefault, nullptr),
              D3D_OK);
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(pSys->LockRect(&lr, nullptr, 0), D3D_OK);
    // Each texel holds its own number, so the first row is 0 to 3 and the second 4 to 7, and a
    // value found later tells where it came from.
    for (int i = 0; i < 8; i++) static_cast<uint32_t*>(lr.pBits)[i] = 0xff000000u + i;
    ASSERT_EQ(pSys->UnlockRect(), D3D_OK);

    const RECT sourceRect{1, 0, 3, 2};  // columns 1 and 2 of both rows
    const POINT at{5, 6};
    ASSERT_EQ(pDevice->UpdateSurface(pSys, &sourceRect, pDefault, &at), D3D_OK);
    ASSERT_EQ(pDefault->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const uint32_t* px = static_cast<const uint32_t*>(lr.pBits);
    // The destination is 8 texels wide, so a texel is at row times 8 plus column. The block lands
    // in columns 5 and 6 of rows 6 and 7.
    EXPECT_EQ(px[6 * 8 + 5], 0xff000001u);
    EXPECT_EQ(px[6 * 8 + 6], 0xff000002u);
    // Column 1 of the second source row is texel 4 + 1 = 5. Finding it here shows that the copy
    // stepped by each surface's own row length.
    EXPECT_EQ(px[7 * 8 + 5], 0xff000005u);
    // The texel just right of the block, which must be untouched.
    EXPECT_EQ(px[6 * 8 + 7], 0u);
    ASSERT_EQ(pDefault->UnlockRect(), D3D_OK);

    // A 4 by 2 source placed here ends exactly at 1024 and 768, the corner of the back buffer. One
    // column further right it would end at 1025, and the copy is refused and not cut off.
    const POINT corner{1020, 766};
    EXPECT_EQ(pDevice->UpdateSurface(pSys, nullptr, pBack, &corner), D3D_OK);
    const POINT over{1021, 766};
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
    };
    const Case bad[] = {
        {"does not fit at the point",
         [&] { return pDevice->UpdateSurface(pSys, nullptr, pBack, &over); }},
        {"from the default pool",
         [&] { return pDevice->UpdateSurface(pDefault, nullptr, pBack, nullptr); }},
        {"into system memory",
         [&] { return pDevice->UpdateSurface(pDefault, nullptr, pSys, nullptr); }},
        {"no source", [&] { return pDevice->UpdateSurface(nullptr, nullptr, pBack, nullptr); }},
        {"source rectangle outside",
         [&] {
             // Five columns from a source that has four.
             const RECT r{0, 0, 5, 2};
             return pDevice->UpdateSurface(pSys, &r, pBack, nullptr);
         }},
    };
    for (const Case& c : bad) EXPECT_EQ(c.call(), D3DERR_INVALIDCALL) << c.what;

    const D3D9NullRecord& r = NullDeviceRecord();
    // Only the copy into the default surface and the one into the corner were recorded; the
    // refused ones left no entry. The second is the corner copy.
    ASSERT_EQ(r.copies.size(), 2u);
    EXPECT_FALSE(r.copies[1].stretch);
    EXPECT_TRUE(r.copies[1].toBackBuffer);
    EXPECT_EQ(r.copies[1].destRect.left, 1020);
    // The size comes from the source: 766 plus its 2 rows.
    EXPECT_EQ(r.copies[1].destRect.bottom, 768);
    pBack->Release();
    pDefault->Release();
    pSys->Release();
}

TEST_F(NullDeviceTest, StretchRectTakesADefaultPoolSurfaceOntoTheBackBuffer) {
    IDirect3DSurface9* pPicture = nullptr;
    IDirect3DSurface9* pSys = nullptr;
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(640, 480, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                   &pPicture, nullptr),
              D3D_OK);
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                   &pSys, nullptr),
              D3D_OK);
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    // Null rectangles stand for the whole of each surface, so 640 by 480 is enlarged to 1024 by
    // 768. UpdateSurface could not do this, as it copies without scaling.
    ASSERT_EQ(pDevice->StretchRect(pPicture, nullptr, pBack, nullptr, D3DTEXF_NONE), D3D_OK);
    const D3D9NullRecord& r = NullDeviceRecord();
    ASSERT_EQ(r.copies.size(), 1u);
    EXPECT_TRUE(r.copies[0].stretch);
    EXPECT_EQ(r.copies[0].source, pPicture);
    EXPECT_EQ(r.copies[0].sourceRect.right, 640);
    EXPECT_EQ(r.copies[0].destRect.right, 1024);
    EXPECT_EQ(r.copies[0].destRect.bottom, 768);
    EXPECT_EQ(r.copies[0].filter, D3DTEXF_NONE);

    // One column wider than the back buffer, and a rectangle of no width. Neither is clipped or
    // skipped quietly: both are errors.
    const RECT beyond{0, 0, 1025, 768};
    const RECT empty{10, 10, 10, 20};
    EXPECT_EQ(pDevice->StretchRect(pPicture, nullptr, pBack, &beyond, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->StretchRect(pPicture, &empty, pBack, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    // Stretching takes its source from the default pool. A picture in system memory must first be
    // copied to such a surface with UpdateSurface.
    EXPECT_EQ(pDevice->StretchRect(pSys, nullptr, pBack, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->StretchRect(pPicture, nullptr, pBack, nullptr,
                                   static_cast<D3DTEXTUREFILTERTYPE>(9)),
              D3DERR_INVALIDCALL);
    // The other way round is refused: a plain off-screen surface can be a source for stretching
    // but not its destination.
    EXPECT_EQ(pDevice->StretchRect(pBack, nullptr, pPicture, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->StretchRect(nullptr, nullptr, pBack, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    // Still the one successful copy from above.
    EXPECT_EQ(r.copies.size(), 1u);
    pBack->Release();
    pSys->Release();
    pPicture->Release();
}

// ---------------------------------------------------------------- injected failures
TEST_F(NullDeviceTest, InjectedFailuresHitOnlyTheCallsAsked) {
    // Arms the next call of one kind to fail, here once and with a chosen result. Further down the
    // count and the result are left out, which gives one failure with D3DERR_INVALIDCALL.
    FailD3D9Calls(D3D9Call::CreateVertexBuffer, 1, E_OUTOFMEMORY);
    IDirect3DVertexBuffer9* vb = nullptr;
    EXPECT_EQ(pDevice->CreateVertexBuffer(64, 0, kVertexFvf, D3DPOOL_MANAGED, &vb, nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(vb, nullptr);
    vb = MakeVertexBuffer(4);  // only the one call failed

    // Two failures are armed and three locks are made, so the third shows that the failures are
    // used up and that the failed locks did not leave the buffer locked.
    FailD3D9Calls(D3D9Call::Lock, 2);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);

    // Picks out one render state by name, where the calls above are picked by kind: the fog
    // density set a few lines later goes through.
    FailRenderState(D3DRS_FOGCOLOR);
    EXPECT_EQ(pDevice->SetRenderState(D3DRS_FOGCOLOR, 0xc8ffffff), D3DERR_INVALIDCALL);
    DWORD colour = 1;
    ASSERT_EQ(pDevice->GetRenderState(D3DRS_FOGCOLOR, &colour), D3D_OK);
    EXPECT_EQ(colour, 0u);  // left as it was
    EXPECT_EQ(pDevice->SetRenderState(D3DRS_FOGDENSITY, 0), D3D_OK);

    FailD3D9Calls(D3D9Call::Draw);
    ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
    ASSERT_EQ(pDevice->SetFVF(kVertexFvf), D3D_OK);
    ASSERT_EQ(pDevice->SetStreamSource(0, vb, 0, sizeof(Vertex)), D3D_OK);
    // The failure is used up by this draw, though it was armed before the scene began, because the
    // calls in between are of other kinds. The same draw then works, and only that one is counted.
    EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_POINTLIST, 0, 4), D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->DrawPrimitive(D3DPT_POINTLIST, 0, 4), D3D_OK);
    ASSERT_EQ(pDevice->EndScene(), D3D_OK);
    EXPECT_EQ(NullDeviceRecord().DrawCount(), 1u);

    // Armed before the surfaces exist: creating them and fetching the back buffer does not use up
    // the failure, which waits for the StretchRect.
    FailD3D9Calls(D3D9Call::StretchRect);
    IDirect3DSurface9* pPicture = nullptr;
    IDirect3DSurface9* pBack = nullptr;
    ASSERT_EQ(pDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                   &pPicture, nullptr),
              D3D_OK);
    ASSERT_EQ(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBack), D3D_OK);
    EXPECT_EQ(pDevice->StretchRect(pPicture, nullptr, pBack, nullptr, D3DTEXF_NONE),
              D3DERR_INVALIDCALL);
    // An injected failure leaves no trace in the record, just as a call refused for its arguments
    // does not.
    EXPECT_TRUE(NullDeviceRecord().copies.empty());
    pBack->Release();
    pPicture->Release();
    vb->Release();
}

TEST_F(NullDeviceTest, CreationRejectsBadArgumentsAndClearsTheResult) {
    struct Case {
        const char* what;
        // The result is passed as a void** so that textures, buffers and surfaces fit in one
        // table; each case casts it to the interface its call creates.
        std::function<HRESULT(void**)> create;
    };
    // Serves twice: its address is the shared handle that one case passes and Direct3D 9 resources
    // here refuse, and it is also the non-null value each result starts from.
    HANDLE shared = nullptr;
    const Case cases[] = {
        {"texture of width 0",
         [&](void** pp) {
             return pDevice->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           reinterpret_cast<IDirect3DTexture9**>(pp), nullptr);
         }},
        {"texture of a depth format",
         [&](void** pp) {
             return pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED,
                                           reinterpret_cast<IDirect3DTexture9**>(pp), nullptr);
         }},
        {"texture with more levels than its chain",
         [&](void** pp) {
             // The chain of a 4 by 4 texture is 4, 2, 1, which is three levels, so a fourth does
             // not exist.
             return pDevice->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           reinterpret_cast<IDirect3DTexture9**>(pp), nullptr);
         }},
        {"managed render target",
         [&](void** pp) {
             return pDevice->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                           D3DPOOL_MANAGED,
                                           reinterpret_cast<IDirect3DTexture9**>(pp), nullptr);
         }},
        {"managed dynamic vertex buffer",
         [&](void** pp) {
             // Dynamic memory belongs to the default pool, the one the test of discarding locks
             // uses.
             return pDevice->CreateVertexBuffer(
                 64, D3DUSAGE_DYNAMIC, kVertexFvf, D3DPOOL_MANAGED,
                 reinterpret_cast<IDirect3DVertexBuffer9**>(pp), nullptr);
         }},
        {"vertex buffer smaller than a vertex",
         [&](void** pp) {
             // A vertex of this format takes 16 bytes, so a buffer of 8 could not hold even one.
             return pDevice->CreateVertexBuffer(
                 8, 0, kVertexFvf, D3DPOOL_MANAGED,
                 reinterpret_cast<IDirect3DVertexBuffer9**>(pp), nullptr);
         }},
        {"shared handle",
         [&](void** pp) {
             return pDevice->CreateVertexBuffer(
                 64, 0, kVertexFvf, D3DPOOL_MANAGED,
                 reinterpret_cast<IDirect3DVertexBuffer9**>(pp), &shared);
         }},
        {"index buffer of a colour format",
         [&](void** pp) {
             return pDevice->CreateIndexBuffer(
                 64, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                 reinterpret_cast<IDirect3DIndexBuffer9**>(pp), nullptr);
         }},
        {"empty index buffer",
         [&](void** pp) {
             return pDevice->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                               reinterpret_cast<IDirect3DIndexBuffer9**>(pp),
                                               nullptr);
         }},
        {"managed off-screen surface",
         [&](void** pp) {
             return pDevice->CreateOffscreenPlainSurface(
                 4, 4, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED,
                 reinterpret_cast<IDirect3DSurface9**>(pp), nullptr);
         }},
        {"off-screen surface of height 0",
         [&](void** pp) {
             return pDevice->CreateOffscreenPlainSurface(
                 4, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                 reinterpret_cast<IDirect3DSurface9**>(pp), nullptr);
         }},
    };
    for (const Case& c : cases) {
        void* p = &shared;  // anything but null, to see it cleared
        EXPECT_EQ(c.create(&p), D3DERR_INVALIDCALL) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
    }
    // Without a place for the result there is nothing to clear, so these calls are kept out of the
    // table, whose loop reads the result back.
    EXPECT_EQ(
        pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, nullptr,
                                                   nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(pDevice->SetViewport(nullptr), D3DERR_INVALIDCALL);
    // One column wider than the back buffer; a viewport must lie wholly inside it.
    const D3DVIEWPORT9 tooBig{0, 0, 1025, 768, 0.0f, 1.0f};
    EXPECT_EQ(pDevice->SetViewport(&tooBig), D3DERR_INVALIDCALL);
}

TEST_F(NullDeviceTest, ResetForgetsTheRecordButNotTheDevice) {
    ASSERT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 1, 1.0f, 0), D3D_OK);
    ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // Made before the reset and released after it, so that its end falls in a record that never
    // counted its creation.
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture,
                                     nullptr),
              D3D_OK);
    ResetD3D9();
    EXPECT_EQ(NullDeviceRecord().presents, 0u);
    EXPECT_TRUE(NullDeviceRecord().clears.empty());
    // The device made before the reset still works and leaves the new record alone.
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(NullDeviceRecord().presents, 0u);
    pTexture->Release();
    // The release must not be taken off the new record's count, which started at 0 and would
    // otherwise go wrong by one.
    EXPECT_EQ(NullDeviceRecord().liveTextures, 0u);
    // The device from before the reset can still be released in the normal way, and, like the
    // texture, does not disturb the new count of live devices.
    EXPECT_EQ(pDevice->Release(), 0u);
    pDevice = nullptr;
    EXPECT_EQ(NullDeviceRecord().liveDevices, 0u);
}

}  // namespace
