#include <gtest/gtest.h>

#include "scheduler/time_functions.h"
#include "tests/common/test_support.h"
#include "utility/clock.h"

using namespace testing_support;
using scheduler::TimeFunctions;

namespace {

struct Zone : ::testing::TestWithParam<const char*> {
    void SetUp() override { setTimeZone(GetParam()); }
    void TearDown() override { setTimeZone("UTC"); }
};

// Runs a rule at "now", with the clock set there too (composed times take its daylight flag).
template <typename Rule>
std::int64_t at(std::int64_t now, Rule rule) {
    utility::ManualClock clock(now);
    utility::ScopedClock use(clock);
    return rule(now);
}

std::int64_t t(int y, int mo, int d, int h = 8, int mi = 0) { return localTime(y, mo, d, h, mi); }

}  // namespace

TEST_P(Zone, EveryRuleAnswersItsNextOccurrence) {
    const TimeFunctions tf;
    const std::array<bool, 7> monWed{false, true, false, true, false, false, false};
    struct Case {
        const char* what;
        std::int64_t now;
        std::function<std::int64_t(std::int64_t)> rule;
        std::int64_t expected;
    };
    const std::int64_t mon = t(2026, 12, 7);  // a Monday
    const Case cases[] = {
        {"daily every 2 days", t(2027, 3, 4, 9), [&](auto n) { return tf.NextDaily(t(2027, 3, 1), 2, n); }, t(2027, 3, 5)},
        {"daily across the spring change keeps the hour", t(2026, 3, 29, 7),
         [&](auto n) { return tf.NextDaily(t(2026, 3, 27), 1, n); }, t(2026, 3, 29)},
        {"daily from ten years back", t(2026, 12, 13, 9), [&](auto n) { return tf.NextDaily(t(2016, 12, 13), 1, n); },
         t(2026, 12, 14)},
        {"weekly right after the start's run", mon + 60, [&](auto n) { return tf.NextWeekly(mon, 1, monWed, n); },
         t(2026, 12, 14)},
        {"weekly after that Monday's run", t(2026, 12, 14, 8, 1), [&](auto n) { return tf.NextWeekly(mon, 1, monWed, n); },
         t(2026, 12, 16)},
        {"monthly day 31 in a 30-day month", t(2027, 5, 31, 8, 1),
         [&](auto n) { return tf.NextMonthlyDay(t(2027, 5, 31), 1, 31, n); }, t(2027, 6, 30)},
        {"monthly day 31 after June", t(2027, 6, 30, 8, 1),
         [&](auto n) { return tf.NextMonthlyDay(t(2027, 5, 31), 1, 31, n); }, t(2027, 7, 31)},
        {"monthly day 31 in February", t(2027, 1, 31, 8, 1),
         [&](auto n) { return tf.NextMonthlyDay(t(2027, 1, 31), 1, 31, n); }, t(2027, 2, 28)},
        {"monthly day 20 after the start", t(2027, 1, 5, 8, 1),
         [&](auto n) { return tf.NextMonthlyDay(t(2027, 1, 5), 1, 20, n); }, t(2027, 1, 20)},
        {"monthly day 20 after its run", t(2027, 1, 20, 8, 1),
         [&](auto n) { return tf.NextMonthlyDay(t(2027, 1, 5), 1, 20, n); }, t(2027, 2, 20)},
        {"monthly last weekday of a month ending on Sunday", t(2027, 1, 29, 8, 1),
         [&](auto n) { return tf.NextMonthlyNth(t(2027, 1, 29), 1, 4, 1, n); }, t(2027, 2, 26)},
        {"monthly second Tuesday after its run", t(2026, 12, 8, 8, 1),
         [&](auto n) { return tf.NextMonthlyNth(t(2026, 12, 8), 1, 1, 5, n); }, t(2027, 1, 12)},
        {"monthly last day", t(2027, 1, 31, 8, 1), [&](auto n) { return tf.NextMonthlyNth(t(2027, 1, 31), 1, 4, 0, n); },
         t(2027, 2, 28)},
        {"monthly last Friday every 2 months", t(2027, 1, 29, 8, 1),
         [&](auto n) { return tf.NextMonthlyNth(t(2027, 1, 29), 2, 4, 8, n); }, t(2027, 3, 26)},
        {"yearly 29 February in a common year", t(2028, 2, 29, 8, 1),
         [&](auto n) { return tf.NextYearlyDay(t(2028, 2, 29), 2, 29, n); }, t(2029, 2, 28)},
        {"yearly 29 February two years on", t(2029, 2, 28, 8, 1),
         [&](auto n) { return tf.NextYearlyDay(t(2028, 2, 29), 2, 29, n); }, t(2030, 2, 28)},
        {"yearly first Monday of September", t(2027, 9, 6, 8, 1),
         [&](auto n) { return tf.NextYearlyNth(t(2027, 9, 6), 0, 4, 9, n); }, t(2028, 9, 4)},
        {"yearly last weekend day of May", t(2027, 5, 30, 8, 1),
         [&](auto n) { return tf.NextYearlyNth(t(2027, 5, 30), 4, 2, 5, n); }, t(2028, 5, 28)},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.now, c.rule), c.expected) << c.what << " in " << GetParam();
}

