// The terrain's band texture on the null device: colour bands by height,
// shading by the light direction, the mip chain, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "d3dx9_image_test_files.h"
#include "platform/testing.h"
#include "render/Terrain.h"
#include "shell/Colours.h"
#include "support/null_device.h"

namespace pt = platform::testing;

namespace {

// These tests build a CTerrain from a small generated height map and read back the texture that
// buildBandTexture paints, comparing its texels with the colour table and with the Shaded helper.
// The usual path is Bytes, then Make, then buildBandTexture with a light direction, then Texels,
// which locks a level and copies it out. Make has to come first, because the other steps work on
// the terrain it stores in the fixture. Some tests skip the painting and call shadeCell or
// lightTerrain directly, to check the shade or the format rules by themselves.
const int GRID = 64;
// A cell lies between neighbouring height samples, so a side of 64 samples gives 63 cells and a
// painted texture of 63 by 63.
const int CELLS = 63;

std::string Bytes(const std::function<unsigned char(int nRow, int nCol)>& fn) {
    std::string s(GRID * GRID, '\0');
    // The map is stored row by row: k = 130 is row 2, column 2, since 130 = 2 * 64 + 2.
    for (int k = 0; k < GRID * GRID; ++k) s[size_t(k)] = char(fn(k / GRID, k % GRID));
    return s;
}

// Each byte of an ARGB value times the shade, rounded as stored.
DWORD Shaded(DWORD argb, float fShade) {
    // The four bytes are scaled separately, alpha included. Shaded(0xFF808080, 0.5) gives
    // 0x80404040: 255 becomes 127.5 and rounds to 128, and 128 becomes 64.
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float f = float((argb >> shift) & 0xff) / 255.0f * fShade;
        // The clamp keeps a shade above 1 from spilling a byte into its neighbour when the parts
        // are put together with shifts.
        f = f < 0 ? 0 : (f > 1 ? 1 : f);
        out |= DWORD(f * 255.0f + 0.5f) << shift;
    }
    return out;
}

class BandTextureTest : public testsupport::NullDeviceTest {
protected:
    void TearDown() override {
        // The terrain holds textures made on the device, so it goes before the base fixture tears
        // down.
        pTerrain.reset();
        testsupport::NullDeviceTest::TearDown();
    }
    void Make(const std::string& bytes, float fScale = 0.5f) {
        // The 10 is the spacing between samples. ShadeFollowsTheCellsFaceNotItsNeighbours depends
        // on it, because it sets the upward part of the normals expected there. A second Make in
        // one test overwrites map.raw and replaces the terrain.
        pTerrain = std::make_unique<CTerrain>(pDevice, Write("map.raw", bytes), GRID, GRID, 10, fScale);
    }
    // Level 0 of the painted texture, row by row.
    std::vector<DWORD> Texels(UINT nLevel = 0) {
        std::vector<DWORD> texels;
        IDirect3DTexture9* pTexture = pTerrain->pTextureStage1;
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT rect;
        // A missing texture or a failed call gives an empty vector, because a gtest ASSERT cannot
        // be used in a function that returns a value. Comparing the size with the expected one
        // tells the two outcomes apart.
        if (pTexture == nullptr || FAILED(pTexture->GetLevelDesc(nLevel, &desc)) ||
            FAILED(pTexture->LockRect(nLevel, &rect, nullptr, D3DLOCK_READONLY)))
            return texels;
        // Pitch counts bytes and may exceed the width of a row, so the row offset is taken from it
        // and divided by 4 to count DWORDs.
        for (UINT i = 0; i < desc.Height; ++i)
            for (UINT j = 0; j < desc.Width; ++j)
                texels.push_back(static_cast<const DWORD*>(rect.pBits)[i * UINT(rect.Pitch) / 4 + j]);
        pTexture->UnlockRect(nLevel);
        return texels;
    }
    std::unique_ptr<CTerrain> pTerrain;
};

// ---------------------------------------------------------------- bands

struct BandCase {
    unsigned char byte;
    float fScale;
    // The band goes by the height with the scale taken out again. Byte 85 at scale 0.5 is stored
    // as 42 and comes back as 84, still light grass, while at scale 1 it stays 85 and is jade.
    DWORD colour;
};

class BandColourTest : public BandTextureTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandColourTest, FlatGroundLitFromAboveIsOneBandAtFullBrightness) {
    const BandCase& c = GetParam();
    Make(Bytes([&](int, int) { return c.byte; }), c.fScale);
    // On flat ground the normal is straight up, so this unit vector gives a shade of exactly 1 and
    // the table colour must come through unchanged, alpha included.
    D3DXVECTOR3 up(0, 1, 0);
    ASSERT_TRUE(pTerrain->buildBandTexture(&up));
    EXPECT_TRUE(pt::MessageBoxes().empty());
    std::vector<DWORD> texels = Texels();
    ASSERT_EQ(texels.size(), size_t(CELLS * CELLS));
    for (size_t k = 0; k < texels.size(); ++k) ASSERT_EQ(texels[k], c.colour) << std::hex << "texel " << k;
}

