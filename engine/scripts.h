#pragma once

#include "engine/run_types.h"

namespace engine {

enum class ScriptPhase { Before, After };

// Runs the job's before or after script as its settings say; a failure becomes an error entry
// and never stops the run.
void RunScripts(JobRun& run, JOB_t& job, ScriptPhase phase);

}  // namespace engine
