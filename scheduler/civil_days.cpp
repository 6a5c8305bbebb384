/*
 * Converts between calendar dates and day numbers counted from 1970-01-01, gives the weekday of a
 * day number, and gives the month lengths that the next-run rules clamp days to.
 */
#include "scheduler/civil_days.h"

namespace scheduler::civil {

// The well-known era-based conversion: exact for every date, no loops, no time zone.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
    // Counting years from March puts the leap day last. For example, 1970-01-01 gives year 1969,
    // era 4, yearOfEra 369 and dayOfYear 306, so dayOfEra is 135080 and the result is 584388 +
    // 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    // Subtracting 399 makes the division round down for negative years, so an era always starts on
    // a multiple of 400.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    // Same round-down division for day numbers before the era base.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Day 0 was a Thursday, hence the +4. The second modulo keeps negative days in 0..6: day -1 gives
// 3, Wednesday.
int weekdayOfDays(std::int64_t days) { return static_cast<int>(((days + 4) % 7 + 7) % 7); }

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
        case 4: case 6: case 9: case 11: return 30;
        case 2: return isLeapYear(year) ? 29 : 28;
        // A month outside 1 to 12 gives 0 days.
        default: return 0;
    }
}

}  // namespace scheduler::civil
