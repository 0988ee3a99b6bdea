// Shared set-up for the scene-object tests: the null device, the fake clock,
// the game's generated assets as the working folder, a small terrain made
// from a height rule, and comparisons of vectors and matrices.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "game/Game.h"
#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "render/Terrain.h"
#include "support/matrices.h"
#include "xfile_null_device.h"

namespace enttest {

inline ::testing::AssertionResult VecNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tol) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tol
                                         << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}

inline ::testing::AssertionResult MatrixNear(const D3DMATRIX& a, const D3DMATRIX& b, float tol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tol))
                return ::testing::AssertionFailure()
                       << "element (" << r + 1 << ", " << c + 1 << ") is " << a.m[r][c] << ", expected " << b.m[r][c];
    return ::testing::AssertionSuccess();
}

inline D3DXVECTOR3 Row(const D3DMATRIX& m, int r) { return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]); }

using testsupport::Translation;
using testsupport::Scaling;
using testsupport::RotationX;
using testsupport::RotationY;
using testsupport::Identity;

const float kDegree = 0.0174532924f;

class EntityTest : public xtest::NullDeviceTest {
protected:
    void SetUp() override {
        xtest::NullDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        platform::testing::UseFakeClock(true);
        platform::testing::SetFakeTimeMicroseconds(0);
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldDir = buf;
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(TREADMOOR_RUN_DIR) / "tankBody.X"))
            << "the asset tool has not written the game's files into " << TREADMOOR_RUN_DIR;
        ASSERT_EQ(chdir(TREADMOOR_RUN_DIR), 0);
    }
    void TearDown() override {
        g_pTerrain = nullptr;
        g_pPlayerTank = nullptr;
        g_pPlayerTankTower = nullptr;
        g_pPlayerTankCanon = nullptr;
        delete pTerrain;
        pTerrain = nullptr;
        if (!oldDir.empty()) {
            EXPECT_EQ(chdir(oldDir.c_str()), 0);
        }
        xtest::NullDeviceTest::TearDown();
    }

    // A working folder in which none of the game's files exist.
    void UseEmptyFolder() { ASSERT_EQ(chdir(dir.c_str()), 0); }

    // A 64 by 64 terrain, 10 units a cell, centred on the origin, whose map
    // byte at (row, column) the rule gives; the heights are half the bytes.
    // Row 0 lies at z = +315, column 0 at x = -315. Becomes g_pTerrain.
    CTerrain* MakeTerrain(const std::function<unsigned char(int, int)>& byteAt) {
        std::string bytes(64 * 64, '\0');
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 64; ++c) bytes[r * 64 + c] = static_cast<char>(byteAt(r, c));
        std::string path = Write("ground.raw", bytes);
        delete pTerrain;
        pTerrain = new CTerrain(pDevice, path, 64, 64, 10, 0.5f);
        g_pTerrain = pTerrain;
        return pTerrain;
    }

    // The draws made since `before`, each with the world transform it used.
    size_t Draws() const { return Record().frameDraws.size(); }
    const D3DMATRIX& WorldOfDraw(size_t i) const { return Record().frameDraws[i].state.world; }

    std::string oldDir;
    CTerrain* pTerrain = nullptr;
};

}  // namespace enttest
