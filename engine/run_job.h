#pragma once

#include "engine/run_types.h"

namespace engine {

class Model;
class RunProgress;

// The whole work of one job on the calling (worker) thread: before script, copy pass of every
// location, sync pass, after script and the run log. The job is STARTING when it is called
// and IDLE when it returns. Nothing is thrown out of it; every failure is a log entry.
void RunJob(Model& model, JOB_t& job, RunProgress* progress = nullptr);

// The warning a run adds when a stop request ended it before it finished.
inline constexpr const char* kStoppedEntry = "WARNING: The run was stopped before it finished.";

// Moves the run's counters into its log.
void CloseCounters(JobRun& run);

}  // namespace engine
