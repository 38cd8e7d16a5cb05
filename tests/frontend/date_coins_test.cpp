// The stored date text and the coin sums: exact form, bad input, locales,
// and saturation at the 32-bit limits.
#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <locale>

#include "frontend/date_text.h"
#include "platform/engine/store.h"
#include "progress/coins.h"

namespace tq {
namespace {

// std::tm counts years from 1900 and months from 0, so March 2023 is stored as 123 and 2. The
// weekday, day of the year and daylight saving flag stay zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

struct FormatCase {
    const char* name;
    std::tm time;
    const char* text;
};

class DateText : public ::testing::TestWithParam<FormatCase> {};

// The parsed time is compared by writing it out again, so only the fields that reach the text
// count, not the weekday or the other extras of std::tm.
TEST_P(DateText, WritesAndReadsTheStoredForm) {
    EXPECT_EQ(frontend::formatDateText(GetParam().time), GetParam().text);
    auto back = frontend::parseDateText(GetParam().text);
    ASSERT_TRUE(back);
    EXPECT_EQ(frontend::formatDateText(*back), GetParam().text);
}

// Hour 0 is written as 12 AM, 12 as 12 PM and 15 as 3 PM. Month, day and hour take no leading
// zero; minutes and seconds take two digits.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateText,
    ::testing::Values(FormatCase{"seed", at(2023, 3, 14, 15, 50, 0), "3/14/2023 3:50:00 PM"},
                      FormatCase{"midnight", at(2024, 1, 1, 0, 0, 5), "1/1/2024 12:00:05 AM"},
                      FormatCase{"noon", at(2024, 12, 31, 12, 7, 59), "12/31/2024 12:07:59 PM"},
                      FormatCase{"morning", at(2026, 7, 4, 9, 30, 1), "7/4/2026 9:30:01 AM"},
                      FormatCase{"leapDay", at(2024, 2, 29, 23, 59, 59),
                                 "2/29/2024 11:59:59 PM"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DateText, RefusesAnythingButTheExactForm) {
    // Near misses count as bad: a space at either end, a one-digit minute, a small pm. The day
    // must exist in that year, so 2/29/2023 fails while 2/29/2024 is read above.
    const char* bad[] = {"",
                         "3/14/2023",
                         "3/14/2023 3:50:00",
                         "3/14/2023 3:50:00 PM ",
                         " 3/14/2023 3:50:00 PM",
                         "13/14/2023 3:50:00 PM",
                         "0/14/2023 3:50:00 PM",
                         "2/30/2023 3:50:00 PM",
                         "2/29/2023 3:50:00 PM",
                         "3/14/23 3:50:00 PM",
                         "3/14/20233 3:50:00 PM",
                         "3/14/2023 13:50:00 PM",
                         "3/14/2023 0:50:00 AM",
                         "3/14/2023 3:5:00 PM",
                         "3/14/2023 3:60:00 PM",
                         "3/14/2023 3:50:00 pm",
                         "3/14/2023 3:50:00 XM",
                         "2023-03-14T15:50:00",
                         "14.03.2023 15:50:00",
                         "\xff\xfe/14/2023 3:50:00 PM"};
    for (const char* s : bad) EXPECT_FALSE(frontend::parseDateText(s)) << s;
    // The text has 20 characters; a length of 21 takes in the null after PM, which a plain C
    // string would have cut off.
    EXPECT_FALSE(frontend::parseDateText(std::string_view("3/14/2023 3:50:00 PM\0", 21)));
}

// Whichever of these locales the machine has, nothing changes.
TEST(DateText, ProcessLocaleChangesNothing) {
    const std::tm t = at(2023, 3, 14, 15, 50, 0);
    int tried = 0;
    for (const char* name : {"de_DE.UTF-8", "tr_TR.UTF-8", "de_DE", "tr_TR", "C.UTF-8"}) {
        if (!std::setlocale(LC_ALL, name)) continue;
        ++tried;
        // The C++ library may refuse a name that setlocale took; the C locale is still switched
        // then, so the checks go on.
        try {
            std::locale::global(std::locale(name));
        } catch (const std::exception&) {
        }
        EXPECT_EQ(frontend::formatDateText(t), "3/14/2023 3:50:00 PM") << name;
        EXPECT_TRUE(frontend::parseDateText("3/14/2023 3:50:00 PM")) << name;
        EXPECT_TRUE(frontend::parseDateText("11/1/2025 10:00:00 AM")) << name;
    }
    // Both locales belong to the whole process, so they are put back for later tests. The checks
    // in the loop are EXPECT, which do not return early and skip this.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    EXPECT_GE(tried, 1);  // C.UTF-8 at least
}

TEST(DateText, ReadsTheMomentInLocalTime) {
    auto moment = frontend::readDateText("3/14/2023 3:50:00 PM");
    ASSERT_TRUE(moment);
    EXPECT_EQ(frontend::formatDateText(LocalClock::toLocal(*moment)), "3/14/2023 3:50:00 PM");
}

TEST(Coins, SumsSaturateAtTheLimits) {
    EXPECT_EQ(progress::saturatingAdd(1, 2), 3);
    EXPECT_EQ(progress::saturatingAdd(INT32_MAX - 100, 500), INT32_MAX);
    EXPECT_EQ(progress::saturatingAdd(INT32_MIN + 1, -5), INT32_MIN);
    EXPECT_EQ(progress::saturatingAdd(0, INT64_MAX), INT32_MAX);
    // This sum would overflow even 64 bits, so the limit cannot be applied after a plain 64-bit
    // add.
    EXPECT_EQ(progress::saturatingAdd(-1, INT64_MIN), INT32_MIN);
}

TEST(Coins, AddingToAHugeBalanceStopsAtTheMaximum) {
    MemoryStore store;
    store.setInt("Coins", 2147483600);
    // 2147483600 + 500 is 453 over the maximum. The second call starts from the maximum and must
    // stay there.
    EXPECT_EQ(progress::addCoins(store, 500), INT32_MAX);
    EXPECT_EQ(store.getInt("Coins"), INT32_MAX);
    EXPECT_EQ(progress::addCoins(store, 700), INT32_MAX);
}

TEST(Coins, APaymentNeverLeavesLessThanNothing) {
    EXPECT_EQ(progress::balanceAfter(2000, 2000), 0);
    EXPECT_EQ(progress::balanceAfter(5000, 2000), 3000);
    EXPECT_EQ(progress::balanceAfter(100, 2000), 0);
    // INT32_MIN - 4000 does not fit 32 bits; wrapped round, it would be a large positive balance
    // instead of 0.
    EXPECT_EQ(progress::balanceAfter(INT32_MIN, 4000), 0);
}

TEST(Coins, CountersSaturate) {
    MemoryStore store;
    store.setInt("BonusDay", INT32_MAX);
    EXPECT_EQ(progress::increment(store, progress::kBonusDay), INT32_MAX);
    // Not set in this store before, so it counts from zero.
    EXPECT_EQ(progress::increment(store, progress::kBonusTaken), 1);
}

}  // namespace
}  // namespace tq

namespace tq {
namespace {
// Far years read as seconds; the nanosecond clock refuses what it cannot hold.
TEST(DateText, FarYearsNeverOverflowTheClock) {
    EXPECT_TRUE(frontend::readDateSeconds("3/14/2823 3:50:00 PM"));
    // Signed 64-bit nanoseconds reach about 292 years either side of 1970, roughly 1677 to 2262,
    // so the years 2823 and 1000 both fall outside.
    EXPECT_FALSE(frontend::readDateText("3/14/2823 3:50:00 PM"));
    EXPECT_FALSE(frontend::readDateText("1/1/1000 12:00:00 AM"));
    EXPECT_TRUE(frontend::readDateText("3/14/2023 3:50:00 PM"));
}
}  // namespace
}  // namespace tq
