// Mono sound in floating point, a few synthesis helpers, and the WAV and MP3
// writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Noise.h"

namespace assets {

constexpr int kSampleRate = 44100;

struct Sound {
  std::vector<float> samples;  // -1..1
  size_t Length() const { return samples.size(); }
};

Sound Silence(float seconds);
size_t SamplesFor(float seconds);

// In-place helpers.
void Normalise(Sound& sound, float peak);
void FadeIn(Sound& sound, float seconds);
void FadeOut(Sound& sound, float seconds);
void Mix(Sound& into, const Sound& add, float gain, size_t offset = 0);

// Two-pole resonant filters (RBJ cookbook) run over a buffer.
class Biquad {
 public:
  static Biquad LowPass(float frequency, float q);
  static Biquad BandPass(float frequency, float q);
  static Biquad HighPass(float frequency, float q);
  float Process(float x);
  // Takes another filter's response and keeps this one's memory, so that a
  // filter can be swept without a click.
  void Retune(const Biquad& other);

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// White noise from the deterministic generator.
std::vector<float> WhiteNoise(size_t count, uint32_t seed);

// Makes a sound of `loopLength` samples that repeats without a seam from a
// longer one: the part past the end is faded into the start with equal power.
Sound CrossfadeLoop(const Sound& longer, size_t loopLength);

bool WriteWav16(const std::string& path, const Sound& sound);
bool WriteMp3(const std::string& path, const Sound& sound, int kilobitsPerSecond);

}  // namespace assets
