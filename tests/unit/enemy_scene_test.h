// Shared set-up for the tests of the missile men and the enemy tanks: the null
// device, a working folder that holds the game's generated meshes (or nothing,
// for the failure path), a small generated terrain behind g_pTerrain, and
// matrix comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "game/Game.h"
#include "platform/d3dx9.h"
#include "platform/testing.h"
#include "render/Terrain.h"
#include "render/XMesh.h"
#include "support/matrices.h"
#include "xfile_null_device.h"

namespace enemytest {

const float PI = 3.14159265f;

class SceneTest : public xtest::NullDeviceTest {
protected:
    void SetUp() override {
        xtest::NullDeviceTest::SetUp();
        previous = std::filesystem::current_path();
        g_pTerrain = nullptr;
    }
    void TearDown() override {
        g_pTerrain = nullptr;
        pTerrain.reset();
        std::filesystem::current_path(previous);
        xtest::NullDeviceTest::TearDown();
    }

    // The game opens its meshes relative to its working folder.
    void UseRunFolder() { std::filesystem::current_path(TREADMOOR_RUN_DIR); }
    void UseScratchFolder() { std::filesystem::current_path(dir); }

    // A 64 x 64 grid, 10 units a cell, centred on the origin (x and z from
    // -315 to 315), whose ground height at world (x, z) is fnHeight(x, z)
    // sampled at the grid points; it becomes g_pTerrain.
    void MakeTerrain(const std::function<float(float x, float z)>& fnHeight) {
        std::string bytes(64 * 64, '\0');
        for (int nRow = 0; nRow < 64; nRow++)
            for (int nCol = 0; nCol < 64; nCol++) {
                float h = fnHeight(-315.0f + 10.0f * float(nCol), 315.0f - 10.0f * float(nRow));
                bytes[size_t(nRow * 64 + nCol)] = char(static_cast<unsigned char>(std::lround(h)));
            }
        std::string path = Write("ground.raw", bytes);
        pTerrain = std::make_unique<CTerrain>(pDevice, path, 64.0f, 64.0f, 10.0f, 1.0f);
        g_pTerrain = pTerrain.get();
    }

    std::filesystem::path previous;
    std::unique_ptr<CTerrain> pTerrain;
};

inline D3DXVECTOR3 Row(const D3DXMATRIX& m, int nRow) {
    return D3DXVECTOR3(m.m[nRow][0], m.m[nRow][1], m.m[nRow][2]);
}

inline ::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected,
                                             float fTolerance = 1e-4f) {
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (std::fabs(actual.m[r][c] - expected.m[r][c]) > fTolerance)
                return ::testing::AssertionFailure()
                       << "element (" << r << ", " << c << ") is " << actual.m[r][c] << ", expected "
                       << expected.m[r][c];
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VectorNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected,
                                             float fTolerance = 1e-4f) {
    if (std::fabs(actual.x - expected.x) > fTolerance || std::fabs(actual.y - expected.y) > fTolerance ||
        std::fabs(actual.z - expected.z) > fTolerance)
        return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                             << ") is not (" << expected.x << ", " << expected.y << ", "
                                             << expected.z << ")";
    return ::testing::AssertionSuccess();
}

using testsupport::Translation;
using testsupport::RotationX;
using testsupport::RotationY;
using testsupport::Scaling;

}  // namespace enemytest
