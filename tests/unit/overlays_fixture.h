// Shared set-up for the HUD and minimap tests: the game's device manager on
// the null device with the generated assets as the working folder, a scratch
// folder for small pictures, a writer of .bmp files, and the screen box of
// a sprite's draw as the null device recorded it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "overlays/HudText.h"
#include "overlays/Sprite.h"
#include "platform/testing.h"
#include "support/null_device.h"
#include "shell/Colours.h"
#include "shell/WinMain.h"

namespace ovtest {

namespace pt = platform::testing;

inline void Put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// A 24-bit bottom-up .bmp with a 40-byte header; colourAt gives each pixel
// as 0xRRGGBB, (0, 0) the top-left one.
inline std::string Bmp24(int nWidth, int nHeight, const std::function<uint32_t(int, int)>& colourAt) {
    const int nStride = (nWidth * 3 + 3) & ~3;
    std::string s = "BM";
    Put32(s, 54 + nStride * nHeight);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(nWidth));
    Put32(s, static_cast<uint32_t>(nHeight));
    Put16(s, 1);
    Put16(s, 24);
    Put32(s, 0);
    Put32(s, nStride * nHeight);
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, 0);
    Put32(s, 0);
    for (int y = nHeight - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < nWidth; ++x) {
            const uint32_t c = colourAt(x, y);
            row += static_cast<char>(c & 0xff);
            row += static_cast<char>((c >> 8) & 0xff);
            row += static_cast<char>((c >> 16) & 0xff);
        }
        row.resize(static_cast<size_t>(nStride), '\0');
        s += row;
    }
    return s;
}

// Where a sprite's quad landed: the pixels it covers (the sprite puts its
// edges half a pixel before the pixel centres), its texture coordinates and
// the texture and colour it was drawn with.
struct Quad {
    float left, top, right, bottom;
    float u0, v0, u1, v1;
    D3DCOLOR colour;
    IDirect3DBaseTexture9* pTexture;
};

inline Quad QuadOf(const pt::D3D9DrawRecord& d) {
    struct Vertex {
        float x, y, z, rhw;
        D3DCOLOR colour;
        float u, v;
    };
    Quad q{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, 0, d.state.textures[0]};
    const size_t n = d.vertexData.size() / sizeof(Vertex);
    for (size_t i = 0; i < n; ++i) {
        Vertex v;
        std::memcpy(&v, d.vertexData.data() + i * sizeof(Vertex), sizeof v);
        q.left = std::min(q.left, v.x + 0.5f);
        q.right = std::max(q.right, v.x + 0.5f);
        q.top = std::min(q.top, v.y + 0.5f);
        q.bottom = std::max(q.bottom, v.y + 0.5f);
        q.u0 = std::min(q.u0, v.u);
        q.u1 = std::max(q.u1, v.u);
        q.v0 = std::min(q.v0, v.v);
        q.v1 = std::max(q.v1, v.v);
        q.colour = v.colour;
    }
    return q;
}

// How the colour key worked on a loaded picture: its texels made
// transparent, those left opaque, and the opaque ones that are pure black.
struct KeyedTexels {
    int transparent = 0;
    int opaque = 0;
    int opaqueBlack = 0;
};

inline KeyedTexels CountKeyedTexels(IDirect3DTexture9* pTexture) {
    KeyedTexels k;
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    if (FAILED(pTexture->GetLevelDesc(0, &desc)) ||
        FAILED(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return k;
    for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                            y * static_cast<size_t>(locked.Pitch));
        for (UINT x = 0; x < desc.Width; ++x) {
            if ((row[x] >> 24) == 0) {
                k.transparent++;
            } else {
                k.opaque++;
                if ((row[x] & 0xffffff) == 0) k.opaqueBlack++;
            }
        }
    }
    pTexture->UnlockRect(0);
    return k;
}

// Puts a global sprite back as it was built, letting go of what it holds,
// so no test leaves a device alive in a static object.
inline void ResetSprite(CSprite& sprite) {
    sprite.~CSprite();
    new (&sprite) CSprite();
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseHeadlessNullDevice();
        ASSERT_TRUE(InitialiseWindow(GetModuleHandleA(nullptr)));
        ASSERT_TRUE(g_pDirectXManager->Init(g_hWnd));
        pDevice = g_pDirectXManager->pDevice;
        ASSERT_NE(pDevice, nullptr);
        // Draws count only inside a scene.
        ASSERT_EQ(pDevice->BeginScene(), D3D_OK);

        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(TREADMOOR_RUN_DIR) / "mapsprites.bmp"))
            << "the asset tool has not written the game's files into " << TREADMOOR_RUN_DIR;
        ASSERT_EQ(chdir(TREADMOOR_RUN_DIR), 0);

        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        dir = std::filesystem::temp_directory_path() /
              ("treadmoor_overlays_" + std::to_string(getpid()) + "_" + test);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override {
        if (pDevice) pDevice->EndScene();
        ReleaseFonts();
        g_pDirectXManager->Release();
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        pt::ResetD3D9();
        pt::ResetWin32();
    }

    // Writes a scratch file and gives its full path.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::filesystem::path p = dir / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

    static const pt::D3D9NullRecord& Record() { return pt::NullDeviceRecord(); }
    static size_t Draws() { return Record().frameDraws.size(); }
    // The quads drawn since draw number `from`.
    static std::vector<Quad> QuadsSince(size_t from) {
        std::vector<Quad> quads;
        const auto& draws = Record().frameDraws;
        for (size_t i = from; i < draws.size(); ++i) quads.push_back(QuadOf(draws[i]));
        return quads;
    }

    IDirect3DDevice9* pDevice = nullptr;
    std::string oldDir;
    std::filesystem::path dir;
};

}  // namespace ovtest
