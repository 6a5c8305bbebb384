#pragma once

#include <cstdint>

namespace scheduler::civil {

// Calendar arithmetic on day numbers (days since 1970-01-01 in the proleptic Gregorian
// calendar), free of any time zone.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);
// 0 = Sunday ... 6 = Saturday.
int weekdayOfDays(std::int64_t days);
bool isLeapYear(int year);
int daysInMonth(int year, int month);

}  // namespace scheduler::civil
