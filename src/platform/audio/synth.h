#pragma once
// Small synthesis helpers for the game's own sounds (shots, calls, steps,
// clicks): mono float samples in [-1, 1] at a given rate, shaped and mixed,
// then turned into a clip with AudioClip::fromFloat.

#include <cstdint>
#include <vector>

namespace tq::audio::synth {

inline constexpr int kSampleRate = 44100;

enum class Wave { Sine, Square, Triangle, Saw };

using Samples = std::vector<float>;

// A steady tone. hz > 0, seconds >= 0.
Samples tone(float hz, float seconds, Wave wave = Wave::Sine, float amplitude = 0.5f,
             int rate = kSampleRate);
// A tone gliding from fromHz to toHz (exponentially, as the ear hears pitch).
Samples sweep(float fromHz, float toHz, float seconds, Wave wave = Wave::Sine,
              float amplitude = 0.5f, int rate = kSampleRate);
// White noise, the same for the same seed.
Samples noise(float seconds, std::uint64_t seed, float amplitude = 0.5f, int rate = kSampleRate);

// Attack, decay and release in seconds, sustain as a level in [0, 1]. The
// release ends the sound: it occupies the last `release` seconds.
struct Envelope {
    float attack = 0.005f;
    float decay = 0.05f;
    float sustain = 0.6f;
    float release = 0.1f;
};
void applyEnvelope(Samples& s, const Envelope& env, int rate = kSampleRate);
// Loudness falling by half every halfLife seconds (shots, impacts).
void applyDecay(Samples& s, float halfLife, int rate = kSampleRate);
// One-pole low-pass: takes the hiss out of noise for thuds and rumbles.
void lowPass(Samples& s, float cutoffHz, int rate = kSampleRate);

// A noise burst: noise, low-passed at cutoffHz, with a sharp attack and a
// decay of halfLife seconds.
Samples noiseBurst(float seconds, std::uint64_t seed, float cutoffHz, float halfLife,
                   float amplitude = 0.6f, int rate = kSampleRate);

// b added to a (times gain), the result as long as the longer.
Samples mix(const Samples& a, const Samples& b, float gainB = 1.f);
// b after a, with `gapSeconds` of silence between.
Samples concat(const Samples& a, const Samples& b, float gapSeconds = 0.f, int rate = kSampleRate);

}  // namespace tq::audio::synth
