/*
 * Runs a job's before or after script and records the before script's result in
 * BeforeScriptFailed, which the after phase reads. So the before phase must run first in the same
 * run. The before script is waited for until its wait time ends or a stop is requested. A run that
 * was stopped logs a warning, and a failure logs an error. When SCRIPT_RUNON_ERROR is set, a
 * failed before script means the after script is not run.
 */
#include "engine/scripts.h"

#include "utility/qutility.h"

namespace engine {

void RunScripts(JobRun& run, JOB_t& job, ScriptPhase phase) {
    const utility::QUTILITY& util = utility::sharedUtility();
    const bool showWindow = !job.SCRIPT_RUN_HIDDEN;
    if (phase == ScriptPhase::Before) {
        if (!job.SCRIPTING || job.SCRIPT_BEFORE.empty()) return;
        // Every stop request (Stop, Exit, a signal) ends the wait; a wait cut short is no
        // judgement of the script.
        const auto outcome = util.runScriptUntil(job.SCRIPT_BEFORE, job.SCRIPT_WAIT_TIME, showWindow,
                                                 [&run] { return StopRequested(run); });
        using Outcome = utility::QUTILITY::ScriptOutcome;
        // A stopped run leaves no script of its own behind.
        if (outcome == Outcome::CutShort)
            AddLogEntry(run, "WARNING: The run was stopped, so its before script was ended: " + job.SCRIPT_BEFORE,
                        LOG_WARNING);
        else if (outcome == Outcome::CutShortKilled)
            AddLogEntry(run,
                        "WARNING: The run was stopped, so its before script was ended; it was still running 5 seconds "
                        "later and was killed: " + job.SCRIPT_BEFORE,
                        LOG_WARNING);
        // Only Failed counts as failure; a script cut short by a stop clears the flag.
        if (outcome != Outcome::Failed) {
            job.BeforeScriptFailed = false;
        } else {
            job.BeforeScriptFailed = true;
            AddLogEntry(run, "ERROR: An error occured with the Before script file.", LOG_ERROR);
        }
        return;
    }
    if (!job.SCRIPTING || job.SCRIPT_AFTER.empty()) return;
    // A flag left over from an earlier run holds here if this run skipped its before phase.
    if (job.SCRIPT_RUNON_ERROR && job.BeforeScriptFailed) return;
    if (!util.runScript(job.SCRIPT_AFTER, 0, showWindow))
        AddLogEntry(run, "ERROR: An error occured with the After script file.", LOG_ERROR);
}

}  // namespace engine