TEST_P(Zone, AStartLaterThanNowIsTheAnswerForEveryRule) {
    const TimeFunctions tf;
    const std::int64_t now = t(2027, 1, 1);
    const std::int64_t start = t(2027, 1, 3, 13, 37);  // a Sunday, matching none of the rules below
    const std::array<bool, 7> friday{false, false, false, false, false, true, false};
    EXPECT_EQ(at(now, [&](auto n) { return tf.NextDaily(start, 5, n); }), start);
    EXPECT_EQ(at(now, [&](auto n) { return tf.NextWeekly(start, 1, friday, n); }), start);
    EXPECT_EQ(at(now, [&](auto n) { return tf.NextMonthlyDay(start, 1, 10, n); }), start);
    EXPECT_EQ(at(now, [&](auto n) { return tf.NextMonthlyNth(start, 1, 0, 1, n); }), start);
    EXPECT_EQ(at(now, [&](auto n) { return tf.NextYearlyDay(start, 6, 1, n); }), start);
    EXPECT_EQ(at(now, [&](auto n) { return tf.NextYearlyNth(start, 0, 3, 6, n); }), start);
}

TEST_P(Zone, CalendarHelpers) {
    const TimeFunctions tf;
    utility::ManualClock clock(t(2026, 12, 13));
    utility::ScopedClock use(clock);
    EXPECT_EQ(tf.DaysInMonth(2012, 2), 29);
    EXPECT_EQ(tf.DaysInMonth(2011, 2), 28);
    EXPECT_EQ(tf.DaysInMonth(2000, 2), 29);
    EXPECT_EQ(tf.DaysInMonth(2100, 2), 28);
    EXPECT_EQ(tf.DaysInMonth(2026, 4), 30);
    EXPECT_EQ(tf.DaysInMonth(2026, 13), 0);
    int month = 11, year = 2026;
    tf.AddMonths(3, month, year);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(year, 2027);
    EXPECT_EQ(TimeFunctions::LocalOf(tf.EndOfWeek(t(2026, 12, 7), 2, 1)).day, 26);
    // Composed with December's daylight flag, 31 April rolls over to 1 May an hour late
    // where May has summer time.
    const std::int64_t expected = std::string(GetParam()) == "UTC" ? t(2026, 5, 1, 8) : t(2026, 5, 1, 9);
    EXPECT_EQ(tf.ComposeTime(2026, 4, 31, 8, 0), expected);
}

INSTANTIATE_TEST_SUITE_P(TimeZones, Zone, ::testing::Values("UTC", "Europe/Berlin", "America/New_York"));
