#pragma once
// The daily-reward date as stored: "3/14/2023 3:50:00 PM" (month, day and
// hour without leading zeros, four-digit year, 12-hour clock). Written and
// read by hand so that the process locale never changes it.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/clock.h"

namespace tq::frontend {

// Broken-down local time -> "M/D/YYYY h:mm:ss AM|PM".
std::string formatDateText(const std::tm& local);
// The text's fields, or nothing when it is not exactly that form (month
// 1-12, a day the month has, year 1000-9999, hour 1-12, minutes and seconds
// 00-59). Never reads past `text`.
std::optional<std::tm> parseDateText(std::string_view text);
// Seconds since 1970 of the local moment a date text names (the time zone's
// rules applied).
std::optional<std::time_t> readDateSeconds(std::string_view text);
// The same as a clock reading; nothing when the clock cannot represent it
// (the system clock counts nanoseconds: about 1678 to 2262).
std::optional<LocalClock::TimePoint> readDateText(std::string_view text);

}  // namespace tq::frontend