// At half scale the heights are halved and truncated, so values come back even.
INSTANTIATE_TEST_SUITE_P(
    Heights, BandColourTest,
    ::testing::Values(
        BandCase{100, 0.5f, DWORD(COLOUR_JADE)}, BandCase{60, 0.5f, DWORD(COLOUR_LIGHT_GRASS)},
        BandCase{0, 0.5f, DWORD(COLOUR_PALE_YELLOW)}, BandCase{85, 0.5f, DWORD(COLOUR_LIGHT_GRASS)},
        BandCase{255, 0.5f, DWORD(COLOUR_WHITE)}, BandCase{213, 0.5f, DWORD(COLOUR_GREY_BROWN)},
        // At full scale the bounds show exactly: each band starts at its bound.
        BandCase{42, 1.0f, DWORD(COLOUR_PALE_YELLOW)}, BandCase{43, 1.0f, DWORD(COLOUR_LIGHT_GRASS)},
        BandCase{84, 1.0f, DWORD(COLOUR_LIGHT_GRASS)}, BandCase{85, 1.0f, DWORD(COLOUR_JADE)},
        BandCase{127, 1.0f, DWORD(COLOUR_JADE)}, BandCase{128, 1.0f, DWORD(COLOUR_DARK_GRASS)},
        BandCase{169, 1.0f, DWORD(COLOUR_DARK_GRASS)}, BandCase{170, 1.0f, DWORD(COLOUR_GREY_BROWN)},
        BandCase{212, 1.0f, DWORD(COLOUR_GREY_BROWN)}, BandCase{213, 1.0f, DWORD(COLOUR_WHITE)},
        BandCase{255, 1.0f, DWORD(COLOUR_WHITE)}));

// The other tests compare with these same constants, so a changed table entry would pass them
// unnoticed. The literal values here catch it.
TEST_F(BandTextureTest, TheColourTableHoldsTheBandColours) {
    EXPECT_EQ(DWORD(COLOUR_PALE_YELLOW), 0xFFFFF99Du);
    EXPECT_EQ(DWORD(COLOUR_LIGHT_GRASS), 0xFF7CC576u);
    EXPECT_EQ(DWORD(COLOUR_JADE), 0xFF00A651u);
    EXPECT_EQ(DWORD(COLOUR_DARK_GRASS), 0xFF197B30u);
    EXPECT_EQ(DWORD(COLOUR_GREY_BROWN), 0xFF736457u);
}

// Low rows and high rows, then low columns and high columns: each texel takes
// the band of its own cell's corner, row by row from the +z edge.
TEST_F(BandTextureTest, EachTexelIsItsCellsCornerRowsThenColumns) {
    struct Split {
        bool bByRow;
        // The first high row or column. Samples below it are 0 and the rest are 255.
        int nAt;
    } splits[] = {{true, 32}, {false, 10}};
    for (const Split& sp : splits) {
        Make(Bytes([&](int nRow, int nCol) { return (sp.bByRow ? nRow : nCol) < sp.nAt ? 0 : 255; }), 1.0f);
        D3DXVECTOR3 up(0, 1, 0);
        ASSERT_TRUE(pTerrain->buildBandTexture(&up));
        std::vector<DWORD> texels = Texels();
        ASSERT_EQ(texels.size(), size_t(CELLS * CELLS));
        for (int i = 0; i < CELLS; ++i)
            for (int j = 0; j < CELLS; ++j) {
                // The cell's index along the axis that the split runs across; the other index must
                // make no difference.
                const int k = sp.bByRow ? i : j;
                const DWORD t = texels[size_t(i * CELLS + j)];
                SCOPED_TRACE(testing::Message() << (sp.bByRow ? "rows " : "columns ") << i << "," << j);
                // Cell k lies between samples k and k + 1. With nAt = 32, cells 0 to 30 are flat
                // and low, cell 31 climbs from 0 to 255, and cells from 32 on are flat and high.
                if (k < sp.nAt - 1) {
                    ASSERT_EQ(t, DWORD(COLOUR_PALE_YELLOW));
                } else if (k == sp.nAt - 1) {
                    // The cell whose far corner climbs is pale yellow, darkened by its slope.
                    ASSERT_NE(t, DWORD(COLOUR_PALE_YELLOW));
                    // A climb of 255 over a spacing of 10 leaves the normal nearly level, with a
                    // shade of about 0.04. The expected value uses shadeCell itself, so this
                    // checks that the painter applies that shade to the right cell; the shade's
                    // own value is tested further down.
                    ASSERT_EQ(t, Shaded(DWORD(COLOUR_PALE_YELLOW), pTerrain->shadeCell(i, j, &up)));
                } else {
                    ASSERT_EQ(t, DWORD(COLOUR_WHITE));
                }
            }
    }
}

