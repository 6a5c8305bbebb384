#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"

// What the front ends get from the model: copies taken under the model's lock, never
// pointers into its record tree. A window may keep them as long as it likes and read them on
// its own thread (painting, message boxes, nested event loops) without waiting for anyone.
namespace engine {

// One line of the job list, as it was when the copy was taken.
struct JobRow {
    std::int64_t aid = 0;
    std::string name;
    std::string description;
    std::int32_t state = IDLE;
    bool disabled = false;
    std::int64_t nextRun = 0;        // TIME_SCHEDULED_NEXT
    std::string nextRunText;         // "Disabled" or the list's time format
    std::size_t logCount = 0;
    std::int64_t newestLogDate = 0;  // 0: no log
    std::int32_t newestLogLevel = 0;
};

// One line of a job's log list (newest first).
struct LogRow {
    std::int64_t jobAid = 0;
    std::int64_t date = 0;  // the log's key and the number in its file name
    std::int32_t statusLevel = 0;
    std::int64_t aid = 0;   // 0: the catalogue never took its row
};

// How a command ended.
enum class Outcome {
    Done,
    NotFound,         // the job or log is gone (deleted meanwhile)
    Busy,             // the job is not IDLE (or EDITING, where that is allowed)
    CatalogueBusy,    // another program holds the catalogue; nothing was waited for
    CatalogueFailed,  // SQLite refused; nothing changed
    FileFailed,       // a run log file could not be removed or read
};

// The result of a command, with what the user is to be told. The catalogue's path and
// SQLite's reason are copied here while the lock is held, so no front end reads them off
// the store afterwards (a worker may have overwritten them by then).
struct CommandResult {
    Outcome outcome = Outcome::Done;
    std::string message;        // empty when Done
    std::string cataloguePath;  // set for the catalogue outcomes
    std::string reason;         // SQLite's message for the catalogue outcomes
    bool ok() const { return outcome == Outcome::Done; }
};

// What a notification carries: what changed, so a front end updates the rows it shows from
// these values without asking the model again.
struct JobNotice {
    int code = 0;                       // NOTIFY_* (engine/notify.h)
    std::int64_t jobAid = 0;            // 0: not about one job (reload everything)
    std::optional<JobRow> job;          // the job's row after the change; empty when it is gone
    std::optional<LogRow> newLog;       // the log a run just filed
    std::vector<std::int64_t> removedLogs;  // dates of logs deleted
};

// The message every editor shows when the job is busy and nothing may be written.
inline constexpr const char* kJobNotIdleToSave = "Job must be in an IDLE state to save changes.";
// The main window's refusal for a busy job.
inline constexpr const char* kJobNotIdle = "Job must be in an IDLE state.";
// What the log of a run says that an exit had to abandon.
inline constexpr const char* kCutOffEntry =
    "ERROR: The run was cut off when Strandkeep ended: it did not stop in time (a file system that does not answer?).";
// The status bar's word for a catalogue another program holds.
inline constexpr const char* kCatalogueBusyStatus = "The job catalogue is in use by another program; try again in a moment.";

}  // namespace engine
