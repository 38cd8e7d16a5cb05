/*
 * Builds sound effects as plain float buffers. The generators size a buffer from a duration
 * through frameCount and fill it; the shapers then change a buffer in place, and noiseBurst chains
 * both kinds in a fixed order. A buffer doesn't carry its rate, so every call that works on one
 * sound must be given the same rate. No step clamps the samples, so mixing loud inputs can leave
 * [-1, 1].
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tq::audio::synth {

namespace {

// Rounds to the nearest frame: 0.01 s at 44100 gives 441. Zero, negative and NaN durations all
// fail the comparison and give an empty buffer.
std::size_t frameCount(float seconds, int rate) {
    return seconds > 0.f ? static_cast<std::size_t>(std::lround(seconds * static_cast<float>(rate)))
                         : 0;
}

// Wave value at phase in cycles [0, 1).
float waveAt(Wave w, double phase) {
    switch (w) {
        case Wave::Sine:
            return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        case Wave::Square:
            return phase < 0.5 ? 1.f : -1.f;
        case Wave::Triangle:
            return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Wave::Saw:
            return static_cast<float>(2.0 * phase - 1.0);
    }
    return 0.f;
}

Samples oscillate(float fromHz, float toHz, float seconds, Wave wave, float amplitude, int rate) {
    Samples s(frameCount(seconds, rate));
    double phase = 0.0;
    const double n = static_cast<double>(s.size());
    // Without two positive ends there is no ratio to glide by, so 1 holds the pitch at fromHz.
    const double ratio = fromHz > 0.f && toHz > 0.f ? static_cast<double>(toHz) / fromHz : 1.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = amplitude * waveAt(wave, phase);
        // Equal times multiply the pitch equally: from 400 to 100 Hz the ratio is 0.25, and
        // halfway 0.25^0.5 = 0.5 gives 200 Hz.
        const double hz = fromHz * std::pow(ratio, static_cast<double>(i) / n);
        // Summing small steps keeps the wave continuous while hz changes; the floor below returns
        // phase to the [0, 1) that waveAt expects.
        phase += hz / rate;
        phase -= std::floor(phase);
    }
    return s;
}

}  // namespace

Samples tone(float hz, float seconds, Wave wave, float amplitude, int rate) {
    return oscillate(hz, hz, seconds, wave, amplitude, rate);
}

Samples sweep(float fromHz, float toHz, float seconds, Wave wave, float amplitude, int rate) {
    return oscillate(fromHz, toHz, seconds, wave, amplitude, rate);
}

Samples noise(float seconds, std::uint64_t seed, float amplitude, int rate) {
    Samples s(frameCount(seconds, rate));
    // splitmix64: small, fast and the same everywhere.
    std::uint64_t x = seed;
    for (float& v : s) {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        // The top 24 bits fit a float exactly. Divided by 2^23 they span [0, 2), so the result
        // lies in [-1, 1) before scaling.
        v = amplitude * (static_cast<float>(z >> 40) / static_cast<float>(1u << 23) - 1.f);
    }
    return s;
}

void applyEnvelope(Samples& s, const Envelope& env, int rate) {
    const std::size_t a = frameCount(env.attack, rate);
    const std::size_t d = frameCount(env.decay, rate);
    // Capped at the buffer's length, or the unsigned subtraction below would wrap.
    const std::size_t r = std::min(frameCount(env.release, rate), s.size());
    const std::size_t releaseStart = s.size() - r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const float t = static_cast<float>(i);
        float g;
        // A stage of zero frames is never entered, so neither division can be by zero.
        if (i < a)
            g = t / static_cast<float>(a);
        else if (i < a + d)
            g = 1.f - (1.f - env.sustain) * (t - static_cast<float>(a)) / static_cast<float>(d);
        else
            g = env.sustain;
        // The release fades from wherever the envelope stands to silence.
        if (r > 0 && i >= releaseStart)
            g *= 1.f - (t - static_cast<float>(releaseStart)) / static_cast<float>(r);
        s[i] *= g;
    }
}

void applyDecay(Samples& s, float halfLife, int rate) {
    if (halfLife <= 0.f) return;
    // The factor for one sample: with halfLife 0.1 at 44100, 4410 multiplications bring g to 0.5.
    const float k = std::exp2(-1.f / (halfLife * static_cast<float>(rate)));
    float g = 1.f;
    for (float& v : s) {
        v *= g;
        g *= k;
    }
}

void lowPass(Samples& s, float cutoffHz, int rate) {
    if (cutoffHz <= 0.f) return;
    const float dt = 1.f / static_cast<float>(rate);
    const float rc = 1.f / (2.f * std::numbers::pi_v<float> * cutoffHz);
    // Lies between 0 and 1, and a higher cutoff brings it nearer 1, where y follows the input
    // closely. 1000 Hz at 44100 gives about 0.125.
    const float alpha = dt / (rc + dt);
    float y = 0.f;
    for (float& v : s) {
        y += alpha * (v - y);
        v = y;
    }
}

Samples noiseBurst(float seconds, std::uint64_t seed, float cutoffHz, float halfLife,
                   float amplitude, int rate) {
    Samples s = noise(seconds, seed, 1.f, rate);
    lowPass(s, cutoffHz, rate);
    // The filter takes level away; bring the peak back to `amplitude`.
    float peak = 0.f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // An empty or silent buffer has no peak to divide by.
    if (peak > 0.f)
        for (float& v : s) v *= amplitude / peak;
    // Shaping comes after the peak is restored, otherwise the rescaling would undo part of the
    // fade. Short bursts release over half their length: 0.03 s gives 0.015 s.
    applyEnvelope(s, {0.002f, 0.f, 1.f, std::min(0.02f, seconds * 0.5f)}, rate);
    applyDecay(s, halfLife, rate);
    return s;
}

Samples mix(const Samples& a, const Samples& b, float gainB) {
    Samples out(std::max(a.size(), b.size()), 0.f);
    std::copy(a.begin(), a.end(), out.begin());
    for (std::size_t i = 0; i < b.size(); ++i) out[i] += gainB * b[i];
    return out;
}

Samples concat(const Samples& a, const Samples& b, float gapSeconds, int rate) {
    Samples out(a);
    out.resize(a.size() + frameCount(gapSeconds, rate), 0.f);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace tq::audio::synth
