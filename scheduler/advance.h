#pragma once

#include "store/qsql.h"
#include "store/records.h"

namespace scheduler {

// Moves a job's next run on when the scheduler starts it, and stores it. The caller holds the
// model's lock. A job whose recurrence block cannot be computed (not written by the editor) is
// disabled instead, stored like a one-time job that has run: it then runs only on request.
// False when the new next run could not be stored (it is kept in memory all the same; the
// store's LastWasBusy tells whether trying again later may help). Never waits.
bool AdvanceNextRun(JOB_t& job, QSQL& store);

}  // namespace scheduler
