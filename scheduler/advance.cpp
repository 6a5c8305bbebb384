/*
 * Advances a job's next run when the scheduler starts it, and says why an enabled job's stored
 * schedule cannot be used. AdvanceNextRun reads the job's recurrence block as comma-separated
 * fields: field 4 is the pattern, field 5 picks between a pattern's two forms, and field 6 onwards
 * holds the values. It checks the block with RecurrenceBlockUsable, passes the values to the
 * matching TimeFunctions rule, and writes the answer through QSQL only when it changed.
 */
#include "scheduler/advance.h"

#include "scheduler/recurrence.h"
#include "scheduler/time_functions.h"
#include "utility/qutility.h"

namespace scheduler {

bool AdvanceNextRun(JOB_t& job, QSQL& store) {
    const utility::QUTILITY& u = utility::sharedUtility();
    const TimeFunctions tf;
    const std::int64_t now = u.now();
    const std::int64_t start = job.TIME_SCHEDULED;

    // Catch-up: a job that was overdue at load time runs once with its schedule reset to the
    // start; its next start computes and stores the proper next run.
    if (now > job.TIME_SCHEDULED_NEXT && job.Overdue) {
        job.TIME_SCHEDULED_NEXT = job.TIME_SCHEDULED;
        job.Overdue = false;
        return true;
    }
    // Pattern 0 is a one-time job: its next run stays at its start and nothing is stored.
    if (job.RECURRENCE_PATTERN == 0) {
        job.TIME_SCHEDULED_NEXT = start;
        return true;
    }
    const std::string& block = job.RECURRENCE_BLOCK;
    // The disabling store call's result becomes this function's result, so a failed write reports
    // false here too.
    if (!RecurrenceBlockUsable(block)) return store.StoreDisabled(job, true);
    const auto number = [&](std::size_t i) { return u.textToInt64(u.getFields(block, ",", i)); };
    const auto small = [&](std::size_t i) { return static_cast<int>(number(i)); };
    // A 1 in field 5 picks the "the S-th T" forms; a 0 picks the day-number forms.
    const bool second = number(5) == 1;
    std::int64_t next = 0;
    switch (number(4)) {
        case 1: next = tf.NextDaily(start, number(6)); break;
        case 2: {
            std::array<bool, 7> days{};
            for (std::size_t i = 0; i < 7; ++i) days[i] = u.textToBool(u.getFields(block, ",", 7 + i));
            next = tf.NextWeekly(start, number(6), days);
            break;
        }
        case 3:
            // The fields follow EncodeRecurrence: the Nth form holds occurrence, kind, months in
            // fields 6, 7, 8; the day form holds day, months in 6, 7, so the months argument comes
            // from field 7.
            next = second ? tf.NextMonthlyNth(start, small(8), small(6), small(7)) : tf.NextMonthlyDay(start, small(7), small(6));
            break;
        case 4:
            // The yearly fields hold month, day (day form) or occurrence, kind, 1-based month (Nth
            // form), matching these argument orders.
            next = second ? tf.NextYearlyNth(start, small(6), small(7), small(8)) : tf.NextYearlyDay(start, small(6), small(7));
            break;
        default: break;
    }
    // True although nothing is stored: the old stored values stay, and the problem text stops
    // automatic runs.
    if (next == kUnschedulable) {
        job.ScheduleProblem = "its next run after " + std::to_string(start) +
                              " (TIME_SCHEDULED) cannot be computed: the schedule can use the years 1 to 9999 only";
        return true;
    }
    // Writes only when the value moved, so an unchanged next run costs no store access.
    if (next != job.TIME_SCHEDULED_NEXT) return store.StoreNextRun(job, next);
    return true;
}

std::string ScheduleProblem(const JOB_t& job) {
    if (job.DISABLED) return {};
    const auto problem = [](const char* field, std::int64_t value) {
        return std::string("its ") + field + " of " + std::to_string(value) +
               " cannot be used: a schedule can use local times of the years 1 to 9999 only";
    };
    // The start is checked first, so when both values are out of range only the start is named.
    if (!TimeFunctions::Schedulable(job.TIME_SCHEDULED)) return problem("start time (TIME_SCHEDULED)", job.TIME_SCHEDULED);
    if (!TimeFunctions::Schedulable(job.TIME_SCHEDULED_NEXT))
        return problem("next run (TIME_SCHEDULED_NEXT)", job.TIME_SCHEDULED_NEXT);
    return {};
}

}  // namespace scheduler
