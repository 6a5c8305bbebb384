#include "engine/run_job.h"

#include <atomic>
#include <exception>

#include "engine/copy_pass.h"
#include "engine/file_copy.h"
#include "engine/leftover_temporaries.h"
#include "engine/link_rules.h"
#include "engine/location_guard.h"
#include "engine/mirror_findings.h"
#include "engine/model.h"
#include "engine/run_log_spools.h"
#include "engine/scripts.h"
#include "engine/sync_pass.h"
#include "engine/versions_area.h"
#include "engine/walk.h"
#include "platform/file_system.h"
#include "store/catalogue_path.h"

namespace engine {

namespace {

std::atomic<bool> wholeTreeWalk{false};

}  // namespace

void setWholeTreeWalkForTesting(bool wholeTree) { wholeTreeWalk = wholeTree; }

void CloseCounters(JobRun& run) {
    LOG_t& log = *run.Job->CurrentLog;
    log.Files = run.FilesSeen;
    log.Copied = run.FilesCopied;
    log.Bytes = run.BytesCopied;
    run.FilesSeen = run.FilesCopied = run.BytesCopied = 0;
}

void CopyLocations(Model& model, JobRun& run, JOB_t& job) {
    if (job.Locations.empty()) AddLogEntry(run, kNoLocationsEntry, LOG_WARNING);
    for (auto& holder : job.Locations) {
        LOCATION_t& location = *holder;
        model.BuildExclusionKeys(location);
        if (StructureLeavesTarget(location.TARGET_STRUCTURE)) {
            // It would copy outside the target, and mirror deletions would follow it there.
            AddLogEntry(run, "ERROR: The target structure leads out of the target folder: " + location.TARGET_STRUCTURE,
                        LOG_ERROR);
            run.Skipped.insert(&location);
            continue;
        }
        if (TargetInsideSource(location)) {
            // The backup would be copied into itself on every run until the disk is full.
            AddLogEntry(run,
                        "ERROR: The target folder lies inside its source folder: " + location.TARGET +
                            location.TARGET_STRUCTURE + " (source: " + location.SOURCE + ")",
                        LOG_ERROR);
            run.Skipped.insert(&location);
            continue;
        }
        // In a folder others can write to, another user could swap the target, or a folder
        // above it, for a link to somewhere the job's owner never chose: the copy would write
        // there and the mirror delete there.
        std::string link;
        if (!TargetPathLinksTrusted(location.TARGET, link)) {
            AddLogEntry(run, std::string(kForeignTargetLink) + link, LOG_ERROR);
            run.Skipped.insert(&location);
            continue;
        }
        if (!SourceLinksTrusted(location.SOURCE, link)) {
            AddLogEntry(run, "ERROR: A link owned by another user stands in the source folder's path, the location is skipped: " + link,
                        LOG_ERROR);
            run.Skipped.insert(&location);
            continue;
        }
        run.ResolvedTarget = platform::resolvedPath(location.TARGET + location.TARGET_STRUCTURE);
        platform::FileStatus target;
        run.TargetIdentity = platform::statusOf(run.ResolvedTarget, target, true)
                                 ? std::make_pair(target.device, target.inode)
                                 : std::make_pair(std::uint64_t{0}, std::uint64_t{0});
        // Where versions are kept, a source item of the versions area's name would be copied
        // into that area; it is left out with a warning.
        run.ReservedName = location.FILE_VERSIONS > 0 ? kVersionsFolderName : "";
        run.TemporaryLookalikes.clear();
        run.Mirrors.erase(&location);
        // Only what the copy fails at holds the mirror back: a source folder the walk could
        // not list keeps its backups by itself.
        bool copyFailed = false;
        if (wholeTreeWalk) {
            WalkFolder(run, location.SOURCE, location, LinkPolicy::Follow);
            run.ReservedName.clear();
            for (const FileFolder_t& entry : location.Entries)
                if (!entry.IsFolder && HasTemporaryForm(entry.Name))
                    run.TemporaryLookalikes.insert(TargetPathFor(location, entry));
            const std::uint64_t failuresBefore = run.Errors + run.CopyFailures;
            CheckAndCopy(run, location);
            ClearEntries(location);
            copyFailed = run.Errors + run.CopyFailures != failuresBefore;
        } else {
            // A mirror finds what to delete on the way, folder by folder; it deletes only
            // after the whole copy pass, and only if that completed.
            std::unique_ptr<MirrorFinder> mirror;
            if (location.REMOVE_TARGETS) mirror = std::make_unique<MirrorFinder>(run, location, MirrorReservedName(location));
            const std::uint64_t failuresBefore = run.CopyFailures;
            copyFailed = WalkAndCopy(run, location, mirror.get()) + run.CopyFailures != failuresBefore;
            run.ReservedName.clear();
            if (mirror) {
                std::shared_ptr<MirrorFindings> found = mirror->Take();
                if (found) run.Mirrors[&location] = std::move(found);
            }
        }
        if (!location.REMOVE_TARGETS) continue;
        const std::string targetRoot = location.TARGET + location.TARGET_STRUCTURE;
        if (StopRequested(run))
            run.NoDeletions[&location] =
                "WARNING: The run was stopped before the copy completed, nothing is deleted from the target folder: " +
                targetRoot;
        else if (copyFailed)
            run.NoDeletions[&location] =
                "WARNING: Some files could not be copied, nothing is deleted from the target folder: " + targetRoot;
    }
}

void RunJob(Model& model, JOB_t& job, RunProgress* progress, bool allowMassDeletion) {
    {
        // A stop request made while the job was still STARTING is honoured: the run then goes
        // through its steps with every pass ending at its first entry.
        std::lock_guard<std::recursive_mutex> g(model.Lock());
        if (job.State != STOPPING) job.State = RUNNING;
        // The status line starts empty: a before script's wait never shows the last run's step.
        job.StatusText.clear();
        model.Post(model.NoticeFor(NOTIFY_JOB_STATE, job));
    }

    {
        std::lock_guard<std::recursive_mutex> g(model.Lock());
        job.CurrentLog = std::make_unique<LOG_t>();
        job.CurrentLog->Job = &job;
        job.CurrentLog->Started = model.Utility().now();
    }
    // The log's sections go to disk as they grow, in the run log folder: private to the user.
    RunLogSpools spools;
    spools.Folder = store::runLogFolder();
    model.PrepareRunLogFolder();
    JobRun run;
    run.Job = &job;
    run.Owner = &model;
    run.Spools = &spools;
    run.Progress = progress;
    run.AllowMassDeletion = allowMassDeletion;
    job.BeforeScriptFailed = false;

    bool countersClosed = false;
    try {
        RunScripts(run, job, ScriptPhase::Before);
        CopyLocations(model, run, job);
        CloseCounters(run);
        countersClosed = true;
        SyncJob(run, job);
        // The passes ended early or never began: the log must not read as a whole run.
        if (StopRequested(run)) {
            // A before script the run did not wait for, or that outlived its wait, stops with it.
            EndRunScripts(run, "The run was stopped");
            AddLogEntry(run, kStoppedEntry, LOG_WARNING);
        }
        RunScripts(run, job, ScriptPhase::After);
    } catch (const std::exception& e) {
        AddLogEntry(run, std::string("ERROR: The run ended early: ") + e.what(), LOG_ERROR);
    } catch (...) {
        AddLogEntry(run, "ERROR: The run ended early.", LOG_ERROR);
    }
    if (!countersClosed) CloseCounters(run);
    try {
        SettleRunScripts(run);
    } catch (...) {
        // What could not be handed on is still reaped in the background once it ends.
    }
    for (auto& location : job.Locations) ClearEntries(*location);
    {
        std::lock_guard<std::recursive_mutex> g(model.Lock());
        job.CurrentLog->Finished = model.Utility().now();
    }
    // A run is logged only once what it wrote is on the disk.
    FlushTargets(run);
    model.SetJobState(job, STOPPING);
    model.WriteRunLog(job, &spools);
}

}  // namespace engine
