// The pictures read back: sizes that suit how the game loads them, colour
// keys where the HUD and the minimap expect them, screens that are designed
// rather than flat, and plain light room where the game writes its text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "Image.h"

namespace {

// Pixels are stored row by row from the top left, three bytes each in the order red, green, blue,
// with no padding between rows.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // A false result means that the picture wasn't read, so each test asserts on it before touching
  // pixels.
  bool Load(const std::string& name) {
    return assets::ReadRgb8(std::string(TREADMOOR_RUN_DIR) + "/" + name, width, height, rgb);
  }
  // Does no bounds check. The cast makes the multiplication run in size_t. In a picture 32 wide,
  // (2, 1) is pixel 34 and starts at byte 102.
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool IsKey(int x, int y) const {  // opaque black: made transparent by the game
    const uint8_t* p = At(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  }
  // The weights add up to 1, so the result runs from 0 for black to 255 for white.
  double Luma(int x, int y) const {
    const uint8_t* p = At(x, y);
    return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  }
};

// Right and bottom are just outside the area, so {0, 0, 10, 10} covers 100 pixels.
struct Rect {
  int left, top, right, bottom;
};

// Gathers the sum and the sum of squares in one pass. The area must lie inside the picture and
// hold at least one pixel, because both sums are divided by the count.
void LumaStats(const Picture& p, Rect r, double& mean, double& deviation) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      double l = p.Luma(x, y);
      sum += l;
      squares += l * l;
      ++n;
    }
  mean = sum / n;
  // Half the pixels at 0 and half at 100 give a mean of 50 and a mean square of 5000, so the
  // deviation is the root of 2500, which is 50. Rounding can push the difference just below zero
  // on a flat area, hence the max.
  deviation = std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// A power of two has a single bit set, and subtracting one clears it: 32 & 31 is 0, but 160 & 159
// is 128. Zero would pass the bit test, so it is ruled out first.
bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

struct SizeCase {
  const char* file;
  int width, height;
  bool texture;  // loaded as a texture at its default size: power-of-two sides
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.file; }

class PictureSize : public ::testing::TestWithParam<SizeCase> {};

const char* const kScreens[] = {"Menu", "Instructions", "Controls", "Loading", "GetReady",
                                "Paused", "Exit", "GameOver", "EnterName", "Scores"};

std::string ScreenFile(const char* name) { return std::string("textures/screens/") + name + ".jpg"; }

}  // namespace

TEST_P(PictureSize, ReadsBackAtItsSize) {
  Picture p;
  ASSERT_TRUE(p.Load(GetParam().file));
  EXPECT_EQ(p.width, GetParam().width);
  EXPECT_EQ(p.height, GetParam().height);
  if (GetParam().texture) {
    EXPECT_TRUE(PowerOfTwo(p.width));
    EXPECT_TRUE(PowerOfTwo(p.height));
  }
}

// Three of the ten screens stand here; the next test checks the size of all ten.
INSTANTIATE_TEST_SUITE_P(
    Assets, PictureSize,
    ::testing::Values(
        SizeCase{"textures/screens/Menu.jpg", 1024, 768, false},
        SizeCase{"textures/screens/Scores.jpg", 1024, 768, false},
        SizeCase{"textures/screens/EnterName.jpg", 1024, 768, false},
        SizeCase{"textures/map.bmp", 160, 160, false},  // a surface copied unscaled
        SizeCase{"particle.bmp", 32, 32, true}, SizeCase{"mapsprites.bmp", 32, 32, true},
        SizeCase{"textures/EnergyBar.bmp", 256, 32, true},
        SizeCase{"textures/EnergyBarBackground.bmp", 256, 32, true},
        SizeCase{"textures/EnergyBarFront.bmp", 512, 32, true},
        SizeCase{"textures/live.bmp", 64, 32, true},
        SizeCase{"textures/terrainTEX/t1.bmp", 512, 512, true},
        SizeCase{"textures/terrainTEX/ground.tga", 512, 512, true},
        SizeCase{"textures/models/hull.bmp", 256, 256, true},
        SizeCase{"textures/models/track.bmp", 128, 128, true},
        SizeCase{"textures/models/turret_green.bmp", 256, 256, true},
        SizeCase{"textures/models/turret_red.bmp", 256, 256, true},
        SizeCase{"textures/models/stone.bmp", 256, 256, true},
        SizeCase{"textures/models/flag.bmp", 128, 128, true},
        SizeCase{"textures/models/sky_side.bmp", 1024, 256, true},
        SizeCase{"textures/models/sky_top.bmp", 64, 64, true},
        SizeCase{"textures/models/sky_bottom.bmp", 64, 64, true}));

