#include "scheduler/time_functions.h"
#include "utility/qutility.h"

namespace scheduler {

namespace {

std::int64_t currentIfZero(std::int64_t now) {
    const utility::QUTILITY& u = utility::sharedUtility();
    return now != 0 ? now : u.now();
}

// Steps forward one day at a time from t and stops on the n-th day of the kind (t counts).
std::int64_t nthOfKind(std::int64_t t, int n, int kind) {
    int count = 0;
    for (;;) {
        if (TimeFunctions::IsKind(t, kind) && ++count == n) return t;
        t += kDay;
    }
}

// Steps back one day at a time from t to the nearest day of the kind (t included).
std::int64_t lastOfKind(std::int64_t t, int kind) {
    while (!TimeFunctions::IsKind(t, kind)) t -= kDay;
    return t;
}

}  // namespace

std::int64_t TimeFunctions::NextDaily(std::int64_t start, std::int64_t n, std::int64_t now) const {
    now = currentIfZero(now);
    if (start > now) return start;
    std::int64_t t = start;
    do t += n * kDay;
    while (t <= now);
    return KeepStartHour(start, t);
}

std::int64_t TimeFunctions::NextWeekly(std::int64_t start, std::int64_t n, const std::array<bool, 7>& days,
                                       std::int64_t now) const {
    now = currentIfZero(now);
    if (start > now) return start;
    std::int64_t k = 0;
    std::int64_t t = start;
    for (;;) {
        do {
            ++k;
            t = EndOfWeek(t, n, 1);
        } while (t <= now);
        for (int d = 1; d <= 7; ++d) {
            if (!days[static_cast<std::size_t>(d - 1)]) continue;
            while (LocalOf(t).weekday != d) t -= kDay;  // t is a Saturday: stays in its week
            if (t > now) return KeepStartHour(start, t);
            t = EndOfWeek(start, n, k);
        }
    }
}

std::int64_t TimeFunctions::NextMonthlyDay(std::int64_t start, int m, int d, std::int64_t now) const {
    now = currentIfZero(now);
    if (start > now) return start;
    const Local s = LocalOf(start);
    int year = s.year, month = s.month;
    const Local n = LocalOf(now);
    if (year == n.year && month == n.month && s.day < d) {
        std::int64_t t = start;
        std::int64_t candidate = 0;
        for (;;) {
            const std::int64_t next = t + kDay;
            const Local l = LocalOf(next);
            if (l.month != month) {
                candidate = t;  // the month ended before day d: its last day, at the start's time
                break;
            }
            t = next;
            if (l.day == d) {
                candidate = KeepStartHour(start, t);
                break;
            }
        }
        if (candidate >= now) return candidate;
    }
    for (;;) {
        const int dim = DaysInMonth(year, month);
        const std::int64_t t = ComposeTime(year, month, d < dim ? d : dim, s.hour, s.minute);
        if (t >= now) return t;
        AddMonths(m, month, year);
    }
}

std::int64_t TimeFunctions::NextMonthlyNth(std::int64_t start, int m, int which, int kind, std::int64_t now) const {
    now = currentIfZero(now);
    if (start > now) return start;
    const Local s = LocalOf(start);
    int year = s.year, month = s.month;
    const int n = which + 1;
    const bool last = which == 4;
    if (kind == 0) return FirstDayOnOrAfter(now, m, year, month, last ? 0 : n, s.hour, s.minute, last);
    if (kind == 1 || kind == 2) {
        if (!last)
            return KeepStartHour(start, nthOfKind(FirstDayOnOrAfter(now, m, year, month, 1, s.hour, s.minute, false), n, kind));
        for (;;) {
            const std::int64_t t = lastOfKind(FirstDayOnOrAfter(now, m, year, month, 0, s.hour, s.minute, true), kind);
            if (t >= now) return KeepStartHour(start, t);
            AddMonths(m, month, year);
        }
    }
    if (!last) {
        // This rule counts its months from the month of now; the others from the start's.
        const Local c = LocalOf(now);
        std::int64_t t = nthOfKind(ComposeTime(c.year, c.month, 1, s.hour, s.minute), n, kind);
        while (t < now) t = nthOfKind(FirstDayOnOrAfter(now, m, c.year, c.month, 1, s.hour, s.minute, false), n, kind);
        return KeepStartHour(start, t);
    }
    for (;;) {
        const std::int64_t t = lastOfKind(FirstDayOnOrAfter(now, m, year, month, 0, s.hour, s.minute, true), kind);
        if (t >= now) return KeepStartHour(start, t);
        AddMonths(m, month, year);
    }
}

std::int64_t TimeFunctions::NextYearlyDay(std::int64_t start, int month, int d, std::int64_t now) const {
    now = currentIfZero(now);
    if (start > now) return start;
    const Local s = LocalOf(start);
    for (int year = s.year;; ++year) {
        const int dim = DaysInMonth(year, month);
        const std::int64_t t = ComposeTime(year, month, dim < d ? dim : d, s.hour, s.minute);
        if (t >= now) return KeepStartHour(start, t);
    }
}

std::int64_t TimeFunctions::NextYearlyNth(std::int64_t start, int which, int kind, int month, std::int64_t now) const {
    now = currentIfZero(now);
    if (start > now) return start;
    const Local s = LocalOf(start);
    const int n = which + 1;
    for (int year = s.year;; ++year) {
        std::int64_t t = 0;
        if (which == 4)
            t = lastOfKind(ComposeTime(year, month, DaysInMonth(year, month), s.hour, s.minute), kind);
        else if (kind == 0)
            t = ComposeTime(year, month, n, s.hour, s.minute);
        else
            t = nthOfKind(ComposeTime(year, month, 1, s.hour, s.minute), n, kind);
        if (t >= now) return KeepStartHour(start, t);
    }
}

}  // namespace scheduler
