#include "engine/scripts.h"

#include "utility/qutility.h"

namespace engine {

void RunScripts(JobRun& run, JOB_t& job, ScriptPhase phase) {
    const utility::QUTILITY& util = utility::sharedUtility();
    const bool showWindow = !job.SCRIPT_RUN_HIDDEN;
    // Scripts start in their own folder, so a relative path would name another file than the
    // one that was checked; one stored by an earlier release or a crafted catalogue is not run.
    const auto notFullPath = [&run](const std::string& path, const char* which) {
        if (!path.empty() && path.front() == '/') return false;
        AddLogEntry(run, std::string("ERROR: The ") + which + " script is not a full path and was not run: " + path, LOG_ERROR);
        return true;
    };
    if (phase == ScriptPhase::Before) {
        if (!job.SCRIPTING || job.SCRIPT_BEFORE.empty()) return;
        if (notFullPath(job.SCRIPT_BEFORE, "Before")) {
            job.BeforeScriptFailed = true;
            return;
        }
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
        if (outcome != Outcome::Failed) {
            job.BeforeScriptFailed = false;
        } else {
            job.BeforeScriptFailed = true;
            AddLogEntry(run, "ERROR: An error occured with the Before script file.", LOG_ERROR);
        }
        return;
    }
    if (!job.SCRIPTING || job.SCRIPT_AFTER.empty()) return;
    if (job.SCRIPT_RUNON_ERROR && job.BeforeScriptFailed) return;
    if (notFullPath(job.SCRIPT_AFTER, "After")) return;
    if (!util.runScript(job.SCRIPT_AFTER, 0, showWindow))
        AddLogEntry(run, "ERROR: An error occured with the After script file.", LOG_ERROR);
}

}  // namespace engine
