/*
 * Converts between broken-down local time and the stored date text, handling the digits by hand.
 * Reading goes in layers: parseDateText checks form and ranges, readDateSeconds has mktime apply
 * the local zone, and readDateText narrows the result to what the system clock can hold. Each
 * layer answers bad input with an empty optional, which the next one passes on.
 */
#include "frontend/date_text.h"

namespace tq::frontend {

namespace {

// The remainders give the lowest digit first, so the buffer is filled backwards and emptied from
// its end; 5 with minDigits 2 gives "05". A negative value prints as 0.
void appendNumber(std::string& out, int value, int minDigits) {
    char digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 11);
    for (int i = n; i < minDigits; ++i) out += '0';
    while (n > 0) out += digits[--n];
}

// Reads 1..maxDigits ASCII digits (exactly `digits` when exact) at `pos`.
bool readNumber(std::string_view s, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    int n = 0;
    int v = 0;
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    if (n < minDigits) return false;
    // A digit still waiting means the number is too long: "123/" fails as a month instead of being
    // read as 12.
    if (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') return false;  // too many digits
    out = v;
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must already be known to lie in 1 to 12.
int daysIn(int month, int year) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string formatDateText(const std::tm& t) {
    std::string out;
    appendNumber(out, t.tm_mon + 1, 1);
    out += '/';
    appendNumber(out, t.tm_mday, 1);
    out += '/';
    appendNumber(out, t.tm_year + 1900, 4);
    out += ' ';
    // Hours 0 and 12 both print as 12, and 15 prints as 3.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    appendNumber(out, hour12, 1);
    out += ':';
    appendNumber(out, t.tm_min, 2);
    out += ':';
    appendNumber(out, t.tm_sec, 2);
    out += t.tm_hour < 12 ? " AM" : " PM";
    return out;
}

std::optional<std::tm> parseDateText(std::string_view s) {
    std::size_t pos = 0;
    int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(s, pos, 1, 2, month) || !expect(s, pos, '/')) return std::nullopt;
    if (!readNumber(s, pos, 1, 2, day) || !expect(s, pos, '/')) return std::nullopt;
    if (!readNumber(s, pos, 4, 4, year) || !expect(s, pos, ' ')) return std::nullopt;
    if (!readNumber(s, pos, 1, 2, hour) || !expect(s, pos, ':')) return std::nullopt;
    if (!readNumber(s, pos, 2, 2, minute) || !expect(s, pos, ':')) return std::nullopt;
    if (!readNumber(s, pos, 2, 2, second) || !expect(s, pos, ' ')) return std::nullopt;
    // Exactly two characters must remain, which keeps both reads inside the text and rejects
    // anything trailing.
    if (s.size() - pos != 2 || s[pos + 1] != 'M' || (s[pos] != 'A' && s[pos] != 'P'))
        return std::nullopt;
    const bool pm = s[pos] == 'P';
    if (month < 1 || month > 12 || year < 1000 || hour < 1 || hour > 12 || minute > 59 ||
        second > 59)
        return std::nullopt;
    if (day < 1 || day > daysIn(month, year)) return std::nullopt;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    // The remainder turns 12 into 0 before the afternoon is added: 12 AM gives 0, 12 PM gives 12,
    // 3 PM gives 15.
    t.tm_hour = hour % 12 + (pm ? 12 : 0);
    t.tm_min = minute;
    t.tm_sec = second;
    // A negative flag leaves it to mktime to decide whether daylight saving applies.
    t.tm_isdst = -1;
    return t;
}

std::optional<std::time_t> readDateSeconds(std::string_view text) {
    std::optional<std::tm> t = parseDateText(text);
    if (!t) return std::nullopt;
    const std::time_t tt = std::mktime(&*t);
    if (tt == static_cast<std::time_t>(-1)) return std::nullopt;
    return tt;
}

std::optional<LocalClock::TimePoint> readDateText(std::string_view text) {
    const std::optional<std::time_t> tt = readDateSeconds(text);
    using Clock = std::chrono::system_clock;
    // One second short of the clock's maximum, so that turning seconds into finer ticks cannot
    // overflow.
    const auto limit =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count() - 1;
    if (!tt || *tt > limit || *tt < -limit) return std::nullopt;
    return Clock::from_time_t(*tt);
}

}  // namespace tq::frontend
