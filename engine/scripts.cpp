#include "engine/scripts.h"

#include "engine/script_processes.h"
#include "utility/qutility.h"
#include "utility/script_start.h"

namespace engine {

void RunScripts(JobRun& run, JOB_t& job, ScriptPhase phase) {
    const utility::QUTILITY& util = utility::sharedUtility();
    // Hidden or not: scripts get no window or terminal here either way.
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
        std::shared_ptr<platform::RunningProgram> stillRunning;
        const auto outcome = utility::runScriptKeeping(util, job.SCRIPT_BEFORE, job.SCRIPT_WAIT_TIME,
                                                       [&run] { return StopRequested(run); }, stillRunning);
        if (stillRunning) run.Scripts.push_back({true, job.SCRIPT_BEFORE, std::move(stillRunning)});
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
    std::shared_ptr<platform::RunningProgram> stillRunning;
    if (utility::runScriptKeeping(util, job.SCRIPT_AFTER, 0, {}, stillRunning) !=
        utility::QUTILITY::ScriptOutcome::Succeeded)
        AddLogEntry(run, "ERROR: An error occured with the After script file.", LOG_ERROR);
    if (stillRunning) run.Scripts.push_back({false, job.SCRIPT_AFTER, std::move(stillRunning)});
}

void EndRunScripts(JobRun& run, const std::string& reason) {
    std::vector<std::shared_ptr<platform::RunningProgram>> programs;
    for (const auto& script : run.Scripts) programs.push_back(script.Program);
    const auto endings = EndPrograms(programs);
    for (std::size_t i = 0; i < endings.size(); ++i) {
        // One that ended by itself meanwhile was not ended by us: nothing to report.
        if (!endings[i].wasRunning) continue;
        const JobRun::StartedScript& script = run.Scripts[i];
        const std::string which = script.Before ? "before" : "after";
        if (endings[i].killed)
            AddLogEntry(run,
                        "WARNING: " + reason + ", so its " + which +
                            " script was ended; it was still running 5 seconds later and was killed: " + script.Path,
                        LOG_WARNING);
        else
            AddLogEntry(run, "WARNING: " + reason + ", so its " + which + " script was ended: " + script.Path,
                        LOG_WARNING);
    }
    run.Scripts.clear();
}

void SettleRunScripts(JobRun& run) {
    if (run.Scripts.empty()) return;
    // A program that ends leaves no script behind; the run's log can still say so.
    if (LeftRunningScripts().ProgramEnding()) {
        EndRunScripts(run, StopRequested(run) ? "The run was stopped" : "Strandkeep was closing");
        return;
    }
    // A stop came before the after script was started, so it does not end it: the after
    // script is the run's last step, stopped or not. A before script still running is the
    // stopped run's own and goes with it.
    if (StopRequested(run)) {
        std::vector<JobRun::StartedScript> after;
        std::vector<JobRun::StartedScript> before;
        for (auto& script : run.Scripts) (script.Before ? before : after).push_back(std::move(script));
        run.Scripts = std::move(before);
        EndRunScripts(run, "The run was stopped");
        run.Scripts = std::move(after);
    }
    for (auto& script : run.Scripts)
        LeftRunningScripts().Keep(std::move(script.Program));
    run.Scripts.clear();
}

}  // namespace engine
