// Small sound files for the sound tests: 8-bit mono PCM WAV files written
// into a temporary folder that is removed again.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace test_sound {

// A WAV file of a quiet square wave, long enough by default to be still
// playing while a test looks at it, and at the game's mixing rate so that
// loading it needs no resampling.
inline std::vector<char> WavBytes(double seconds = 5.0, int rate = 44000) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<char> out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(36 + frames);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate));  // bytes per second
    put16(1);                            // block align
    put16(8);                            // bits per sample
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(frames);
    for (uint32_t i = 0; i < frames; ++i)
        out.push_back(static_cast<char>((i / 20) % 2 ? 0x88 : 0x78));
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("treadmoor-sound-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace test_sound
