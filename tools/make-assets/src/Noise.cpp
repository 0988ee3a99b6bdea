/*
 * Turns seeds into repeatable values by two separate routes. Rng steps a 64-bit state, so its
 * results depend on the order of calls. The noise functions keep no state: FractalNoise sums
 * ValueNoise, which blends four hashed lattice corners, so points can be sampled in any order.
 */
#include "Noise.h"

#include <cmath>

namespace assets {

// The low bit keeps the increment odd, which the full period needs.
Rng::Rng(uint64_t seed, uint64_t stream) : inc_((stream << 1u) | 1u) {
  Next();
  state_ += seed;
  Next();
}

uint32_t Rng::Next() {
  uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  uint32_t rot = static_cast<uint32_t>(old >> 59u);
  // The mask turns a shift by 32, undefined when rot is 0, into 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// 24 bits fit a float exactly, so the largest result stays below 1.
float Rng::Uniform() { return static_cast<float>(Next() >> 8) * (1.0f / 16777216.0f); }

float Rng::Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }

namespace {

uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u;
  h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
  h = (h << 13) | (h >> 19);
  h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h *= 0x27D4EB2Fu;
  h ^= h >> 15;
  h *= 0x165667B1u;
  h ^= h >> 13;
  return h;
}

float Lattice(int32_t x, int32_t y, int period, uint32_t seed) {
  if (period > 0) {
    // Adding the period brings negatives into range: with period 4, -1 becomes 3.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
  }
  return static_cast<float>(Hash(x, y, seed) >> 8) * (1.0f / 16777215.0f);
}

float Fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }

}  // namespace

float ValueNoise(float x, float y, int period, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  float tx = Fade(x - fx), ty = Fade(y - fy);
  float a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
  float c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
  float top = a + (b - a) * tx;
  float bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float FractalNoise(float x, float y, int octaves, int period, uint32_t seed) {
  float sum = 0, weight = 1, total = 0, scale = 1;
  for (int i = 0; i < octaves; ++i) {
    // The period grows with the frequency, so every octave repeats over the same distance.
    sum += ValueNoise(x * scale, y * scale, period > 0 ? period * static_cast<int>(scale) : 0,
                      seed + static_cast<uint32_t>(i) * 101u) * weight;
    total += weight;
    weight *= 0.5f;
    scale *= 2;
  }
  return sum / total;
}

// Fade(0.5) is 0.5, so this averages lattice rows 0 and 1.
float ValueNoise1D(float x, int period, uint32_t seed) { return ValueNoise(x, 0.5f, period, seed); }

}  // namespace assets
