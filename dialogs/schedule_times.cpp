/*
 * Converts between the editor's 12-hour time and 24-hour hours, and between a QDate and the stored
 * time through the shared QUTILITY. It also finds a schedule's next run. nextRunForStart reads a
 * comma-separated recurrence block and passes its fields to scheduler::TimeFunctions.
 */
#include "dialogs/schedule_times.h"

#include <QDate>

#include <array>

#include "scheduler/recurrence.h"
#include "scheduler/time_functions.h"
#include "utility/qutility.h"

namespace dialogs {

namespace {
const QDate kDateOrigin(1899, 12, 30);  // day 0 of the date-picker representation
}

int hourOf24(int hour12, bool pm) {
    // 12 is the edge case: 12 AM is hour 0 and 12 PM is hour 12. Otherwise PM adds 12, so 7 PM
    // gives 19.
    if (hour12 == 12) return pm ? 12 : 0;
    return pm ? hour12 + 12 : hour12;
}

void hourOf12(int hour24, int& hour12, bool& pm) {
    pm = hour24 >= 12;
    // Hour 0 maps to 12 AM, and hour 13 maps to 1 PM.
    hour12 = hour24 % 12;
    if (hour12 == 0) hour12 = 12;
}

std::int64_t startTime(const QDate& date, int hour24, int minute) {
    // The date is turned into a day count from kDateOrigin and passed as a double.
    return utility::sharedUtility().timeFromCalendar(static_cast<double>(kDateOrigin.daysTo(date)), hour24, minute);
}

QDate localDate(std::int64_t time) {
    return kDateOrigin.addDays(static_cast<qint64>(utility::sharedUtility().dateOf(time)));
}

std::int64_t nextRunForStart(std::int64_t start, int pattern, const std::string& block, std::int64_t now) {
    // Returns start unchanged when there is no pattern, when start is not yet past, or when the
    // block is unusable.
    if (pattern == 0 || start >= now || !scheduler::RecurrenceBlockUsable(block)) return start;
    const utility::QUTILITY& u = utility::sharedUtility();
    const scheduler::TimeFunctions tf;
    const auto number = [&](std::size_t i) { return u.textToInt64(u.getFields(block, ",", i)); };
    const auto small = [&](std::size_t i) { return static_cast<int>(number(i)); };
    // Field 4 picks the interval, from 1 for daily to 4 for yearly; any other value returns start.
    // For monthly and yearly, a field 5 of 1 picks the Nth variant.
    const bool second = number(5) == 1;
    switch (number(4)) {
        case 1: return tf.NextDaily(start, number(6), now);
        case 2: {
            std::array<bool, 7> days{};
            for (std::size_t i = 0; i < 7; ++i) days[i] = u.textToBool(u.getFields(block, ",", 7 + i));
            return tf.NextWeekly(start, number(6), days, now);
        }
        case 3:
            return second ? tf.NextMonthlyNth(start, small(8), small(6), small(7), now)
                          : tf.NextMonthlyDay(start, small(7), small(6), now);
        case 4:
            return second ? tf.NextYearlyNth(start, small(6), small(7), small(8), now)
                          : tf.NextYearlyDay(start, small(6), small(7), now);
        default: return start;
    }
}

}  // namespace dialogs
