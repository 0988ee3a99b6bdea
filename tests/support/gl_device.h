// The OpenGL device drawn on for real under the virtual display: the game's
// window shown, the device on it presenting at once, and the presented
// frame read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "support/device.h"
#include "support/device_test.h"
#include "support/pixels.h"

namespace testsupport {

class GlDeviceTest : public DeviceTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenDevice()); }
    void TearDown() override { CloseDevice(); }

    // Every hook back to normal with message boxes captured (a failure must
    // not leave a modal box waiting on the display), the game's window shown
    // and the device on it, with this depth buffer.
    void OpenDevice(D3DFORMAT depthFormat = D3DFMT_D16) {
        platform::testing::ResetWin32();
        platform::testing::ResetD3D9();
        platform::testing::CaptureDialogs(true);
        hWnd = CreateTestWindow("Treadmoor");
        ASSERT_NE(hWnd, nullptr);
        ShowWindow(hWnd, SW_SHOW);
        pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
        pp.AutoDepthStencilFormat = depthFormat;
        // A frame is read back as soon as it is presented.
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        ASSERT_EQ(CreateDevice(pD3D, hWnd, &pp, &pDevice), D3D_OK);
    }

    // Once the test has let go of everything it made, the device and
    // Direct3D go with their last references; then the hooks and the
    // working folder are put back.
    void CloseDevice() {
        ReleaseDevice();
        platform::testing::ResetD3D9();
        platform::testing::ResetWin32();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
    }

    // Works in the run folder, where the asset tool writes the game's files,
    // until CloseDevice.
    void EnterRunFolder() {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_EQ(chdir(TREADMOOR_RUN_DIR), 0);
    }

    // Ends the scene, presents it and reads the frame back.
    void Show() {
        ASSERT_EQ(pDevice->EndScene(), D3D_OK);
        ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ASSERT_NO_FATAL_FAILURE(ReadFrame(&frame));
    }

    Rgb Pixel(int x, int y) const { return PixelOf(frame, x, y); }

    std::vector<uint8_t> frame;
    std::string oldDir;
};

}  // namespace testsupport
