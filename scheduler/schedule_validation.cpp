/*
 * Checks the job editor's General and Schedule pages before they are stored, and trims the
 * schedule's number boxes in place. Each failure becomes a ScheduleCheck naming the page, the
 * message and the control to flash or focus. Checks run in a fixed order, so the first one that
 * fails decides the message. Each interval that reaches the end of the checks must also encode to
 * a block RecurrenceBlockUsable accepts.
 */
#include "scheduler/recurrence.h"
#include "utility/qutility.h"

namespace scheduler {

namespace {

ScheduleCheck fail(const std::string& page, const std::string& message, const std::string& flash = "",
                   const std::string& focus = "") {
    ScheduleCheck check;
    check.ok = false;
    check.page = page;
    check.message = message;
    check.flashControl = flash;
    check.focusControl = focus;
    return check;
}

}  // namespace

ScheduleCheck ValidateSchedule(ScheduleForm& f) {
    const utility::QUTILITY& u = utility::sharedUtility();
    // The name is checked before any schedule value, so a blank name always reports on the General
    // page.
    if (u.trimText(f.jobName).empty()) return fail("General", "JOB name must not be blank.", "eb_JOBName");
    // With no recurrence the schedule boxes are neither trimmed nor checked.
    if (f.interval == 0) return {};
    for (std::string* box : {&f.dailyDays, &f.weeklyWeeks, &f.monthlyDay, &f.monthlyMonths, &f.monthlyMonths2, &f.yearlyDay})
        *box = u.trimText(*box);
    // At least 1 and at most kMaxInterval: a larger value would be stored and then judged
    // unusable at the next start, which disables the job.
    const auto atLeastOne = [&](const std::string& text) {
        // Text that is not a number is rejected before its value is read.
        return u.isNumber(text) && u.textToInt64(text) >= 1 && u.textToInt64(text) <= kMaxInterval;
    };

    switch (f.interval) {
        case 1:
            if (!atLeastOne(f.dailyDays)) return fail("Schedule", "The number of days of the daily schedule is not a valid number.");
            break;
        case 2: {
            if (!atLeastOne(f.weeklyWeeks)) return fail("Schedule", "The number of weeks of the weekly schedule is not a valid number.");
            bool any = false;
            for (bool day : f.weekDays) any = any || day;
            if (!any)
                return fail("Schedule", "You must check at least one day for a weekly occurrence.", "", "cb_Weekly_Sunday");
            break;
        }
        case 3: {
            // Monthly checks go in order: all three boxes numeric, then each at least 1, then the
            // day at most 31, then the months at most kMaxInterval. Both forms' boxes are checked
            // whichever form is chosen.
            for (const std::string* box : {&f.monthlyDay, &f.monthlyMonths, &f.monthlyMonths2})
                if (!u.isNumber(*box)) return fail("Schedule", "Invalid data for the monthly occurrence.");
            for (const std::string* box : {&f.monthlyDay, &f.monthlyMonths, &f.monthlyMonths2})
                if (u.textToInt64(*box) < 1) return fail("Schedule", "Please enter a number greater than 0.");
            const long long day = u.textToInt64(f.monthlyDay);
            if (day > 31)
                return fail("Schedule", "Please enter a day at least 1 or at most 31.", "", "eb_Monthly_MonthDay");
            for (const std::string* box : {&f.monthlyMonths, &f.monthlyMonths2})
                if (u.textToInt64(*box) > kMaxInterval) return fail("Schedule", "Invalid data for the monthly occurrence.");
            // Monthly returns early, so it runs its own block check instead of the shared one
            // below.
            if (!RecurrenceBlockUsable(EncodeRecurrence(f, f.interval)))
                return fail("Schedule", "Invalid data for the monthly occurrence.");
            ScheduleCheck check;
            // A day of 29 to 31 is accepted but triggers the warning that shorter months use their
            // last day.
            check.shortMonthWarning = day > 28;
            return check;
        }
        case 4: {
            const long long day = u.textToInt64(f.yearlyDay);
            // The isNumber test comes before the range tests, so a value read from non-numeric
            // text is never used.
            if (!u.isNumber(f.yearlyDay) || day < 1 || day > 31)
                return fail("Schedule", "Please enter a day at least 1 or at most 31.", "", "eb_Yearly_MonthDay");
            break;
        }
        default: break;
    }
    // Whatever the checks above cannot see (a list index out of range, an interval the lists
    // do not have) must not reach a stored block either.
    if (!RecurrenceBlockUsable(EncodeRecurrence(f, f.interval)))
        return fail("Schedule", f.interval == 4 ? "Invalid data for the yearly occurrence." : "Invalid Data for Schedule");
    return {};
}

}  // namespace scheduler
