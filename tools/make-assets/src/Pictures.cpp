#include "Pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "HeightMap.h"
#include "Noise.h"

namespace assets {

namespace {

const Colour kKey{0, 0, 0};

// Sky colours shared by the panorama and the top and bottom of the sky.
const Colour kSkyZenith = Rgb(58, 104, 178);
const Colour kSkyHorizon = Rgb(196, 212, 222);
const Colour kFarMoor = Rgb(74, 88, 72);
const Colour kSkyBelow = Rgb(48, 58, 46);

// The moor's colour for a height (world units) and a slope (0 flat, 1 steep),
// with `n` a little noise in [0, 1].
Colour MoorColour(float height, float slope, float n) {
  const Colour peat = Rgb(66, 74, 40), grass = Rgb(88, 114, 52), heather = Rgb(110, 86, 82);
  const Colour rock = Rgb(126, 120, 104);
  Colour c = Mix(peat, grass, SmoothStep(6.0f, 22.0f, height + (n - 0.5f) * 10));
  c = Mix(c, heather, SmoothStep(30.0f, 52.0f, height + (n - 0.5f) * 14) * 0.6f);
  c = Mix(c, rock, Clamp(SmoothStep(0.35f, 0.8f, slope) + SmoothStep(58.0f, 70.0f, height), 0, 0.7f));
  return Scale(c, 0.9f + 0.2f * n);
}

// Light from the game's sun: it shines along (0.3, -10, 10).
float Shade(const std::vector<uint8_t>& map, float x, float z, float& slope) {
  const float e = 5.0f;
  float hx = GroundHeight(map, x + e, z) - GroundHeight(map, x - e, z);
  float hz = GroundHeight(map, x, z + e) - GroundHeight(map, x, z - e);
  Vec3 n = Normalized({-hx, 2 * e, -hz});
  slope = 1.0f - n.y;
  slope = Clamp(slope * 4.0f, 0, 1);
  Vec3 toSun = Normalized({-0.3f, 10, -10});
  return 0.35f + 0.75f * std::max(0.0f, Dot(n, toSun));
}

// Distance from (x, z) to the nearest of the dirt tracks that run from the
// start out to the flags.
float TrackDistance(float x, float z) {
  struct Seg {
    float x0, z0, x1, z1;
  };
  static const Seg segs[] = {{0, 0, 30, 20},     {30, 20, 150, 40},  {150, 40, 280, 0},
                             {0, 0, -120, -30},  {-120, -30, -280, 0}, {0, 0, 30, 140},
                             {30, 140, 0, 280},  {0, 0, -40, -150},  {-40, -150, 0, -280}};
  float best = 1e30f;
  for (const Seg& s : segs) {
    float dx = s.x1 - s.x0, dz = s.z1 - s.z0;
    float t = Clamp(((x - s.x0) * dx + (z - s.z0) * dz) / (dx * dx + dz * dz), 0, 1);
    float px = s.x0 + dx * t - x, pz = s.z0 + dz * t - z;
    best = std::min(best, std::sqrt(px * px + pz * pz));
  }
  return best;
}

// Camouflage of three tones from tiling noise.
Image Camouflage(int size, Colour base, Colour dark, Colour light, uint32_t seed) {
  Image img(size, size);
  const int period = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x) / static_cast<float>(size) * period;
      float v = static_cast<float>(y) / static_cast<float>(size) * period;
      float a = FractalNoise(u, v, 3, period, seed);
      float b = FractalNoise(u + 17.0f, v + 5.0f, 3, period, seed + 9);
      float grain = ValueNoise(static_cast<float>(x) * 0.5f, static_cast<float>(y) * 0.5f, size / 2, seed + 3);
      Colour c = base;
      c = Mix(c, dark, SmoothStep(0.56f, 0.6f, a));
      c = Mix(c, light, SmoothStep(0.6f, 0.64f, b) * (1.0f - SmoothStep(0.56f, 0.6f, a)));
      img.Set(x, y, Scale(c, 0.92f + 0.14f * grain));
    }
  return img;
}

void PanelLines(Image& img, int spacing, float darkness) {
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (x % spacing == 0 || y % spacing == 0)
        img.Set(x, y, Scale(img.Get(x, y), 1.0f - darkness));
}

