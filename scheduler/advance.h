#pragma once

#include "store/qsql.h"
#include "store/records.h"

#include <string>

namespace scheduler {

// Moves a job's next run on when the scheduler starts it, and stores it. The caller holds the
// model's lock. A job whose recurrence block cannot be computed (not written by the editor) is
// disabled instead, stored like a one-time job that has run: it then runs only on request.
// False when the new next run could not be stored (it is kept in memory all the same; the
// store's LastWasBusy tells whether trying again later may help). Never waits.
//
// A next run that cannot be computed (a time outside the years a schedule can use, or one the
// C library cannot convert) leaves the stored values alone and sets the job's ScheduleProblem:
// the job then runs only when asked to.
bool AdvanceNextRun(JOB_t& job, QSQL& store);

// Why the stored schedule of an enabled job cannot be used (its start or next run lies outside
// the years 1 to 9999 or cannot be converted to local time), naming the value; empty when it
// can. A disabled job has no problem: it is never scheduled.
std::string ScheduleProblem(const JOB_t& job);

}  // namespace scheduler
