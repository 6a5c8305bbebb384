#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "store/records.h"

namespace engine {

class Model;
class RunProgress;
class RunActions;
struct RunLogSpools;

// Run log entry levels.
enum LogLevel : int { LOG_WARNING = 1, LOG_ERROR = 2, LOG_COPIED = 3, LOG_DELETED = 4 };

// A warning or error entry kept back to be added to the log later, where the log's order puts it.
struct HeldEntry {
    std::string Text;
    int Level = 0;
};

struct MirrorFindings;

// The working state of one job run, touched only by the run's own thread.
struct JobRun {
    std::uint64_t FilesSeen = 0;
    std::uint64_t FilesCopied = 0;
    std::uint64_t BytesCopied = 0;
    bool StopSeen = false;
    JOB_t* Job = nullptr;

    Model* Owner = nullptr;
    RunProgress* Progress = nullptr;
    // Where long log sections are set aside; null keeps them in memory (a dry run).
    RunLogSpools* Spools = nullptr;
    // Where decisions take effect: null for a real run (ActingActions); a dry run records.
    RunActions* Actions = nullptr;
    // Set from another thread to end a dry run at its next entry (a run is stopped through
    // its job's state instead).
    const std::atomic<bool>* Cancel = nullptr;
    // The user let this one run delete more than the mass-deletion guard allows.
    bool AllowMassDeletion = false;
    // Deletions the guard held back in this run, over all locations.
    std::uint64_t HeldBackDeletions = 0;
    // Locations this run leaves alone because their folders overlap.
    std::set<const LOCATION_t*> Skipped;
    // Source folders the walk could not list and source items it could not examine (without a
    // trailing separator): their backups are kept whatever the mirror pass finds.
    std::set<std::string> UnreadableSources;
    // The current location's target folder with every link resolved, and its device and inode
    // where it exists, while its source is walked: the walk never enters the target.
    std::string ResolvedTarget;
    std::pair<std::uint64_t, std::uint64_t> TargetIdentity{0, 0};
    // A name at the top of the walked folder that the walk passes over (the versions area of
    // the current location, or empty): never backed up from the source, never mirrored away
    // or counted in the target.
    std::string ReservedName;
    // Target folders this run wrote to: their file systems are flushed before the log is
    // written.
    std::set<std::string> TargetsWritten;
    // Error entries so far, and files the copy pass meant to copy but could not (a warning
    // names each): a location whose copy pass adds to either mirrors nothing this run.
    std::uint64_t Errors = 0;
    std::uint64_t CopyFailures = 0;
    // Mirrored locations whose copy pass did not complete, with the warning that says why
    // their mirror deletes nothing.
    std::map<const LOCATION_t*, std::string> NoDeletions;
    // Target names that back up source entries looking like temporary files: never taken
    // for leftovers of an earlier run.
    std::set<std::string> TemporaryLookalikes;
    // Scripts this run started that were still running when it went on without them.
    struct StartedScript {
        bool Before = false;
        std::string Path;
        std::shared_ptr<platform::RunningProgram> Program;
    };
    std::vector<StartedScript> Scripts;
    // While set, warning and error entries are kept here instead of being added to the log
    // (copied and deleted lines are never kept back: their sections keep their order anyway).
    std::vector<HeldEntry>* Hold = nullptr;
    // What each mirrored location's copy pass found for its mirror while it went through the
    // target folder by folder: the mirror pass acts on it instead of walking the target again.
    std::map<const LOCATION_t*, std::shared_ptr<MirrorFindings>> Mirrors;
};

// Appends one entry to the run's log. Warnings and errors raise the status level.
void AddLogEntry(JobRun& run, const std::string& text, int level);

// Asks the model whether the run's job has been told to stop.
bool StopRequested(JobRun& run);
// The check every pass makes before its next entry: true (and StopSeen set) when the job has
// been told to stop.
bool StopBeforeNextEntry(JobRun& run);
void ReportProgress(JobRun& run);

}  // namespace engine