// Pixels that would come out exactly black are the colour key: nudge them.
void KeepOpaque(Image& img, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      Colour c = img.Get(x, y);
      if (c.r < 2.0f / 255 && c.g < 2.0f / 255 && c.b < 2.0f / 255) img.Set(x, y, Rgb(2, 2, 3));
    }
}

// Lays one shape on the picture with a hard edge: `draw` paints it in white
// on a clear mask, smoothed as usual, and every texel it covers at least half
// takes the colour whole.
void FillHard(Image& img, const Colour& c,
              const std::function<void(Image&, const Colour&)>& draw) {
  Image mask(img.Width(), img.Height());
  draw(mask, Rgb(255, 255, 255));
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x)
      if (mask.Get(x, y).r >= 0.5f) img.Set(x, y, c);
}

}  // namespace

Image MakeParticle() {
  Image img(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
      float r = std::sqrt(dx * dx + dy * dy);
      float v = std::exp(-r * r / (2 * 5.5f * 5.5f)) * (1.0f - SmoothStep(13.0f, 15.5f, r));
      img.Set(x, y, {v, v, v});
    }
  return img;
}

Image MakeMapSprites() {
  // The markers are keyed onto black: a texel is either the key (not drawn)
  // or opaque, so a smoothed edge would leave a dark rim round each shape.
  Image img(32, 32, kKey);
  const float s = static_cast<float>(kMapCell);
  // The player: a bright green disc with a white heart.
  FillHard(img, Rgb(40, 235, 80),
           [&](Image& m, const Colour& c) { m.FillCircle(s * 0.5f, s * 0.5f, 4.2f, c); });
  FillHard(img, Rgb(240, 255, 240),
           [&](Image& m, const Colour& c) { m.FillCircle(s * 0.5f, s * 0.5f, 1.6f, c); });
  // A flag: white pole and yellow pennant.
  img.FillRect(11, 1, 13, 10, Rgb(235, 235, 235));
  FillHard(img, Rgb(255, 215, 30),
           [](Image& m, const Colour& c) { m.FillPolygon({{13, 1}, {19.5f, 3.5f}, {13, 6.5f}}, c); });
  // An enemy tank: a red block with its gun.
  img.FillRect(21, 3, 29, 9, Rgb(230, 40, 30));
  img.FillRect(24, 1, 26, 4, Rgb(255, 120, 100));
  // A missile man: an orange diamond.
  FillHard(img, Rgb(255, 140, 0), [](Image& m, const Colour& c) {
    m.FillPolygon({{5, 10.5f}, {9.5f, 15}, {5, 19.5f}, {0.5f, 15}}, c);
  });
  FillHard(img, Rgb(255, 235, 190), [](Image& m, const Colour& c) { m.FillCircle(5, 15, 1.3f, c); });
  return img;
}

Image MakeMiniMap(const std::vector<uint8_t>& heights) {
  Image img(kMiniMapSize, kMiniMapSize);
  const float half = static_cast<float>(kMiniMapSize) * 0.5f;
  for (int py = 0; py < kMiniMapSize; ++py)
    for (int px = 0; px < kMiniMapSize; ++px) {
      // The centre is the world's origin; x to the right, z downwards.
      float x = (static_cast<float>(px) + 0.5f - half) * kMiniMapScale;
      float z = (static_cast<float>(py) + 0.5f - half) * kMiniMapScale;
      float edge = std::max(std::fabs(x), std::fabs(z));
      Colour c;
      if (edge < kHalfExtent) {
        float slope;
        float light = Shade(heights, x, z, slope);
        float h = GroundHeight(heights, x, z);
        c = Scale(MoorColour(h, slope, 0.5f), light * 1.15f);
        if (TrackDistance(x, z) < 5.0f) c = Mix(c, Rgb(140, 118, 80), 0.6f);
      } else if (edge < 323.0f) {
        c = Rgb(160, 156, 146);
      } else {
        c = Rgb(22, 26, 22);
      }
      img.Set(px, py, c);
    }
  // The four corner towers.
  for (float sx : {-1.0f, 1.0f})
    for (float sz : {-1.0f, 1.0f}) {
      float cx = half + sx * 285.0f / kMiniMapScale, cy = half + sz * 285.0f / kMiniMapScale;
      float r = 18.0f / kMiniMapScale;
      img.FillRect(static_cast<int>(cx - r), static_cast<int>(cy - r), static_cast<int>(cx + r + 1),
                   static_cast<int>(cy + r + 1), Rgb(205, 200, 188));
      img.FillRect(static_cast<int>(cx - r + 1), static_cast<int>(cy - r + 1),
                   static_cast<int>(cx + r), static_cast<int>(cy + r), Rgb(105, 100, 92));
    }
  // A frame round the picture.
  for (int i = 0; i < kMiniMapSize; ++i) {
    for (int t : {0, kMiniMapSize - 1}) {
      img.Set(i, t, Rgb(220, 214, 190));
      img.Set(t, i, Rgb(220, 214, 190));
    }
  }
  return img;
}

