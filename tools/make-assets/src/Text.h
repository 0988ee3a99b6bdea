// Text in pictures, drawn with FreeType from the Liberation or DejaVu fonts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Image.h"

namespace assets {

enum class FontStyle { Regular, Bold, SerifBold };

enum class Align { Left, Centre, Right };

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Finds the face through fontconfig or the usual Debian paths; null when
  // neither Liberation nor DejaVu is installed.
  static std::unique_ptr<Font> Open(FontStyle style);
  const std::string& Path() const { return path_; }

  int Width(const std::string& text, int pixelSize);
  int Ascent(int pixelSize);
  int LineHeight(int pixelSize);

  // Draws `text` with the top of its line at `top`; x is the left edge,
  // centre or right edge by `align`. Returns the drawn width.
  int Draw(Image& image, const std::string& text, float x, float top, int pixelSize,
           const Colour& colour, Align align = Align::Left, float alpha = 1);

  // Splits `text` into lines no wider than `maxWidth`.
  std::vector<std::string> Wrap(const std::string& text, int pixelSize, int maxWidth);

 private:
  Font() = default;
  bool Load(const std::string& path);
  void SetSize(int pixelSize);

  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
  std::string path_;
  int size_ = 0;
};

// Text with a soft dark shadow under it, the way every caption is drawn.
int DrawShadowedText(Font& font, Image& image, const std::string& text, float x, float top,
                     int pixelSize, const Colour& colour, Align align = Align::Left,
                     float shadowOffset = 3);

}  // namespace assets
