/*
 * Breaks a time point into local calendar fields through localtime_r, which fills a caller-owned
 * struct.
 */
#include "platform/engine/clock.h"

namespace tq {

std::tm LocalClock::toLocal(TimePoint t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm out{};
    localtime_r(&tt, &out);
    return out;
}

std::tm LocalClock::localNow() const { return toLocal(now()); }

}  // namespace tq
