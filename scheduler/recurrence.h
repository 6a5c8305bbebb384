#pragma once

#include <array>
#include <string>

namespace scheduler {

// What the job editor's Schedule page shows (and the job name of its General page). The editor
// copies its controls into this value and back; the codec and the checks work on it alone.
struct ScheduleForm {
    std::string jobName;
    int interval = 0;  // 0 None, 1 Daily, 2 Weekly, 3 Monthly, 4 Yearly

    bool dailyEveryDay = false;  // "Every day" chosen rather than "Every N day (s)"
    std::string dailyDays = "1";

    std::string weeklyWeeks = "1";
    std::array<bool, 7> weekDays{};  // Sunday first

    bool monthlyByDay = true;  // "Day D of every M month (s)" rather than "The S T of every M month"
    std::string monthlyDay = "1";
    std::string monthlyMonths = "1";
    int monthlyOccurrence = 0;  // first, second, third, fourth, last
    int monthlyDayKind = 0;     // day, weekday, weekend day, Sunday ... Saturday
    std::string monthlyMonths2 = "1";

    bool yearlyByDay = true;  // "Every month D" rather than "The S T of month"
    int yearlyMonth = 0;      // list index: 0 January ... 11 December
    std::string yearlyDay = "1";
    int yearlyOccurrence = 0;
    int yearlyDayKind = 0;
    int yearlyMonth2 = 0;
};

// The block for the given interval index, from the form's values.
std::string EncodeRecurrence(const ScheduleForm& form, int pattern);

// Sets the form's schedule values from a stored block. Values a block does not carry stay at
// their defaults.
void DecodeRecurrence(const std::string& block, ScheduleForm& form);

// What the editor must do when the page is not acceptable.
struct ScheduleCheck {
    bool ok = true;
    std::string page;          // "General" or "Schedule"
    std::string message;       // shown in the editor's message label
    std::string flashControl;  // control to flash red, or empty
    std::string focusControl;  // control to give the focus, or empty
    bool shortMonthWarning = false;  // show the short-month warning box (the page is accepted)
};

inline constexpr const char* kShortMonthWarning =
    "For months that have fewer than 29 days the last day of the month will be used.";

// The largest N (days, weeks) or M (months) a schedule may use: far beyond any real schedule,
// small enough that no computation overflows.
inline constexpr long long kMaxInterval = 1000000;

// Checks the name and the chosen interval's values, trimming the six number boxes in place.
// A page it accepts always encodes to a block RecurrenceBlockUsable accepts.
ScheduleCheck ValidateSchedule(ScheduleForm& form);

// True when a stored block describes a rule the next-run computation can answer: every field
// present and numeric, N and M at least 1, days 1 to 31, months 1 to 12, list indexes in range,
// at least one weekday for a weekly rule. Blocks the editor writes always pass.
bool RecurrenceBlockUsable(const std::string& block);

}  // namespace scheduler
