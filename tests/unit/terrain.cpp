// CTerrain on the null device: reading height maps good and bad, heights at
// and between grid points and off the grid, the vertex and index layout,
// and what render sets and draws.
#include "render/Terrain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "d3dx9_image_test_files.h"
#include "platform/testing.h"
#include "shell/WinMain.h"
#include "support/null_device.h"

namespace pt = platform::testing;

namespace {

// Builds a CTerrain from small byte files written for each test, then checks it from three sides:
// its own fields and height queries, its vertex and index buffers read back through Lock, and the
// message boxes, debugger output, quit message and draw records that the test platform keeps.
// Expected numbers are worked out from a 64 by 64 grid with vertices 10 units apart, centred on
// the origin, each map byte scaled by one half unless a test passes other values. Construction
// does the reading and building, so a forced device failure has to be set up first and the reports
// read afterwards.
const int GRID = 64;
// One byte per vertex, 4096 for a complete map; a terrain of the default size holds the same
// number of heights.
const int BYTES = GRID * GRID;

// Offsets become rows and columns by the fixed width of 64, whatever nCount is. A 5000 byte file
// ends at offset 4999, which is row 78, column 7, so fn has to cope with rows past the grid.
std::string Bytes(size_t nCount, const std::function<unsigned char(int nRow, int nCol)>& fn) {
    std::string s(nCount, '\0');
    for (size_t k = 0; k < nCount; ++k) s[k] = char(fn(int(k / GRID), int(k % GRID)));
    return s;
}

// The value ignores row and column, so this also suits maps whose rows are not 64 wide, such as
// the 300 by 300 one.
std::string Flat(unsigned char byte, size_t nCount = BYTES) {
    return Bytes(nCount, [byte](int, int) { return byte; });
}

// World position of a point inside grid cell (row, col) at fractions (dx, dz)
// of the way toward +x and toward -z.
float WorldX(int nCol, float dx) {
    // Half of 63 cells times 10 is 315, the distance from the centre to each edge. Column 20 at dx
    // 0.25 gives -315 + 202.5 = -112.5.
    return -315.0f + 10.0f * (float(nCol) + dx);
}
// Rows count downward in z, hence the subtraction: row 10 at dz 0.25 gives 315 - 102.5 = 212.5.
float WorldZ(int nRow, float dz) {
    return 315.0f - 10.0f * (float(nRow) + dz);
}

// The exit code of the quit that was asked for, or -1 when none was. The
// terrain is built at start-up: a failure there is to end the run as a
// start-up that failed, never as a success.
long long QuitCode() {
    MSG msg;
    // PeekMessage does not wait, so an empty queue ends the loop. Messages are removed as they are
    // read, so a quit can be collected only once: ask for the code a single time per expected
    // quit.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) return (long long)msg.wParam;
    return -1;
}

class TerrainTest : public testsupport::NullDeviceTest {
protected:
    // Each call uses the same file name in the test's folder. Two terrains can still be compared
    // within one test, because each answers from its own vecHeights once built.
    std::unique_ptr<CTerrain> Make(const std::string& bytes, float fVertsPerRow = GRID,
                                   float fVertsPerCol = GRID, float fSpacing = 10, float fScale = 0.5f) {
        std::string path = Write("map.raw", bytes);
        return std::make_unique<CTerrain>(pDevice, path, fVertsPerRow, fVertsPerCol, fSpacing, fScale);
    }
};

// ---------------------------------------------------------------- reading the height map

struct ReadCase {
    const char* name;
    bool bWrite;    // else the file is missing
    size_t nBytes;  // file length, each byte (k * 7) mod 256
    // False stands for a read that shows a box and posts the quit. A short or empty file still
    // counts as read: its absent heights are zero and only the debugger output tells of it.
    bool bReadOk;
    const char* szReport;  // what the debugger output says after "<file>: ", if anything
};

class TerrainReadTest : public TerrainTest, public ::testing::WithParamInterface<ReadCase> {};

// Runs one file through the constructor and checks both halves of the contract: how the outcome is
// reported, and that a full set of heights and both buffers exist whatever the outcome.
TEST_P(TerrainReadTest, EveryVertexGetsItsByteHalvedOrZero) {
    const ReadCase& c = GetParam();
    // Neighbouring bytes differ by 7 modulo 256, so a height shifted by one place shows up. Offset
    // 37 gives 259 mod 256 = 3.
    auto pattern = [](int nRow, int nCol) { return (unsigned char)(((nRow * GRID + nCol) * 7) % 256); };
    std::string path = (dir / "map.raw").string();
    if (c.bWrite) path = Write("map.raw", Bytes(c.nBytes, pattern));
    CTerrain terrain(pDevice, path, GRID, GRID, 10, 0.5f);

    if (c.bReadOk) {
        EXPECT_TRUE(pt::MessageBoxes().empty());
        EXPECT_EQ(QuitCode(), -1);
    } else {
        // This has to stop the test on a mismatch, since the lines below index the first box.
        ASSERT_EQ(pt::MessageBoxes().size(), 1u);
        EXPECT_EQ(pt::MessageBoxes()[0].text, "readRawFile - FAILED: " + path);
        EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
        EXPECT_EQ(pt::MessageBoxes()[0].owner, nullptr);
        EXPECT_EQ(pt::MessageBoxes()[0].type, UINT(MB_OK));
        EXPECT_EQ(QuitCode(), STARTUP_FAILED);
    }
    // A missing or short map is named, so a flat arena is never a mystery.
    EXPECT_EQ(pt::DebugOutput(), c.szReport ? path + ": " + c.szReport + "\n" : "");
    // Building goes on either way, always with one height per vertex.
    ASSERT_EQ(terrain.vecHeights.size(), size_t(BYTES));
    EXPECT_NE(terrain.pVertexBuffer, nullptr);
    EXPECT_NE(terrain.pIndexBuffer, nullptr);
    // Bytes past the grid are ignored, so the 5000 byte file supplies just 4096. A failed read
    // supplies none, which makes every expected height zero.
    const size_t nGiven = c.bReadOk ? std::min(c.nBytes, size_t(BYTES)) : 0;
    for (size_t k = 0; k < size_t(BYTES); ++k) {
        // Integer division stands in for scaling by 0.5 and truncating: offset 1 holds byte 7 and
        // expects height 3.
        int nExpected = k < nGiven ? pattern(int(k / GRID), int(k % GRID)) / 2 : 0;
        ASSERT_EQ(terrain.vecHeights[k], nExpected) << "vertex " << k;
    }
}

// OneShort leaves only the last vertex without a byte, the tightest case that must still be
// reported. Long carries 904 spare bytes and must stay silent, as Exact does.
INSTANTIATE_TEST_SUITE_P(
    Files, TerrainReadTest,
    ::testing::Values(ReadCase{"Exact", true, BYTES, true, nullptr},
                      ReadCase{"Missing", false, 0, false, "not found"},
                      ReadCase{"Empty", true, 0, true, "0 of 4096 bytes"},
                      ReadCase{"Short", true, 100, true, "100 of 4096 bytes"},
                      ReadCase{"OneShort", true, BYTES - 1, true, "4095 of 4096 bytes"},
                      ReadCase{"Long", true, BYTES + 904, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The path exists here, so finding it is not enough to count as success. The outcome matches a
// missing file: one box, the start-up failure code and zero heights.
TEST_F(TerrainTest, AFolderInPlaceOfTheFileFailsToRead) {
    std::filesystem::create_directories(dir / "map.raw");
    CTerrain terrain(pDevice, (dir / "map.raw").string(), GRID, GRID, 10, 0.5f);
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "readRawFile - FAILED: " + (dir / "map.raw").string());
    EXPECT_EQ(QuitCode(), STARTUP_FAILED);
    ASSERT_EQ(terrain.vecHeights.size(), size_t(BYTES));
    for (int h : terrain.vecHeights) ASSERT_EQ(h, 0);
}

TEST_F(TerrainTest, BytesAreScaledAndTruncated) {
    // 255 gives 127 and 1 gives 0 at half scale.
    std::string bytes = Flat(0);
    bytes[0] = char(255);
    bytes[1] = char(1);
    bytes[2] = char(2);
    // At half scale 201 becomes 100.5, and the fraction is dropped, not rounded up.
    bytes[BYTES - 1] = char(201);
    auto pTerrain = Make(bytes);
    EXPECT_EQ(pTerrain->getSample(0, 0), 127.0f);
    EXPECT_EQ(pTerrain->getSample(0, 1), 0.0f);
    EXPECT_EQ(pTerrain->getSample(0, 2), 1.0f);
    EXPECT_EQ(pTerrain->getSample(63, 63), 100.0f);

    // Scaling up takes heights beyond what a byte can hold: 255 * 2 = 510 must come back whole.
    auto pDouble = Make(bytes, GRID, GRID, 10, 2.0f);
    EXPECT_EQ(pDouble->getSample(0, 0), 510.0f);
}

// Sixty-four vertices in a row enclose 63 cells, so the width is 63 * 10 = 630, and 63 * 63 cells
// of two triangles make 7938.
TEST_F(TerrainTest, DerivedSizesFollowTheGrid) {
    auto pTerrain = Make(Flat(0));
    EXPECT_EQ(pTerrain->fCellsPerRow, 63.0f);
    EXPECT_EQ(pTerrain->fCellsPerCol, 63.0f);
    EXPECT_EQ(pTerrain->fWidth, 630.0f);
    EXPECT_EQ(pTerrain->fDepth, 630.0f);
    EXPECT_EQ(pTerrain->fNumVertices, 4096.0f);
    EXPECT_EQ(pTerrain->fNumTriangles, 7938.0f);
    const D3DMATERIAL9& m = pTerrain->terrainMaterial;
    // Listed in the member order of D3DMATERIAL9: diffuse, ambient, specular, emissive, then
    // power. Ambient is diffuse divided by 1.5.
    const float expected[] = {
        0.83f, 0.8f, 0.65f, 1.0f, 0.83f / 1.5f, 0.8f / 1.5f, 0.65f / 1.5f, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The comparison is bit for bit, so the ambient values have to round exactly as these float
    // divisions do.
    EXPECT_EQ(0, std::memcmp(&m, expected, sizeof expected));
}

TEST_F(TerrainTest, SamplesOffTheGridReadAsZeroAndAreNotStored) {
    auto pTerrain = Make(Flat(200));
    // Row and column must each be checked, not just the combined index: row 0, column 64 would
    // land on the valid offset 64, which is row 1, column 0. Row 63, column 64 would be offset
    // 4096, one past the end. NAN makes ordinary comparisons false, so it must not slip through a
    // range test.
    const float off[][2] = {{-1, 0}, {0, -1}, {64, 0}, {0, 64}, {63, 64}, {1e9f, 0}, {NAN, 0}, {0, NAN}};
    for (const auto& rc : off) {
        EXPECT_EQ(pTerrain->getSample(rc[0], rc[1]), 0.0f) << rc[0] << "," << rc[1];
        pTerrain->setSample(rc[0], rc[1], 7);
    }
    // Any 7 found here would mean one of the rejected writes had landed on a real vertex.
    for (int h : pTerrain->vecHeights) ASSERT_EQ(h, 100);
    // Heights are kept as whole numbers, so 41.9 is stored as 41 and reads back as 41.
    pTerrain->setSample(2, 3, 41.9f);
    EXPECT_EQ(pTerrain->vecHeights[2 * 64 + 3], 41);
    EXPECT_EQ(pTerrain->getSample(2, 3), 41.0f);
}

// ---------------------------------------------------------------- heights

TEST_F(TerrainTest, FlatGroundIsTheSameHeightEverywhereOnAndOffTheGrid) {
    auto pTerrain = Make(Flat(200));
    // Corners, inner points, points 0.01 beyond an edge and points far away are mixed on purpose.
    // With all the ground at 100, a missing neighbour counted as zero would pull a result below
    // 100.
    const float points[][2] = {{-315, 315},   {314.9f, -314.9f}, {0, 0},        {5, -5},     {-1000, 1000},
                               {1000, -1000}, {315, -315},       {-315.01f, 0}, {0, 315.01f}};
    for (const auto& p : points)
        EXPECT_FLOAT_EQ(pTerrain->getHeight(p[0], p[1]), 100.0f) << p[0] << "," << p[1];
}

// One cell, row 10 column 20, with corners A = 0, B = 10, C = 20, D = 30
// (scaled); everything else 0.
struct CellCase {
    // dx and dz are fractions of the cell from corner A; height is the expected result after
    // scaling.
    float dx, dz, height;
};

class TerrainCellTest : public TerrainTest, public ::testing::WithParamInterface<CellCase> {};

// Raises three corners of a single cell and asks for the height at one point in it, going through
// world coordinates as a caller would.
TEST_P(TerrainCellTest, HeightIsThatOfTheDrawnTriangle) {
    const int nRow = 10, nCol = 20;
    std::string bytes = Flat(0);
    // Map bytes are twice the wanted heights because Make scales by one half: 20 becomes B = 10.
    bytes[size_t(nRow * GRID + nCol + 1)] = 20;        // B, toward +x
    bytes[size_t((nRow + 1) * GRID + nCol)] = 40;      // C, toward -z
    bytes[size_t((nRow + 1) * GRID + nCol + 1)] = 60;  // D
    auto pTerrain = Make(bytes);
    const CellCase& c = GetParam();
    // The tolerance covers rounding in the trip from cell fractions to world positions and back.
    EXPECT_NEAR(pTerrain->getHeight(WorldX(nCol, c.dx), WorldZ(nRow, c.dz)), c.height, 1e-4)
        << "dx " << c.dx << " dz " << c.dz;
}

INSTANTIATE_TEST_SUITE_P(Points, TerrainCellTest,
                         ::testing::Values(CellCase{0, 0, 0},              // A
                                           CellCase{0.25f, 0.25f, 7.5f},   // first triangle: 0 + 2.5 + 5
                                           CellCase{0.75f, 0.75f, 22.5f},  // second: 30 - 2.5 - 5
                                           CellCase{0.5f, 0.5f, 15},   // centre, on the diagonal: (B + C) / 2
                                           CellCase{0.5f, 0, 5},       // along the +z edge, A to B
                                           CellCase{0, 0.5f, 10},      // along the -x edge, A to C
                                           CellCase{0.9f, 0.05f, 10},  // near B in the first triangle: 9 + 1
                                           CellCase{0.25f, 0.75f, 17.5f},  // on the diagonal
                                           CellCase{0.1f, 0.2f, 5}));

// A map that climbs toward +x tells the columns apart from the rows, and
// one that climbs toward -z tells row 0 (at +z) from the last row.
TEST_F(TerrainTest, ColumnsRunTowardPlusXAndRowsTowardMinusZ) {
    // Doubling the column cancels the half scale, so height equals column number; the largest
    // byte, 126, still fits.
    auto pAlongX = Make(Bytes(BYTES, [](int, int nCol) { return (unsigned char)(2 * nCol); }));
    auto pAlongZ = Make(Bytes(BYTES, [](int nRow, int) { return (unsigned char)(2 * nRow); }));
    // The values are grid coordinates and also the expected heights. 31.5 maps to x = 0 and must
    // give 31.5, while 62.99 stays just inside the last cell.
    for (float g : {0.0f, 0.3f, 10.0f, 31.5f, 62.25f, 62.99f}) {
        EXPECT_NEAR(pAlongX->getHeight(-315 + 10 * g, 17), g, 1e-3) << g;
        EXPECT_NEAR(pAlongZ->getHeight(-42, 315 - 10 * g), g, 1e-3) << g;
    }
    // The far edges belong to the grid too.
    EXPECT_NEAR(pAlongX->getHeight(315, 0), 63, 1e-4);
    // Row 63 has no cell of its own, so this point has to be answered from the far side of cell
    // row 62.
    EXPECT_NEAR(pAlongZ->getHeight(0, -315), 63, 1e-4);
    // Off the grid the height is that of the nearest edge point.
    EXPECT_NEAR(pAlongX->getHeight(-400, 0), 0, 1e-4);
    EXPECT_NEAR(pAlongX->getHeight(400, 0), 63, 1e-4);
    // Only the axis that is off the grid is pulled to the edge. x = -275 is column 4 and keeps its
    // height of 4 although z = 900 lies far outside.
    EXPECT_NEAR(pAlongX->getHeight(-275, 900), 4, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(0, 400), 0, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(0, -400), 63, 1e-4);
    EXPECT_NEAR(pAlongZ->getHeight(-2000, 275), 4, 1e-4);
}

// Gives three vertices heights of their own and leaves the rest at zero, so a lookup one cell out
// at either end reads a wrong value.
TEST_F(TerrainTest, CornerPointsAreTheFirstAndLastCells) {
    std::string bytes = Flat(0);
    bytes[0] = 90;                              // row 0, column 0: x -315, z +315
    // Row 62, column 62 sits at x = -315 + 620 = 305 and z = -305, and byte 30 halves to 15.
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
    // The largest byte is 63 * 3 + 63 = 252, so nothing wraps and the heights reach 126, within
    // the bound of 127 checked below.
    auto pTerrain = Make(Bytes(BYTES, [](int nRow, int nCol) { return (unsigned char)(nRow * 3 + nCol); }));
    const float inf = std::numeric_limits<float>::infinity();
    // Every value is paired with every other, so an infinite or NAN coordinate is tried together
    // with a good one and with another bad one. The result must never carry the NAN on.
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
        // The cases cover grids without a cell, zero and negative counts, a spacing of zero that
        // must not spoil a division, fractional counts and a NAN count.
        float fRow, fCol, fSpacing;
    } grids[] = {{1, 1, 10},  {1, 64, 10},      {0, 0, 10},  {-5, 64, 10},
                 {64, 64, 0}, {2.5f, 3.7f, 10}, {NAN, 4, 10}};
    for (const Grid& g : grids) {
        auto pTerrain = Make(Flat(200), g.fRow, g.fCol, g.fSpacing);
        for (float x : {-1000.0f, 0.0f, 3.0f, 1000.0f}) {
            float h = pTerrain->getHeight(x, x);
            // Either answer is accepted: zero for a grid with no ground, or the flat height of
            // 100. Anything else would be a blend with, or a read of, something that is not a
            // height.
            EXPECT_TRUE(h == 0.0f || h == 100.0f) << g.fRow << "x" << g.fCol << " at " << x << ": " << h;
        }
    }
}

// ---------------------------------------------------------------- the grid's buffers

TEST_F(TerrainTest, VerticesRunFromMinusXAlongEachRowAndRowsStepTowardMinusZ) {
    // Rows and columns have different weights, 5 and 3, so a buffer filled with the two swapped
    // would not match.
    auto pTerrain =
        Make(Bytes(BYTES, [](int nRow, int nCol) { return (unsigned char)((nRow * 5 + nCol * 3) % 256); }));
    ASSERT_NE(pTerrain->pVertexBuffer, nullptr);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(pTerrain->pVertexBuffer->GetDesc(&desc), D3D_OK);
    // Each vertex takes 20 bytes: three floats of position and two of texture coordinates.
    EXPECT_EQ(desc.Size, 4096u * 20u);
    EXPECT_EQ(desc.FVF, DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    static_assert(sizeof(TerrainVertex) == 20, "five floats");

    TerrainVertex* pVertices = nullptr;
    // An offset and size of zero lock the whole buffer.
    ASSERT_EQ(pTerrain->pVertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pVertices), 0), D3D_OK);
    for (int i = 0; i < GRID; ++i)
        for (int j = 0; j < GRID; ++j) {
            const TerrainVertex& v = pVertices[i * GRID + j];
            SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
            ASSERT_EQ(v.x, float(-315 + 10 * j));
            ASSERT_EQ(v.z, float(315 - 10 * i));
            // The division is done on integers to match the truncated heights: row 1, column 2 has
            // byte 11 and height 5.
            ASSERT_EQ(v.y, float(((i * 5 + j * 3) % 256) / 2));
            // Dividing by the 63 cells rather than the 64 vertices puts exactly 0 and 1 on the
            // outer edges, so the texture spans the grid once.
            ASSERT_FLOAT_EQ(v.u, float(j) / 63.0f);
            ASSERT_FLOAT_EQ(v.v, float(i) / 63.0f);
            // The surface under a vertex is the vertex.
            ASSERT_NEAR(pTerrain->getHeight(v.x, v.z), v.y, 1e-4);
        }
    pTerrain->pVertexBuffer->Unlock();
}

// Half the width is 3.75, half the depth 2.5 and the step 2.5; each loses its fraction before it
// places a vertex.
TEST_F(TerrainTest, OddSizedGridsPlaceVerticesFromTheTruncatedStartAndStep) {
    // Four by three vertices 2.5 apart: 7.5 wide and 5 deep, so x starts at
    // -3 and z at +2, in whole steps of 2.
    auto pTerrain = Make(std::string(12, char(40)), 4, 3, 2.5f);
    ASSERT_NE(pTerrain->pVertexBuffer, nullptr);
    TerrainVertex* pVertices = nullptr;
    ASSERT_EQ(pTerrain->pVertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pVertices), 0), D3D_OK);
    const float xs[] = {-3, -1, 1, 3}, zs[] = {2, 0, -2};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(pVertices[i * 4 + j].x, xs[j]) << i << "," << j;
            EXPECT_EQ(pVertices[i * 4 + j].z, zs[i]) << i << "," << j;
            EXPECT_EQ(pVertices[i * 4 + j].y, 20.0f);
            // Texture coordinates follow the cell counts, 3 across and 2 down, and are not touched
            // by the truncation of positions.
            EXPECT_FLOAT_EQ(pVertices[i * 4 + j].u, float(j) / 3.0f);
            EXPECT_FLOAT_EQ(pVertices[i * 4 + j].v, float(i) / 2.0f);
        }
    pTerrain->pVertexBuffer->Unlock();
}

