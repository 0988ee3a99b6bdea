// A null Direct3D device on a headless window, and a scratch folder, for
// the tests of the D3DX loaders and the game's mesh and box classes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/d3d9.h"
#include "platform/testing.h"

namespace xtest {

inline LRESULT CALLBACK NullDeviceWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hWnd, message, wParam, lParam);
}

class NullDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetWin32();
        platform::testing::UseHeadlessWindows(true);
        platform::testing::CaptureDialogs(true);
        platform::testing::ResetD3D9();
        platform::testing::UseNullDevice(true);
        WNDCLASSEX wc;
        ZeroMemory(&wc, sizeof wc);
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = NullDeviceWndProc;
        wc.lpszClassName = "D3DXTest";
        RegisterClassEx(&wc);
        hWnd = CreateWindowEx(0, "D3DXTest", "D3DXTest", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                              nullptr, nullptr);
        ASSERT_NE(hWnd, nullptr);
        pD3D = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(pD3D, nullptr);
        D3DPRESENT_PARAMETERS pp;
        ZeroMemory(&pp, sizeof pp);
        pp.BackBufferWidth = 1024;
        pp.BackBufferHeight = 768;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = hWnd;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &pp, &pDevice),
                  D3D_OK);
        // Draws count only inside a scene.
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        dir = std::filesystem::temp_directory_path() / ("treadmoor_d3dx_" + std::to_string(getpid()) + "_" + test);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        if (pDevice) pDevice->Release();
        if (pD3D) pD3D->Release();
        if (hWnd) DestroyWindow(hWnd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Writes a scratch file and gives its full path.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    static const platform::testing::D3D9NullRecord& Record() { return platform::testing::NullDeviceRecord(); }

    HWND hWnd = nullptr;
    IDirect3D9* pD3D = nullptr;
    IDirect3DDevice9* pDevice = nullptr;
    std::filesystem::path dir;
};

}  // namespace xtest
