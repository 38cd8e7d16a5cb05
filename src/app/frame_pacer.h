#pragma once
// Holds a windowed run to the player's frame-rate cap: after each frame it
// sleeps what is left of the frame's share of a second, so a 30 cap spends
// half the frames (and far less of the battery) that 60 does.

#include <chrono>

namespace tq::app {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    // Sleeps until 1/cap seconds after the last frame's mark; cap <= 0 does
    // not wait. A frame that ran late starts the count afresh.
    void wait(int cap);

  private:
    Clock::time_point next_{};
};

}  // namespace tq::app
