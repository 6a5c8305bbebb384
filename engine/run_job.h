#pragma once

#include "engine/run_types.h"

namespace engine {

class Model;
class RunProgress;

// The whole work of one job on the calling (worker) thread: before script, copy pass of every
// location, sync pass, after script and the run log. The job is STARTING when it is called
// and IDLE when it returns. Nothing is thrown out of it; every failure is a log entry.
// allowMassDeletion lets this run's mirror past the mass-deletion guard.
void RunJob(Model& model, JOB_t& job, RunProgress* progress = nullptr, bool allowMassDeletion = false);

// The copy pass of every location, in list order; a location whose folders overlap is
// skipped with an error entry. Shared by runs and dry runs.
void CopyLocations(Model& model, JobRun& run, JOB_t& job);

// The warning of a run of a job that has no location (a catalogue of an older version can
// hold one): nothing was backed up, and that must not read as a clean run.
inline constexpr const char* kNoLocationsEntry = "WARNING: The job has no locations, nothing was backed up.";

// The warning a run adds when a stop request ended it before it finished.
inline constexpr const char* kStoppedEntry = "WARNING: The run was stopped before it finished.";

// Makes every run record the whole source tree before it copies and walk the target again
// for the mirror, as the streamed pass is checked against (false goes back to streaming).
void setWholeTreeWalkForTesting(bool wholeTree);

// Moves the run's counters into its log.
void CloseCounters(JobRun& run);

}  // namespace engine
