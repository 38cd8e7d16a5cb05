#pragma once
// Seedable random source (xoshiro128**): the same seed gives the same draws
// on every platform, so headless runs are reproducible.

#include <cstdint>

namespace tq {

class Random {
  public:
    explicit Random(std::uint64_t seed = 0x5eed) { setSeed(seed); }
    void setSeed(std::uint64_t seed);
    std::uint32_t nextU32();
    // Uniform float in [0, 1].
    float value();
    // Uniform float in [a, b] (either order).
    float range(float a, float b);
    // Uniform whole number in [a, b], both ends included (either order).
    int range(int a, int b);

  private:
    std::uint32_t s_[4];
};

}  // namespace tq
