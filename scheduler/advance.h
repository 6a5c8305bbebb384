#pragma once

#include "store/qsql.h"
#include "store/records.h"

namespace scheduler {

// Moves a job's next run on when the scheduler starts it, and stores it. The caller holds the
// model's lock. A job whose recurrence block cannot be computed (not written by the editor) is
// disabled instead, stored like a one-time job that has run: it then runs only on request.
void AdvanceNextRun(JOB_t& job, QSQL& store);

}  // namespace scheduler
