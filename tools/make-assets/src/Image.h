// An RGB picture in floating point with the drawing operations the assets
// need: gradients, shapes with smooth edges, blending; and the file writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Vec.h"

namespace assets {

struct Colour {
  float r = 0, g = 0, b = 0;
};

inline Colour Rgb(int r, int g, int b) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
          static_cast<float>(b) / 255.0f};
}
inline Colour Mix(const Colour& a, const Colour& b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)};
}
inline Colour Scale(const Colour& c, float s) { return {c.r * s, c.g * s, c.b * s}; }

class Image {
 public:
  Image() = default;
  Image(int width, int height, Colour fill = {});

  int Width() const { return width_; }
  int Height() const { return height_; }

  Colour Get(int x, int y) const;
  void Set(int x, int y, const Colour& c);
  // Lays `c` over the pixel with the given opacity (0 to 1).
  void Blend(int x, int y, const Colour& c, float alpha);

  void Fill(const Colour& c);
  // Top to bottom through the stops (position 0..1 of the height, colour).
  void VerticalGradient(const std::vector<std::pair<float, Colour>>& stops);
  void FillRect(int x0, int y0, int x1, int y1, const Colour& c, float alpha = 1);
  void FillRoundedRect(float x0, float y0, float x1, float y1, float radius, const Colour& c,
                       float alpha = 1);
  // A ring of the given width just inside the rounded rectangle's edge.
  void StrokeRoundedRect(float x0, float y0, float x1, float y1, float radius, float width,
                         const Colour& c, float alpha = 1);
  void FillCircle(float cx, float cy, float radius, const Colour& c, float alpha = 1);
  // Any simple polygon (even-odd), with edges smoothed by coverage.
  void FillPolygon(const std::vector<Vec2>& points, const Colour& c, float alpha = 1);
  // A straight stroke of the given width.
  void Line(float x0, float y0, float x1, float y1, float width, const Colour& c,
            float alpha = 1);
  // A soft round glow that fades to nothing at `radius`.
  void Glow(float cx, float cy, float radius, const Colour& c, float strength);
  // Darkens towards the corners.
  void Vignette(float strength);

  // 8-bit channels, clamped and rounded.
  std::vector<uint8_t> ToRgb8() const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Colour> pixels_;
};

// File writers; each returns false when the file cannot be written.
bool WriteBmp24(const std::string& path, const Image& image);
bool WriteTga24(const std::string& path, const Image& image);
bool WriteJpeg(const std::string& path, const Image& image, int quality);

// Reads a picture back (BMP, TGA, JPEG) as 8-bit RGB; false when unreadable.
bool ReadRgb8(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);

}  // namespace assets