TEST_F(TerrainTest, EachCellIsTwoTrianglesSplitFromItsPlusXCornerAndBothFaceUp) {
    auto pTerrain = Make(Flat(0));
    ASSERT_NE(pTerrain->pIndexBuffer, nullptr);
    D3DINDEXBUFFER_DESC desc;
    ASSERT_EQ(pTerrain->pIndexBuffer->GetDesc(&desc), D3D_OK);
    // 7938 triangles with three indices of two bytes each come to 47628 bytes.
    EXPECT_EQ(desc.Size, 7938u * 3u * 2u);
    EXPECT_EQ(desc.Format, D3DFMT_INDEX16);
    EXPECT_EQ(desc.Usage, DWORD(D3DUSAGE_WRITEONLY));
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);

    WORD* pIndices = nullptr;
    ASSERT_EQ(pTerrain->pIndexBuffer->Lock(0, 0, reinterpret_cast<void**>(&pIndices), 0), D3D_OK);
    for (int i = 0; i < 63; ++i)
        for (int j = 0; j < 63; ++j) {
            // Cells are packed 63 to a row with six indices each, whereas vertex numbers step by
            // 64 per row. Mixing the two strides shears the grid.
            const WORD* p = pIndices + (i * 63 + j) * 6;
            // For cell 1,0 the corners are 64, 65, 128 and 129.
            const WORD a = WORD(i * 64 + j), b = WORD(a + 1), c = WORD(a + 64), d = WORD(a + 65);
            // Both triangles share the edge from b to c. The height lookup relies on the same
            // diagonal, so changing the split here means changing it there as well.
            const WORD expected[6] = {a, b, c, c, b, d};
            SCOPED_TRACE(testing::Message() << "cell " << i << "," << j);
            ASSERT_EQ(0, std::memcmp(p, expected, sizeof expected));
        }
    // Every triangle, seen from above, is clockwise: its face normal points up.
    for (int t = 0; t < 7938; ++t) {
        // Turns an index back into a flat position from its row and column alone, so heights
        // cannot affect which way a triangle faces.
        auto pos = [&](int k) {
            int n = pIndices[t * 3 + k];
            return D3DXVECTOR3(float(-315 + 10 * (n % 64)), 0, float(315 - 10 * (n / 64)));
        };
        // For the first cell e1 is (10, 0, 0) and e2 is (0, 0, -10), which gives a normal with y =
        // 100. Swapping two indices of a triangle would flip the sign.
        D3DXVECTOR3 e1 = pos(1) - pos(0), e2 = pos(2) - pos(0), n;
        D3DXVec3Cross(&n, &e1, &e2);
        ASSERT_GT(n.y, 0) << "triangle " << t;
    }
    pTerrain->pIndexBuffer->Unlock();
}

