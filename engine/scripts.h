#pragma once

#include "engine/run_types.h"

namespace engine {

enum class ScriptPhase { Before, After };

// Runs the job's before or after script as its settings say; a failure becomes an error entry
// and never stops the run.
// A script it does not wait for, or one that outlives its wait, is kept in the run's Scripts.
void RunScripts(JobRun& run, JOB_t& job, ScriptPhase phase);

// Ends the run's scripts that are still running (SIGTERM to each group, SIGKILL 5 seconds
// later) and says so in the run's log; reason begins each entry.
void EndRunScripts(JobRun& run, const std::string& reason);

// At the run's end: a stopped run (before script) or a program that is ending (any script)
// ends what is still running; the rest is handed to the model, which ends it with the program.
void SettleRunScripts(JobRun& run);

}  // namespace engine
