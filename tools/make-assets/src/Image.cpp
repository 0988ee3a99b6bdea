/*
 * Draws soft-edged shapes, gradients and glows into a row-by-row buffer of float colours and
 * converts it to 8-bit RGB. The shape methods work out how much of each pixel they cover and pass
 * that share times alpha to Blend, which clips to the picture and mixes the colour in. Later calls
 * mix over earlier ones, so the order of drawing decides what ends up on top. Nothing is rounded
 * to bytes until ToRgb8.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

namespace assets {

Image::Image(int width, int height, Colour fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

// A point outside gives a default Colour, and Set and Blend ignore such points, so callers may run
// over the edge.
Colour Image::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Image::Set(int x, int y, const Colour& c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Image::Blend(int x, int y, const Colour& c, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  Colour& p = pixels_[static_cast<size_t>(y) * width_ + x];
  alpha = std::min(alpha, 1.0f);
  p = Mix(p, c, alpha);
}

void Image::Fill(const Colour& c) { std::fill(pixels_.begin(), pixels_.end(), c); }

// `stops` must not be empty and must rise in position, from 0 at the top to 1 at the bottom. Rows
// before the first stop take its colour, and rows after the last stop take that one's.
void Image::VerticalGradient(const std::vector<std::pair<float, Colour>>& stops) {
  for (int y = 0; y < height_; ++y) {
    // Measured at the middle of the row: a height of 4 gives 0.125, 0.375, 0.625 and 0.875.
    float t = (static_cast<float>(y) + 0.5f) / static_cast<float>(height_);
    Colour c = stops.front().second;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
      if (t >= stops[i].first && t <= stops[i + 1].first) {
        // Two stops at the same position make a hard change of colour; the floor keeps their span
        // from dividing by zero.
        float span = std::max(stops[i + 1].first - stops[i].first, 1e-6f);
        c = Mix(stops[i].second, stops[i + 1].second, SmoothStep(0, 1, (t - stops[i].first) / span));
      }
    }
    if (t > stops.back().first) c = stops.back().second;
    for (int x = 0; x < width_; ++x) Set(x, y, c);
  }
}

// x1 and y1 are exclusive, so 0, 0, 2, 2 covers four pixels.
void Image::FillRect(int x0, int y0, int x1, int y1, const Colour& c, float alpha) {
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) Blend(x, y, c, alpha);
}

namespace {

// Signed distance from a point to a rounded rectangle (negative inside).
float RoundedRectDistance(float px, float py, float x0, float y0, float x1, float y1, float r) {
  float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  // Half sizes of an inner rectangle shrunk by r; taking r off the distance at the end grows it
  // back with round corners. For 0..10 on both axes and r = 2, both are 3: the centre gives -3 - 2
  // = -5, and the corner (10, 10) gives sqrt(8) - 2, about 0.83, so it lies outside.
  float hx = (x1 - x0) * 0.5f - r, hy = (y1 - y0) * 0.5f - r;
  float dx = std::fabs(px - cx) - hx, dy = std::fabs(py - cy) - hy;
  float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(dx, dy), 0.0f) - r;
}

}  // namespace

void Image::FillRoundedRect(float x0, float y0, float x1, float y1, float radius,
                            const Colour& c, float alpha) {
  for (int y = std::max(0, static_cast<int>(y0) - 1); y < std::min(height_, static_cast<int>(y1) + 2); ++y)
    for (int x = std::max(0, static_cast<int>(x0) - 1); x < std::min(width_, static_cast<int>(x1) + 2); ++x) {
      float d = RoundedRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, x0, y0,
                                    x1, y1, radius);
      // Turns distance into an edge one pixel wide: full cover at -0.5 or less, half at 0, none
      // from 0.5 on.
      float cover = Clamp(0.5f - d, 0.0f, 1.0f);
      if (cover > 0) Blend(x, y, c, alpha * cover);
    }
}

void Image::StrokeRoundedRect(float x0, float y0, float x1, float y1, float radius, float width,
                              const Colour& c, float alpha) {
  for (int y = std::max(0, static_cast<int>(y0) - 1); y < std::min(height_, static_cast<int>(y1) + 2); ++y)
    for (int x = std::max(0, static_cast<int>(x0) - 1); x < std::min(width_, static_cast<int>(x1) + 2); ++x) {
      float d = RoundedRectDistance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, x0, y0,
                                    x1, y1, radius);
      float outer = Clamp(0.5f - d, 0.0f, 1.0f);
      // The same shape drawn in by `width`; subtracting it leaves a band that lies inside the
      // outline. With width 2, d = -1 gives 1 - 0 = 1 and d = -3 gives 1 - 1 = 0.
      float inner = Clamp(0.5f - (d + width), 0.0f, 1.0f);
      float cover = outer - inner;
      if (cover > 0) Blend(x, y, c, alpha * cover);
    }
}

void Image::FillCircle(float cx, float cy, float radius, const Colour& c, float alpha) {
  for (int y = std::max(0, static_cast<int>(cy - radius) - 1); y < std::min(height_, static_cast<int>(cy + radius) + 2); ++y)
    for (int x = std::max(0, static_cast<int>(cx - radius) - 1); x < std::min(width_, static_cast<int>(cx + radius) + 2); ++x) {
      float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      // A pixel whose centre lies exactly on the radius gets half cover.
      float cover = Clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
      if (cover > 0) Blend(x, y, c, alpha * cover);
    }
}

// Scanline fill with four sub-rows per pixel row and exact span ends in x. Crossings are paired
// after sorting, so the even-odd rule holds: the points may run either way round, and an area
// enclosed twice stays empty.
void Image::FillPolygon(const std::vector<Vec2>& points, const Colour& c, float alpha) {
  if (points.size() < 3) return;
  float minY = 1e30f, maxY = -1e30f;
  for (const Vec2& p : points) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int kSub = 4;
  int yStart = std::max(0, static_cast<int>(std::floor(minY)));
  int yEnd = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
  std::vector<float> coverage(static_cast<size_t>(width_) + 2);
  std::vector<float> crossings;
  for (int y = yStart; y <= yEnd; ++y) {
    std::fill(coverage.begin(), coverage.end(), 0.0f);
    for (int s = 0; s < kSub; ++s) {
      float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5f) / kSub;
      crossings.clear();
      for (size_t i = 0; i < points.size(); ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % points.size()];
        // One end is inclusive and the other exclusive, so a corner lying on the sub-row is not
        // counted twice where the outline passes through it, and crossings stay paired. Level
        // edges never match, which keeps the division below from meeting zero.
        if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy))
          crossings.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
      }
      std::sort(crossings.begin(), crossings.end());
      for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        float xa = std::max(crossings[i], 0.0f);
        float xb = std::min(crossings[i + 1], static_cast<float>(width_));
        if (xb <= xa) continue;
        int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
        if (ia == ib) {
          coverage[ia] += (xb - xa) / kSub;
          continue;
        }
        // A span from 1.25 to 3.5 adds 0.75 / 4 to pixel 1, 1 / 4 to pixel 2 and 0.5 / 4 to pixel
        // 3.
        coverage[ia] += (static_cast<float>(ia + 1) - xa) / kSub;
        for (int x = ia + 1; x < ib; ++x) coverage[x] += 1.0f / kSub;
        // When xb equals the width, ib is one past the last column and nothing is left to add.
        if (ib < width_) coverage[ib] += (xb - static_cast<float>(ib)) / kSub;
      }
    }
    // Blending waits until all four sub-rows are summed, so that alpha acts once per pixel.
    for (int x = 0; x < width_; ++x)
      if (coverage[x] > 0) Blend(x, y, c, alpha * std::min(coverage[x], 1.0f));
  }
}

void Image::Line(float x0, float y0, float x1, float y1, float width, const Colour& c,
                 float alpha) {
  float dx = x1 - x0, dy = y1 - y0;
  float len = std::sqrt(dx * dx + dy * dy);
  // A line without length has no direction to take a normal from, so nothing is drawn.
  if (len < 1e-6f) return;
  // Half the width along the normal to each side: from (0, 5) to (10, 5) with width 2 the strip
  // spans y 4 to 6. The ends are flat and stop at the given points.
  float nx = -dy / len * width * 0.5f, ny = dx / len * width * 0.5f;
  FillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c,
              alpha);
}

// Fades with the square of the remaining distance, so halfway out a quarter of `strength` is left.
// `radius` must be above 0.
void Image::Glow(float cx, float cy, float radius, const Colour& c, float strength) {
  for (int y = std::max(0, static_cast<int>(cy - radius)); y < std::min(height_, static_cast<int>(cy + radius) + 1); ++y)
    for (int x = std::max(0, static_cast<int>(cx - radius)); x < std::min(width_, static_cast<int>(cx + radius) + 1); ++x) {
      float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      float t = 1.0f - std::sqrt(dx * dx + dy * dy) / radius;
      if (t > 0) Blend(x, y, c, strength * t * t);
    }
}

void Image::Vignette(float strength) {
  float cx = static_cast<float>(width_) * 0.5f, cy = static_cast<float>(height_) * 0.5f;
  float maxD = std::sqrt(cx * cx + cy * cy);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      // Divided by the half diagonal, so d is 1 at the corner whatever the size of the picture;
      // darkening starts at 0.45.
      float d = std::sqrt(dx * dx + dy * dy) / maxD;
      Colour& p = pixels_[static_cast<size_t>(y) * width_ + x];
      p = Scale(p, 1.0f - strength * SmoothStep(0.45f, 1.0f, d));
    }
}

// Three bytes per pixel in r, g, b order, with no padding between rows. Values outside 0..1 are
// clamped first, and 0.5 becomes 128.
std::vector<uint8_t> Image::ToRgb8() const {
  std::vector<uint8_t> out(pixels_.size() * 3);
  auto conv = [](float v) {
    return static_cast<uint8_t>(std::lround(Clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  for (size_t i = 0; i < pixels_.size(); ++i) {
    out[i * 3 + 0] = conv(pixels_[i].r);
    out[i * 3 + 1] = conv(pixels_[i].g);
    out[i * 3 + 2] = conv(pixels_[i].b);
  }
  return out;
}

}  // namespace assets
