#include "app/frame_pacer.h"

#include <thread>

namespace tq::app {

void FramePacer::wait(int cap) {
    if (cap <= 0) return;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap));
    const Clock::time_point now = Clock::now();
    // Late by more than a frame: no catching up with a burst of short ones.
    if (next_ + period < now) next_ = now;
    next_ += period;
    std::this_thread::sleep_until(next_);
}

}  // namespace tq::app
