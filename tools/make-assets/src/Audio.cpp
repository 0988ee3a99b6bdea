/*
 * Supplies the building blocks for synthesised mono sound and writes the result to disk. Lengths
 * in seconds become sample counts through SamplesFor, and the level, fade and mix helpers change
 * float samples in place. Filters come from three static makers and run one sample at a time
 * through Process, which carries their memory forward. Both writers go through ToPcm16, where
 * samples are clamped to -1..1, so a mix may exceed that range until then.
 */
#include "Audio.h"

#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "Vec.h"

namespace assets {

// Rounds to the nearest sample: 0.5 seconds gives 22050. `seconds` must not be negative, or the
// cast would yield a huge count.
size_t SamplesFor(float seconds) {
  return static_cast<size_t>(std::lround(seconds * static_cast<float>(kSampleRate)));
}

Sound Silence(float seconds) { return Sound{std::vector<float>(SamplesFor(seconds), 0.0f)}; }

void Normalise(Sound& sound, float peak) {
  float high = 0;
  for (float s : sound.samples) high = std::max(high, std::fabs(s));
  // Silence and an empty sound have no peak to scale from, and going on would divide by zero.
  if (high <= 0) return;
  for (float& s : sound.samples) s *= peak / high;
}

void FadeIn(Sound& sound, float seconds) {
  size_t n = std::min(SamplesFor(seconds), sound.Length());
  for (size_t i = 0; i < n; ++i) sound.samples[i] *= static_cast<float>(i) / static_cast<float>(n);
}

void FadeOut(Sound& sound, float seconds) {
  size_t n = std::min(SamplesFor(seconds), sound.Length());
  size_t start = sound.Length() - n;
  for (size_t i = 0; i < n; ++i) {
    // Reaches exactly 0 on the last sample, so the sound ends without a step. With n = 4 the gains
    // t * t are 0.5625, 0.25, 0.0625 and 0.
    float t = static_cast<float>(n - 1 - i) / static_cast<float>(n);
    sound.samples[start + i] *= t * t;
  }
}

// Lengthens `into` with silence when `add` runs past its end, and never shortens it.
void Mix(Sound& into, const Sound& add, float gain, size_t offset) {
  if (into.Length() < offset + add.Length()) into.samples.resize(offset + add.Length(), 0.0f);
  for (size_t i = 0; i < add.Length(); ++i) into.samples[offset + i] += add.samples[i] * gain;
}

// Every coefficient is divided by a0, so Process needs no leading factor. The gain for a constant
// input is 1, and `q` must not be 0.
Biquad Biquad::LowPass(float frequency, float q) {
  float w = 2 * kPi * frequency / static_cast<float>(kSampleRate);
  float alpha = std::sin(w) / (2 * q), c = std::cos(w);
  Biquad f;
  float a0 = 1 + alpha;
  f.b0_ = (1 - c) / 2 / a0;
  f.b1_ = (1 - c) / a0;
  f.b2_ = (1 - c) / 2 / a0;
  f.a1_ = -2 * c / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::BandPass(float frequency, float q) {
  float w = 2 * kPi * frequency / static_cast<float>(kSampleRate);
  float alpha = std::sin(w) / (2 * q), c = std::cos(w);
  Biquad f;
  float a0 = 1 + alpha;
  // Equal and opposite to b0_, so a constant input dies away; the gain at `frequency` itself is 1.
  f.b0_ = alpha / a0;
  f.b1_ = 0;
  f.b2_ = -alpha / a0;
  f.a1_ = -2 * c / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

Biquad Biquad::HighPass(float frequency, float q) {
  float w = 2 * kPi * frequency / static_cast<float>(kSampleRate);
  float alpha = std::sin(w) / (2 * q), c = std::cos(w);
  Biquad f;
  float a0 = 1 + alpha;
  f.b0_ = (1 + c) / 2 / a0;
  // The three b values add up to 0, which removes any constant offset.
  f.b1_ = -(1 + c) / a0;
  f.b2_ = (1 + c) / 2 / a0;
  f.a1_ = -2 * c / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

float Biquad::Process(float x) {
  float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  // The older value has to move first, or the previous sample would be lost.
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return y;
}

// Plain assignment would also bring over the other filter's past samples, which are zeros in one
// just made.
void Biquad::Retune(const Biquad& other) {
  b0_ = other.b0_;
  b1_ = other.b1_;
  b2_ = other.b2_;
  a1_ = other.a1_;
  a2_ = other.a2_;
}

std::vector<float> WhiteNoise(size_t count, uint32_t seed) {
  Rng rng(seed, 7);
  std::vector<float> out(count);
  for (float& s : out) s = rng.Signed();
  return out;
}

// `longer` must hold at least loopLength samples and at most twice that many, because the part
// past the end is laid over the start of the result.
Sound CrossfadeLoop(const Sound& longer, size_t loopLength) {
  Sound out{std::vector<float>(longer.samples.begin(), longer.samples.begin() +
                                   static_cast<std::ptrdiff_t>(loopLength))};
  size_t fade = longer.Length() - loopLength;
  for (size_t i = 0; i < fade; ++i) {
    float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
    float in = std::sin(t * kPi * 0.5f), outGain = std::cos(t * kPi * 0.5f);
    // The first output sample is almost purely longer.samples[loopLength], the natural successor
    // of the loop's last sample, so the repeat runs on without a jump.
    out.samples[i] = longer.samples[i] * in + longer.samples[loopLength + i] * outGain;
  }
  return out;
}

namespace {

std::vector<int16_t> ToPcm16(const Sound& sound) {
  std::vector<int16_t> pcm(sound.Length());
  for (size_t i = 0; i < sound.Length(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(Clamp(sound.samples[i], -1.0f, 1.0f) * 32767.0f));
  return pcm;
}

// Low byte first, as WAV requires, whatever the machine's own order: 44100 in four bytes is 44 AC
// 00 00 in hex.
void Put(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

bool WriteWav16(const std::string& path, const Sound& sound) {
  std::vector<int16_t> pcm = ToPcm16(sound);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
  out.write("RIFF", 4);
  // Counts all that follows this field: 4 bytes for "WAVE", 24 for the format chunk and 8 for the
  // data header, plus the samples.
  Put(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, kSampleRate, 4);
  Put(out, kSampleRate * 2, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out.write("data", 4);
  Put(out, dataBytes, 4);
  for (int16_t s : pcm) Put(out, static_cast<uint16_t>(s), 2);
  return static_cast<bool>(out);
}

// Encodes fully in memory before opening the file, so an encoder failure leaves an existing file
// as it was.
bool WriteMp3(const std::string& path, const Sound& sound, int kilobitsPerSecond) {
  std::vector<int16_t> pcm = ToPcm16(sound);
  lame_global_flags* lame = lame_init();
  if (!lame) return false;
  lame_set_in_samplerate(lame, kSampleRate);
  lame_set_out_samplerate(lame, kSampleRate);
  lame_set_num_channels(lame, 1);
  lame_set_mode(lame, MONO);
  lame_set_brate(lame, kilobitsPerSecond);
  lame_set_VBR(lame, vbr_off);
  lame_set_quality(lame, 2);
  lame_set_bWriteVbrTag(lame, 0);    // plain frames only: no Xing header
  lame_set_write_id3tag_automatic(lame, 0);
  bool ok = lame_init_params(lame) >= 0;
  std::vector<unsigned char> mp3;
  if (ok) {
    // LAME's stated worst case: 1.25 bytes per sample plus 7200.
    std::vector<unsigned char> buffer(pcm.size() * 5 / 4 + 7200);
    int n = lame_encode_buffer(lame, pcm.data(), pcm.data(), static_cast<int>(pcm.size()),
                               buffer.data(), static_cast<int>(buffer.size()));
    ok = n >= 0;
    if (ok) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + n);
    if (ok) {
      // Brings out the frames LAME still holds; without it the end of the sound would be missing.
      n = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
      ok = n >= 0;
      if (ok) mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + n);
    }
  }
  lame_close(lame);
  if (!ok) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  return static_cast<bool>(out);
}

}  // namespace assets
