// The Direct3D device manager on the null device: the device it asks for,
// the states and light it sets, its failure paths and its frame calls.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "shell/DirectXManager.h"
#include "support/directx_manager.h"
#include "support/null_device.h"

using namespace platform::testing;

namespace {

using testsupport::ReleaseManagerFonts;

// Runs the device manager on a recording null Direct3D device and checks the calls it makes and
// the references it keeps. The manager is one shared instance, so SetUp releases it and clears its
// font pointers before each test, and TearDown releases it again and checks that nothing stays
// alive. A typical test calls Init, then the method under test, and compares NullDeviceRecord with
// the expected values. Failure paths are reached by arming a refusal before the call, and WriteBmp
// supplies the pictures to load.
class DirectXManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessNullDevice();
        hWnd = testsupport::CreateTestWindow("DirectXManagerTest", "Treadmoor");
        ASSERT_NE(hWnd, nullptr);
        pManager = CDirectXManager::GetInstance();
        pManager->Release();
        // The shared instance could still hold font pointers from earlier use; cleared, they let
        // the tests tell whether this Init made the fonts.
        pManager->pHudFont = nullptr;
        pManager->pLargeFont = nullptr;
    }

    void TearDown() override {
        testsupport::ReleaseManager(pManager);
        EXPECT_EQ(pManager->pDevice, nullptr);
        EXPECT_EQ(pManager->pD3D, nullptr);
        // Checked before the resets below, so that leftovers are counted while the record of this
        // test still stands.
        testsupport::ExpectNothingLeftAlive();
        ResetD3D9();
        ResetWin32();
    }

    // Reads what reached the device, not what the manager believes it set; the render state's own
    // number is the index.
    DWORD State(D3DRENDERSTATETYPE state) { return NullDeviceRecord().state.renderStates[state]; }

    HWND hWnd = nullptr;
    CDirectXManager* pManager = nullptr;
};

// Used both for the parameters the device received and for the copy the manager keeps, so the two
// cannot drift apart unnoticed. As Windowed is FALSE, the size, format and refresh rate describe a
// display mode and not a window.
void ExpectGameParameters(const D3DPRESENT_PARAMETERS& pp, HWND hWnd) {
    EXPECT_EQ(pp.BackBufferWidth, 1024u);
    EXPECT_EQ(pp.BackBufferHeight, 768u);
    EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(pp.BackBufferCount, 1u);
    EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(pp.MultiSampleQuality, 0u);
    EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(pp.hDeviceWindow, hWnd);
    EXPECT_EQ(pp.Windowed, FALSE);
    EXPECT_EQ(pp.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(pp.Flags, 0u);
    EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 200u);
    EXPECT_EQ(pp.PresentationInterval, (UINT)D3DPRESENT_INTERVAL_DEFAULT);
}

// A 24-bit bottom-up BMP of the given ARGB pixels (rows top to bottom).
std::string WriteBmp(const std::string& name, int width, int height,
                     const std::vector<uint32_t>& argb) {
    // BMP rows are padded to a multiple of four bytes: a width of 3 gives 9 bytes, rounded up to
    // 12, and a width of 2 gives 6, rounded up to 8.
    const int rowBytes = (width * 3 + 3) & ~3;
    // 54 bytes is the 14-byte file header plus the 40-byte info header. The zero fill supplies the
    // row padding and every header field not set below. A 3 by 2 picture takes 54 + 12 * 2 = 78
    // bytes.
    std::vector<uint8_t> file(54 + rowBytes * height, 0);
    // Writes the low byte first, as the format requires, whatever the byte order of the machine.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = (uint8_t)(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, (uint32_t)file.size());
    // Offset of the pixel data, which follows directly after both headers.
    put32(10, 54);
    put32(14, 40);
    put32(18, (uint32_t)width);
    // A positive height marks the rows as stored bottom to top, which the pixel loop below has to
    // match.
    put32(22, (uint32_t)height);
    // The plane count and, next, the bits per pixel are 16-bit fields; both values fit the low
    // byte and the high byte stays zero.
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = argb[(size_t)y * width + x];
            // Flips the rows: in a picture of height 2 with 12-byte rows, the top row y = 0 goes
            // to offset 54 + 12 = 66 and the bottom row to 54.
            uint8_t* p = &file[54 + (size_t)(height - 1 - y) * rowBytes + x * 3];
            // Stored as blue, green, red with the alpha dropped: 0xffff0000 becomes the bytes 00
            // 00 ff.
            p[0] = (uint8_t)c;
            p[1] = (uint8_t)(c >> 8);
            p[2] = (uint8_t)(c >> 16);
        }
    const std::string path = ::testing::TempDir() + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