TEST(AssetPictures, AllTenScreensAreFullSizeDesignedAndDistinct) {
  std::vector<Picture> screens(std::size(kScreens));
  for (size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE(kScreens[i]);
    ASSERT_TRUE(screens[i].Load(ScreenFile(kScreens[i])));
    ASSERT_EQ(screens[i].width, 1024);
    ASSERT_EQ(screens[i].height, 768);
    double mean, deviation;
    // The whole screen is measured, and a deviation above 25 shows that it has real contrast.
    LumaStats(screens[i], {0, 0, 1024, 768}, mean, deviation);
    EXPECT_GT(deviation, 25.0) << "a flat picture";
  }
  for (size_t a = 0; a < screens.size(); ++a)
    for (size_t b = a + 1; b < screens.size(); ++b) {
      double diff = 0;
      // A step of 97 bytes keeps the 45 pairs quick. It isn't a multiple of 3, so the samples take
      // turns through red, green and blue instead of staying on one channel.
      for (size_t i = 0; i < screens[a].rgb.size(); i += 97)
        diff += std::abs(static_cast<int>(screens[a].rgb[i]) - static_cast<int>(screens[b].rgb[i]));
      // Dividing by the approximate number of samples gives the mean difference per channel, which
      // must be more than 4 levels out of 255.
      EXPECT_GT(diff / (screens[a].rgb.size() / 97.0), 4.0) << kScreens[a] << " and " << kScreens[b];
    }
}

TEST(AssetPictures, TheGamesOwnTextLandsOnPlainLightGround) {
  // Where the score screens write in blue: the table, the prompt, the name.
  const struct {
    const char* screen;
    Rect area;
  } cases[] = {{"Scores", {300, 170, 675, 670}},
               {"EnterName", {300, 225, 800, 275}},
               {"EnterName", {415, 300, 665, 350}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    Picture p;
    ASSERT_TRUE(p.Load(ScreenFile(c.screen)));
    double mean, deviation;
    LumaStats(p, c.area, mean, deviation);
    // A high mean makes the ground light, and the low deviation rules out artwork behind the text.
    EXPECT_GT(mean, 190.0);
    EXPECT_LT(deviation, 10.0);
  }
}

TEST(AssetPictures, KeyCapsOnTheMenuCarryDarkLettersOnLightCaps) {
  Picture p;
  ASSERT_TRUE(p.Load(ScreenFile("Menu")));
  // The five caps stand in a column; each has light cap pixels and dark glyphs.
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    // The caps are 62 pixels apart, so the last one runs from y = 530 to 564. Each area is 42 x
    // 34, or 1428 pixels, of which over 300 must be light and over 30 dark.
    Rect cap{326, 282 + 62 * row, 368, 316 + 62 * row};
    int light = 0, dark = 0;
    for (int y = cap.top; y < cap.bottom; ++y)
      for (int x = cap.left; x < cap.right; ++x) {
        if (p.Luma(x, y) > 215) ++light;
        if (p.Luma(x, y) < 70) ++dark;
      }
    EXPECT_GT(light, 300);
    EXPECT_GT(dark, 30);
  }
}

TEST(AssetPictures, HudPicturesAreKeyedOutsideTheirContent) {
  const struct {
    const char* file;
    int contentWidth, contentHeight;
  } cases[] = {{"textures/EnergyBar.bmp", 200, 20},
               {"textures/EnergyBarBackground.bmp", 200, 20},
               {"textures/EnergyBarFront.bmp", 260, 32},
               {"textures/live.bmp", 60, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Picture p;
    ASSERT_TRUE(p.Load(c.file));
    // The content starts at the top left and the rest is padding up to the texture's size. For
    // EnergyBar.bmp that is 256 * 32 - 200 * 20 = 4192 pixels, each of which must be the key.
    int keyedOutside = 0, outside = 0, opaqueInside = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        bool inside = x < c.contentWidth && y < c.contentHeight;
        if (!inside) {
          ++outside;
          keyedOutside += p.IsKey(x, y);
        } else {
          opaqueInside += !p.IsKey(x, y);
        }
      }
    EXPECT_EQ(keyedOutside, outside);
    // Only some opaque content is asked for, because the frame picture has a keyed window inside
    // its content.
    EXPECT_GT(opaqueInside, 0);
  }
}

TEST(AssetPictures, TheEnergyBarIsSolidAndShowsThroughItsFrame) {
  for (const char* file : {"textures/EnergyBar.bmp", "textures/EnergyBarBackground.bmp"}) {
    SCOPED_TRACE(file);
    Picture p;
    ASSERT_TRUE(p.Load(file));
    // Stricter than the test above: a single pure black pixel inside the bar would become a hole.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 200; ++x) ASSERT_FALSE(p.IsKey(x, y)) << x << ", " << y;
  }
  // The frame is drawn at (406, 23) over the bar at (412, 30): its window is
  // the key, and the frame round the window is opaque.
  Picture front;
  ASSERT_TRUE(front.Load("textures/EnergyBarFront.bmp"));
  // The window's corner is the offset between the two places, 412 - 406 = 6 across and 30 - 23 = 7
  // down, and it spans the bar's 200 x 20 pixels.
  for (int y = 7; y < 27; ++y)
    for (int x = 6; x < 206; ++x) ASSERT_TRUE(front.IsKey(x, y)) << x << ", " << y;
  for (int x = 6; x < 206; ++x) {
    // The window covers rows 7 to 26. Rows 5 and 28 are tested for the frame, which leaves rows 6
    // and 27 free to be either.
    EXPECT_FALSE(front.IsKey(x, 5));
    EXPECT_FALSE(front.IsKey(x, 28));
  }
  // The bar's colour runs from red (low health shows only its left end) to green.
  Picture bar;
  ASSERT_TRUE(bar.Load("textures/EnergyBar.bmp"));
  EXPECT_GT(bar.At(2, 10)[0], bar.At(2, 10)[1]);
  EXPECT_GT(bar.At(197, 10)[1], bar.At(197, 10)[0]);
}

