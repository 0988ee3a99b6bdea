// What the fuzz targets on the null device share: one headless null device
// for the whole run, message boxes recorded instead of shown, and the input
// written to a file of this process's own, since the game reads files.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/d3d9.h"
#include "platform/testing.h"
#include "support/device.h"

namespace fuzzsupport {

// A check that failed names itself and aborts: libFuzzer keeps the input
// that made it fail.
inline void RequireAt(bool bOk, const char* szCheck, const char* szFile, int nLine) {
    if (bOk) return;
    std::fprintf(stderr, "%s:%d: check failed: %s\n", szFile, nLine, szCheck);
    std::abort();
}
#define REQUIRE(check) ::fuzzsupport::RequireAt(static_cast<bool>(check), #check, __FILE__, __LINE__)

// The device, made on the first call and kept until the process ends,
// inside a scene so that draws are counted.
inline IDirect3DDevice9* Device() {
    static IDirect3DDevice9* pDevice = [] {
        platform::testing::CaptureDialogs(true);
        IDirect3D9* pD3D = nullptr;
        IDirect3DDevice9* pMade = testsupport::CreateHeadlessNullDevice("TreadmoorFuzz", &pD3D);
        REQUIRE(pMade != nullptr);
        REQUIRE(pMade->BeginScene() == D3D_OK);
        return pMade;
    }();
    return pDevice;
}

// Ends the frame and begins the next, so that the device's record of the
// frame's draws stays the size of one input's.
inline void NextFrame() {
    IDirect3DDevice9* pDevice = Device();
    REQUIRE(pDevice->EndScene() == D3D_OK);
    REQUIRE(pDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK);
    REQUIRE(pDevice->BeginScene() == D3D_OK);
}

// Writes the bytes to <folder>/<name> and gives the path; the folder is
// this process's own under /tmp.
inline std::string WriteInput(const char* szName, const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        std::string f = "/tmp/treadmoor_fuzz_" + std::to_string(getpid());
        std::string cmd = "mkdir -p " + f;
        REQUIRE(std::system(cmd.c_str()) == 0);
        return f;
    }();
    std::string path = folder + "/" + szName;
    FILE* pFile = std::fopen(path.c_str(), "wb");
    REQUIRE(pFile != nullptr);
    if (size > 0) REQUIRE(std::fwrite(data, 1, size, pFile) == size);
    std::fclose(pFile);
    return path;
}

// The device holds a reference to what is bound to it, as Direct3D does;
// this lets go of the buffers and textures a draw left bound.
inline void Unbind() {
    IDirect3DDevice9* pDevice = Device();
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    pDevice->SetIndices(nullptr);
    for (DWORD i = 0; i < 8; ++i) pDevice->SetTexture(i, nullptr);
}

// The null device's count of live objects, to see that a load that failed
// or a release left nothing behind.
inline unsigned LiveObjects() {
    const platform::testing::D3D9NullRecord& r = platform::testing::NullDeviceRecord();
    return r.liveTextures + r.liveSurfaces + r.liveVertexBuffers + r.liveIndexBuffers;
}

}  // namespace fuzzsupport
