/*
 * Paints each full-screen picture from back to front on a 1024 by 768 canvas with y pointing down.
 * MakeScreen picks one function per Screen value; that function starts from a Backdrop in one of
 * the four themes, lays a dark panel or a parchment card over it where the text needs a calm
 * ground, and writes the text last. Whatever is drawn later covers what is there, so the order of
 * calls is part of the design. The screens dereference the fonts in ScreenFonts directly, so its
 * Open must have returned true first.
 */
#include "Screens.h"

#include <cmath>
#include <vector>

#include "Noise.h"

namespace assets {

namespace {

const Colour kGold = Rgb(255, 208, 92);
const Colour kText = Rgb(242, 240, 232);
const Colour kSoft = Rgb(214, 210, 196);
const Colour kAccent = Rgb(150, 214, 255);
// Dark brown for the headings on parchment, where the light text colours above would hardly show.
const Colour kInk = Rgb(70, 48, 28);
const Colour kParchment = Rgb(238, 229, 204);

// The colours of one backdrop. Some serve twice: glow lights the sky and also edges the tank, and
// ground darkens the foot of the picture and, mixed with 30% black, gives the tank its body
// colour.
struct Theme {
  Colour zenith, horizon, glow, farHills, nearHills, ground;
};

const Theme kDusk{Rgb(22, 30, 66), Rgb(226, 146, 82), Rgb(255, 196, 120), Rgb(84, 70, 92),
                  Rgb(40, 44, 40), Rgb(20, 22, 20)};
const Theme kNight{Rgb(10, 14, 34), Rgb(70, 96, 140), Rgb(160, 190, 255), Rgb(40, 50, 76),
                   Rgb(22, 28, 34), Rgb(10, 12, 16)};
const Theme kEmber{Rgb(34, 8, 10), Rgb(170, 52, 30), Rgb(255, 110, 60), Rgb(70, 26, 28),
                   Rgb(30, 16, 16), Rgb(14, 8, 8)};
const Theme kMorning{Rgb(40, 84, 150), Rgb(236, 206, 150), Rgb(255, 236, 180), Rgb(96, 108, 118),
                     Rgb(44, 58, 42), Rgb(22, 30, 22)};

// A line of hills across the picture from periodic noise.
std::vector<Vec2> HillLine(float baseY, float amplitude, float waves, uint32_t seed) {
  // The ridge gets a point every 4 pixels, 257 in all, and then the two bottom corners, which
  // close it into a polygon that can be filled. HillTop relies on this spacing and on the corners
  // coming last.
  std::vector<Vec2> outline;
  for (int x = 0; x <= kScreenWidth; x += 4) {
    float s = static_cast<float>(x) / kScreenWidth;
    // The second noise runs four times as fast at a third of the weight and roughens the broad
    // hills; the two weights add up to 1, so amplitude keeps its meaning.
    float n = ValueNoise1D(s * waves, 0, seed) * 0.75f + ValueNoise1D(s * waves * 4, 0, seed + 1) * 0.25f;
    outline.push_back({static_cast<float>(x), baseY - amplitude * n});
  }
  outline.push_back({static_cast<float>(kScreenWidth), static_cast<float>(kScreenHeight)});
  outline.push_back({0, static_cast<float>(kScreenHeight)});
  return outline;
}

// Gives the ridge height at x by interpolating between the two nearest points of a HillLine
// outline. For x = 150 the index is 37, whose point lies at 148, so t is 0.5. The clamp stops at
// index 255, so that i + 1 is at most 256, the last ridge point, and never one of the bottom
// corners.
float HillTop(const std::vector<Vec2>& outline, float x) {
  size_t i = static_cast<size_t>(Clamp(x / 4.0f, 0, static_cast<float>(kScreenWidth / 4 - 1)));
  float t = (x - outline[i].x) / 4.0f;
  return Lerp(outline[i].y, outline[i + 1].y, t);
}

// A tank seen from the side, standing with its tracks' bottom on `ground`;
// `scale` 1 is about 250 pixels long, facing left.
void TankSilhouette(Image& img, float x, float ground, float scale, const Colour& body,
                    const Colour& rim) {
  // P turns tank units, with y counted upwards from the ground, into picture pixels. x is the left
  // end of the hull, not the middle of the tank: the gun reaches 70 units further left.
  auto P = [&](float px, float py) { return Vec2{x + px * scale, ground - py * scale}; };
  img.FillRoundedRect(x + 10 * scale, ground - 42 * scale, x + 240 * scale, ground, 20 * scale, body);
  img.FillPolygon({P(0, 40), P(250, 40), P(236, 70), P(30, 70)}, body);            // hull
  img.FillPolygon({P(80, 70), P(190, 70), P(178, 108), P(96, 108)}, body);         // turret
  img.FillPolygon({P(86, 92), P(-70, 104), P(-70, 94), P(86, 82)}, body);          // gun
  // A thin rod on the turret roof. FillRect takes whole pixels, so the edges are cut to integers;
  // at scale 0.95 and x = 690 they become 832 and 834, still two pixels wide.
  img.FillRect(static_cast<int>(x + 150 * scale), static_cast<int>(ground - 128 * scale),
               static_cast<int>(x + 152 * scale), static_cast<int>(ground - 108 * scale), body);
  for (int i = 0; i < 6; ++i)
    img.FillCircle(x + (40 + 36 * static_cast<float>(i)) * scale, ground - 18 * scale, 13 * scale,
                   Mix(body, rim, 0.12f));
  // Light lines along the top edges of hull and turret, drawn last, lift the dark shape off the
  // hills behind it.
  img.Line(x + 32 * scale, ground - 70 * scale, x + 234 * scale, ground - 70 * scale, 2.5f * scale, rim, 0.6f);
  img.Line(x + 98 * scale, ground - 107 * scale, x + 176 * scale, ground - 107 * scale, 2 * scale, rim, 0.6f);
}

// A corner tower with a missile man on its platform.
void TowerSilhouette(Image& img, float cx, float ground, float scale, const Colour& body) {
  // Unlike the tank, the tower is placed by its centre line, so its units run to both sides of cx.
  auto P = [&](float px, float py) { return Vec2{cx + px * scale, ground - py * scale}; };
  img.FillPolygon({P(-30, 0), P(30, 0), P(24, 160), P(-24, 160)}, body);
  img.FillPolygon({P(-24, 160), P(24, 160), P(36, 178), P(-36, 178)}, body);
  img.FillRect(static_cast<int>(cx - 36 * scale), static_cast<int>(ground - 192 * scale),
               static_cast<int>(cx + 36 * scale), static_cast<int>(ground - 178 * scale), body);
  for (int i = 0; i < 5; ++i) {
    // Five battlements 8 units wide, one every 16: the first starts at -36 and the last ends at 28
    // + 8 = 36, flush with both ends of the platform.
    float mx = -36 + 16 * static_cast<float>(i);
    img.FillRect(static_cast<int>(cx + mx * scale), static_cast<int>(ground - 200 * scale),
                 static_cast<int>(cx + (mx + 8) * scale), static_cast<int>(ground - 192 * scale), body);
  }
  img.FillRect(static_cast<int>(cx - 4 * scale), static_cast<int>(ground - 214 * scale),
               static_cast<int>(cx + 4 * scale), static_cast<int>(ground - 192 * scale), body);
  img.FillCircle(cx, ground - 218 * scale, 4 * scale, body);
  img.Line(cx + 4 * scale, ground - 210 * scale, cx + 22 * scale, ground - 214 * scale, 4 * scale, body);
}

// Builds the scene all screens share, from the sky forwards. The outlines of both ridges are kept
// because the tower, the flag and the tank take their standing height from them through HillTop.
Image Backdrop(const Theme& theme) {
  Image img(kScreenWidth, kScreenHeight);
  // The horizon colour is reached at 0.64 of the height, about y = 491, and stays flat below,
  // where the hills take over.
  img.VerticalGradient({{0.0f, theme.zenith}, {0.64f, theme.horizon}, {1.0f, theme.horizon}});
  img.Glow(760, 480, 330, theme.glow, 0.55f);
  img.FillCircle(760, 470, 34, Mix(theme.glow, Rgb(255, 255, 240), 0.6f), 0.8f);
  std::vector<Vec2> far = HillLine(505, 70, 3.5f, 11);
  img.FillPolygon(far, theme.farHills);
  // The foot is sunk 6 pixels below the ridge, so that the flat base, 54 pixels wide at this
  // scale, does not hang in the air where the ridge slopes.
  TowerSilhouette(img, 150, HillTop(far, 150) + 6, 0.9f, Mix(theme.farHills, theme.nearHills, 0.6f));
  std::vector<Vec2> near = HillLine(640, 90, 2.2f, 23);
  img.FillPolygon(near, theme.nearHills);
  // A flag on the near ridge, the one bright thing on the moor.
  float fx = 232, fy = HillTop(near, fx);
  img.FillRect(static_cast<int>(fx), static_cast<int>(fy - 70), static_cast<int>(fx + 3),
               static_cast<int>(fy + 2), Rgb(200, 200, 196));
  img.FillPolygon({{fx + 3, fy - 70}, {fx + 46, fy - 58}, {fx + 3, fy - 44}}, Rgb(206, 36, 30));
  // The height is read at x = 820, near the middle of the hull, which spans 690 to about 927;
  // reading it at the left end would let the tank float or sink on a slope. The extra 10 pixels
  // settle the tracks into the hill.
  TankSilhouette(img, 690, HillTop(near, 820) + 10, 0.95f, Mix(theme.ground, Rgb(0, 0, 0), 0.3f),
                 theme.glow);
  // Darker ground towards the bottom edge.
  for (int y = 600; y < kScreenHeight; ++y)
    img.FillRect(0, y, kScreenWidth, y + 1, theme.ground,
                 0.7f * SmoothStep(600.0f, 768.0f, static_cast<float>(y)));
  // Comes after every layer of the scene so that it shades them all alike; panels and text are
  // drawn later and keep their full brightness.
  img.Vignette(0.45f);
  return img;
}

// The fill is only 62% opaque: dark enough for light text to read well, while the backdrop still
// shows through.
void Panel(Image& img, float x0, float y0, float x1, float y1) {
  img.FillRoundedRect(x0, y0, x1, y1, 16, Rgb(8, 10, 16), 0.62f);
  img.StrokeRoundedRect(x0, y0, x1, y1, 16, 2, Rgb(230, 220, 190), 0.35f);
}

// A light parchment card for the game's blue text.
void Parchment(Image& img, float x0, float y0, float x1, float y1) {
  // The shadow is the same card moved 6 right and 8 down, and has to be painted before the card
  // that covers most of it.
  img.FillRoundedRect(x0 + 6, y0 + 8, x1 + 6, y1 + 8, 14, Rgb(0, 0, 0), 0.35f);
  img.FillRoundedRect(x0, y0, x1, y1, 14, kParchment);
  for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x) {
      // Noise about 6 pixels coarse tints the card by a few percent, like paper grain. The border
      // is stroked afterwards so that the grain does not stain it.
      float n = ValueNoise(static_cast<float>(x) / 6, static_cast<float>(y) / 6, 0, 91);
      img.Blend(x, y, Rgb(170, 150, 110), 0.06f * n);
    }
  img.StrokeRoundedRect(x0, y0, x1, y1, 14, 3, Rgb(120, 88, 50));
}

// A key cap with its label; returns its width.
float KeyCap(Image& img, Font& bold, const std::string& label, float x, float y, float height = 46) {
  int size = static_cast<int>(height * 0.52f);
  // The cap is never narrower than it is high, so single letters get a square key. Longer labels
  // get 0.6 of the height as padding, 27.6 pixels at the default 46, half on each side.
  float width = std::max(height, static_cast<float>(bold.Width(label, size)) + height * 0.6f);
  img.FillRoundedRect(x, y + 3, x + width, y + height + 3, 8, Rgb(0, 0, 0), 0.5f);
  img.FillRoundedRect(x, y, x + width, y + height, 8, Rgb(120, 116, 106));
  // The face leaves 2 pixels of the darker cap at the top and sides but 6 at the bottom, which
  // makes the key look raised.
  img.FillRoundedRect(x + 2, y + 2, x + width - 2, y + height - 6, 7, Rgb(238, 234, 222));
  // Centres the label on the face rather than on the whole cap: the face runs from y + 2 to y +
  // height - 6, so its middle is at (height - 4) / 2.
  float textTop = y + (height - 4 - static_cast<float>(bold.LineHeight(size))) * 0.5f;
  bold.Draw(img, label, x + width * 0.5f, textTop, size, Rgb(30, 30, 34), Align::Centre);
  return width;
}

// One row of a key table: the cap, then what it does.
void KeyRow(Image& img, ScreenFonts& f, const std::string& key, const std::string& what, float x,
            float y, float textX, int size = 32) {
  // The width that KeyCap returns is not used: the text starts at textX, so that rows in a table
  // line up, and the caller must leave room for its widest cap. The 46 in the next statement is
  // KeyCap's default height and must follow it.
  KeyCap(img, *f.bold, key, x, y);
  DrawShadowedText(*f.regular, img, what, textX, y + (46 - static_cast<float>(f.regular->LineHeight(size))) * 0.5f,
                   size, kText, Align::Left, 2);
}

void Title(Image& img, Font& font, const std::string& text, float top, int size, const Colour& c) {
  DrawShadowedText(font, img, text, kScreenWidth / 2.0f, top, size, c, Align::Centre, 5);
}

// "Press B" at the foot of the screens that go back to the menu.
void BackToMenu(Image& img, ScreenFonts& f, float y) {
  const std::string text = "Back to the menu";
  // 46 is the width of the square cap KeyCap draws for a single letter; a longer key label would
  // need a measured width, as in Paused.
  float capWidth = 46, gap = 18;
  float total = capWidth + gap + static_cast<float>(f.regular->Width(text, 30));
  float x = (kScreenWidth - total) / 2;
  KeyRow(img, f, "B", text, x, y, x + capWidth + gap, 30);
}

Image Menu(ScreenFonts& f) {
  Image img = Backdrop(kDusk);
  Title(img, *f.title, "TREADMOOR", 40, 132, kGold);
  DrawShadowedText(*f.regular, img, "Take the flags. Hold the moor.", 512, 192, 32, kSoft,
                   Align::Centre, 2);
  Panel(img, 282, 252, 742, 592);
  struct Row {
    const char* key;
    const char* what;
  };
  const Row rows[] = {{"G", "Start a new game"}, {"I", "Instructions"}, {"C", "Controls"},
                      {"H", "High scores"},      {"ESC", "Quit"}};
  // Five rows 62 pixels apart put the last cap at 526 to 572, inside the panel that ends at 592.
  // Another row needs a taller panel.
  float y = 278;
  for (const Row& r : rows) {
    KeyRow(img, f, r.key, r.what, 322, y, 424, 36);
    y += 62;
  }
  return img;
}

Image Instructions(ScreenFonts& f) {
  Image img = Backdrop(kDusk);
  Title(img, *f.bold, "INSTRUCTIONS", 34, 64, kGold);
  Panel(img, 60, 122, 964, 676);
  struct Section {
    const char* heading;
    const char* body;
  };
  // The numbers in these texts are typed by hand and not read from the game's rules, so a change
  // to levels, damage or scores has to be repeated here.
  const Section sections[] = {
      {"Your mission",
       "Drive your tank round the walled moor and take all five flags by driving into them. "
       "When the last flag of a level is taken, the next level begins."},
      {"Five levels",
       "Level 1 sends one enemy tank against you, and each level one more, up to five. The fog "
       "changes from level to level. Win the fifth level to end the game in triumph."},
      {"The enemy",
       "Enemy tanks hunt you and fire shells when they are close: a shell costs you 20 health. "
       "Missile men on the four corner towers fire at you when you come within range: a missile "
       "costs 5. Shoot them off their towers."},
      {"Lives",
       "You have three lives of 100 health. When your health runs out, your tank comes back at "
       "the start while lives remain."},
      {"Scoring",
       "A flag scores 10, a missile man 20 and every hit on an enemy tank 20. The ten best "
       "scores are kept with their names."},
  };
  float y = 138;
  for (const Section& s : sections) {
    DrawShadowedText(*f.bold, img, s.heading, 92, y, 28, kAccent, Align::Left, 2);
    y += 36;
    // The wrap width 836 is the panel's inside, from 92 to 928. Headings and gaps take 5 * 46 =
    // 230 pixels, which leaves room for eleven wrapped lines of 28 before the panel ends at 676;
    // nothing here stops longer text from running past it.
    for (const std::string& line : f.regular->Wrap(s.body, 23, 836)) {
      DrawShadowedText(*f.regular, img, line, 92, y, 23, kText, Align::Left, 2);
      y += 28;
    }
    y += 10;
  }
  BackToMenu(img, f, 698);
  return img;
}

void MouseIcon(Image& img, float cx, float top) {
  const float w = 70, h = 110;
  img.FillRoundedRect(cx - w / 2 + 4, top + 6, cx + w / 2 + 4, top + h + 6, 32, Rgb(0, 0, 0), 0.5f);
  img.FillRoundedRect(cx - w / 2, top, cx + w / 2, top + h, 32, Rgb(226, 224, 216));
  // Only the left button is coloured, since it is the one the game uses, for firing.
  img.FillRoundedRect(cx - w / 2 + 3, top + 3, cx - 1.5f, top + 44, 14, Rgb(255, 150, 60));  // left button
  img.Line(cx, top + 2, cx, top + 44, 3, Rgb(90, 90, 96));
  img.Line(cx - w / 2 + 2, top + 44, cx + w / 2 - 2, top + 44, 3, Rgb(90, 90, 96));
  img.FillRoundedRect(cx - 5, top + 12, cx + 5, top + 32, 4, Rgb(90, 90, 96));
}

Image Controls(ScreenFonts& f) {
  Image img = Backdrop(kDusk);
  Title(img, *f.bold, "CONTROLS", 34, 64, kGold);
  Panel(img, 50, 122, 500, 676);
  Panel(img, 524, 122, 974, 676);
  DrawShadowedText(*f.bold, img, "Keyboard", 275, 136, 30, kAccent, Align::Centre, 2);
  struct Row {
    const char* key;
    const char* what;
  };
  const Row keys[] = {{"W", "Drive forward"}, {"S", "Drive backward"}, {"A", "Turn left"},
                      {"D", "Turn right"},    {"SPACE", "Brake"},      {"F2", "Chase camera"},
                      {"P", "Pause"},         {"ESC", "Leave the game"}};
  // Eight rows of 60 pixels end at 604 + 46 = 650, within the panel's 676.
  float y = 184;
  for (const Row& r : keys) {
    KeyRow(img, f, r.key, r.what, 80, y, 226, 28);
    y += 60;
  }
  DrawShadowedText(*f.bold, img, "Mouse", 749, 136, 30, kAccent, Align::Centre, 2);
  MouseIcon(img, 749, 186);
  const Row mouse[] = {{"Move left or right", "Turn the turret"},
                       {"Move forward or back", "Raise or lower the gun"},
                       {"Left button", "Fire"}};
  // Three entries of 84 pixels use the space from 330 to 582, just above the note about SPACE at
  // 590.
  y = 330;
  for (const Row& r : mouse) {
    DrawShadowedText(*f.bold, img, r.key, 556, y, 26, kSoft, Align::Left, 2);
    DrawShadowedText(*f.regular, img, r.what, 576, y + 32, 28, kText, Align::Left, 2);
    y += 84;
  }
  DrawShadowedText(*f.regular, img, "While paused, SPACE resumes.", 556, 590, 24, kSoft, Align::Left, 2);
  BackToMenu(img, f, 698);
  return img;
}

Image Loading(ScreenFonts& f) {
  Image img = Backdrop(kDusk);
  Title(img, *f.title, "LOADING", 240, 104, kGold);
  DrawShadowedText(*f.regular, img, "Preparing the battlefield...", 512, 372, 34, kText,
                   Align::Centre, 2);
  img.FillRoundedRect(312, 440, 712, 472, 16, Rgb(8, 10, 16), 0.7f);
  img.StrokeRoundedRect(312, 440, 712, 472, 16, 2, Rgb(230, 220, 190), 0.6f);
  // The bar is part of a still picture and does not follow real progress: 260 of the 388 pixels
  // inside the frame are filled, about two thirds.
  img.FillRoundedRect(318, 446, 578, 466, 10, Rgb(255, 190, 80));
  return img;
}

Image GetReady(ScreenFonts& f) {
  Image img = Backdrop(kMorning);
  Title(img, *f.title, "GET READY!", 200, 120, kGold);
  Panel(img, 152, 350, 872, 478);
  DrawShadowedText(*f.bold, img, "Take all five flags to win the level", 512, 366, 36, kText,
                   Align::Centre, 3);
  DrawShadowedText(*f.regular, img, "Enemy tanks and missile men are waiting.",
                   512, 424, 28, kSoft, Align::Centre, 2);
  return img;
}

Image Paused(ScreenFonts& f) {
  Image img = Backdrop(kNight);
  Title(img, *f.title, "PAUSED", 230, 120, kGold);
  const std::string text = "Resume the battle";
  // Reserves more than the cap will take: KeyCap sets this label at size 23 with 27.6 pixels of
  // padding, while 46 are added here. The text therefore stays clear of the cap, and the visible
  // gap is wider than 20.
  float capWidth = 46 + static_cast<float>(f.bold->Width("SPACE", 24)), gap = 20;
  float total = capWidth + gap + static_cast<float>(f.regular->Width(text, 34));
  float x = (kScreenWidth - total) / 2;
  KeyRow(img, f, "SPACE", text, x, 410, x + capWidth + gap, 34);
  return img;
}

Image Exit(ScreenFonts& f) {
  Image img = Backdrop(kNight);
  Title(img, *f.bold, "LEAVE THE GAME?", 200, 80, kGold);
  Panel(img, 302, 330, 722, 500);
  KeyRow(img, f, "Y", "Yes, back to the menu", 340, 360, 410, 34);
  KeyRow(img, f, "N", "No, keep playing", 340, 428, 410, 34);
  return img;
}

Image GameOver(ScreenFonts& f) {
  Image img = Backdrop(kEmber);
  Title(img, *f.title, "GAME OVER", 200, 132, Rgb(255, 92, 70));
  DrawShadowedText(*f.regular, img, "The battle is over.", 512, 372, 36, kText, Align::Centre, 2);
  BackToMenu(img, f, 460);
  return img;
}

Image EnterName(ScreenFonts& f) {
  Image img = Backdrop(kMorning);
  Title(img, *f.bold, "NEW HIGH SCORE!", 64, 76, kGold);
  DrawShadowedText(*f.regular, img, "Your score has earned a place in the table.", 512, 162, 30,
                   kText, Align::Centre, 2);
  // The card behind the game's prompt and the name field inside it.
  Parchment(img, 270, 206, 830, 376);
  // The field surrounds kNameEntryArea (415, 300 to 665, 350) and the card also holds
  // kNamePromptArea. The coordinates are written out rather than derived, so they must be moved
  // together with those areas.
  img.FillRoundedRect(400, 292, 690, 358, 8, Rgb(255, 255, 252));
  img.StrokeRoundedRect(400, 292, 690, 358, 8, 2, Rgb(120, 88, 50));
  Panel(img, 222, 408, 802, 600);
  DrawShadowedText(*f.regular, img, "Type 3 to 9 letters or digits", 512, 426, 30, kText,
                   Align::Centre, 2);
  KeyRow(img, f, "BACKSPACE", "Delete a letter", 262, 476, 470, 30);
  KeyRow(img, f, "ENTER", "Accept the name", 262, 536, 470, 30);
  return img;
}

Image Scores(ScreenFonts& f) {
  Image img = Backdrop(kMorning);
  Title(img, *f.bold, "HIGH SCORES", 26, 76, kGold);
  Parchment(img, 214, 118, 714, 684);
  f.bold->Draw(img, "NAME", kScoreTableArea.left, 128, 24, kInk);
  f.bold->Draw(img, "SCORE", kScoreTableArea.right, 128, 24, kInk, Align::Right);
  img.FillRect(kScoreTableArea.left, 158, kScoreTableArea.right, 160, kInk, 0.5f);
  for (int i = 0; i < 10; ++i) {
    std::string rank = std::to_string(i + 1) + ".";
    // Rows are 50 pixels apart because ten of them fill the 500 pixels of kScoreTableArea, where
    // the game writes names and scores. Right alignment keeps the dots of "9." and "10." in one
    // column, 14 pixels left of the names.
    f.bold->Draw(img, rank, kScoreTableArea.left - 14, static_cast<float>(kScoreTableArea.top + 50 * i + 2), 36,
                 Rgb(140, 100, 60), Align::Right);
  }
  BackToMenu(img, f, 702);
  return img;
}

}  // namespace

bool ScreenFonts::Open() {
  // All three fonts are tried before the result is formed, so after a failure some may be open and
  // at least one is null.
  regular = Font::Open(FontStyle::Regular);
  bold = Font::Open(FontStyle::Bold);
  title = Font::Open(FontStyle::SerifBold);
  return regular && bold && title;
}

Image MakeScreen(Screen screen, ScreenFonts& fonts) {
  switch (screen) {
    case Screen::Menu: return Menu(fonts);
    case Screen::Instructions: return Instructions(fonts);
    case Screen::Controls: return Controls(fonts);
    case Screen::Loading: return Loading(fonts);
    case Screen::GetReady: return GetReady(fonts);
    case Screen::Paused: return Paused(fonts);
    case Screen::Exit: return Exit(fonts);
    case Screen::GameOver: return GameOver(fonts);
    case Screen::EnterName: return EnterName(fonts);
    case Screen::Scores: return Scores(fonts);
  }
  // Reached only by a value without a case above, such as a newly added Screen, which then shows
  // the bare dusk scene.
  return Backdrop(kDusk);
}

}  // namespace assets
