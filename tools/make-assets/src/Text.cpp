/*
 * Finds an installed font for a style, opens it with FreeType, and measures, wraps and blends text
 * into an Image. Font::Open walks a preference list, asks fontconfig and then a fixed path for
 * each entry, and hands back a Font only once Load has succeeded, so the other methods can use the
 * face without checking it. A Font keeps one current pixel size on its face; the measuring and
 * drawing calls set it before they read metrics or load glyphs. Width and Draw step the pen by the
 * same rules, which is what keeps alignment and wrapping in agreement with the drawn text.
 */
#include "Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <fstream>

namespace assets {

namespace {

struct Candidate {
  const char* pattern;   // fontconfig pattern
  const char* family;    // the family the match must have
  const char* path;      // the Debian path, when fontconfig is of no help
};

// Entries are in order of preference, since Open takes the first one that loads. The lists are
// static, so the returned reference stays valid.
const std::vector<Candidate>& Candidates(FontStyle style) {
  static const std::vector<Candidate> regular = {
      {"Liberation Sans:style=Regular", "Liberation Sans",
       "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"},
      {"DejaVu Sans:style=Book", "DejaVu Sans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}};
  static const std::vector<Candidate> bold = {
      {"Liberation Sans:style=Bold", "Liberation Sans",
       "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"},
      {"DejaVu Sans:style=Bold", "DejaVu Sans",
       "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}};
  // The last resort here is a bold sans face, so a missing serif font changes the look before it
  // makes Open fail.
  static const std::vector<Candidate> serif = {
      {"Liberation Serif:style=Bold", "Liberation Serif",
       "/usr/share/fonts/truetype/liberation/LiberationSerif-Bold.ttf"},
      {"DejaVu Serif:style=Bold", "DejaVu Serif",
       "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"},
      {"Liberation Sans:style=Bold", "Liberation Sans",
       "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"}};
  switch (style) {
    case FontStyle::Regular: return regular;
    case FontStyle::Bold: return bold;
    case FontStyle::SerifBold: return serif;
  }
  return regular;
}

bool FileExists(const std::string& path) { return static_cast<bool>(std::ifstream(path)); }

// The file fontconfig picks for the pattern, but only when it really is the
// family asked for (fontconfig always answers with something).
std::string MatchWithFontconfig(const Candidate& c) {
  std::string result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(c.pattern));
  if (!pattern) return result;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  // FcFontMatch expects both substitutions to have been applied to the pattern first.
  FcDefaultSubstitute(pattern);
  FcResult status = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &status);
  if (match) {
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(family)) == c.family)
      result = reinterpret_cast<const char*>(file);
    // The family and file strings belong to the match, so the path has to be copied into result
    // before this call.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return result;
}

}  // namespace

// The face goes first because it belongs to the library. Either pointer may still be null after a
// failed Load.
Font::~Font() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

std::unique_ptr<Font> Font::Open(FontStyle style) {
  for (const Candidate& c : Candidates(style)) {
    std::string path = MatchWithFontconfig(c);
    // The fixed path is tried only when fontconfig gave nothing; a fontconfig file that fails to
    // load moves on to the next candidate.
    if (path.empty() && FileExists(c.path)) path = c.path;
    if (path.empty()) continue;
    std::unique_ptr<Font> font(new Font);
    if (font->Load(path)) return font;
  }
  return nullptr;
}

bool Font::Load(const std::string& path) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) return false;
  // Stored before the face is opened, so that the destructor releases the library even if
  // FT_New_Face fails.
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face)) return false;
  face_ = face;
  path_ = path;
  return true;
}

void Font::SetSize(int pixelSize) {
  if (size_ == pixelSize) return;
  // A width of 0 tells FreeType to use the height for both.
  FT_Set_Pixel_Sizes(static_cast<FT_Face>(face_), 0, static_cast<FT_UInt>(pixelSize));
  size_ = pixelSize;
}

int Font::Ascent(int pixelSize) {
  SetSize(pixelSize);
  // FreeType metrics are in 1/64 pixel; the shift drops the fraction.
  return static_cast<int>(static_cast<FT_Face>(face_)->size->metrics.ascender >> 6);
}

