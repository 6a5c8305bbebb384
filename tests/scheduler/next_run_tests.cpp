#include <gtest/gtest.h>

#include "scheduler/time_functions.h"
#include "tests/common/test_support.h"
#include "utility/clock.h"

using namespace testing_support;
using scheduler::TimeFunctions;
using scheduler::kDay;
using scheduler::kWeek;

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
    // The date's own daylight saving decides: 31 April rolls over to 1 May at 08:00.
    EXPECT_EQ(tf.ComposeTime(2026, 4, 31, 8, 0), t(2026, 5, 1, 8));
}

INSTANTIATE_TEST_SUITE_P(TimeZones, Zone, ::testing::Values("UTC", "Europe/Berlin", "America/New_York"));

namespace {

std::int64_t utc(int y, int mo, int d, int h, int mi) {
    std::tm f{};
    f.tm_year = y - 1900;
    f.tm_mon = mo - 1;
    f.tm_mday = d;
    f.tm_hour = h;
    f.tm_min = mi;
    return static_cast<std::int64_t>(::timegm(&f));
}

// One daylight-saving change: its local date (always a Sunday here), which Sunday of its month
// it is, a local time inside the spring gap or the repeated autumn hour, and the moment the
// rules must name for that time on that date.
struct Change {
    const char* zone;
    int y, mo, d;
    int which;  // occurrence of that Sunday in its month: 0 first ... 4 last
    int h, mi;  // local time inside the gap or the repeated hour
    std::int64_t moment;  // spring: the first moment after the gap; autumn: the earlier moment
};

const Change kChanges[] = {
    {"Europe/Berlin", 2027, 3, 28, 4, 2, 30, utc(2027, 3, 28, 1, 0)},
    {"Europe/Berlin", 2027, 10, 31, 4, 2, 30, utc(2027, 10, 31, 0, 30)},
    {"America/New_York", 2027, 3, 14, 1, 2, 30, utc(2027, 3, 14, 7, 0)},
    {"America/New_York", 2027, 11, 7, 0, 1, 30, utc(2027, 11, 7, 5, 30)},
    {"Australia/Lord_Howe", 2027, 10, 3, 0, 2, 15, utc(2027, 10, 2, 15, 30)},
    {"Australia/Lord_Howe", 2027, 4, 4, 0, 1, 45, utc(2027, 4, 3, 14, 45)},
};

}  // namespace

// "start + a few seconds" on both sides of each change: every rule keeps the start's local
// time of day, never answers a time that is not later than now, and runs a time of the
// repeated hour once and a time of the gap just after it.
TEST(NextRunAcrossDaylightSaving, EveryRuleKeepsTheStartsTimeOfDay) {
    const TimeFunctions tf;
    const std::array<bool, 7> sunday{true, false, false, false, false, false, false};
    for (const Change& c : kChanges) {
        setTimeZone(c.zone);
        const std::string where = std::string(c.zone) + " " + std::to_string(c.mo) + "/" + std::to_string(c.d);
        const std::int64_t day = t(c.y, c.mo, c.d);                // 08:00 on the change's date
        const std::int64_t winter = t(c.y - 1, c.mo < 7 ? 1 : 7, 10);  // created in the other season
        struct Case {
            const char* rule;
            std::int64_t now;
            std::function<std::int64_t(std::int64_t)> next;
            std::int64_t expected;
        };
        const int prevMonth = c.mo == 1 ? 12 : c.mo - 1;
        const Case cases[] = {
            {"daily, the morning before", t(c.y, c.mo, c.d - 1) + 5, [&](auto n) { return tf.NextDaily(winter, 1, n); }, day},
            {"daily, the morning of the change", day + 5, [&](auto n) { return tf.NextDaily(winter, 1, n); },
             t(c.y, c.mo, c.d + 1)},
            {"daily every 3 days across it", t(c.y, c.mo, c.d - 2) + 5,
             [&](auto n) { return tf.NextDaily(t(c.y - 1, c.mo, c.d), 3, n); }, t(c.y, c.mo, c.d + 1)},
            {"weekly on Sunday, a week before", t(c.y, c.mo, c.d - 7) + 5, [&](auto n) { return tf.NextWeekly(winter, 1, sunday, n); },
             day},
            {"weekly on Sunday, after the change's run", day + 5,
             [&](auto n) { return tf.NextWeekly(winter, 1, sunday, n); }, t(c.y, c.mo, c.d + 7)},
            {"monthly on its day", t(c.y, prevMonth, c.d) + 5, [&](auto n) { return tf.NextMonthlyDay(winter, 1, c.d, n); },
             day},
            {"monthly on that Sunday", day - 20 * kDay,
             [&](auto n) { return tf.NextMonthlyNth(winter, 1, c.which, 3, n); }, day},
            {"yearly on its date", t(c.y - 1, c.mo, c.d) + 5, [&](auto n) { return tf.NextYearlyDay(winter, c.mo, c.d, n); },
             day},
            {"yearly on that Sunday", day - 40 * kDay, [&](auto n) { return tf.NextYearlyNth(winter, c.which, 3, c.mo, n); },
             day},
            {"a time in the gap or the repeated hour, the day before",
             t(c.y, c.mo, c.d - 1, c.h, c.mi) + 5, [&](auto n) { return tf.NextDaily(t(c.y, 1, 1, c.h, c.mi) - 400 * kDay, 1, n); },
             c.moment},
            {"that time runs once on the change's date", c.moment + 5,
             [&](auto n) { return tf.NextDaily(t(c.y, 1, 1, c.h, c.mi) - 400 * kDay, 1, n); }, t(c.y, c.mo, c.d + 1, c.h, c.mi)},
        };
        for (const Case& k : cases) {
            const std::int64_t next = at(k.now, k.next);
            EXPECT_EQ(next, k.expected) << k.rule << " in " << where;
            EXPECT_GT(next, k.now) << k.rule << " in " << where;
        }
    }
    setTimeZone("UTC");
}

// The daemon's summer morning: a daily 08:00 job made in January, computed at 08:00:05 in July,
// once a second for a minute, always answers tomorrow 08:00.
TEST(NextRunAcrossDaylightSaving, ASummerMorningStartsAWinterJobOnce) {
    setTimeZone("Europe/Berlin");
    const TimeFunctions tf;
    const std::int64_t january = t(2027, 1, 10);
    for (int s = 0; s < 60; ++s)
        EXPECT_EQ(at(t(2027, 7, 14) + s, [&](auto n) { return tf.NextDaily(january, 1, n); }), t(2027, 7, 15));
    setTimeZone("UTC");
}
