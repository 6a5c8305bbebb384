#include "scheduler/time_functions.h"

#include <ctime>

#include "utility/qutility.h"

namespace scheduler {

TimeFunctions::Local TimeFunctions::LocalOf(std::int64_t t) {
    const std::time_t tt = static_cast<std::time_t>(t);
    std::tm f{};
    ::localtime_r(&tt, &f);
    return {f.tm_year + 1900, f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_wday + 1};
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

std::int64_t TimeFunctions::ComposeTime(int year, int month, int day, int hour, int minute) const {
    const utility::QUTILITY& u = utility::sharedUtility();
    const std::time_t current = static_cast<std::time_t>(u.now());
    std::tm f{};
    ::localtime_r(&current, &f);
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = 0;  // tm_isdst stays that of the current moment
    return static_cast<std::int64_t>(std::mktime(&f));
}

int TimeFunctions::DaysInMonth(int year, int month) const {
    switch (month) {
        case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
        case 4: case 6: case 9: case 11: return 30;
        case 2: return LocalOf(ComposeTime(year, 2, 29, 12, 0)).day == 29 ? 29 : 28;
        default: return 0;
    }
}

void TimeFunctions::AddMonths(int m, int& month, int& year) const {
    for (int i = 0; i < m; ++i) {
        if (month == 12) {
            month = 1;
            ++year;
        } else {
            ++month;
        }
    }
}

std::int64_t TimeFunctions::EndOfWeek(std::int64_t t, std::int64_t n, std::int64_t k) const {
    std::int64_t u = t + n * k * kWeek;
    while (LocalOf(u).weekday != 7) u += kDay;
    return u;
}

std::int64_t TimeFunctions::FirstDayOnOrAfter(std::int64_t now, int m, int year, int month, int day, int hour,
                                              int minute, bool last) const {
    for (;;) {
        const int d = last ? DaysInMonth(year, month) : day;
        const std::int64_t t = ComposeTime(year, month, d, hour, minute);
        if (t >= now) return t;
        AddMonths(m, month, year);
    }
}

std::int64_t TimeFunctions::KeepStartHour(std::int64_t start, std::int64_t t) const {
    const int th = LocalOf(t).hour;
    const int sh = LocalOf(start).hour;
    if (th == sh) return t;
    return th < sh ? t + kHour : t - kHour;
}

}  // namespace scheduler