TEST(AssetPictures, MinimapMarkersFillTheirCellsOnAKeyedSheet) {
  Picture p;
  ASSERT_TRUE(p.Load("mapsprites.bmp"));
  const Rect cells[] = {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {0, 10, 10, 20}};
  for (const Rect& cell : cells) {
    SCOPED_TRACE(::testing::Message() << cell.left << ", " << cell.top);
    int opaque = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) opaque += !p.IsKey(x, y);
    // A cell has 100 pixels, so a small marker is enough, but an empty cell or a few stray dots
    // are not.
    EXPECT_GT(opaque, 12);
  }
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      bool inCell = false;
      for (const Rect& cell : cells)
        inCell = inCell || (x >= cell.left && x < cell.right && y >= cell.top && y < cell.bottom);
      // Pixels in no cell must be the key.
      if (!inCell) {
        ASSERT_TRUE(p.IsKey(x, y)) << x << ", " << y;
      }
    }
}

// The sheet is keyed on black and drawn without blending, so a texel that
// is not exactly the key shows whole: any edge texel smoothed towards black
// would stand as a dark rim round its marker on the map.
TEST(AssetPictures, MinimapMarkersHaveHardEdges) {
  struct Rgb8 {
    uint8_t r, g, b;
  };
  // These are the only colours allowed besides the key, matched exactly. A marker drawn in a new
  // colour needs an entry here.
  const Rgb8 kMarkerColours[] = {{40, 235, 80},   {240, 255, 240}, {235, 235, 235},
                                 {255, 215, 30},  {230, 40, 30},   {255, 120, 100},
                                 {255, 140, 0},   {255, 235, 190}};
  Picture p;
  ASSERT_TRUE(p.Load("mapsprites.bmp"));
  int stray = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      if (p.IsKey(x, y)) continue;
      const uint8_t* t = p.At(x, y);
      const bool marker =
          std::any_of(std::begin(kMarkerColours), std::end(kMarkerColours),
                      [&](const Rgb8& c) { return t[0] == c.r && t[1] == c.g && t[2] == c.b; });
      if (!marker) {
        ADD_FAILURE() << "texel " << x << ", " << y << " is " << int(t[0]) << " " << int(t[1])
                      << " " << int(t[2]);
        // ADD_FAILURE doesn't end the test, so up to five stray texels are reported before it
        // gives up; a fully smoothed sheet would otherwise flood the output.
        if (++stray == 5) return;
      }
    }
}

TEST(AssetPictures, TheParticleIsASoftRoundGlowOnBlack) {
  Picture p;
  ASSERT_TRUE(p.Load("particle.bmp"));
  EXPECT_GT(p.Luma(16, 16), 240);
  EXPECT_LT(p.Luma(0, 0), 2);
  // The middle of the right edge must be dark as well as the corner, or the glow would be cut off
  // in a straight line.
  EXPECT_LT(p.Luma(31, 16), 2);
  // Brightness has to fall from the centre to 4 and then 8 pixels out. The last check compares two
  // points 4 pixels away, one across and one down, to show that the glow is round.
  EXPECT_GT(p.Luma(16, 16), p.Luma(20, 16));
  EXPECT_GT(p.Luma(20, 16), p.Luma(24, 16));
  EXPECT_NEAR(p.Luma(20, 16), p.Luma(16, 20), 1.0);
}

TEST(AssetPictures, TheSkyPanoramaWrapsRoundWithoutASeam) {
  Picture p;
  ASSERT_TRUE(p.Load("textures/models/sky_side.bmp"));
  double seam = 0, neighbour = 0;
  for (int y = 0; y < p.height; ++y)
    for (int c = 0; c < 3; ++c) {
      // Compares the last column with the first, which meet when the picture wraps. The next line
      // measures two neighbouring columns as the normal amount of change.
      seam += std::abs(p.At(p.width - 1, y)[c] - p.At(0, y)[c]);
      neighbour += std::abs(p.At(p.width - 2, y)[c] - p.At(p.width - 1, y)[c]);
    }
  // The second term allows one level per sample: 256 rows of 3 channels are 768 samples, and 3 *
  // 256 is 768. Without it, two identical neighbouring columns would ask for a seam below zero.
  EXPECT_LT(seam, 3 * neighbour + 3 * p.height);
  // The top edge is the colour of the sky's top, so the sides meet it.
  Picture top;
  ASSERT_TRUE(top.Load("textures/models/sky_top.bmp"));
  // One texel of the panorama's top row is compared with the middle of the 64 x 64 top picture,
  // with 4 levels of leeway per channel.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.At(100, 0)[c], top.At(32, 32)[c], 4);
}
