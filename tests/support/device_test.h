// What the null-device and the OpenGL-device fixtures share: the window,
// Direct3D and the device the test draws on.
#pragma once

#include <gtest/gtest.h>

#include "platform/d3d9.h"

namespace testsupport {

class DeviceTest : public ::testing::Test {
protected:
    // For a test that has let go of everything it made: the device and
    // Direct3D go with their last references.
    void ReleaseDevice() {
        if (pDevice) {
            EXPECT_EQ(pDevice->Release(), 0u);
        }
        if (pD3D) {
            EXPECT_EQ(pD3D->Release(), 0u);
        }
        pDevice = nullptr;
        pD3D = nullptr;
    }

    HWND hWnd = nullptr;
    IDirect3D9* pD3D = nullptr;
    IDirect3DDevice9* pDevice = nullptr;
};

}  // namespace testsupport
