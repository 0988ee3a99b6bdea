// CTerrain on the null device: reading height maps good and bad, heights at
// and between grid points and off the grid, the vertex and index layout,
// and what render sets and draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "render/Terrain.h"
#include "xfile_null_device.h"

namespace pt = platform::testing;

namespace {

const int GRID = 64;
const int BYTES = GRID * GRID;

std::string Bytes(size_t nCount, const std::function<unsigned char(int nRow, int nCol)>& fn) {
    std::string s(nCount, '\0');
    for (size_t k = 0; k < nCount; ++k) s[k] = char(fn(int(k / GRID), int(k % GRID)));
    return s;
}

std::string Flat(unsigned char byte, size_t nCount = BYTES) {
    return Bytes(nCount, [byte](int, int) { return byte; });
}

// World position of a point inside grid cell (row, col) at fractions (dx, dz)
// of the way toward +x and toward -z.
float WorldX(int nCol, float dx) { return -315.0f + 10.0f * (float(nCol) + dx); }
float WorldZ(int nRow, float dz) { return 315.0f - 10.0f * (float(nRow) + dz); }

bool QuitPosted() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) return true;
    return false;
}

class TerrainTest : public xtest::NullDeviceTest {
protected:
    std::unique_ptr<CTerrain> Make(const std::string& bytes, float fVertsPerRow = GRID,
                                   float fVertsPerCol = GRID, float fSpacing = 10, float fScale = 0.5f) {
        std::string path = Write("map.raw", bytes);
        return std::make_unique<CTerrain>(pDevice, path, fVertsPerRow, fVertsPerCol, fSpacing, fScale);
    }
};

// ---------------------------------------------------------------- reading the height map

struct ReadCase {
    const char* name;
    bool bWrite;        // else the file is missing
    size_t nBytes;      // file length, each byte (k * 7) mod 256
    bool bReadOk;
};

class TerrainReadTest : public TerrainTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TerrainReadTest, EveryVertexGetsItsByteHalvedOrZero) {
    const ReadCase& c = GetParam();
    auto pattern = [](int nRow, int nCol) { return (unsigned char)(((nRow * GRID + nCol) * 7) % 256); };
    std::string path = (dir / "map.raw").string();
    if (c.bWrite) path = Write("map.raw", Bytes(c.nBytes, pattern));
    CTerrain terrain(pDevice, path, GRID, GRID, 10, 0.5f);

