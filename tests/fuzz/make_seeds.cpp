// Writes the fuzzers' starting corpus into DIR/x and DIR/image.
#include <filesystem>
#include <fstream>

#include "d3dx9_image_test_files.h"
#include "xfile_test_writer.h"

// Takes the output directory as its one argument and exits with 2 on any other count. Each sample
// is built in memory by the test writers, and the folders are made first, since an ofstream does
// not create them.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir / "x");
    std::filesystem::create_directories(dir / "image");
    auto put = [](const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    };
    using xtest::Encoding;
    for (Encoding e : {Encoding::Text, Encoding::Binary, Encoding::Binary64, Encoding::TextZip, Encoding::BinaryZip})
        put(dir / "x" / (std::string("cube_") + xtest::EncodingName(e) + ".x"), xtest::CubeFile(e));
    // Five by three is neither square nor a power of two, so swapped dimensions and row padding
    // matter.
    imgtest::Picture p = imgtest::Pattern(5, 3);
    put(dir / "image" / "a24.bmp", imgtest::Bmp24(p));
    put(dir / "image" / "a32.bmp", imgtest::Bmp32Alpha(p));
    put(dir / "image" / "a8.bmp", imgtest::BmpPlain(p, 8));
    put(dir / "image" / "a.tga", imgtest::Tga(p, 3, false));
    put(dir / "image" / "a_rle.tga", imgtest::Tga(p, 4, true));
    put(dir / "image" / "a.jpg", imgtest::Jpeg(imgtest::Pattern(6, 4)));
    return 0;
}
