/*
 * Checks QUTILITY's time helpers: the list time format in different time zones, times past 32-bit
 * seconds, a replaceable clock and calendar conversions. Each test sets the time zone it needs and
 * restores UTC, and a ManualClock held by a ScopedClock fixes what now() returns.
 */
#include <gtest/gtest.h>

#include "tests/common/test_support.h"
#include "utility/clock.h"
#include "utility/qutility.h"

using namespace testing_support;
using utility::QUTILITY;

TEST(TimeFormatting, EnglishTwelveHourInLocalTime) {
    setTimeZone("UTC");
    const QUTILITY u;
    // 2019-03-05 14:07 UTC
    EXPECT_EQ(u.formatTime(1551794820, utility::kListTimeFormat), "Tue 03/05/2019 02:07 PM");
    EXPECT_EQ(u.formatTime(0, utility::kListTimeFormat), "Thu 01/01/1970 12:00 AM");
    setTimeZone("America/New_York");
    // New York is five hours behind UTC in early March, so 14:07 UTC becomes 09:07 AM.
    EXPECT_EQ(u.formatTime(1551794820, utility::kListTimeFormat), "Tue 03/05/2019 09:07 AM");
    setTimeZone("UTC");
}

TEST(TimeFormatting, FarFutureTimesDoNotWrap) {
    setTimeZone("UTC");
    const QUTILITY u;
    // 4102444800 is above the largest signed 32-bit count, 2147483647, so a 32-bit time would wrap
    // here.
    EXPECT_EQ(u.formatTime(4102444800LL, utility::kListTimeFormat), "Fri 01/01/2100 12:00 AM");
    EXPECT_EQ(u.yearOf(4102444800LL), 2100);
}

TEST(Clock, AManualClockReplacesTheSystemClockWhileInScope) {
    const QUTILITY u;
    {
        utility::ManualClock clock(1234567);
        utility::ScopedClock use(clock);
        EXPECT_EQ(u.now(), 1234567);
        EXPECT_EQ(u.nowText(), "1234567");
        clock.advance(10);
        EXPECT_EQ(u.now(), 1234577);
    }
    // Once the ScopedClock is gone, now() is back on the system clock.
    EXPECT_GT(u.now(), 1700000000);
}

TEST(CalendarTimes, FieldsDatesAndPickerValues) {
    setTimeZone("Europe/Berlin");
    const QUTILITY u;
    utility::ManualClock clock(localTime(2026, 12, 13, 15, 42, 37));
    utility::ScopedClock use(clock);
    // A * takes the field from the current time, and seconds are always 0. April 31 below rolls
    // over to May 1.
    EXPECT_EQ(u.timeFromFields("*,*,*,*,*"), localTime(2026, 12, 13, 15, 42, 0));
    EXPECT_EQ(u.timeFromFields("*,*,*,8,5"), localTime(2026, 12, 13, 8, 5, 0));
    EXPECT_EQ(u.timeFromFields("2026,4,31,8,0"), localTime(2026, 5, 1, 8, 0, 0) + 3600)
        << "the winter daylight-saving flag is kept";
    EXPECT_EQ(u.yearOf(clock.now()), 2026);
    EXPECT_EQ(u.monthOf(clock.now()), 12);
    EXPECT_EQ(u.dayOf(clock.now()), 13);
    // 25569 is the day count of 1970-01-01 from 1899-12-30; noon still gives a whole number, so
    // dateOf drops the time of day.
    EXPECT_DOUBLE_EQ(u.dateOf(localTime(1899 + 71, 1, 1, 12, 0)), 25569.0);
    const double summerDay = u.dateOf(localTime(2026, 7, 1, 0, 0));
    EXPECT_EQ(u.timeFromCalendar(summerDay, 9, 30), localTime(2026, 7, 1, 9, 30));
    setTimeZone("UTC");
}
