/*
 * Converts between stored times (std::time_t seconds) and local calendar fields, formatted text
 * and date-picker day counts. localFields breaks a time into local fields and mktime rebuilds one,
 * deciding daylight saving; the civil-date helpers map picker days to dates. Fields not given to
 * timeFromFields are taken from now(), which reads currentClock().
 */
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <locale.h>

#include "utility/clock.h"
#include "utility/qutility.h"

namespace utility {

namespace {

// False when localtime_r cannot convert the value; the callers then answer empty text or 0.
bool localFields(std::int64_t time, std::tm& out) {
    const std::time_t t = static_cast<std::time_t>(time);
    return ::localtime_r(&t, &out) != nullptr;
}

// Formatting always speaks English, whatever locale the front end has set for itself.
locale_t englishLocale() {
    // Created once on first use and kept for the whole process.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March so the leap day falls last: 1970-01-01 gives y 1969, doy 306, doe
    // 135080, and 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: z 0 gives 1970-01-01.
void civilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// 1899-12-30 lies 25569 days before 1970-01-01.
constexpr std::int64_t kPickerEpochOffset = 25569;

}  // namespace

std::int64_t QUTILITY::now() const { return currentClock().now(); }

std::string QUTILITY::nowText() const { return u64ToText(static_cast<std::uint64_t>(now())); }

std::string QUTILITY::formatTime(std::int64_t time, const std::string& format) const {
    std::tm fields{};
    if (!localFields(time, fields)) return {};
    // strftime_l returns 0 when the result does not fit, so an overlong format gives an empty
    // string; kListTimeFormat needs 23 bytes.
    char buffer[30];
    const std::size_t n = ::strftime_l(buffer, sizeof buffer, format.c_str(), &fields, englishLocale());
    return std::string(buffer, n);
}

int QUTILITY::yearOf(std::int64_t time) const {
    std::tm f{};
    return localFields(time, f) ? f.tm_year + 1900 : 0;
}

int QUTILITY::monthOf(std::int64_t time) const {
    std::tm f{};
    return localFields(time, f) ? f.tm_mon + 1 : 0;
}

int QUTILITY::dayOf(std::int64_t time) const {
    std::tm f{};
    return localFields(time, f) ? f.tm_mday : 0;
}

// Uses only the local date, so the result is whole: any time on 1970-01-01 gives 0 + 25569 =
// 25569.0.
double QUTILITY::dateOf(std::int64_t time) const {
    return static_cast<double>(daysFromCivil(yearOf(time), static_cast<unsigned>(monthOf(time)),
                                             static_cast<unsigned>(dayOf(time))) +
                               kPickerEpochOffset);
}

std::int64_t QUTILITY::timeFromCalendar(double date, int hour, int minute) const {
    int y = 0, m = 0, d = 0;
    // The cast truncates toward zero, dropping a time of day held in the fraction.
    civilFromDays(static_cast<std::int64_t>(date) - kPickerEpochOffset, y, m, d);
    std::tm f{};
    localFields(now(), f);
    f.tm_year = y - 1900;
    f.tm_mon = m - 1;
    f.tm_mday = d;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = 0;
    // With -1, mktime decides daylight saving for the target date rather than today, and
    // normalises out-of-range values: minute 75 becomes the next hour and 15.
    f.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&f));
}

std::int64_t QUTILITY::timeFromFields(const std::string& text) const {
    std::tm f{};
    // Starts from the current local fields so each "*" keeps the value of now: "*,*,*,9,30" is
    // today at 9:30.
    localFields(now(), f);
    int* parts[] = {&f.tm_year, &f.tm_mon, &f.tm_mday, &f.tm_hour, &f.tm_min};
    // Fields come as a full year and a month from 1, while struct tm counts years from 1900 and
    // months from 0.
    const int offsets[] = {-1900, -1, 0, 0, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string field = getFields(text, ",", i + 1);
        if (field == "*") continue;
        *parts[i] = static_cast<int>(textToInt64(field)) + offsets[i];
    }
    f.tm_sec = 0;  // the daylight-saving flag stays that of the current moment
    return static_cast<std::int64_t>(std::mktime(&f));
}

}  // namespace utility