// ---------------------------------------------------------------- building failures

struct BuildFailure {
    const char* name;
    pt::D3D9Call call;
    // The exact text, which also tells which building step reported the failure.
    const char* box;
};

class TerrainBuildFailureTest : public TerrainTest, public ::testing::WithParamInterface<BuildFailure> {};

TEST_P(TerrainBuildFailureTest, ShowsItsBoxPostsTheQuitAndBuildsTheRest) {
    // Must precede Make, because the buffers are created and filled inside the constructor.
    pt::FailD3D9Calls(GetParam().call);
    auto pTerrain = Make(Flat(200));
    // Exactly one box shows that the failed step did not drag the other buffer's step down with
    // it.
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, GetParam().box);
    EXPECT_EQ(pt::MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(pt::MessageBoxes()[0].owner, nullptr);
    EXPECT_EQ(pt::MessageBoxes()[0].type, UINT(MB_OK));
    EXPECT_EQ(QuitCode(), STARTUP_FAILED);
    // The heights and the material are there all the same.
    EXPECT_FLOAT_EQ(pTerrain->getHeight(12, 34), 100);
    EXPECT_FLOAT_EQ(pTerrain->terrainMaterial.Diffuse.r, 0.83f);
}

// The Lock case expects a single box, from the vertices: they are built before the indices, and
// the later lock for the indices goes through.
INSTANTIATE_TEST_SUITE_P(
    Calls, TerrainBuildFailureTest,
    ::testing::Values(BuildFailure{"VertexBuffer", pt::D3D9Call::CreateVertexBuffer,
                                   "computeVertices - FAILED"},
                      BuildFailure{"IndexBuffer", pt::D3D9Call::CreateIndexBuffer, "computeIndices - FAILED"},
                      BuildFailure{"FirstLock", pt::D3D9Call::Lock, "computeVertices - FAILED"}),
    [](const auto& info) { return std::string(info.param.name); });