// ---------------------------------------------------------------- Init
TEST_F(DirectXManagerTest, InitAsksForTheFullScreenDeviceWithHardwareVertexProcessing) {
    ASSERT_TRUE(pManager->Init(hWnd));
    const D3D9NullRecord& r = NullDeviceRecord();
    // Exactly one device: success at the first attempt must not be followed by a second creation.
    EXPECT_EQ(r.devicesCreated, 1u);
    EXPECT_EQ(r.behaviorFlags, (DWORD)D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(r.focusWindow, hWnd);
    ExpectGameParameters(r.presentParameters, hWnd);
    ExpectGameParameters(pManager->d3dpp, hWnd);
    EXPECT_NE(pManager->pDevice, nullptr);
    EXPECT_EQ(pManager->GetDevice(), pManager->pDevice);
    EXPECT_NE(pManager->pD3D, nullptr);
    EXPECT_NE(pManager->pHudFont, nullptr);
    EXPECT_NE(pManager->pLargeFont, nullptr);
    EXPECT_TRUE(MessageBoxes().empty());
}

// The ambient state is black, so the ambient part of the lighting comes only from the light that
// Init sets up.
TEST_F(DirectXManagerTest, InitSetsTheBaseRenderStatesWithLightingLeftOn) {
    ASSERT_TRUE(pManager->Init(hWnd));
    const struct {
        D3DRENDERSTATETYPE state;
        DWORD value;
    } kStates[] = {
        {D3DRS_CULLMODE, D3DCULL_CCW},    {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_NORMALIZENORMALS, TRUE},   {D3DRS_LIGHTING, TRUE},
        {D3DRS_ZENABLE, D3DZB_TRUE},      {D3DRS_AMBIENT, 0xff000000},
    };
    for (const auto& s : kStates) EXPECT_EQ(State(s.state), s.value) << "state " << s.state;
}

TEST_F(DirectXManagerTest, SetupLightGivesOneWhiteDirectionalLightAlongTheNormalisedVector) {
    ASSERT_TRUE(pManager->Init(hWnd));
    const D3D9NullRecord& r = NullDeviceRecord();
    ASSERT_TRUE(r.state.lightSet[0]);
    EXPECT_TRUE(r.state.lightEnabled[0]);
    EXPECT_FALSE(r.state.lightSet[1]);
    const D3DLIGHT9& l = r.state.lights[0];
    EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(l.Diffuse.r, 1.0f);
    EXPECT_EQ(l.Diffuse.g, 1.0f);
    EXPECT_EQ(l.Diffuse.b, 1.0f);
    // The specular components are compared as a sum, as are the position and the attenuation
    // further down; each sum should be exactly zero.
    EXPECT_EQ(l.Specular.r + l.Specular.g + l.Specular.b, 0.0f);
    EXPECT_FLOAT_EQ(l.Ambient.r, 0.3f);
    EXPECT_FLOAT_EQ(l.Ambient.g, 0.3f);
    EXPECT_FLOAT_EQ(l.Ambient.b, 0.3f);
    EXPECT_EQ(l.Position.x + l.Position.y + l.Position.z, 0.0f);
    // Normalised (0.3, -10, 10), not the raw vector.
    const float len = std::sqrt(0.3f * 0.3f + 200.0f);
    // The length is sqrt(0.09 + 200), about 14.145, so x is 0.3 / 14.145, about 0.0212, and y and
    // z are about -0.707 and 0.707.
    EXPECT_NEAR(l.Direction.x, 0.3f / len, 1e-6f);
    EXPECT_NEAR(l.Direction.y, -10.0f / len, 1e-6f);
    EXPECT_NEAR(l.Direction.z, 10.0f / len, 1e-6f);
    // A literal value, so that a slip in the length computed above could not hide a wrong
    // direction.
    EXPECT_NEAR(l.Direction.x, 0.02121f, 1e-5f);
    // The largest range Direct3D 9 accepts for a light.
    EXPECT_FLOAT_EQ(l.Range, std::sqrt(FLT_MAX));
    EXPECT_EQ(l.Attenuation0 + l.Attenuation1 + l.Attenuation2, 0.0f);
    // The manager keeps the light it set: the shadow volume reads it.
    EXPECT_EQ(std::memcmp(&pManager->d3dLight, &l, sizeof l), 0);
}

// Only the request for hardware vertex processing is refused. The count of one device shows that
// the refused attempt is not recorded, and the states, light and fonts are checked again because
// the fallback must go through the same setup.
TEST_F(DirectXManagerTest, RefusedHardwareVertexProcessingFallsBackToSoftware) {
    FailCreateDevice(CreateDeviceFailure::HardwareVertexProcessing);
    ASSERT_TRUE(pManager->Init(hWnd));
    const D3D9NullRecord& r = NullDeviceRecord();
    EXPECT_EQ(r.devicesCreated, 1u);
    EXPECT_EQ(r.behaviorFlags, (DWORD)D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    ExpectGameParameters(r.presentParameters, hWnd);
    EXPECT_EQ(State(D3DRS_CULLMODE), (DWORD)D3DCULL_CCW);
    EXPECT_EQ(State(D3DRS_LIGHTING), (DWORD)TRUE);
    EXPECT_TRUE(r.state.lightEnabled[0]);
    EXPECT_NE(pManager->pHudFont, nullptr);
    EXPECT_TRUE(MessageBoxes().empty());
}

// A failed Init reports only through its return value: no message box, no fonts. The Direct3D
// object stays with the manager, so Release is still needed after the failure.
TEST_F(DirectXManagerTest, NoDeviceAtAllFailsAndKeepsDirect3DForRelease) {
    FailCreateDevice(CreateDeviceFailure::All);
    EXPECT_FALSE(pManager->Init(hWnd));
    EXPECT_EQ(pManager->pDevice, nullptr);
    EXPECT_NE(pManager->pD3D, nullptr);
    EXPECT_EQ(pManager->pHudFont, nullptr);
    EXPECT_EQ(NullDeviceRecord().devicesCreated, 0u);
    EXPECT_TRUE(MessageBoxes().empty());
    pManager->Release();
    EXPECT_EQ(pManager->pD3D, nullptr);
}

// With no Direct3D object there is nothing to ask for a device, so both pointers stay null and no
// creation is recorded.
TEST_F(DirectXManagerTest, NoDirect3DFailsBeforeAnythingElse) {
    FailDirect3DCreate9(true);
    EXPECT_FALSE(pManager->Init(hWnd));
    EXPECT_EQ(pManager->pD3D, nullptr);
    EXPECT_EQ(pManager->pDevice, nullptr);
    EXPECT_EQ(NullDeviceRecord().devicesCreated, 0u);
    EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(DirectXManagerTest, EachFontThatCannotBeMadeShowsItsBoxAndInitStillSucceeds) {
    // Each font puts its glyphs into one texture as it is made; refusing
    // textures makes the fonts fail in the order they are made.
    const struct {
        // With one refusal only the HUD font, made first, fails and the large one succeeds; with
        // two, both fail. The number of boxes equals the number of refusals.
        unsigned texturesRefused;
        bool bHud, bLarge;
    } kCases[] = {{1, false, true}, {2, false, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.texturesRefused);
        // Captured boxes pile up over both cases, so the second case must look only at those added
        // since this point.
        const size_t before = MessageBoxes().size();
        FailD3D9Calls(D3D9Call::CreateTexture, c.texturesRefused);
        ASSERT_TRUE(pManager->Init(hWnd));
        EXPECT_EQ(pManager->pHudFont != nullptr, c.bHud);
        EXPECT_EQ(pManager->pLargeFont != nullptr, c.bLarge);
        const auto& boxes = MessageBoxes();
        ASSERT_EQ(boxes.size(), before + c.texturesRefused);
        for (size_t i = before; i < boxes.size(); ++i) {
            const CapturedMessageBox& box = boxes[i];
            EXPECT_EQ(box.owner, nullptr);
            EXPECT_EQ(box.text, "Can't create font information");
            EXPECT_EQ(box.caption, "Error");
            EXPECT_EQ(box.type, (UINT)MB_OK);
        }
        // Fonts are released through their own helper, separately from the manager; without it the
        // Init of the next pass would replace pointers still in use.
        ReleaseManagerFonts(pManager);
        pManager->Release();
    }
}

// ---------------------------------------------------------------- Release
TEST_F(DirectXManagerTest, ReleaseBeforeInitAndTwiceAfterDoesNoHarm) {
    // SetUp has already released the instance, so this call meets null pointers.
    pManager->Release();
    EXPECT_EQ(pManager->pDevice, nullptr);
    ASSERT_TRUE(pManager->Init(hWnd));
    ReleaseManagerFonts(pManager);
    pManager->Release();
    EXPECT_EQ(pManager->pDevice, nullptr);
    EXPECT_EQ(pManager->pD3D, nullptr);
    EXPECT_EQ(NullDeviceRecord().liveDevices, 0u);
    // The second release finds both pointers null and must not count anything down again.
    pManager->Release();
    EXPECT_EQ(pManager->pDevice, nullptr);
    EXPECT_EQ(pManager->pD3D, nullptr);
}

// ---------------------------------------------------------------- frames
TEST_F(DirectXManagerTest, BeginFrameClearsGreyWithDepthThenBeginsAndEndFramePresents) {
    ASSERT_TRUE(pManager->Init(hWnd));
    // A reference to the live record, so the counts read below change with each call made on the
    // device.
    const D3D9NullRecord& r = NullDeviceRecord();
    // Taken after Init so that only the clear made by BeginFrame is measured.
    const size_t clearsBefore = r.clears.size();
    pManager->BeginFrame();
    ASSERT_EQ(r.clears.size(), clearsBefore + 1);
    const D3D9ClearRecord& c = r.clears.back();
    // No rectangles means the whole target is cleared.
    EXPECT_EQ(c.rectCount, 0u);
    EXPECT_EQ(c.flags, (DWORD)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    // Opaque grey with 0x37, or 55, in each of the three channels.
    EXPECT_EQ(c.colour, 0xff373737u);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.stencil, 0u);
    EXPECT_EQ(r.scenesBegun, 1u);
    // Presenting belongs to EndFrame alone; BeginFrame must leave the count at zero.
    EXPECT_EQ(r.presents, 0u);
    pManager->EndFrame();
    EXPECT_EQ(r.scenesEnded, 1u);
    EXPECT_EQ(r.presents, 1u);
}

TEST_F(DirectXManagerTest, FrameCallsWithoutADeviceTouchNothing) {
    ASSERT_TRUE(pManager->Init(hWnd));
    // Keep the device alive past the manager's release to see it is not used.
    IDirect3DDevice9* pDevice = pManager->pDevice;
    pDevice->AddRef();
    pManager->Release();
    const D3D9NullRecord& r = NullDeviceRecord();
    // The device is still alive through the extra reference, so a stray call through an old
    // pointer would be recorded instead of crashing.
    const size_t clears = r.clears.size();
    pManager->BeginFrame();
    pManager->EndFrame();
    EXPECT_EQ(r.clears.size(), clears);
    EXPECT_EQ(r.scenesBegun, 0u);
    EXPECT_EQ(r.scenesEnded, 0u);
    EXPECT_EQ(r.presents, 0u);
    EXPECT_EQ(pManager->GetBackBuffer(), nullptr);
    EXPECT_EQ(pManager->CreateVertexBuffer(64, D3DFVF_XYZ), nullptr);
    ReleaseManagerFonts(pManager);
    // The fonts go first, leaving the test's reference as the last one. A result of zero shows
    // that neither the manager nor the fonts kept one.
    EXPECT_EQ(pDevice->Release(), 0u);
}

// ---------------------------------------------------------------- helpers
TEST_F(DirectXManagerTest, GetBackBufferHandsTheCallerAReference) {
    ASSERT_TRUE(pManager->Init(hWnd));
    IDirect3DSurface9* pFirst = pManager->GetBackBuffer();
    ASSERT_NE(pFirst, nullptr);
    // AddRef serves as a probe, as its result counts the added reference. If the surface has n
    // references here, refs is n + 1; the second GetBackBuffer makes it n + 1 and the next probe n
    // + 2, which is refs + 1.
    const ULONG refs = pFirst->AddRef();
    pFirst->Release();
    IDirect3DSurface9* pSecond = pManager->GetBackBuffer();
    EXPECT_EQ(pSecond, pFirst);
    EXPECT_EQ(pSecond->AddRef(), refs + 1);
    // Two releases for pSecond, one for the probe and one for the reference it was handed; pFirst
    // then gives back its own.
    pSecond->Release();
    pSecond->Release();
    pFirst->Release();

    FailD3D9Calls(D3D9Call::GetBackBuffer);
    EXPECT_EQ(pManager->GetBackBuffer(), nullptr);
}

TEST_F(DirectXManagerTest, StretchToBackBufferCopiesUnfilteredAndGivesTheBackBufferBack) {
    ASSERT_TRUE(pManager->Init(hWnd));
    IDirect3DSurface9* pSurface = nullptr;
    ASSERT_EQ(pManager->pDevice->CreateOffscreenPlainSurface(64, 32, D3DFMT_X8R8G8B8,
                                                             D3DPOOL_DEFAULT, &pSurface, nullptr),
              D3D_OK);
    IDirect3DSurface9* pBack = pManager->GetBackBuffer();
    // Measures the count before the copy, with the test's own reference to the back buffer already
    // included.
    const ULONG refsBefore = pBack->AddRef();
    pBack->Release();

    RECT rSource = {0, 0, 64, 32};
    // The target is 512 by 256, eight times the source in both directions, so the copy really has
    // to stretch.
    RECT rDest = {100, 200, 612, 456};
    pManager->StretchToBackBuffer(pSurface, &rSource, &rDest);

    const D3D9NullRecord& r = NullDeviceRecord();
    ASSERT_EQ(r.copies.size(), 1u);
    const D3D9CopyRecord& c = r.copies.back();
    EXPECT_TRUE(c.stretch);
    EXPECT_TRUE(c.toBackBuffer);
    EXPECT_EQ(c.source, pSurface);
    EXPECT_EQ(c.dest, pBack);
    EXPECT_EQ(c.filter, D3DTEXF_NONE);
    EXPECT_EQ(c.destRect.left, 100);
    EXPECT_EQ(c.destRect.bottom, 456);
    EXPECT_EQ(c.sourceRect.right, 64);

    EXPECT_EQ(pBack->AddRef(), refsBefore);  // the manager let its reference go
    pBack->Release();
    // The second release returns the reference from GetBackBuffer; the one before undid the probe.
    pBack->Release();
    pSurface->Release();
}

TEST_F(DirectXManagerTest, CreateVertexBufferIsUsageZeroInTheDefaultPool) {
    ASSERT_TRUE(pManager->Init(hWnd));
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    // A position and a colour take 12 + 4 = 16 bytes, so 160 bytes hold ten vertices. The size
    // passed is in bytes, not vertices.
    IDirect3DVertexBuffer9* pVB = pManager->CreateVertexBuffer(160, fvf);
    ASSERT_NE(pVB, nullptr);
    D3DVERTEXBUFFER_DESC desc{};
    ASSERT_EQ(pVB->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Size, 160u);
    EXPECT_EQ(desc.FVF, fvf);
    EXPECT_EQ(desc.Usage, 0u);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    pVB->Release();

    FailD3D9Calls(D3D9Call::CreateVertexBuffer);
    EXPECT_EQ(pManager->CreateVertexBuffer(160, fvf), nullptr);
}

TEST_F(DirectXManagerTest, SetProjectionIsASquareQuarterPiPerspective) {
    ASSERT_TRUE(pManager->Init(hWnd));
    pManager->SetProjection(2.0f, 500.0f);
    D3DXMATRIX want;
    // 0.7853982 is pi / 4. The matrices can be compared exactly because the same function gets the
    // same arguments.
    D3DXMatrixPerspectiveFovLH(&want, 0.7853982f, 1.0f, 2.0f, 500.0f);
    const D3DXMATRIX got(NullDeviceRecord().state.projection);
    EXPECT_TRUE(got == want);
    // The manager's own copy must match the matrix handed to the device.
    EXPECT_TRUE(pManager->matProjection == want);
    EXPECT_FLOAT_EQ(got._11, got._22);  // aspect 1, not 4:3
}

TEST_F(DirectXManagerTest, LoadSurfaceHoldsThePictureAtItsOwnSize) {
    ASSERT_TRUE(pManager->Init(hWnd));
    // Three by two with differing pixels, so swapped sides or rows loaded upside down would show.
    // The odd width also brings row padding into the file.
    const std::string path =
        WriteBmp("directx_manager_picture.bmp", 3, 2,
                 {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0xff000000, 0xff808080});
    IDirect3DSurface9* pSurface = pManager->LoadSurface(path);
    ASSERT_NE(pSurface, nullptr);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(pSurface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 3u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* row0 = static_cast<const uint32_t*>(locked.pBits);
    // Pitch is in bytes and may be more than the 12 bytes of three pixels, so the second row is
    // reached through a byte pointer.
    const auto* row1 =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
    // The mask drops the top byte, which has no meaning in an X8R8G8B8 surface.
    EXPECT_EQ(row0[0] & 0xffffff, 0xff0000u);
    EXPECT_EQ(row0[2] & 0xffffff, 0x0000ffu);
    EXPECT_EQ(row1[2] & 0xffffff, 0x808080u);
    pSurface->UnlockRect();
    pSurface->Release();
    std::remove(path.c_str());
}

TEST_F(DirectXManagerTest, LoadSurfaceIsNullAtEveryFailingStepAndKeepsNothing) {
    ASSERT_TRUE(pManager->Init(hWnd));
    EXPECT_EQ(pManager->LoadSurface(::testing::TempDir() + "no such picture.bmp"), nullptr);

    const std::string path = WriteBmp("directx_manager_failing.bmp", 2, 2,
                                      {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff});
    // Each armed failure hits one call, so the next load gets past this step and can fail at the
    // following one.
    FailD3D9Calls(D3D9Call::CreateOffscreenPlainSurface);
    EXPECT_EQ(pManager->LoadSurface(path), nullptr);
    FailD3D9Calls(D3D9Call::LockRect);  // the picture cannot be written into the surface
    EXPECT_EQ(pManager->LoadSurface(path), nullptr);
    // In the last case the surface had already been created when the lock failed, so a count of
    // zero proves that LoadSurface released it.
    EXPECT_EQ(NullDeviceRecord().liveSurfaces, 0u);
    std::remove(path.c_str());
}

// Runs without Init, since storing the point needs no device. The coordinates are exact in binary,
// so plain equality holds.
TEST_F(DirectXManagerTest, SetPointStoresThePoint) {
    pManager->SetPoint(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(pManager->vPoint, D3DXVECTOR3(1.5f, -2.0f, 3.25f));
}

}  // namespace
