#pragma once

#include <memory>

#include "store/records.h"

namespace engine {

// A deep copy of what an editor may change and a dry run reads: the job's stored fields, its
// locations and their exclusions, each linked to its copied owner. No logs, no run state, no
// walk entries; the copy is IDLE.
std::unique_ptr<JOB_t> CopyOfJob(const JOB_t& job);

// Moves the stored fields, locations and exclusions of `from` into `to` (which keeps its
// logs and run state), relinking the moved records to `to`.
void TakeEditedFields(JOB_t& to, JOB_t& from);

}  // namespace engine
