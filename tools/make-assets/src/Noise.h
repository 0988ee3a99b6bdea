// Deterministic randomness for the assets: the same bytes on every machine
// and every run, so nothing depends on the standard library's distributions.
#pragma once

#include <cstdint>

namespace assets {

// PCG32 (O'Neill): small, fast and fully specified.
class Rng {
 public:
  explicit Rng(uint64_t seed, uint64_t stream = 54);
  uint32_t Next();
  float Uniform();                    // [0, 1)
  float Range(float lo, float hi);    // [lo, hi)
  float Signed() { return Range(-1.0f, 1.0f); }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = 0;
};

// Smooth value noise on an integer lattice that repeats every `period`
// cells on both axes (period 0: no repetition). Result in [0, 1].
float ValueNoise(float x, float y, int period, uint32_t seed);

// Sum of octaves of ValueNoise, each twice the frequency and half the weight
// of the one before; normalised to [0, 1].
float FractalNoise(float x, float y, int octaves, int period, uint32_t seed);

// One-dimensional version, repeating every `period` cells.
float ValueNoise1D(float x, int period, uint32_t seed);

}  // namespace assets
