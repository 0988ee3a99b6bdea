// The null Direct3D device on a headless window, with message boxes and
// debugger output captured, for the tests that need no display.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "support/device.h"
#include "support/device_test.h"

namespace testsupport {

// Every Windows and Direct3D hook back to normal; then windows without a
// display, message boxes and debugger output recorded instead of shown, and
// the null device from Direct3DCreate9.
inline void UseHeadlessNullDevice() {
    platform::testing::ResetWin32();
    platform::testing::UseHeadlessWindows(true);
    platform::testing::CaptureDialogs(true);
    platform::testing::ResetD3D9();
    platform::testing::UseNullDevice(true);
}

// The null device's count of what is still alive: at the end of a test,
// nothing the device made may be left.
inline void ExpectNothingLeftAlive() {
    const platform::testing::D3D9NullRecord& r = platform::testing::NullDeviceRecord();
    EXPECT_EQ(r.liveDevices, 0u);
    EXPECT_EQ(r.liveTextures, 0u);
    EXPECT_EQ(r.liveSurfaces, 0u);
    EXPECT_EQ(r.liveVertexBuffers, 0u);
    EXPECT_EQ(r.liveIndexBuffers, 0u);
}

// Unless a test sets itself up otherwise: the null device with the game's
// presentation, inside a scene, and an empty scratch folder.
class NullDeviceTest : public DeviceTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenDevice("D3DXTest"));
        // Draws count only inside a scene.
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        MakeScratchFolder();
    }

    void TearDown() override {
        if (pDevice) pDevice->Release();
        if (pD3D) pD3D->Release();
        if (hWnd) DestroyWindow(hWnd);
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    // The hooks as UseHeadlessNullDevice leaves them, a headless window of
    // this class and the null device on it.
    void OpenDevice(const char* szClass) {
        UseHeadlessNullDevice();
        hWnd = CreateTestWindow(szClass);
        ASSERT_NE(hWnd, nullptr);
        pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp = GameParameters(hWnd);
        ASSERT_EQ(CreateDevice(pD3D, hWnd, &pp, &pDevice), D3D_OK);
        ASSERT_NE(pDevice, nullptr);
    }

    // For a test that has let go of everything it made: the device and
    // Direct3D go with their last references, nothing is left alive, and
    // the hooks are put back.
    void CloseDevice() {
        ReleaseDevice();
        hWnd = nullptr;
        ExpectNothingLeftAlive();
        platform::testing::ResetD3D9();
        platform::testing::ResetWin32();
    }

    // An empty folder of this test's own, removed again at the end.
    void MakeScratchFolder() {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        dir = std::filesystem::temp_directory_path() /
              ("treadmoor_d3dx_" + std::to_string(getpid()) + "_" + test);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    // Writes a scratch file and gives its full path.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    static const platform::testing::D3D9NullRecord& Record() {
        return platform::testing::NullDeviceRecord();
    }

    std::filesystem::path dir;
};

}  // namespace testsupport