Image MakeEnergyBar() {
  Image img(256, 32, kKey);
  const Colour stops[] = {Rgb(200, 30, 20), Rgb(235, 130, 20), Rgb(235, 215, 30), Rgb(60, 200, 50)};
  for (int y = 0; y < kEnergyBarHeight; ++y)
    for (int x = 0; x < kEnergyBarWidth; ++x) {
      float t = static_cast<float>(x) / static_cast<float>(kEnergyBarWidth - 1) * 3.0f;
      int i = std::min(static_cast<int>(t), 2);
      Colour c = Mix(stops[i], stops[i + 1], t - static_cast<float>(i));
      float v = static_cast<float>(y) / static_cast<float>(kEnergyBarHeight - 1);
      float shade = 1.15f - 0.5f * v + 0.25f * (1.0f - SmoothStep(0.0f, 0.3f, v));
      if (x % 20 == 19) shade *= 0.7f;  // segments
      img.Set(x, y, Scale(c, shade));
    }
  KeepOpaque(img, 0, 0, kEnergyBarWidth, kEnergyBarHeight);
  return img;
}

Image MakeEnergyBarBackground() {
  Image img(256, 32, kKey);
  for (int y = 0; y < kEnergyBarHeight; ++y)
    for (int x = 0; x < kEnergyBarWidth; ++x) {
      float v = static_cast<float>(y) / static_cast<float>(kEnergyBarHeight - 1);
      Colour c = Mix(Rgb(28, 30, 36), Rgb(52, 54, 62), v);
      if ((x + y) % 8 < 2) c = Scale(c, 1.2f);
      img.Set(x, y, c);
    }
  KeepOpaque(img, 0, 0, kEnergyBarWidth, kEnergyBarHeight);
  return img;
}

Image MakeEnergyBarFront() {
  Image img(512, 32, kKey);
  const float w = static_cast<float>(kEnergyFrontWidth), h = static_cast<float>(kEnergyFrontHeight);
  // Metal frame with a bevel.
  img.FillRoundedRect(0, 0, w, h, 7, Rgb(120, 124, 130));
  img.FillRoundedRect(1.5f, 1.5f, w - 1.5f, h - 1.5f, 6, Rgb(170, 174, 180));
  img.FillRoundedRect(3, 3, w - 3, h - 3, 5, Rgb(96, 100, 108));
  // The plate at the right end, under the health figure.
  const float plate = static_cast<float>(kEnergyBarInFrameX + kEnergyBarWidth) + 4;
  img.FillRoundedRect(plate, 5, w - 5, h - 5, 3, Rgb(26, 28, 34));
  // The window over the bar: the colour key, so the bar shows through.
  const int wx0 = kEnergyBarInFrameX, wy0 = kEnergyBarInFrameY;
  const int wx1 = wx0 + kEnergyBarWidth, wy1 = wy0 + kEnergyBarHeight;
  img.FillRect(wx0 - 1, wy0 - 1, wx1 + 1, wy1 + 1, Rgb(40, 42, 46));
  KeepOpaque(img, 0, 0, kEnergyFrontWidth, kEnergyFrontHeight);
  img.FillRect(wx0, wy0, wx1, wy1, kKey);
  // Nothing but key outside the rounded frame's corners.
  for (int y = 0; y < kEnergyFrontHeight; ++y)
    for (int x = 0; x < kEnergyFrontWidth; ++x) {
      Colour c = img.Get(x, y);
      if (c.r + c.g + c.b < 0.12f && !(x >= wx0 && x < wx1 && y >= wy0 && y < wy1) &&
          (x < 3 || y < 3 || x >= kEnergyFrontWidth - 3 || y >= kEnergyFrontHeight - 3))
        img.Set(x, y, kKey);
    }
  return img;
}

