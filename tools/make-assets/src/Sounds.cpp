/*
 * Synthesises the game's sounds from sines and filtered noise. Most of them take one path: Silence
 * makes a buffer of the wanted length, tones and noise layers with their own decays are mixed into
 * it, FadeOut brings the end to rest, and Normalise sets the final level, so the gains before it
 * only balance the layers against each other. The two engine sounds go through EngineLoop instead,
 * which makes the end meet the beginning. Each noise layer has its own fixed seed.
 */
#include "Sounds.h"

#include <cmath>

#include "Vec.h"

namespace assets {

namespace {

constexpr float kDt = 1.0f / static_cast<float>(kSampleRate);

float Time(size_t i) { return static_cast<float>(i) * kDt; }

// Noise shaped by a filter, one sample at a time.
std::vector<float> FilteredNoise(size_t count, uint32_t seed, Biquad filter) {
  // The filter is a copy, so its running state starts afresh with each call and the caller's
  // object is untouched.
  std::vector<float> noise = WhiteNoise(count, seed);
  for (float& s : noise) s = filter.Process(s);
  return noise;
}

// A decaying sine whose pitch falls from f0 to f1: the body of a blast.
void Thump(Sound& s, float f0, float f1, float sweep, float decay, float gain) {
  // The phase is summed step by step because the pitch changes: sin(2 * pi * f * t) with a moving
  // f would give the wrong pitch.
  double phase = 0;
  for (size_t i = 0; i < s.Length(); ++i) {
    float t = Time(i);
    // After `sweep` seconds 63% of the fall is done: the cannon's 120 to 38 Hz is then at about 68
    // Hz.
    float f = f1 + (f0 - f1) * std::exp(-t / sweep);
    phase += 2.0 * kPi * f * kDt;
    s.samples[i] += gain * std::exp(-t / decay) * static_cast<float>(std::sin(phase));
  }
}

// A note of a bright, brassy tone (harmonics falling as 1/k), with an
// attack, a hold and a release.
void BrassNote(Sound& s, float start, float length, float frequency, float gain, float vibrato) {
  // The extra 0.25 s holds the release, which has dropped to about 1.5% by then. The loop also
  // stops at the end of the buffer, so a late note is cut, not written past it.
  size_t first = SamplesFor(start), count = SamplesFor(length + 0.25f);
  double phase = 0;
  for (size_t i = 0; i < count && first + i < s.Length(); ++i) {
    float t = Time(i);
    float env = std::min(1.0f, t / 0.03f) * (t < length ? 1.0f : std::exp(-(t - length) / 0.06f));
    // The vibrato grows in between 0.15 and 0.5 s, so short notes stay steady and only held ones
    // waver.
    float f = frequency * (1.0f + vibrato * std::sin(2 * kPi * 5.5f * t) * SmoothStep(0.15f, 0.5f, t));
    phase += 2.0 * kPi * f * kDt;
    float v = 0;
    for (int k = 1; k <= 10; ++k)
      v += std::sin(static_cast<float>(phase) * static_cast<float>(k)) / static_cast<float>(k) *
           (k <= 3 ? 1.0f : 0.7f);
    s.samples[first + i] += gain * env * v;
  }
}

// A soft hollow tone (odd harmonics), for the sadder tunes.
void SoftNote(Sound& s, float start, float length, float frequency, float gain) {
  size_t first = SamplesFor(start), count = SamplesFor(length + 0.4f);
  for (size_t i = 0; i < count && first + i < s.Length(); ++i) {
    float t = Time(i);
    // The hold sinks from 1 to 0.7 and the release starts from the same 0.7, so there is no step
    // at `length`.
    float env = std::min(1.0f, t / 0.04f) * (t < length ? 1.0f - 0.3f * t / length
                                                        : 0.7f * std::exp(-(t - length) / 0.12f));
    float w = 2 * kPi * frequency * t;
    float v = std::sin(w) + 0.3f * std::sin(3 * w) + 0.12f * std::sin(5 * w);
    s.samples[first + i] += gain * env * v;
  }
}

// An engine: a periodic part built from whole cycles of the loop, plus noisy
// combustion whose seam is faded over; `rate` and every other frequency of
// the periodic part go a whole number of times into the loop.
Sound EngineLoop(float rate, int harmonics, float harmonicTilt, float noiseGain, float noiseCutoff,
                 float clatterRate, float clatterGain, uint32_t seed) {
  const size_t n = SamplesFor(kEngineLoopSeconds);
  const size_t fade = SamplesFor(0.25f);
  Rng rng(seed);
  // Slot 0 belongs to the half-beat and slots 1 to `harmonics` to the harmonics, hence the one
  // extra. Random phases keep the sines from all peaking together.
  std::vector<float> phases(static_cast<size_t>(harmonics) + 1);
  for (float& p : phases) p = rng.Range(0, 2 * kPi);

  // Smooth pulses, one per firing stroke and one per track link.
  auto firing = [&](float t) { return std::pow(0.5f + 0.5f * std::cos(2 * kPi * rate * t), 6.0f); };
  auto clatter = [&](float t) {
    // Without this test a rate of 0 would make the cosine a constant 1 and leave the rattle fully
    // open.
    if (clatterRate <= 0) return 0.0f;
    return std::pow(0.5f + 0.5f * std::cos(2 * kPi * clatterRate * t), 30.0f);
  };

  Sound periodic{std::vector<float>(n)};
  for (size_t i = 0; i < n; ++i) {
    float t = Time(i);
    // The half-beat runs at half of `rate`, so that half must fit the loop too: in a two-second
    // loop, 27 Hz gives 13.5 Hz and 27 whole cycles.
    float v = 0.5f * std::sin(2 * kPi * rate * 0.5f * t + phases[0]);  // the lumpy half-beat
    for (int k = 1; k <= harmonics; ++k)
      v += std::sin(2 * kPi * rate * static_cast<float>(k) * t + phases[static_cast<size_t>(k)]) /
           std::pow(static_cast<float>(k), harmonicTilt);
    v *= 1.0f + 0.12f * std::sin(2 * kPi * 1.5f * t);  // a slow surge, three per loop
    periodic.samples[i] = v * (0.7f + 0.3f * firing(t));
  }

  // The noise is made longer than the loop by `fade` samples, the surplus CrossfadeLoop needs to
  // hide the seam.
  std::vector<float> rumble = FilteredNoise(n + fade, seed + 1, Biquad::LowPass(noiseCutoff, 0.7f));
  std::vector<float> rattle = FilteredNoise(n + fade, seed + 2, Biquad::BandPass(2600, 1.5f));
  Sound noisy{std::vector<float>(n + fade)};
  for (size_t i = 0; i < n + fade; ++i) {
    float t = Time(i);
    noisy.samples[i] = noiseGain * rumble[i] * (0.5f + firing(t)) + clatterGain * rattle[i] * clatter(t);
  }
  Sound looped = CrossfadeLoop(noisy, n);
  // The periodic part joins up by itself, so it is added after the crossfade, which would only
  // smear it. There is no FadeOut here, since it would be heard as a dip on every repeat.
  for (size_t i = 0; i < n; ++i) looped.samples[i] += periodic.samples[i];
  Normalise(looped, 0.7f);
  return looped;
}

}  // namespace

Sound MakeCannonShot() {
  Sound s = Silence(1.1f);
  Thump(s, 120, 38, 0.08f, 0.16f, 1.0f);
  std::vector<float> crack = FilteredNoise(s.Length(), 101, Biquad::LowPass(3200, 0.8f));
  std::vector<float> boom = FilteredNoise(s.Length(), 102, Biquad::LowPass(600, 0.9f));
  for (size_t i = 0; i < s.Length(); ++i) {
    float t = Time(i);
    // A 2 ms ramp lets the noise start from zero, avoiding a click while still sounding instant.
    float attack = std::min(1.0f, t / 0.002f);
    s.samples[i] += attack * (1.4f * crack[i] * std::exp(-t / 0.05f) + 1.6f * boom[i] * std::exp(-t / 0.3f));
  }
  // The boom is still at about 2.5% when the buffer ends, so stopping without a fade would be
  // audible.
  FadeOut(s, 0.2f);
  Normalise(s, 0.9f);
  return s;
}

Sound MakeGroundExplosion() {
  Sound s = Silence(1.7f);
  Thump(s, 70, 28, 0.15f, 0.3f, 0.9f);
  std::vector<float> rumble = FilteredNoise(s.Length(), 201, Biquad::LowPass(420, 0.8f));
  std::vector<float> debris = FilteredNoise(s.Length(), 202, Biquad::BandPass(1800, 1.2f));
  Rng rng(203);
  for (size_t i = 0; i < s.Length(); ++i) {
    float t = Time(i);
    float attack = std::min(1.0f, t / 0.01f);
    // A 2% chance per sample, dying away with time, lifts the debris from a quarter to full
    // strength and makes it crackle.
    float spark = rng.Uniform() < 0.02f * std::exp(-t / 0.4f) ? 1.0f : 0.25f;
    s.samples[i] += attack * (2.2f * rumble[i] * std::exp(-t / 0.5f) +
                              0.9f * debris[i] * spark * std::exp(-t / 0.35f));
  }
  FadeOut(s, 0.3f);
  Normalise(s, 0.9f);
  return s;
}

Sound MakeHitExplosion() {
  Sound s = Silence(1.4f);
  Thump(s, 90, 40, 0.06f, 0.18f, 0.7f);
  // The frequencies are not multiples of one another (487 / 310 is about 1.57), which gives a
  // metallic ring instead of a musical note. Higher partials die sooner, and the two arrays are
  // read in step.
  const float partials[] = {310, 487, 731, 1043, 1510, 2210};
  const float decays[] = {0.7f, 0.55f, 0.45f, 0.35f, 0.25f, 0.18f};
  for (int k = 0; k < 6; ++k)
    for (size_t i = 0; i < s.Length(); ++i) {
      float t = Time(i);
      s.samples[i] += 0.18f * std::exp(-t / decays[k]) * std::sin(2 * kPi * partials[k] * t + static_cast<float>(k));
    }
  std::vector<float> blast = FilteredNoise(s.Length(), 301, Biquad::LowPass(3500, 0.8f));
  for (size_t i = 0; i < s.Length(); ++i) {
    float t = Time(i);
    s.samples[i] += std::min(1.0f, t / 0.002f) * 1.5f * blast[i] * std::exp(-t / 0.16f);
  }
  FadeOut(s, 0.3f);
  Normalise(s, 0.9f);
  return s;
}

Sound MakePickup() {
  Sound s = Silence(0.8f);
  const float notes[] = {659.3f, 880.0f, 1108.7f, 1318.5f};
  for (int k = 0; k < 4; ++k) {
    size_t first = SamplesFor(0.07f * static_cast<float>(k));
    for (size_t i = 0; first + i < s.Length(); ++i) {
      float t = Time(i);
      // The notes start 0.07 s apart and overlap; the last one decays more slowly so that the run
      // ends on a ringing note.
      float env = std::min(1.0f, t / 0.004f) * std::exp(-t / (k == 3 ? 0.22f : 0.09f));
      float w = 2 * kPi * notes[k] * t * (1.0f + 0.004f * std::sin(2 * kPi * 30 * t));
      s.samples[first + i] += 0.5f * env * (std::sin(w) + 0.33f * std::sin(3 * w) + 0.2f * std::sin(5 * w));
    }
  }
  // A faint echo of the run, an octave up.
  Sound echo = s;
  for (float& v : echo.samples) v *= 0.3f;
  Mix(s, echo, 1.0f, SamplesFor(0.11f));
  // The delayed echo would last until 0.91 s. The length is set to 0.8 s before fading, so that
  // the fade falls on the end that is really heard.
  s.samples.resize(SamplesFor(0.8f));
  FadeOut(s, 0.15f);
  Normalise(s, 0.8f);
  return s;
}

Sound MakeRocketLaunch() {
  Sound s = Silence(1.5f);
  std::vector<float> noise = WhiteNoise(s.Length(), 401);
  std::vector<float> low = FilteredNoise(s.Length(), 402, Biquad::LowPass(250, 0.8f));
  Biquad band = Biquad::BandPass(400, 2.0f);
  for (size_t i = 0; i < s.Length(); ++i) {
    float t = Time(i);
    // The band climbs from 400 to 2600 Hz over 0.8 s. Moving it every 64 samples saves computing
    // new coefficients for each one, and the steps are small.
    if (i % 64 == 0) band.Retune(Biquad::BandPass(400 + 2200 * SmoothStep(0.0f, 0.8f, t), 2.0f));
    float whoosh = band.Process(noise[i]);
    float env = SmoothStep(0.0f, 0.06f, t) * std::exp(-t / 0.55f);
    float pop = t < 0.03f ? noise[i] * (1.0f - t / 0.03f) : 0.0f;
    s.samples[i] = 3.0f * whoosh * env + 0.8f * pop + 1.2f * low[i] * std::exp(-t / 0.4f);
  }
  FadeOut(s, 0.25f);
  Normalise(s, 0.85f);
  return s;
}

Sound MakeEngineIdle() {
  return EngineLoop(27.0f, 10, 0.9f, 0.35f, 500.0f, 0.0f, 0.0f, 501);
}

Sound MakeEngineDrive() {
  // A higher `rate`, brighter noise and a 12 Hz track clatter set this apart from the idle, which
  // has no clatter.
  return EngineLoop(45.0f, 16, 0.7f, 0.55f, 1400.0f, 12.0f, 0.5f, 601);
}

Sound MakePrepare() {
  Sound s = Silence(2.7f);
  BrassNote(s, 0.00f, 0.16f, 392.0f, 0.25f, 0);
  BrassNote(s, 0.20f, 0.16f, 523.3f, 0.25f, 0);
  BrassNote(s, 0.40f, 0.16f, 659.3f, 0.25f, 0);
  BrassNote(s, 0.60f, 1.2f, 784.0f, 0.28f, 0.006f);
  BrassNote(s, 0.60f, 1.2f, 392.0f, 0.14f, 0.004f);
  // A snare roll under the run and a cymbal on the held note.
  std::vector<float> snare = FilteredNoise(s.Length(), 701, Biquad::BandPass(1800, 0.9f));
  std::vector<float> cymbal = FilteredNoise(s.Length(), 702, Biquad::HighPass(5000, 0.7f));
  for (size_t i = 0; i < s.Length(); ++i) {
    float t = Time(i);
    if (t < 0.6f) {
      // The fractional part of `beat` restarts the decay 20 times a second, giving twelve strokes
      // before the held note at 0.6 s.
      float beat = t * 20.0f;
      s.samples[i] += 0.6f * snare[i] * std::exp(-(beat - std::floor(beat)) * 6.0f);
    }
    if (t >= 0.6f) s.samples[i] += 0.5f * cymbal[i] * std::exp(-(t - 0.6f) / 0.6f);
  }
  FadeOut(s, 0.5f);
  Normalise(s, 0.85f);
  return s;
}

Sound MakeGameOver() {
  Sound s = Silence(3.4f);
  SoftNote(s, 0.0f, 0.35f, 392.0f, 0.3f);
  SoftNote(s, 0.4f, 0.35f, 349.2f, 0.3f);
  SoftNote(s, 0.8f, 0.35f, 311.1f, 0.3f);
  SoftNote(s, 1.2f, 1.6f, 261.6f, 0.34f);
  // The same note an octave lower, half of 261.6 Hz, deepens the ending. With its release it lasts
  // until 3.2 s, inside the 3.4 s buffer.
  SoftNote(s, 1.2f, 1.6f, 130.8f, 0.22f);
  // A low drum under the last note.
  Sound drum = Silence(1.2f);
  Thump(drum, 80, 45, 0.1f, 0.35f, 0.6f);
  Mix(s, drum, 1.0f, SamplesFor(1.2f));
  s.samples.resize(SamplesFor(3.4f));
  FadeOut(s, 0.6f);
  Normalise(s, 0.85f);
  return s;
}

}  // namespace assets
