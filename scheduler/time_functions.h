#pragma once

#include <array>
#include <cstdint>

namespace scheduler {

// Computes when a recurring job runs next, in the machine's local time. Every rule answers the
// first occurrence not earlier than now, at the start's local hour and minute; a start later
// than now is itself the answer. A now of 0 means the current time (read once).
//
// The rules trust their arguments: N and M at least 1, days 1 to 31, months 1 to 12,
// occurrence 0 to 4, kind of day 0 to 9 and, for weekly rules, at least one day. Callers check
// stored blocks with RecurrenceBlockUsable first.
class TimeFunctions {
public:
    std::int64_t NextDaily(std::int64_t start, std::int64_t n, std::int64_t now = 0) const;
    std::int64_t NextWeekly(std::int64_t start, std::int64_t n, const std::array<bool, 7>& days,
                            std::int64_t now = 0) const;
    std::int64_t NextMonthlyDay(std::int64_t start, int m, int d, std::int64_t now = 0) const;
    std::int64_t NextMonthlyNth(std::int64_t start, int m, int which, int kind, std::int64_t now = 0) const;
    std::int64_t NextYearlyDay(std::int64_t start, int month, int d, std::int64_t now = 0) const;
    std::int64_t NextYearlyNth(std::int64_t start, int which, int kind, int month, std::int64_t now = 0) const;

    // Local date and time composed with the current moment's daylight-saving flag.
    std::int64_t ComposeTime(int year, int month, int day, int hour, int minute) const;
    int DaysInMonth(int year, int month) const;
    void AddMonths(int m, int& month, int& year) const;
    std::int64_t EndOfWeek(std::int64_t t, std::int64_t n, std::int64_t k) const;
    std::int64_t FirstDayOnOrAfter(std::int64_t now, int m, int year, int month, int day, int hour, int minute,
                                   bool last) const;
    std::int64_t KeepStartHour(std::int64_t start, std::int64_t t) const;

    struct Local {
        int year, month, day, hour, minute, weekday;  // weekday 1 = Sunday ... 7 = Saturday
    };
    static Local LocalOf(std::int64_t t);
    // True when t's weekday is of the kind: 0 any, 1 Monday-Friday, 2 Saturday/Sunday,
    // 3..9 Sunday..Saturday.
    static bool IsKind(std::int64_t t, int kind);
};

inline constexpr std::int64_t kDay = 86400;
inline constexpr std::int64_t kWeek = 604800;
inline constexpr std::int64_t kHour = 3600;

}  // namespace scheduler