    if (c.bReadOk) {
        EXPECT_TRUE(pt::MessageBoxes().empty());
        EXPECT_FALSE(QuitPosted());
    } else {
        ASSERT_EQ(pt::MessageBoxes().size(), 1u);
        EXPECT_EQ(pt::MessageBoxes()[0].text, "readRawFile - FAILED");
        EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
        EXPECT_EQ(pt::MessageBoxes()[0].owner, nullptr);
        EXPECT_EQ(pt::MessageBoxes()[0].type, UINT(MB_OK));
        EXPECT_TRUE(QuitPosted());
    }
    // Building goes on either way, always with one height per vertex.
    ASSERT_EQ(terrain.vecHeights.size(), size_t(BYTES));
    EXPECT_NE(terrain.pVertexBuffer, nullptr);
    EXPECT_NE(terrain.pIndexBuffer, nullptr);
    const size_t nGiven = c.bReadOk ? std::min(c.nBytes, size_t(BYTES)) : 0;
    for (size_t k = 0; k < size_t(BYTES); ++k) {
        int nExpected = k < nGiven ? pattern(int(k / GRID), int(k % GRID)) / 2 : 0;
        ASSERT_EQ(terrain.vecHeights[k], nExpected) << "vertex " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, TerrainReadTest,
                         ::testing::Values(ReadCase{"Exact", true, BYTES, true},
                                           ReadCase{"Missing", false, 0, false},
                                           ReadCase{"Empty", true, 0, true},
                                           ReadCase{"Short", true, 100, true},
                                           ReadCase{"OneShort", true, BYTES - 1, true},
                                           ReadCase{"Long", true, BYTES + 904, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainTest, AFolderInPlaceOfTheFileFailsToRead) {
    std::filesystem::create_directories(dir / "map.raw");
    CTerrain terrain(pDevice, (dir / "map.raw").string(), GRID, GRID, 10, 0.5f);
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "readRawFile - FAILED");
    ASSERT_EQ(terrain.vecHeights.size(), size_t(BYTES));
    for (int h : terrain.vecHeights) ASSERT_EQ(h, 0);
}

TEST_F(TerrainTest, BytesAreScaledAndTruncated) {
    // 255 gives 127 and 1 gives 0 at half scale.
    std::string bytes = Flat(0);
    bytes[0] = char(255);
    bytes[1] = char(1);
    bytes[2] = char(2);
    bytes[BYTES - 1] = char(201);
    auto pTerrain = Make(bytes);
    EXPECT_EQ(pTerrain->getSample(0, 0), 127.0f);
    EXPECT_EQ(pTerrain->getSample(0, 1), 0.0f);
    EXPECT_EQ(pTerrain->getSample(0, 2), 1.0f);
    EXPECT_EQ(pTerrain->getSample(63, 63), 100.0f);

    auto pDouble = Make(bytes, GRID, GRID, 10, 2.0f);
    EXPECT_EQ(pDouble->getSample(0, 0), 510.0f);
}

TEST_F(TerrainTest, DerivedSizesFollowTheGrid) {
    auto pTerrain = Make(Flat(0));
    EXPECT_EQ(pTerrain->fCellsPerRow, 63.0f);
    EXPECT_EQ(pTerrain->fCellsPerCol, 63.0f);
    EXPECT_EQ(pTerrain->fWidth, 630.0f);
    EXPECT_EQ(pTerrain->fDepth, 630.0f);
    EXPECT_EQ(pTerrain->fNumVertices, 4096.0f);
    EXPECT_EQ(pTerrain->fNumTriangles, 7938.0f);
    const D3DMATERIAL9& m = pTerrain->terrainMaterial;
    const float expected[] = {0.83f, 0.8f, 0.65f, 1.0f, 0.83f / 1.5f, 0.8f / 1.5f, 0.65f / 1.5f, 1.0f,
                              0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&m, expected, sizeof expected));
}

TEST_F(TerrainTest, SamplesOffTheGridReadAsZeroAndAreNotStored) {
    auto pTerrain = Make(Flat(200));
    const float off[][2] = {{-1, 0}, {0, -1}, {64, 0}, {0, 64}, {63, 64}, {1e9f, 0}, {NAN, 0}, {0, NAN}};
    for (const auto& rc : off) {
        EXPECT_EQ(pTerrain->getSample(rc[0], rc[1]), 0.0f) << rc[0] << "," << rc[1];
        pTerrain->setSample(rc[0], rc[1], 7);
    }
    for (int h : pTerrain->vecHeights) ASSERT_EQ(h, 100);
    pTerrain->setSample(2, 3, 41.9f);
    EXPECT_EQ(pTerrain->vecHeights[2 * 64 + 3], 41);
    EXPECT_EQ(pTerrain->getSample(2, 3), 41.0f);
}

// ---------------------------------------------------------------- heights

TEST_F(TerrainTest, FlatGroundIsTheSameHeightEverywhereOnAndOffTheGrid) {
    auto pTerrain = Make(Flat(200));
    const float points[][2] = {{-315, 315}, {314.9f, -314.9f}, {0, 0}, {5, -5}, {-1000, 1000},
                               {1000, -1000}, {315, -315}, {-315.01f, 0}, {0, 315.01f}};
    for (const auto& p : points) EXPECT_FLOAT_EQ(pTerrain->getHeight(p[0], p[1]), 100.0f) << p[0] << "," << p[1];
}

// One cell, row 10 column 20, with corners A = 0, B = 10, C = 20, D = 30
// (scaled); everything else 0.
struct CellCase {
    float dx, dz, height;
};

class TerrainCellTest : public TerrainTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(TerrainCellTest, HeightIsThatOfTheDrawnTriangle) {
    const int nRow = 10, nCol = 20;
    std::string bytes = Flat(0);
    bytes[size_t(nRow * GRID + nCol + 1)] = 20;        // B, toward +x
    bytes[size_t((nRow + 1) * GRID + nCol)] = 40;      // C, toward -z
    bytes[size_t((nRow + 1) * GRID + nCol + 1)] = 60;  // D
    auto pTerrain = Make(bytes);
    const CellCase& c = GetParam();
    EXPECT_NEAR(pTerrain->getHeight(WorldX(nCol, c.dx), WorldZ(nRow, c.dz)), c.height, 1e-4)
        << "dx " << c.dx << " dz " << c.dz;
}

INSTANTIATE_TEST_SUITE_P(
    Points, TerrainCellTest,
    ::testing::Values(CellCase{0, 0, 0},              // A
                      CellCase{0.25f, 0.25f, 7.5f},   // first triangle: 0 + 2.5 + 5
                      CellCase{0.75f, 0.75f, 22.5f},  // second: 30 - 2.5 - 5
                      CellCase{0.5f, 0.5f, 15},       // centre, on the diagonal: (B + C) / 2
                      CellCase{0.5f, 0, 5},           // along the +z edge, A to B
                      CellCase{0, 0.5f, 10},          // along the -x edge, A to C
                      CellCase{0.9f, 0.05f, 10},     // near B in the first triangle: 9 + 1
                      CellCase{0.25f, 0.75f, 17.5f},  // on the diagonal
                      CellCase{0.1f, 0.2f, 5}));

// A map that climbs toward +x tells the columns apart from the rows, and
// one that climbs toward -z tells row 0 (at +z) from the last row.
TEST_F(TerrainTest, ColumnsRunTowardPlusXAndRowsTowardMinusZ) {
    auto pAlongX = Make(Bytes(BYTES, [](int, int nCol) { return (unsigned char)(2 * nCol); }));
    auto pAlongZ = Make(Bytes(BYTES, [](int nRow, int) { return (unsigned char)(2 * nRow); }));
    for (float g : {0.0f, 0.3f, 10.0f, 31.5f, 62.25f, 62.99f}) {
        EXPECT_NEAR(pAlongX->getHeight(-315 + 10 * g, 17), g, 1e-3) << g;
        EXPECT_NEAR(pAlongZ->getHeight(-42, 315 - 10 * g), g, 1e-3) << g;
    }
    // The far edges belong to the grid too.
    EXPECT_NEAR(pAlongX->getHeight(315, 0), 63, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(0, -315), 63, 1e-4);
    // Off the grid the height is that of the nearest edge point.
    EXPECT_NEAR(pAlongX->getHeight(-400, 0), 0, 1e-4);
    EXPECT_NEAR(pAlongX->getHeight(400, 0), 63, 1e-4);
    EXPECT_NEAR(pAlongX->getHeight(-275, 900), 4, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(0, 400), 0, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(0, -400), 63, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(-2000, 275), 4, 1e-4);
}

TEST_F(TerrainTest, CornerPointsAreTheFirstAndLastCells) {
    std::string bytes = Flat(0);
    bytes[0] = 90;                              // row 0, column 0: x -315, z +315
    bytes[size_t(62 * GRID + 62)] = 30;         // the last cell's A
    bytes[size_t(63 * GRID + 63)] = char(250);  // the far corner: x +315, z -315
    auto pTerrain = Make(bytes);
    EXPECT_FLOAT_EQ(pTerrain->getHeight(-315, 315), 45);
    EXPECT_FLOAT_EQ(pTerrain->getHeight(305, -305), 15);
    EXPECT_FLOAT_EQ(pTerrain->getHeight(315, -315), 125);
    // The last cell's centre lies on its diagonal: neither A nor D counts there.
    EXPECT_FLOAT_EQ(pTerrain->getHeight(310, -310), 0);
}

TEST_F(TerrainTest, HeightsOffTheGridAreFiniteForAnyInput) {
    auto pTerrain = Make(Bytes(BYTES, [](int nRow, int nCol) { return (unsigned char)(nRow * 3 + nCol); }));
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {NAN, inf, -inf, 1e30f, -1e30f, -315.0f, 315.0f, 0.0f};
    for (float x : values)
        for (float z : values) {
            float h = pTerrain->getHeight(x, z);
            EXPECT_TRUE(std::isfinite(h)) << x << "," << z;
            EXPECT_GE(h, 0.0f);
            EXPECT_LE(h, 127.0f);
        }
}

TEST_F(TerrainTest, DegenerateGridsAnswerWithoutReadingPastTheHeights) {
    struct Grid {
        float fRow, fCol, fSpacing;
    } grids[] = {{1, 1, 10}, {1, 64, 10}, {0, 0, 10}, {-5, 64, 10}, {64, 64, 0}, {2.5f, 3.7f, 10}, {NAN, 4, 10}};
    for (const Grid& g : grids) {
        auto pTerrain = Make(Flat(200), g.fRow, g.fCol, g.fSpacing);
        for (float x : {-1000.0f, 0.0f, 3.0f, 1000.0f}) {
            float h = pTerrain->getHeight(x, x);
            EXPECT_TRUE(h == 0.0f || h == 100.0f) << g.fRow << "x" << g.fCol << " at " << x << ": " << h;
        }
    }
}

}  // namespace
