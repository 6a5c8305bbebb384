#include "scheduler/time_functions.h"

#include <ctime>

#include "scheduler/civil_days.h"

namespace scheduler {

namespace {

std::tm localFields(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm f{};
    ::localtime_r(&tt, &f);
    return f;
}

// What the local clock shows at t, counted as seconds since 1970 as if it were UTC.
std::int64_t wallClock(std::int64_t t) { return t + static_cast<std::int64_t>(localFields(t).tm_gmtoff); }

}  // namespace

bool TimeFunctions::Schedulable(std::int64_t t) {
    if (t < kEarliestSchedulable || t > kLatestSchedulable) return false;
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm f{};
    return ::localtime_r(&tt, &f) != nullptr;
}

TimeFunctions::Local TimeFunctions::LocalOf(std::int64_t t) {
    const std::tm f = localFields(t);
    return {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_wday + 1};
}

std::int64_t TimeFunctions::LocalDayOf(std::int64_t t) {
    const Local l = LocalOf(t);
    return civil::daysFromCivil(l.year, l.month, l.day);
}

bool TimeFunctions::IsKind(std::int64_t t, int kind) {
    const int w = LocalOf(t).weekday;
    switch (kind) {
        case 0: return true;
        case 1: return w >= 2 && w <= 6;
        case 2: return w == 1 || w == 7;
        default: return w == kind - 2;
    }
}

std::int64_t TimeFunctions::LocalMoment(std::int64_t dayNumber, int hour, int minute) {
    const std::int64_t wanted = dayNumber * kDay + hour * kHour + minute * 60;
    // The moments whose clock shows the wanted time: one on most days, two in the repeated
    // autumn hour, none in the spring gap. Every offset in force within a day of it is tried
    // (and mktime's own answer with daylight saving decided for the date); the earliest
    // moment that really shows the wanted time wins.
    bool found = false;
    std::int64_t best = 0;
    const auto consider = [&](std::int64_t t) {
        if (wallClock(t) == wanted && (!found || t < best)) {
            best = t;
            found = true;
        }
    };
    for (const std::int64_t probe : {wanted - kDay, wanted, wanted + kDay})
        consider(wanted - static_cast<std::int64_t>(localFields(probe).tm_gmtoff));
    int year = 0, month = 0, day = 0;
    civil::civilFromDays(dayNumber, year, month, day);
    std::tm f{};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_isdst = -1;
    consider(static_cast<std::int64_t>(std::mktime(&f)));
    if (found) return best;

    // The spring gap: the first moment whose clock is past the wanted time is the moment the
    // clock jumped. Offsets stay within a day, and the clock runs forward around a gap.
    std::int64_t low = wanted - 2 * kDay, high = wanted + 2 * kDay;
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        (wallClock(middle) > wanted ? high : low) = middle;
    }
    return high;
}

std::int64_t TimeFunctions::ComposeTime(int year, int month, int day, int hour, int minute) const {
    // Days past the month's end roll over, as the C library normalises them.
    return LocalMoment(civil::daysFromCivil(year, month, 1) + (day - 1), hour, minute);
}

int TimeFunctions::DaysInMonth(int year, int month) const { return civil::daysInMonth(year, month); }

void TimeFunctions::AddMonths(int m, int& month, int& year) const {
    // Same result as stepping one month at a time, without the steps.
    const long long index = static_cast<long long>(year) * 12 + (month - 1) + m;
    year = static_cast<int>(index / 12);
    month = static_cast<int>(index % 12) + 1;
}

}  // namespace scheduler