// ---------------------------------------------------------------- shading

struct LightCase {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    D3DXVECTOR3 direction;
    // The shade is the light direction's dot product with the cell's normal, with negative results
    // raised to 0. It is not capped at 1, and the direction is not normalised: length 2 gives 2
    // and length 0.5 gives 0.5.
    float fShade;
};

class BandLightTest : public BandTextureTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(BandLightTest, EveryComponentAlphaTooIsScaledByTheShade) {
    const LightCase& c = GetParam();
    Make(Bytes([](int, int) { return 100; }));
    D3DXVECTOR3 direction = c.direction;
    EXPECT_FLOAT_EQ(pTerrain->shadeCell(5, 7, &direction), c.fShade);
    ASSERT_TRUE(pTerrain->buildBandTexture(&direction));
    // Byte 100 at half scale is jade, 0xFF00A651. A shade of 2 makes it 0xFF00FFA2: green 166
    // doubles past 255 and is clamped, while blue 81 becomes 162. A shade of 0 clears the alpha as
    // well.
    const DWORD expected = Shaded(DWORD(COLOUR_JADE), c.fShade);
    for (DWORD t : Texels()) ASSERT_EQ(t, expected) << std::hex << t;
}

INSTANTIATE_TEST_SUITE_P(Directions, BandLightTest,
                         ::testing::Values(LightCase{"Above", {0, 1, 0}, 1.0f},
                                           LightCase{"Below", {0, -1, 0}, 0.0f},
                                           LightCase{"HalfLength", {0, 0.5f, 0}, 0.5f},
                                           LightCase{"LongerThanOne", {0, 2, 0}, 2.0f},
                                           LightCase{"Sideways", {1, 0, 0}, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The slope is the same everywhere, so one expected shade fits all the cells tried. The highest
// sample is 63 + 2 * 63 = 189, which fits in a byte; a steeper slope could wrap past 255 and break
// the plane.
TEST_F(BandTextureTest, ShadeFollowsTheCellsFaceNotItsNeighbours) {
    // Heights (scaled) climb one unit per column toward +x and two per row
    // toward -z: every cell's normal is (-1, 10, 2) / |.|.
    Make(Bytes([](int nRow, int nCol) { return (unsigned char)(nCol + 2 * nRow); }), 1.0f);
    // The normal has length sqrt(105), about 10.25, so even light from straight above gives about
    // 0.976 rather than 1.
    const float len = std::sqrt(1.0f + 100.0f + 4.0f);
    struct {
        D3DXVECTOR3 direction;
        float fShade;
    } cases[] = {
        {{0, 1, 0}, 10 / len},
        {{-0.6f, 0.8f, 0}, (0.6f + 8.0f) / len},  // leaning toward -x: brighter
        {{0.6f, 0.8f, 0}, (-0.6f + 8.0f) / len},  // toward +x: darker
        {{0, 0.8f, 0.6f}, (8.0f + 1.2f) / len},   // toward +z, where the ground falls away
        {{1, -0.05f, 0}, 0.0f},                   // below the face
    };
    // The cells tried are (0, 62), (20, 42) and (62, 0), which takes in two opposite corners of
    // the grid, where a neighbour on one side is missing.
    for (auto& c : cases)
        for (int cell : {0, 20, 62})
            EXPECT_NEAR(pTerrain->shadeCell(cell, 62 - cell, &c.direction), c.fShade, 1e-5);
}

// ---------------------------------------------------------------- the texture

TEST_F(BandTextureTest, TheTextureIsOneTexelPerCellWithAFilteredMipChain) {
    Make(Bytes([](int, int) { return 60; }));
    D3DXVECTOR3 up(0, 1, 0);
    ASSERT_TRUE(pTerrain->buildBandTexture(&up));
    IDirect3DTexture9* pTexture = pTerrain->pTextureStage1;
    ASSERT_NE(pTexture, nullptr);
    // 63, 31, 15, 7, 3, 1.
    ASSERT_EQ(pTexture->GetLevelCount(), 6u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(pTexture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 63u);
    EXPECT_EQ(desc.Height, 63u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // The lower levels come from level 0, so flat ground stays one colour.
    for (UINT nLevel = 1; nLevel < 6; ++nLevel) {
        std::vector<DWORD> texels = Texels(nLevel);
        // Without this, a level that could not be read would give no texels and the loop below
        // would pass.
        ASSERT_FALSE(texels.empty());
        // The top byte is masked off because X8R8G8B8 gives it no meaning, so the filter's result
        // there does not matter.
        for (DWORD t : texels) ASSERT_EQ(t & 0xFFFFFF, DWORD(COLOUR_LIGHT_GRASS) & 0xFFFFFF) << nLevel;
    }
}

TEST_F(BandTextureTest, PaintingReplacesTheLoadedTextureAndFreesIt) {
    Write("ground.bmp", imgtest::Bmp24(imgtest::Pattern(4, 4)));
    Make(Bytes([](int, int) { return 100; }));
    // Both names are the same file, yet two textures are counted, so the counts below start from
    // one texture per stage.
    ASSERT_TRUE(pTerrain->loadTextures((dir / "ground.bmp").string(), (dir / "ground.bmp").string()));
    EXPECT_EQ(Record().liveTextures, 2u);
    D3DXVECTOR3 up(0, 1, 0);
    ASSERT_TRUE(pTerrain->buildBandTexture(&up));
    // The first build replaces a loaded texture and the second a painted one. The count must stay
    // at 2 both times, or a repaint would leak.
    ASSERT_TRUE(pTerrain->buildBandTexture(&up));
    EXPECT_EQ(Record().liveTextures, 2u);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(pTerrain->pTextureStage1->GetLevelDesc(0, &desc), D3D_OK);
    // The loaded picture is 4 wide, so 63 shows that the painted texture took its place.
    EXPECT_EQ(desc.Width, 63u);
    pTerrain.reset();
    EXPECT_EQ(Record().liveTextures, 0u);
}

TEST_F(BandTextureTest, FailuresReturnFalseWithoutABox) {
    Make(Bytes([](int, int) { return 100; }));
    D3DXVECTOR3 up(0, 1, 0);
    for (pt::D3D9Call call : {pt::D3D9Call::CreateTexture, pt::D3D9Call::LockRect}) {
        // Nothing cancels the injected failure, so the test relies on it being used up by the
        // build that follows; the last build has to succeed.
        pt::FailD3D9Calls(call);
        EXPECT_FALSE(pTerrain->buildBandTexture(&up)) << int(call);
    }
    EXPECT_TRUE(pt::MessageBoxes().empty());
    // And afterwards it works again.
    EXPECT_TRUE(pTerrain->buildBandTexture(&up));
}

TEST_F(BandTextureTest, LightingNeedsAnX8R8G8B8Texture) {
    Make(Bytes([](int, int) { return 100; }));
    D3DXVECTOR3 up(0, 1, 0);
    EXPECT_FALSE(pTerrain->lightTerrain(&up));  // no texture at all
    // The texture is put straight into the terrain's own pointer, so the terrain releases it when
    // it is destroyed. A8R8G8B8 also has 32 bits a texel, which shows that the format itself is
    // compared and not just the texel size.
    ASSERT_EQ(
        D3DXCreateTexture(pDevice, 63, 63, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTerrain->pTextureStage1),
        D3D_OK);
    EXPECT_FALSE(pTerrain->lightTerrain(&up));
    EXPECT_TRUE(pt::MessageBoxes().empty());
}

// A texture larger than the cell grid: the texels beyond it are neither
// painted nor shaded, and nothing is written past the level.
TEST_F(BandTextureTest, LightingTouchesOnlyTheTexelsOfTheCells) {
    Make(Bytes([](int, int) { return 100; }));
    // One texel more than the cells each way, so row 63 and column 63 belong to no cell.
    ASSERT_EQ(
        D3DXCreateTexture(pDevice, 64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &pTerrain->pTextureStage1),
        D3D_OK);
    D3DLOCKED_RECT rect;
    ASSERT_EQ(pTerrain->pTextureStage1->LockRect(0, &rect, nullptr, 0), D3D_OK);
    // A grey with no zero bytes lets a stray shading show in any byte: at half shade it turns into
    // 0x80404040.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) static_cast<DWORD*>(rect.pBits)[i * rect.Pitch / 4 + j] = 0xFF808080;
    pTerrain->pTextureStage1->UnlockRect(0);
    D3DXVECTOR3 half(0, 0.5f, 0);
    ASSERT_TRUE(pTerrain->lightTerrain(&half));
    std::vector<DWORD> texels = Texels();
    ASSERT_EQ(texels.size(), 64u * 64u);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ(texels[size_t(i * 64 + j)], (i < 63 && j < 63) ? Shaded(0xFF808080, 0.5f) : 0xFF808080u)
                << i << "," << j;
}

}  // namespace
