// The sounds read back: plain PCM WAV and MPEG-1 layer III files, audible,
// starting and ending cleanly, and the engine loops repeating without a click.
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so the callers' size
// checks are what catch a missing asset.
std::vector<uint8_t> Read(const std::string& name) {
  std::ifstream in(std::string(TREADMOOR_RUN_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Little-endian, as RIFF stores its numbers. The caller must know that four bytes exist at the
// offset. The top byte is widened to unsigned before the shift, because 128 or more shifted left
// by 24 does not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

struct Wav {
  int channels = 0, rate = 0, bits = 0, format = 0;
  std::vector<double> samples;  // -1..1
  // Counts every stored sample, so the result is a true duration only for mono, which the format
  // test checks separately.
  double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// Walks the RIFF chunks; false on anything but a well-formed file.
bool ParseWav(const std::vector<uint8_t>& b, Wav& wav) {
  // The length test comes first because the comparisons after it read the first 12 bytes. The RIFF
  // size leaves out its own 8-byte header: a 100-byte file must say 92.
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE" || U32(b, 4) != b.size() - 8)
    return false;
  size_t at = 12;
  bool haveFormat = false, haveData = false;
  // Needs a whole 8-byte chunk header. One to seven bytes left over end the loop and are then
  // caught by the final position check.
  while (at + 8 <= b.size()) {
    std::string id(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
    uint32_t size = U32(b, at + 4);
    // Must come before the body is read, since a damaged size would send the reads below past the
    // end of the buffer.
    if (at + 8 + size > b.size()) return false;
    if (id == "fmt ") {
      wav.format = U16(b, at + 8);
      wav.channels = U16(b, at + 10);
      wav.rate = static_cast<int>(U32(b, at + 12));
      wav.bits = U16(b, at + 22);
      haveFormat = true;
    } else if (id == "data") {
      // Decodes as signed 16-bit whatever the format chunk said; the tests check the bit depth
      // themselves. Bytes 00 C0 make 0xC000, which is -16384 and is stored as -0.5. The i + 1
      // bound drops an odd last byte.
      for (size_t i = 0; i + 1 < size; i += 2)
        wav.samples.push_back(static_cast<int16_t>(U16(b, at + 8 + i)) / 32768.0);
      haveData = true;
    }
    // RIFF chunks start on even offsets, so an odd body has a pad byte that its size does not
    // count: size 5 moves on by 14.
    at += 8 + size + (size & 1);
  }
  // The walk must land exactly on the end. Stray bytes leave it short, and a missing pad byte
  // after an odd last chunk carries it past.
  return haveFormat && haveData && at == b.size();
}

// Covers from up to but not including to. The range must not be empty, or the division gives NaN.
double Rms(const std::vector<double>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += s[i] * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

struct SoundCase {
  const char* file;
  // Both limits are inclusive. The loops give 2.0 twice, so at 44100 Hz they must hold exactly
  // 88200 samples.
  double minSeconds, maxSeconds;
  bool loops;  // opened with FSOUND_LOOP_NORMAL
};

// GoogleTest finds this by argument lookup and prints the file name for a failing case instead of
// the struct's raw bytes.
void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.file; }

class WavSound : public ::testing::TestWithParam<SoundCase> {};

}  // namespace

TEST_P(WavSound, IsAudibleSixteenBitMonoPcm) {
  Wav wav;
  ASSERT_TRUE(ParseWav(Read(GetParam().file), wav));
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.rate, 44100);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_GE(wav.Seconds(), GetParam().minSeconds);
  EXPECT_LE(wav.Seconds(), GetParam().maxSeconds);
  double peak = 0;
  for (double s : wav.samples) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.5);
  EXPECT_LT(peak, 0.99);  // no clipping
  // One loud sample would satisfy the peak check, so the level over the whole sound is tested too.
  EXPECT_GT(Rms(wav.samples, 0, wav.samples.size()), 0.03);
}

TEST_P(WavSound, StartsAndEndsWithoutAClick) {
  Wav wav;
  ASSERT_TRUE(ParseWav(Read(GetParam().file), wav));
  const std::vector<double>& s = wav.samples;
  // The windows below subtract up to 2205 from an unsigned size, which would wrap round for a
  // shorter sound.
  ASSERT_GT(s.size(), 10000u);
  if (!GetParam().loops) {
    EXPECT_LT(std::fabs(s.front()), 0.05);
    EXPECT_LT(Rms(s, s.size() - 441, s.size()), 0.01);  // the last 10 ms
    return;
  }
  // A loop: the step from its last sample back to its first is no bigger
  // than the steps the sound takes anyway...
  std::vector<double> steps;
  for (size_t i = 1; i < s.size(); ++i) steps.push_back(std::fabs(s[i] - s[i - 1]));
  std::sort(steps.begin(), steps.end());
  // The 99.9th percentile, not the maximum, so that a few clicks inside the sound cannot raise the
  // limit for the seam. With 88200 samples there are 88199 steps; index 88110 is taken and 88
  // steps lie above it.
  double typicalHigh = steps[steps.size() * 999 / 1000];
  EXPECT_LE(std::fabs(s.front() - s.back()), typicalHigh);
  // ...and it does not fade out and in to hide the seam.
  double whole = Rms(s, 0, s.size());
  // 2205 samples are 50 ms; both ends must keep more than half the overall level.
  EXPECT_GT(Rms(s, 0, 2205), 0.5 * whole);
  EXPECT_GT(Rms(s, s.size() - 2205, s.size()), 0.5 * whole);
}

INSTANTIATE_TEST_SUITE_P(Assets, WavSound,
                         ::testing::Values(SoundCase{"Sounds/fire.wav", 0.4, 2.0, false},
                                           SoundCase{"Sounds/explode4.wav", 0.8, 3.0, false},
                                           SoundCase{"Sounds/explode5.wav", 0.6, 3.0, false},
                                           SoundCase{"Sounds/scifi5.wav", 0.3, 2.0, false},
                                           SoundCase{"Sounds/idle.wav", 2.0, 2.0, true},
                                           SoundCase{"sounds/GAMEOVER.WAV", 2.0, 6.0, false},
                                           SoundCase{"sounds/Tank.WAV", 2.0, 2.0, true}));

TEST(AssetSounds, Mp3FilesAreWholeFramesOfMpeg1LayerThree) {
  const struct {
    const char* file;
    double minSeconds, maxSeconds;
  } cases[] = {{"Sounds/rocket_launcher.mp3", 0.8, 3.0}, {"sounds/prepare.mp3", 1.5, 4.0}};
  // Kilobits per second by header index. Indexes 0 (free format) and 15 (not allowed) give no
  // usable frame length, and the asserts below reject them before the table is read.
  static const int kBitrates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> b = Read(c.file);
    ASSERT_GT(b.size(), 4u);
    size_t at = 0, frames = 0;
    while (at + 4 <= b.size()) {
      ASSERT_EQ(b[at], 0xFF) << "frame " << frames;
      // The mask ignores the lowest bit, which only says whether a checksum follows, so both 0xFA
      // and 0xFB pass.
      ASSERT_EQ(b[at + 1] & 0xFE, 0xFA) << "MPEG-1 layer III";  // sync, version 1, layer III
      int bitrateIndex = b[at + 2] >> 4, rateIndex = (b[at + 2] >> 2) & 3, padding = (b[at + 2] >> 1) & 1;
      ASSERT_GT(bitrateIndex, 0);
      ASSERT_LT(bitrateIndex, 15);
      ASSERT_EQ(rateIndex, 0) << "44100 Hz";
      // Frame length in bytes, header included. The division must truncate before the padding is
      // added: 128 kbit/s gives 417, or 418 with padding. One wrong length and the next sync check
      // fails.
      at += 144 * kBitrates[bitrateIndex] * 1000 / 44100 + padding;
      ++frames;
    }
    // A last frame cut short puts the position beyond the end, while one to three spare bytes
    // leave it before the end.
    EXPECT_EQ(at, b.size()) << "no tag or stray bytes after the last frame";
    // A layer III frame of MPEG-1 holds 1152 samples, so 100 frames last about 2.61 seconds.
    double seconds = static_cast<double>(frames) * 1152 / 44100;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
  }
}

TEST(AssetSounds, Mp3FilesDecodeToAudibleSound) {
  for (const char* file : {"Sounds/rocket_launcher.mp3", "sounds/prepare.mp3"}) {
    SCOPED_TRACE(file);
    std::vector<uint8_t> b = Read(file);
    hip_t decoder = hip_decode_init();
    ASSERT_NE(decoder, nullptr);
    std::vector<short> left(1152 * 4), right(1152 * 4);
    mp3data_struct info{};
    size_t decoded = 0;
    double squares = 0;
    bool failed = false;
    for (size_t at = 0; at < b.size() && !failed; at += 512) {
      size_t chunk = std::min<size_t>(512, b.size() - at);
      int n = hip_decode1_headers(decoder, b.data() + at, chunk, left.data(), right.data(), &info);
      // A call hands back at most one frame, though 512 bytes may complete several. Calls with no
      // new input drain the rest until 0 asks for more data; a negative result is an error.
      while (n > 0) {
        for (int i = 0; i < n; ++i) squares += static_cast<double>(left[i]) * left[i];
        decoded += static_cast<size_t>(n);
        n = hip_decode1_headers(decoder, b.data(), 0, left.data(), right.data(), &info);
      }
      failed = n < 0;
    }
    // Freed before the assert, which returns from the test at once and would leak the decoder.
    hip_decode_exit(decoder);
    ASSERT_FALSE(failed);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.stereo, 1);
    EXPECT_GT(decoded, 44100u);
    // If nothing was decoded this is 0/0, and NaN fails the comparison too.
    EXPECT_GT(std::sqrt(squares / static_cast<double>(decoded)) / 32768.0, 0.05);
  }
}
