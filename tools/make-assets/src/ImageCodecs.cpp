// File formats of the pictures. BMP is written by hand (24-bit, bottom-up,
// rows padded to four bytes: the plainest form every loader reads); TGA and
// JPEG go through stb_image_write; stb_image reads them back for checks.
#include <cstdio>
#include <fstream>
#include <memory>

#include "Image.h"

// Both kept private to this file, so that they never meet another copy of
// stb linked into the same program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#include <stb_image.h>

namespace assets {

namespace {

// Low byte first, as BMP fields are little-endian: 24 goes out as the bytes 24, 0. The casts keep
// the low 16 bits and drop the rest.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
// Low half first, so 0x01020304 comes out as 04 03 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

// Opening with trunc replaces a file already at the path; binary mode keeps Windows from expanding
// a 0x0A byte into two.
bool WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// Callback for stb_image_write, which may hand over the encoded file in several pieces. `context`
// is the vector passed as &out, and the pieces are added in the order they arrive.
void AppendToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool WriteBmp24(const std::string& path, const Image& image) {
  const uint32_t w = static_cast<uint32_t>(image.Width()), h = static_cast<uint32_t>(image.Height());
  // Rounds a row up to a multiple of four: w = 5 has 15 bytes of pixels and a stride of 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t dataSize = stride * h;
  std::vector<uint8_t> out;
  out.reserve(54 + dataSize);
  out.push_back('B');
  out.push_back('M');
  // Size of the whole file: 14 bytes of file header and 40 of info header, then the pixels, whose
  // offset is the 54 written below.
  Put32(out, 54 + dataSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);  // BITMAPINFOHEADER
  Put32(out, w);
  Put32(out, h);   // positive: rows stored bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);   // BI_RGB
  Put32(out, dataSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  std::vector<uint8_t> rgb = image.ToRgb8();
  for (uint32_t row = 0; row < h; ++row) {
    // With h = 3 the rows are taken as y = 2, 1, 0.
    uint32_t y = h - 1 - row;
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // BMP stores blue first, so each RGB triple is written backwards.
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  return WriteAll(path, out);
}

bool WriteTga24(const std::string& path, const Image& image) {
  std::vector<uint8_t> rgb = image.ToRgb8(), out;
  // A switch global to stb, read during the call below, so it is set first; 0 gives plain,
  // uncompressed pixels.
  stbi_write_tga_with_rle = 0;
  if (!stbi_write_tga_to_func(AppendToVector, &out, image.Width(), image.Height(), 3, rgb.data()))
    return false;
  return WriteAll(path, out);
}

bool WriteJpeg(const std::string& path, const Image& image, int quality) {
  std::vector<uint8_t> rgb = image.ToRgb8(), out;
  if (!stbi_write_jpg_to_func(AppendToVector, &out, image.Width(), image.Height(), 3, rgb.data(),
                              quality))
    return false;
  return WriteAll(path, out);
}

bool ReadRgb8(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  // The extra brackets round the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  int channels = 0;
  // The final 3 makes stb deliver three channels whatever the file holds, which the size of the
  // copy below relies on. The unique_ptr releases the pixels through stbi_image_free.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                            &channels, 3),
      stbi_image_free);
  if (!pixels) return false;
  rgb.assign(pixels.get(), pixels.get() + static_cast<size_t>(width) * height * 3);
  return true;
}

}  // namespace assets
