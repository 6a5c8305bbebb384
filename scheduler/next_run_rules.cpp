#include <algorithm>

#include "scheduler/civil_days.h"
#include "scheduler/time_functions.h"
#include "utility/qutility.h"

namespace scheduler {

namespace {

std::int64_t currentIfZero(std::int64_t now) {
    const utility::QUTILITY& u = utility::sharedUtility();
    return now != 0 ? now : u.now();
}

// The start's local date and time of day, from which every candidate is built.
struct StartOf {
    std::int64_t day;  // day number
    int year, month, hour, minute;
    explicit StartOf(std::int64_t start) {
        const TimeFunctions::Local l = TimeFunctions::LocalOf(start);
        day = civil::daysFromCivil(l.year, l.month, l.day);
        year = l.year;
        month = l.month;
        hour = l.hour;
        minute = l.minute;
    }
};

bool dayIsKind(std::int64_t dayNumber, int kind) {
    const int w = civil::weekdayOfDays(dayNumber);  // 0 = Sunday
    switch (kind) {
        case 0: return true;
        case 1: return w >= 1 && w <= 5;
        case 2: return w == 0 || w == 6;
        default: return w == kind - 3;
    }
}

// The day of (year, month) a "the S-th T" rule names: occurrence 0 to 3 counts the days of the
// kind from the first, 4 is the last day of the kind.
std::int64_t nthDayOfMonth(int year, int month, int which, int kind) {
    const std::int64_t first = civil::daysFromCivil(year, month, 1);
    if (which == 4) {
        std::int64_t d = first + civil::daysInMonth(year, month) - 1;
        while (!dayIsKind(d, kind)) --d;
        return d;
    }
    int count = 0;
    for (std::int64_t d = first; d < first + 31; ++d)
        if (dayIsKind(d, kind) && ++count == which + 1) return d;
    return first;  // only for arguments outside the trusted ranges
}

// A rule's answer, or kUnschedulable when it lies beyond the years the rules compute.
std::int64_t checked(std::int64_t t) { return TimeFunctions::Schedulable(t) ? t : kUnschedulable; }

// The steps a rule may take from its first candidate; the arithmetic puts that candidate at
// most a step or two before the answer, so running out means the clock misbehaved.
constexpr int kMaxSteps = 8;

// Months from (year, month) in steps of m; the first whose candidate day, at the start's time,
// is later than now. Months that cannot hold it are skipped without being computed.
template <typename DayOf>
std::int64_t firstMonthAfter(std::int64_t now, int m, int year, int month, const StartOf& s, DayOf dayOf) {
    const TimeFunctions::Local n = TimeFunctions::LocalOf(now);
    const long long behind = (static_cast<long long>(n.year) - year) * 12 + (n.month - month);
    long long index = static_cast<long long>(year) * 12 + (month - 1);
    if (behind > m) index += (behind / m - 1) * m;
    for (int step = 0; step < kMaxSteps; ++step, index += m) {
        const int y = static_cast<int>(index / 12), mo = static_cast<int>(index % 12) + 1;
        const std::int64_t t = TimeFunctions::LocalMoment(dayOf(y, mo), s.hour, s.minute);
        if (t > now) return checked(t);
    }
    return kUnschedulable;
}

// Both times within the range the rules compute.
bool usable(std::int64_t start, std::int64_t now) {
    return TimeFunctions::Schedulable(start) && TimeFunctions::Schedulable(now);
}

}  // namespace

std::int64_t TimeFunctions::NextDaily(std::int64_t start, std::int64_t n, std::int64_t now) const {
    now = currentIfZero(now);
    if (!usable(start, now)) return kUnschedulable;
    if (start > now) return start;
    const StartOf s(start);
    const auto at = [&](std::int64_t k) { return LocalMoment(s.day + k * n, s.hour, s.minute); };
    // A local day lasts 24 hours give or take a daylight-saving shift, so this k is at most
    // one step away from the answer.
    std::int64_t k = std::max<std::int64_t>(1, (now - start) / (n * kDay));
    for (int step = 0; k > 1 && at(k - 1) > now; ++step, --k)
        if (step == kMaxSteps) return kUnschedulable;
    for (int step = 0; at(k) <= now; ++step, ++k)
        if (step == kMaxSteps) return kUnschedulable;
    return checked(at(k));
}

std::int64_t TimeFunctions::NextWeekly(std::int64_t start, std::int64_t n, const std::array<bool, 7>& days,
                                       std::int64_t now) const {
    now = currentIfZero(now);
    if (!usable(start, now)) return kUnschedulable;
    if (start > now) return start;
    const StartOf s(start);
    // Week k (k = 1, 2, ...) is the week that ends on the Saturday n*k weeks after the start's
    // own Saturday; the start's own week is not used. Weeks that ended before now are skipped.
    const std::int64_t saturday = s.day + (6 - civil::weekdayOfDays(s.day));
    const std::int64_t first = std::max<std::int64_t>(1, (now - start) / (n * kWeek) - 1);
    for (std::int64_t k = first; k < first + kMaxSteps; ++k) {
        const std::int64_t sunday = saturday + 7 * n * k - 6;
        for (int d = 0; d < 7; ++d) {
            if (!days[static_cast<std::size_t>(d)]) continue;
            const std::int64_t t = LocalMoment(sunday + d, s.hour, s.minute);
            if (t > now) return checked(t);
        }
    }
    return kUnschedulable;
}

std::int64_t TimeFunctions::NextMonthlyDay(std::int64_t start, int m, int d, std::int64_t now) const {
    now = currentIfZero(now);
    if (!usable(start, now)) return kUnschedulable;
    if (start > now) return start;
    const StartOf s(start);
    // A day beyond the month's length means its last day.
    return firstMonthAfter(now, m, s.year, s.month, s, [d](int y, int mo) {
        return civil::daysFromCivil(y, mo, std::min(d, civil::daysInMonth(y, mo)));
    });
}

std::int64_t TimeFunctions::NextMonthlyNth(std::int64_t start, int m, int which, int kind, std::int64_t now) const {
    now = currentIfZero(now);
    if (!usable(start, now)) return kUnschedulable;
    if (start > now) return start;
    const StartOf s(start);
    int year = s.year, month = s.month;
    if (kind >= 3 && which != 4) {
        // This rule counts its months from the month of now; the others from the start's.
        const Local c = LocalOf(now);
        year = c.year;
        month = c.month;
    }
    return firstMonthAfter(now, m, year, month, s,
                           [which, kind](int y, int mo) { return nthDayOfMonth(y, mo, which, kind); });
}

std::int64_t TimeFunctions::NextYearlyDay(std::int64_t start, int month, int d, std::int64_t now) const {
    now = currentIfZero(now);
    if (!usable(start, now)) return kUnschedulable;
    if (start > now) return start;
    const StartOf s(start);
    // A rule for 29 February runs on 28 February in other years.
    return firstMonthAfter(now, 12, s.year, month, s, [d](int y, int mo) {
        return civil::daysFromCivil(y, mo, std::min(d, civil::daysInMonth(y, mo)));
    });
}

std::int64_t TimeFunctions::NextYearlyNth(std::int64_t start, int which, int kind, int month, std::int64_t now) const {
    now = currentIfZero(now);
    if (!usable(start, now)) return kUnschedulable;
    if (start > now) return start;
    const StartOf s(start);
    return firstMonthAfter(now, 12, s.year, month, s,
                           [which, kind](int y, int mo) { return nthDayOfMonth(y, mo, which, kind); });
}

}  // namespace scheduler