int Font::LineHeight(int pixelSize) {
  SetSize(pixelSize);
  return static_cast<int>(static_cast<FT_Face>(face_)->size->metrics.height >> 6);
}

// Sums advances and kerning in 1/64 pixel and shortens to whole pixels only at the end, so
// rounding does not build up per glyph: a pen of 1000 (15.625 pixels) returns 15. Each byte of the
// text is looked up as one character code.
int Font::Width(const std::string& text, int pixelSize) {
  SetSize(pixelSize);
  FT_Face face = static_cast<FT_Face>(face_);
  long pen = 0;
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    FT_UInt glyph = FT_Get_Char_Index(face, ch);
    // Glyph 0 means the font lacks the character, so no kerning is applied on either side of it.
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector delta;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
      pen += delta.x;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) pen += face->glyph->advance.x;
    previous = glyph;
  }
  return static_cast<int>(pen >> 6);
}

int Font::Draw(Image& image, const std::string& text, float x, float top, int pixelSize,
               const Colour& colour, Align align, float alpha) {
  // Besides giving the width for alignment, this sets the face size that the glyph loads below
  // depend on.
  int width = Width(text, pixelSize);
  if (align == Align::Centre) x -= static_cast<float>(width) * 0.5f;
  if (align == Align::Right) x -= static_cast<float>(width);
  FT_Face face = static_cast<FT_Face>(face_);
  int baseline = static_cast<int>(std::lround(top)) + Ascent(pixelSize);
  // The pen keeps the fraction of x in 1/64 pixel: 10.5 becomes 672, and glyphs are placed at the
  // whole pixel, 10.
  long pen = static_cast<long>(std::lround(x * 64.0f));
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    FT_UInt glyph = FT_Get_Char_Index(face, ch);
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector delta;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &delta);
      pen += delta.x;
    }
    previous = glyph;
    // A glyph that fails to load is skipped without advancing, just as in Width.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int left = static_cast<int>(pen >> 6) + slot->bitmap_left;
    // bitmap_top is counted upwards from the baseline while image rows run downwards, hence the
    // subtraction.
    int glyphTop = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row)
      for (unsigned col = 0; col < bitmap.width; ++col) {
        // Rows are pitch bytes apart, which can be more than the bitmap's width. The byte is
        // coverage from 0 to 255 and scales alpha: 51 at alpha 0.5 blends at 0.1.
        unsigned char cover = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
        if (cover)
          image.Blend(left + static_cast<int>(col), glyphTop + static_cast<int>(row), colour,
                      alpha * static_cast<float>(cover) / 255.0f);
      }
    pen += slot->advance.x;
  }
  return width;
}

// Greedy wrapping that breaks only at spaces. Runs of spaces collapse to one, and empty text gives
// no lines.
std::vector<std::string> Font::Wrap(const std::string& text, int pixelSize, int maxWidth) {
  std::vector<std::string> lines;
  std::string line, word;
  auto flushWord = [&]() {
    if (word.empty()) return;
    std::string candidate = line.empty() ? word : line + " " + word;
    // The test for a non-empty line keeps an overlong first word from pushing an empty line; a
    // word wider than maxWidth stays whole on its own line.
    if (!line.empty() && Width(candidate, pixelSize) > maxWidth) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    word.clear();
  };
  for (char ch : text) {
    if (ch == ' ') flushWord();
    else word += ch;
  }
  // The last word has no space after it to flush it.
  flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int DrawShadowedText(Font& font, Image& image, const std::string& text, float x, float top,
                     int pixelSize, const Colour& colour, Align align, float shadowOffset) {
  const Colour shadow{0.02f, 0.02f, 0.04f};
  // Two faint copies at half and full offset, 1.5 and 3 pixels for an offset of 3, soften the
  // edge. They must come before the text so that it lies on top.
  for (int i = 1; i <= 2; ++i)
    font.Draw(image, text, x + shadowOffset * static_cast<float>(i) * 0.5f,
              top + shadowOffset * static_cast<float>(i) * 0.5f, pixelSize, shadow, align, 0.45f);
  return font.Draw(image, text, x, top, pixelSize, colour, align);
}

}  // namespace assets
