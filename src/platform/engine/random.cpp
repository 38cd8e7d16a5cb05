/*
 * Turns one 64-bit seed into four 32-bit state words and draws from them. Floats and whole numbers
 * all go through nextU32, so each draw moves the same state and the order of calls decides the
 * results.
 */
#include "platform/engine/random.h"

#include <utility>

namespace tq {

namespace {
std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint32_t rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::setSeed(std::uint64_t seed) {
    std::uint64_t a = splitmix64(seed), b = splitmix64(seed);
    s_[0] = static_cast<std::uint32_t>(a);
    s_[1] = static_cast<std::uint32_t>(a >> 32);
    s_[2] = static_cast<std::uint32_t>(b);
    s_[3] = static_cast<std::uint32_t>(b >> 32);
    // An all-zero state would yield zeros forever, as the step only shifts, rotates and xors.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) s_[0] = 1;
}

std::uint32_t Random::nextU32() {
    std::uint32_t result = rotl(s_[1] * 5, 7) * 9;
    std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

float Random::value() {
    // 24 bits over [0, 2^24 - 1] so that 1.0 itself can come up.
    return static_cast<float>(nextU32() >> 8) / 16777215.f;
}

float Random::range(float a, float b) { return a + (b - a) * value(); }

int Random::range(int a, int b) {
    if (a > b) std::swap(a, b);
    // Widened to 64 bits because the full int range spans 2^32 values.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
    // Rejection sampling removes modulo bias.
    std::uint64_t limit = (0x100000000ULL / span) * span;
    std::uint64_t r;
    // For 1 to 6 the limit is 4294967292, so the top four draws are repeated; one call may
    // therefore use several draws.
    do {
        r = nextU32();
    } while (r >= limit);
    return static_cast<int>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(r % span));
}

}  // namespace tq
