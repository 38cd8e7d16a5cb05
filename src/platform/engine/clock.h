#pragma once
// The local wall clock the game reads (daily rewards, reminders). Tests and
// scripts move it forward or back without touching the machine's clock.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>

namespace tq {

class LocalClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    TimePoint now() const {
        return fixed_ ? *fixed_ + offset_ : std::chrono::system_clock::now() + offset_;
    }
    // Broken-down local time of now().
    std::tm localNow() const;
    static std::tm toLocal(TimePoint t);

    // Moves are kept within kMaxOffsetHours of the real (or pinned) time, so
    // no sum of them overflows the clock's ticks.
    static constexpr double kMaxOffsetHours = 200.0 * 365.25 * 24.0;
    void advanceHours(double hours) {
        if (!std::isfinite(hours)) return;
        using Hours = std::chrono::duration<double, std::ratio<3600>>;
        const double total = std::clamp(std::chrono::duration_cast<Hours>(offset_).count() + hours,
                                        -kMaxOffsetHours, kMaxOffsetHours);
        offset_ = std::chrono::duration_cast<std::chrono::system_clock::duration>(Hours(total));
    }
    // Pins the clock (tests); later advances move the pinned moment.
    void pin(TimePoint t) {
        fixed_ = t;
        offset_ = {};
    }

  private:
    std::chrono::system_clock::duration offset_{};
    std::optional<TimePoint> fixed_;
};

}  // namespace tq
