#pragma once

#include <array>
#include <cstdint>
#include <climits>

namespace scheduler {

// Computes when a recurring job runs next, in the machine's local time. Every rule answers the
// first occurrence later than now, at the start's local hour and minute; a start later than
// now is itself the answer. A now of 0 means the current time (read once).
//
// Each candidate is built from its own local date and the start's hour and minute, so a
// daylight-saving change (of an hour or of 30 minutes) never moves a run off the start's time
// of day: a time that falls into the spring gap runs at the first moment after the gap, and a
// time of the repeated autumn hour names its earlier moment only, so it runs once.
//
// The rules trust their arguments: N and M at least 1, days 1 to 31, months 1 to 12,
// occurrence 0 to 4, kind of day 0 to 9 and, for weekly rules, at least one day. Callers check
// stored blocks with RecurrenceBlockUsable first. Times are not trusted: a start or a now
// outside the schedulable range (Schedulable), or an answer beyond it, gives kUnschedulable.
// Every rule takes a small, fixed number of steps whatever the times are.
class TimeFunctions {
public:
    std::int64_t NextDaily(std::int64_t start, std::int64_t n, std::int64_t now = 0) const;
    std::int64_t NextWeekly(std::int64_t start, std::int64_t n, const std::array<bool, 7>& days,
                            std::int64_t now = 0) const;
    std::int64_t NextMonthlyDay(std::int64_t start, int m, int d, std::int64_t now = 0) const;
    std::int64_t NextMonthlyNth(std::int64_t start, int m, int which, int kind, std::int64_t now = 0) const;
    std::int64_t NextYearlyDay(std::int64_t start, int month, int d, std::int64_t now = 0) const;
    std::int64_t NextYearlyNth(std::int64_t start, int which, int kind, int month, std::int64_t now = 0) const;

    // The moment the local clock shows the date at hour:minute:00, daylight saving decided for
    // that date. A day beyond the month's end rolls over into the next month. In the repeated
    // autumn hour the earlier of the two moments; in the spring gap the first moment after it.
    std::int64_t ComposeTime(int year, int month, int day, int hour, int minute) const;
    int DaysInMonth(int year, int month) const;
    void AddMonths(int m, int& month, int& year) const;

    struct Local {
        int year, month, day, hour, minute, weekday;  // weekday 1 = Sunday ... 7 = Saturday
    };
    static Local LocalOf(std::int64_t t);
    // The local date of t as a day number (days since 1970-01-01).
    static std::int64_t LocalDayOf(std::int64_t t);
    // ComposeTime for a day number.
    static std::int64_t LocalMoment(std::int64_t dayNumber, int hour, int minute);
    // True when t lies within the years the rules compute (kEarliestSchedulable to
    // kLatestSchedulable) and the C library converts it to local time.
    static bool Schedulable(std::int64_t t);
    // True when t's weekday is of the kind: 0 any, 1 Monday-Friday, 2 Saturday/Sunday,
    // 3..9 Sunday..Saturday.
    static bool IsKind(std::int64_t t, int kind);
};

inline constexpr std::int64_t kDay = 86400;
inline constexpr std::int64_t kWeek = 604800;
inline constexpr std::int64_t kHour = 3600;

// The times a schedule may use: the years 1 to 9999, less two days at either end so that every
// local date and time zone offset near them still converts.
inline constexpr std::int64_t kEarliestSchedulable = -62135596800LL + 2 * kDay;  // 0001-01-03 UTC
inline constexpr std::int64_t kLatestSchedulable = 253402300799LL - 2 * kDay;    // 9999-12-29 UTC
// What a rule answers when the next run cannot be computed.
inline constexpr std::int64_t kUnschedulable = INT64_MIN;

}  // namespace scheduler