// Heights come from the file alone, so they work with no device. Two boxes in this order also show
// that the index step is tried after the vertex step has failed.
TEST_F(TerrainTest, WithoutADeviceBothBuffersFailAndNothingIsDrawn) {
    std::string path = Write("map.raw", Flat(200));
    CTerrain terrain(nullptr, path, GRID, GRID, 10, 0.5f);
    ASSERT_EQ(pt::MessageBoxes().size(), 2u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "computeVertices - FAILED");
    EXPECT_EQ(pt::MessageBoxes()[1].text, "computeIndices - FAILED");
    EXPECT_FLOAT_EQ(terrain.getHeight(0, 0), 100);
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    size_t nDraws = Record().frameDraws.size();
    // Having nothing to draw counts as success, so render returns true and adds no record.
    EXPECT_TRUE(terrain.render(&world, false));
    EXPECT_EQ(Record().frameDraws.size(), nDraws);
}

// 300 * 300 is 90000 vertices, more than the 65536 that a 16-bit index can tell apart. Only the
// index buffer is refused; the vertices and heights are still built.
TEST_F(TerrainTest, AGridTooLargeForShortIndicesIsRefusedRatherThanWrapped) {
    auto pTerrain = Make(Flat(10, 300 * 300), 300, 300);
    ASSERT_EQ(pt::MessageBoxes().size(), 1u);
    EXPECT_EQ(pt::MessageBoxes()[0].text, "computeIndices - FAILED");
    EXPECT_EQ(pTerrain->pIndexBuffer, nullptr);
    EXPECT_NE(pTerrain->pVertexBuffer, nullptr);
    EXPECT_FLOAT_EQ(pTerrain->getHeight(0, 0), 5);
}

