/*
 * Converts between the editor's ScheduleForm and the stored recurrence block, and judges whether a
 * stored block can be computed. A block is "0" for no recurrence. Otherwise it is "1,0,0,"
 * followed by the pattern, the form choice and the values, and getFields numbers these fields from
 * 1. EncodeRecurrence writes text boxes as they stand, so ValidateSchedule runs first and uses
 * RecurrenceBlockUsable to reject whatever would encode to a block the next-run code cannot
 * answer.
 */
#include "scheduler/recurrence.h"

#include "utility/qutility.h"

namespace scheduler {

std::string EncodeRecurrence(const ScheduleForm& f, int pattern) {
    if (pattern == 0) return "0";
    std::string block = "1,0,0,";
    const auto n = [](int value) { return std::to_string(value); };
    switch (pattern) {
        case 1:
            // "Every day" is stored as form 1 with N of 1, so the next-run code treats it as a
            // one-day interval.
            block += f.dailyEveryDay ? "1,1,1" : "1,0," + f.dailyDays;
            break;
        case 2:
            // A weekly block always uses form 0 and ends with seven 0/1 flags, Sunday first, in
            // fields 7 to 13.
            block += "2,0," + f.weeklyWeeks + ",";
            for (std::size_t i = 0; i < 7; ++i) block += std::string(f.weekDays[i] ? "1" : "0") + (i < 6 ? "," : "");
            break;
        case 3:
            block += "3,";
            block += f.monthlyByDay ? "0," + f.monthlyDay + "," + f.monthlyMonths
                                    : "1," + n(f.monthlyOccurrence) + "," + n(f.monthlyDayKind) + "," + f.monthlyMonths2;
            break;
        case 4:
            block += "4,";
            // Months are stored 1-based: list index 0 (January) becomes "1".
            block += f.yearlyByDay ? "0," + n(f.yearlyMonth + 1) + "," + f.yearlyDay
                                   : "1," + n(f.yearlyOccurrence) + "," + n(f.yearlyDayKind) + "," + n(f.yearlyMonth2 + 1);
            break;
        default: break;
    }
    return block;
}

void DecodeRecurrence(const std::string& block, ScheduleForm& f) {
    const auto field = [&](std::size_t i) { return utility::sharedUtility().getFields(block, ",", i); };
    const auto number = [&](std::size_t i) { return static_cast<int>(utility::sharedUtility().textToInt64(field(i))); };
    // A block whose field 1 is not true sets the form to no recurrence and leaves every other
    // value alone.
    if (!utility::sharedUtility().textToBool(field(1)) || block == "0") {
        f.interval = 0;
        return;
    }
    f.interval = number(4);
    const int option = number(5);
    // Any other form value keeps the decoded interval but leaves that interval's values at their
    // defaults.
    if (option != 0 && option != 1) return;
    switch (f.interval) {
        case 1:
            f.dailyEveryDay = option == 1;
            // Form 1 resets the box to "1", the N that form encodes.
            f.dailyDays = option == 0 ? field(6) : "1";
            break;
        case 2:
            f.weeklyWeeks = field(6);
            for (std::size_t i = 0; i < 7; ++i) f.weekDays[i] = utility::sharedUtility().textToBool(field(7 + i));
            break;
        case 3:
            f.monthlyByDay = option == 0;
            if (option == 0) {
                f.monthlyDay = field(6);
                f.monthlyMonths = field(7);
            } else {
                f.monthlyOccurrence = number(6);
                f.monthlyDayKind = number(7);
                f.monthlyMonths2 = field(8);
            }
            break;
        case 4:
            f.yearlyByDay = option == 0;
            if (option == 0) {
                // Back to the 0-based list index.
                f.yearlyMonth = number(6) - 1;
                f.yearlyDay = field(7);
            } else {
                f.yearlyOccurrence = number(6);
                f.yearlyDayKind = number(7);
                f.yearlyMonth2 = number(8) - 1;
            }
            break;
        default: break;
    }
}

bool RecurrenceBlockUsable(const std::string& block) {
    const auto& u = utility::sharedUtility();
    const auto field = [&](std::size_t i) { return u.getFields(block, ",", i); };
    const auto inRange = [&](std::size_t i, long long low, long long high) {
        const std::string text = field(i);
        if (!u.isNumber(text)) return false;
        const long long value = u.textToInt64(text);
        return value >= low && value <= high;
    };
    const long long kMax = kMaxInterval;
    // Field 1 must be exactly "1", and the pattern and form fields must be numbers in range,
    // before any other field is read.
    if (field(1) != "1" || !inRange(4, 1, 4) || !inRange(5, 0, 1)) return false;
    const long long pattern = u.textToInt64(field(4));
    const bool second = u.textToInt64(field(5)) == 1;
    std::size_t fields = 1;
    while (field(fields + 1) != "error_getFields()") ++fields;
    switch (pattern) {
        case 1: return fields == 6 && inRange(6, 1, kMax);
        case 2: {
            if (fields != 13 || !inRange(6, 1, kMax)) return false;
            bool any = false;
            for (std::size_t i = 7; i <= 13; ++i) {
                if (!inRange(i, 0, 1)) return false;
                // A weekly rule with no day checked would have nothing to find, so at least one
                // flag must be 1.
                any = any || field(i) == "1";
            }
            return any;
        }
        case 3:
            // Occurrence 0 to 4 and kind 0 to 9 match the ranges the next-run rules take.
            return second ? fields == 8 && inRange(6, 0, 4) && inRange(7, 0, 9) && inRange(8, 1, kMax)
                          : fields == 7 && inRange(6, 1, 31) && inRange(7, 1, kMax);
        case 4:
            return second ? fields == 8 && inRange(6, 0, 4) && inRange(7, 0, 9) && inRange(8, 1, 12)
                          : fields == 7 && inRange(6, 1, 12) && inRange(7, 1, 31);
        default: return false;
    }
}

}  // namespace scheduler
