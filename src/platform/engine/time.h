#pragma once
// The engine's clocks. Game time is real time times the time scale; every
// wait, per-frame integration and delayed call runs on game time.

#include <cstdint>

namespace tq {

struct Time {
    // A frame never advances by more than this much real time.
    static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

    double timeScale = 1.0;
    float deltaTime = 0.f;          // game seconds of this frame
    float unscaledDeltaTime = 0.f;  // real seconds of this frame, clamped
    float smoothDeltaTime = 0.f;    // deltaTime smoothed over recent frames
    double time = 0.0;              // game seconds since start
    double unscaledTime = 0.0;      // real seconds since start (clamped frames)
    double timeSinceLevelLoad = 0.0;
    std::uint64_t frameCount = 0;

    // Advances one frame by realDt seconds (clamped to [0, kMaximumDeltaTime]).
    void advance(double realDt);
    void setTimeScale(double s) { timeScale = s < 0.0 ? 0.0 : s; }
};

}  // namespace tq