// ---------------------------------------------------------------- textures

struct TextureCase {
    const char* name;
    // bFirst and bSecond say which files get written, and bResult is true only when both do.
    bool bFirst, bSecond, bResult;
};

class TerrainTextureTest : public TerrainTest, public ::testing::WithParamInterface<TextureCase> {};

// The images are 4 and 8 pixels wide, so the width of each loaded texture shows which file reached
// which stage.
TEST_P(TerrainTextureTest, FirstGoesToStageOneSecondToStageZero) {
    const TextureCase& c = GetParam();
    std::string first = (dir / "ground.bmp").string(), second = (dir / "t1.bmp").string();
    if (c.bFirst) Write("ground.bmp", imgtest::Bmp24(imgtest::Pattern(4, 4)));
    if (c.bSecond) Write("t1.bmp", imgtest::Bmp24(imgtest::Pattern(8, 8)));
    auto pTerrain = Make(Flat(0));
    EXPECT_EQ(pTerrain->loadTextures(first, second), c.bResult);
    // Each stage is judged on its own file: one missing texture must not keep the other from
    // loading.
    EXPECT_EQ(pTerrain->pTextureStage1 != nullptr, c.bFirst);
    EXPECT_EQ(pTerrain->pTextureStage0 != nullptr, c.bSecond);
    D3DSURFACE_DESC desc;
    if (c.bFirst) {
        ASSERT_EQ(pTerrain->pTextureStage1->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 4u);
    }
    if (c.bSecond) {
        ASSERT_EQ(pTerrain->pTextureStage0->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 8u);
    }
    EXPECT_EQ(Record().liveTextures, unsigned(c.bFirst) + unsigned(c.bSecond));
    // No message: the caller does not look at the result either.
    EXPECT_TRUE(pt::MessageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, TerrainTextureTest,
                         ::testing::Values(TextureCase{"Both", true, true, true},
                                           TextureCase{"FirstMissing", false, true, false},
                                           TextureCase{"SecondMissing", true, false, false},
                                           TextureCase{"BothMissing", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainTest, DestroyingTheTerrainFreesItsBuffersAndTextures) {
    Write("a.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
    {
        auto pTerrain = Make(Flat(0));
        // The same file given twice must yield two separate textures, which the live count of 2
        // below confirms.
        pTerrain->loadTextures((dir / "a.bmp").string(), (dir / "a.bmp").string());
        EXPECT_EQ(Record().liveVertexBuffers, 1u);
        EXPECT_EQ(Record().liveIndexBuffers, 1u);
        EXPECT_EQ(Record().liveTextures, 2u);
    }
    // The inner block has ended, so the terrain is gone by now. A count above zero would mean a
    // reference it did not release.
    EXPECT_EQ(Record().liveVertexBuffers, 0u);
    EXPECT_EQ(Record().liveIndexBuffers, 0u);
    EXPECT_EQ(Record().liveTextures, 0u);
}

// ---------------------------------------------------------------- drawing

class TerrainRenderTest : public TerrainTest {
protected:
    // Prepares a textured terrain and gives the device recognisable states beforehand, so the
    // tests can tell what render changes from what it only passes through.
    void SetUp() override {
        TerrainTest::SetUp();
        Write("ground.bmp", imgtest::Bmp24(imgtest::Pattern(4, 4)));
        Write("t1.bmp", imgtest::Bmp24(imgtest::Pattern(2, 2)));
        pTerrain = Make(Flat(100));
        pTerrain->loadTextures((dir / "ground.bmp").string(), (dir / "t1.bmp").string());
        // Not the identity, so a world matrix that was never set on the device would be noticed.
        D3DXMatrixTranslation(&world, 1, 2, 3);
        // What the caller had before: render must leave these alone.
        pDevice->SetRenderState(D3DRS_FOGENABLE, TRUE);
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        pDevice->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        std::memset(&before, 0, sizeof before);
        // Makes the caller's material differ from the terrain's, so the two can be told apart
        // after a draw.
        before.Diffuse.g = 0.5f;
        pDevice->SetMaterial(&before);
    }
    // The device holds references to whatever is bound, so everything is unbound before the
    // terrain goes, and the terrain goes before the base fixture cleans up.
    void TearDown() override {
        pDevice->SetTexture(0, nullptr);
        pDevice->SetTexture(1, nullptr);
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);
        pTerrain.reset();
        TerrainTest::TearDown();
    }
    // Checks the state captured with one draw, not the device's state now. It holds for both the
    // solid and the wireframe pass, so fill mode and lighting are left to the callers.
    void ExpectGridDraw(const pt::D3D9DrawRecord& d) {
        EXPECT_EQ(d.kind, pt::D3D9DrawKind::IndexedPrimitive);
        EXPECT_EQ(d.type, D3DPT_TRIANGLELIST);
        EXPECT_EQ(d.baseVertexIndex, 0);
        EXPECT_EQ(d.minVertexIndex, 0u);
        EXPECT_EQ(d.numVertices, 4096u);
        EXPECT_EQ(d.startIndex, 0u);
        EXPECT_EQ(d.primitiveCount, 7938u);
        EXPECT_EQ(d.stride, 20u);
        const pt::D3D9State& s = d.state;
        EXPECT_EQ(0, std::memcmp(&s.world, &world, sizeof world));
        EXPECT_EQ(s.stream0, pTerrain->pVertexBuffer);
        EXPECT_EQ(s.streamOffset, 0u);
        EXPECT_EQ(s.streamStride, 20u);
        EXPECT_EQ(s.fvf, DWORD(D3DFVF_XYZ | D3DFVF_TEX1));
        EXPECT_EQ(s.indices, pTerrain->pIndexBuffer);
        EXPECT_EQ(s.textures[0], pTerrain->pTextureStage0);
        EXPECT_EQ(s.textures[1], pTerrain->pTextureStage1);
        for (int stage = 0; stage < 2; ++stage)
            for (D3DSAMPLERSTATETYPE f : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
                EXPECT_EQ(s.samplerStates[stage][f], DWORD(D3DTEXF_LINEAR)) << stage << " " << f;
        // Stage 0 multiplies its texture by the diffuse colour, and stage 1 multiplies its own
        // texture by that result.
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLORARG2], DWORD(D3DTA_DIFFUSE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLORARG1], DWORD(D3DTA_TEXTURE));
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLORARG2], DWORD(D3DTA_CURRENT));
        EXPECT_EQ(s.stageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
        EXPECT_EQ(s.stageStates[0][D3DTSS_ALPHAOP], DWORD(D3DTOP_SELECTARG2));
        EXPECT_EQ(s.stageStates[1][D3DTSS_TEXCOORDINDEX], 1u);
        EXPECT_EQ(s.renderStates[D3DRS_FOGENABLE], DWORD(TRUE));
        EXPECT_EQ(s.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
        // During the draw the caller's material is still in force; the terrain's own is set only
        // afterwards.
        EXPECT_EQ(0, std::memcmp(&s.material, &before, sizeof before));
    }
    std::unique_ptr<CTerrain> pTerrain;
    D3DXMATRIX world;
    D3DMATERIAL9 before;
};

TEST_F(TerrainRenderTest, DrawsTheGridUnlitInOneCallThenLeavesItsMaterialAndStageOneOff) {
    // The count before the call is also the index of the first new record, so draws made earlier
    // do not matter.
    size_t n = Record().frameDraws.size();
    ASSERT_TRUE(pTerrain->render(&world, false));
    ASSERT_EQ(Record().frameDraws.size(), n + 1);
    const pt::D3D9DrawRecord& d = Record().frameDraws[n];
    ExpectGridDraw(d);
    EXPECT_EQ(d.state.renderStates[D3DRS_LIGHTING], DWORD(FALSE));
    EXPECT_EQ(d.state.renderStates[D3DRS_FILLMODE], DWORD(D3DFILL_SOLID));

    // This is the state left behind by render, unlike d.state, which was taken at the draw.
    const pt::D3D9State& after = Record().state;
    EXPECT_EQ(after.renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    EXPECT_EQ(after.stageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_DISABLE));
    EXPECT_EQ(0, std::memcmp(&after.material, &pTerrain->terrainMaterial, sizeof(D3DMATERIAL9)));
    EXPECT_EQ(after.renderStates[D3DRS_FOGENABLE], DWORD(TRUE));
    EXPECT_EQ(after.renderStates[D3DRS_CULLMODE], DWORD(D3DCULL_NONE));
}

// Both draws pass the same grid check, so the material change and the switching off of stage one
// must wait until after the second pass.
TEST_F(TerrainRenderTest, TheWireframePassDrawsTheGridAgainLitAndPutsSolidFillBack) {
    size_t n = Record().frameDraws.size();
    ASSERT_TRUE(pTerrain->render(&world, true));
    ASSERT_EQ(Record().frameDraws.size(), n + 2);
    ExpectGridDraw(Record().frameDraws[n]);
    ExpectGridDraw(Record().frameDraws[n + 1]);
    EXPECT_EQ(Record().frameDraws[n].state.renderStates[D3DRS_FILLMODE], DWORD(D3DFILL_SOLID));
    EXPECT_EQ(Record().frameDraws[n + 1].state.renderStates[D3DRS_FILLMODE], DWORD(D3DFILL_WIREFRAME));
    EXPECT_EQ(Record().frameDraws[n + 1].state.renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    // Wireframe fill left on would carry over to whatever is drawn next.
    EXPECT_EQ(Record().state.renderStates[D3DRS_FILLMODE], DWORD(D3DFILL_SOLID));
}

// Lighting comes back on even when the draw fails, but render returns before its last steps: stage
// one keeps modulating and the caller's material stays.
TEST_F(TerrainRenderTest, AFailedDrawLeavesTheMaterialUnsetAndStageOneOn) {
    pt::FailD3D9Calls(pt::D3D9Call::Draw);
    EXPECT_FALSE(pTerrain->render(&world, false));
    const pt::D3D9State& after = Record().state;
    EXPECT_EQ(after.renderStates[D3DRS_LIGHTING], DWORD(TRUE));
    EXPECT_EQ(after.stageStates[1][D3DTSS_COLOROP], DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(0, std::memcmp(&after.material, &before, sizeof before));
}

TEST_F(TerrainRenderTest, WithAMissingTextureTheGridIsStillDrawn) {
    auto pBare = Make(Flat(100));
    // The first name has no file, so stage one is left without a texture while stage zero still
    // gets its own.
    pBare->loadTextures((dir / "nothing.bmp").string(), (dir / "t1.bmp").string());
    size_t n = Record().frameDraws.size();
    ASSERT_TRUE(pBare->render(&world, false));
    ASSERT_EQ(Record().frameDraws.size(), n + 1);
    EXPECT_EQ(Record().frameDraws[n].state.textures[1], nullptr);
    EXPECT_EQ(Record().frameDraws[n].state.textures[0], pBare->pTextureStage0);
    // pBare is destroyed when this body ends, before TearDown runs, so its resources have to be
    // unbound here. Stage one already holds no texture.
    pDevice->SetTexture(0, nullptr);
    pDevice->SetStreamSource(0, nullptr, 0, 0);
    pDevice->SetIndices(nullptr);
}

}  // namespace
