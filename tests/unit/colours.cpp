// The shared colour table: every constant is its ARGB value, byte by byte
// over 255, and this unit's manager pointer is the singleton.
#include <gtest/gtest.h>

#include "shell/Colours.h"

namespace {

struct ColourCase {
    const char* name;
    const D3DXCOLOR* pColour;
    int r, g, b;
};

const ColourCase kColours[] = {
    {"COLOUR_WHITE", &COLOUR_WHITE, 255, 255, 255},
    {"COLOUR_BLACK", &COLOUR_BLACK, 0, 0, 0},
    {"COLOUR_RED", &COLOUR_RED, 255, 0, 0},
    {"COLOUR_GREEN", &COLOUR_GREEN, 0, 255, 0},
    {"COLOUR_BLUE", &COLOUR_BLUE, 0, 0, 255},
    {"COLOUR_YELLOW", &COLOUR_YELLOW, 255, 255, 0},
    {"COLOUR_CYAN", &COLOUR_CYAN, 0, 255, 255},
    {"COLOUR_MAGENTA", &COLOUR_MAGENTA, 255, 0, 255},
    {"COLOUR_PALE_YELLOW", &COLOUR_PALE_YELLOW, 255, 249, 157},
    {"COLOUR_PALE_ORANGE", &COLOUR_PALE_ORANGE, 250, 205, 135},
    {"COLOUR_LIGHT_JADE", &COLOUR_LIGHT_JADE, 60, 184, 120},
    {"COLOUR_JADE", &COLOUR_JADE, 0, 166, 81},
    {"COLOUR_DARK_JADE", &COLOUR_DARK_JADE, 0, 114, 54},
    {"COLOUR_LIGHT_GRASS", &COLOUR_LIGHT_GRASS, 124, 197, 118},
    {"COLOUR_GRASS", &COLOUR_GRASS, 57, 181, 74},
    {"COLOUR_DARK_GRASS", &COLOUR_DARK_GRASS, 25, 123, 48},
    {"COLOUR_CAMEL", &COLOUR_CAMEL, 198, 156, 109},
    {"COLOUR_GREY_BROWN", &COLOUR_GREY_BROWN, 115, 100, 87},
};

TEST(Colours, EachIsItsBytesTimesOneOver255AndOpaque) {
    const float f = 1.0f / 255.0f;
    for (const ColourCase& c : kColours) {
        SCOPED_TRACE(c.name);
        // The same float operations as the conversion: byte times 1/255.
        EXPECT_EQ(c.pColour->r, f * (float)c.r);
        EXPECT_EQ(c.pColour->g, f * (float)c.g);
        EXPECT_EQ(c.pColour->b, f * (float)c.b);
        EXPECT_EQ(c.pColour->a, 1.0f);
        // And back to the ARGB value it was made from.
        const DWORD argb = 0xFF000000u | ((DWORD)c.r << 16) | ((DWORD)c.g << 8) | (DWORD)c.b;
        EXPECT_EQ((DWORD)*c.pColour, argb);
    }
}

TEST(Colours, PaleYellowIsWorkedValue) {
    EXPECT_FLOAT_EQ(COLOUR_PALE_YELLOW.r, 1.0f);
    EXPECT_NEAR(COLOUR_PALE_YELLOW.g, 0.9765f, 1e-4f);
    EXPECT_NEAR(COLOUR_PALE_YELLOW.b, 0.6157f, 1e-4f);
    EXPECT_FLOAT_EQ(COLOUR_PALE_YELLOW.a, 1.0f);
}

TEST(Colours, BlackIsOpaque) {
    EXPECT_EQ(COLOUR_BLACK.a, 1.0f);
    EXPECT_EQ(COLOUR_BLACK.r + COLOUR_BLACK.g + COLOUR_BLACK.b, 0.0f);
}

TEST(Colours, ManagerPointerIsTheSingletonBeforeAnyTestRuns) {
    // Filled during static initialisation: no test code has run yet when
    // it is read here for the first time.
    ASSERT_NE(g_pDirectXManager, nullptr);
    EXPECT_EQ(g_pDirectXManager, CDirectXManager::GetInstance());
    EXPECT_EQ(CDirectXManager::GetInstance(), CDirectXManager::GetInstance());
}

}  // namespace