Image MakeLifeIcon() {
  Image img(64, 32, kKey);
  const Colour olive = Rgb(112, 128, 70), dark = Rgb(58, 62, 50), light = Rgb(170, 184, 120);
  img.FillRoundedRect(3, 19, 57, 30, 5, dark);                                    // track
  for (int i = 0; i < 6; ++i) img.FillCircle(9.0f + 8.4f * static_cast<float>(i), 24.5f, 3.0f, Rgb(120, 120, 108));
  img.FillPolygon({{5, 20}, {55, 20}, {51, 13}, {9, 13}}, olive);                 // hull
  img.FillPolygon({{19, 13}, {41, 13}, {38, 6}, {23, 6}}, olive);                 // turret
  img.FillRect(38, 8, 59, 11, dark);                                              // gun
  img.FillRect(9, 13, 51, 15, light);
  img.FillRect(23, 6, 38, 8, light);
  return img;
}

Image MakeTerrainColour(const std::vector<uint8_t>& heights) {
  const int size = 512;
  Image img(size, size);
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      // u runs along +x from the -x edge, v along -z from the +z edge, as
      // the terrain's texture coordinates do.
      float u = (static_cast<float>(col) + 0.5f) / size, v = (static_cast<float>(row) + 0.5f) / size;
      float x = -kHalfExtent + u * 2 * kHalfExtent, z = kHalfExtent - v * 2 * kHalfExtent;
      float slope;
      float light = Shade(heights, x, z, slope);
      float n = FractalNoise(u * 24, v * 24, 4, 24, 5);
      Colour c = MoorColour(GroundHeight(heights, x, z), slope, n);
      float track = TrackDistance(x + (n - 0.5f) * 6, z + (n - 0.5f) * 6);
      c = Mix(c, Scale(Rgb(132, 108, 74), 0.85f + 0.3f * n), 1.0f - SmoothStep(2.5f, 5.5f, track));
      // The wall's shadow along the edges.
      float edge = kHalfExtent - std::max(std::fabs(x), std::fabs(z));
      light *= 0.75f + 0.25f * SmoothStep(0.0f, 25.0f, edge);
      img.Set(col, row, Scale(c, light * 1.2f));
    }
  return img;
}

Image MakeGroundDetail() {
  const int size = 512;
  Image img(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float u = static_cast<float>(x), v = static_cast<float>(y);
      float fine = ValueNoise(u * 0.5f, v * 0.5f, size / 2, 41);
      float mid = FractalNoise(u / 16, v / 16, 3, size / 16, 42);
      float b = 0.8f + 0.12f * mid + 0.1f * fine;
      img.Set(x, y, {Clamp(b * 1.02f, 0, 1), Clamp(b, 0, 1), Clamp(b * 0.94f, 0, 1)});
    }
  return img;
}

Image MakeHullTexture() {
  Image img = Camouflage(256, Rgb(92, 100, 60), Rgb(58, 66, 40), Rgb(128, 124, 84), 11);
  PanelLines(img, 64, 0.35f);
  for (int y = 8; y < 256; y += 32)
    for (int x = 8; x < 256; x += 32) img.FillCircle(static_cast<float>(x), static_cast<float>(y), 1.4f, Rgb(50, 54, 36));
  return img;
}

Image MakeTrackTexture() {
  Image img(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      float grain = ValueNoise(static_cast<float>(x) * 0.5f, static_cast<float>(y) * 0.5f, 64, 61);
      Colour c = Scale(Rgb(46, 46, 43), 0.85f + 0.3f * grain);
      int link = x % 16;
      if (link < 6) c = Scale(Rgb(88, 86, 78), 0.85f + 0.3f * grain);  // tread bars
      if (link == 6 || link == 15) c = Scale(c, 0.6f);
      img.Set(x, y, c);
    }
  return img;
}

Image MakeTurretTexture(bool enemy) {
  Image img = enemy ? Camouflage(256, Rgb(74, 70, 68), Rgb(122, 44, 34), Rgb(44, 42, 42), 23)
                    : Camouflage(256, Rgb(76, 104, 58), Rgb(48, 70, 38), Rgb(118, 132, 82), 29);
  PanelLines(img, 128, 0.3f);
  if (enemy) img.FillRect(0, 96, 256, 112, Rgb(150, 30, 24), 0.85f);  // a red band round the turret
  return img;
}

