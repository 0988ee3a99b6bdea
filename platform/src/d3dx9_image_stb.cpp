// The one place stb_image is compiled. Its decoders are reached only
// through d3dx9_image_decode.cpp, which checks each file's structure first.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_MAX_DIMENSIONS 16384
#include <stb_image.h>