Image MakeStoneTexture() {
  const int size = 256, rowHeight = 32, brickLength = 64, mortar = 3;
  Image img(size, size);
  Rng rng(77);
  std::vector<float> brickShade(64);
  for (float& s : brickShade) s = rng.Range(0.82f, 1.12f);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      int row = y / rowHeight;
      int shifted = x + (row % 2) * (brickLength / 2);
      int brick = (shifted / brickLength) % (size / brickLength);
      int bx = shifted % brickLength, by = y % rowHeight;
      float grain = FractalNoise(static_cast<float>(x) / 8, static_cast<float>(y) / 8, 3, size / 8, 81);
      Colour c;
      if (bx < mortar || by < mortar) {
        c = Scale(Rgb(150, 146, 134), 0.9f + 0.15f * grain);
      } else {
        float shade = brickShade[static_cast<size_t>((row * 4 + brick) % 64)];
        c = Scale(Rgb(124, 118, 106), shade * (0.8f + 0.35f * grain));
        float edge = std::min({static_cast<float>(bx - mortar), static_cast<float>(by - mortar),
                               static_cast<float>(brickLength - 1 - bx), static_cast<float>(rowHeight - 1 - by)});
        c = Scale(c, 0.85f + 0.15f * SmoothStep(0.0f, 4.0f, edge));
      }
      img.Set(x, y, c);
    }
  return img;
}

Image MakeFlagTexture() {
  const int size = 128;
  Image img(size, size, Rgb(196, 26, 28));
  // A gold border and a gold star in the middle.
  img.FillRect(0, 0, size, 8, Rgb(240, 196, 40));
  img.FillRect(0, size - 8, size, size, Rgb(240, 196, 40));
  std::vector<Vec2> star;
  for (int i = 0; i < 10; ++i) {
    float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
    float r = i % 2 == 0 ? 40.0f : 16.0f;
    star.push_back({64 + r * std::cos(a), 66 + r * std::sin(a)});
  }
  img.FillPolygon(star, Rgb(250, 210, 50));
  // Folds of the cloth.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      img.Set(x, y, Scale(img.Get(x, y), 0.85f + 0.15f * std::sin(static_cast<float>(x) * 0.15f)));
  return img;
}

Image MakeSkySide() {
  const int w = 1024, h = 256;
  Image img(w, h);
  const float horizon = 0.5f * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float fy = static_cast<float>(y) + 0.5f;
      Colour c;
      if (fy < horizon) {
        float t = fy / horizon;  // 0 at the zenith edge, 1 at the horizon
        c = Mix(kSkyZenith, kSkyHorizon, std::pow(t, 1.8f));
        // Clouds, kept off the top rows so that the sides meet the top.
        float band = SmoothStep(0.15f, 0.35f, t) * (1.0f - SmoothStep(0.75f, 0.95f, t));
        float n = FractalNoise(static_cast<float>(x) / 64.0f, fy / 32.0f, 4, w / 64, 301);
        float cloud = SmoothStep(0.5f, 0.72f, n) * band;
        c = Mix(c, Rgb(246, 246, 250), cloud * 0.85f);
      } else {
        float t = (fy - horizon) / (h - horizon);
        c = Mix(kFarMoor, kSkyBelow, SmoothStep(0.0f, 0.6f, t));
      }
      img.Set(x, y, c);
    }
  // Two ranges of distant hills, wrapping round the whole strip.
  for (int layer = 0; layer < 2; ++layer) {
    Colour tone = layer == 0 ? Rgb(128, 142, 156) : Rgb(86, 102, 94);
    float amp = layer == 0 ? 30.0f : 18.0f;
    std::vector<Vec2> outline;
    for (int x = 0; x <= w; x += 4) {
      float s = static_cast<float>(x) / static_cast<float>(w);  // once round the sky
      float n = ValueNoise1D(s * 11.0f, 11, 400 + layer);
      float n2 = ValueNoise1D(s * 42.0f, 42, 410 + layer);
      outline.push_back({static_cast<float>(x), horizon - 4 - amp * n - 5 * n2});
    }
    outline.push_back({static_cast<float>(w), horizon + 2});
    outline.push_back({0, horizon + 2});
    img.FillPolygon(outline, tone);
  }
  return img;
}

Image MakeSkyTop() { return Image(64, 64, kSkyZenith); }

Image MakeSkyBottom() { return Image(64, 64, kSkyBelow); }

}  // namespace assets
