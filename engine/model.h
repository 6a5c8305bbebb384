#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/model_values.h"
#include "engine/notify.h"
#include "engine/restore.h"
#include "store/qsql.h"
#include "store/records.h"
#include "utility/qutility.h"

namespace engine {

struct RunLogSpools;

// The jobs in memory and the one place where the front end's thread, the scheduler thread
// and the worker threads meet. One lock guards every record reachable from the job list and
// the catalogue; every operation takes it unless said otherwise.
//
// Front ends (the windows) use only the value interface below ("For the front ends"): rows
// and drafts are copies, commands return a CommandResult, and no call holds the lock after
// it returns. Lock(), Store() and the record pointers are for engine/ (and tests).
class Model {
public:
    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    std::recursive_mutex& Lock() { return lock_; }
    QSQL& Store() { return store_; }
    const utility::QUTILITY& Utility() const { return utility_; }

    // --- For the front ends: values and commands --------------------------------------------
    // Each takes the lock for the copy or the change only; none waits for a busy catalogue
    // (one attempt with a short bounded wait; CatalogueBusy otherwise).

    // Opens the catalogue and loads the jobs (LoadJobs); on failure the result names the
    // catalogue and SQLite's reason.
    CommandResult openCatalogue();
    std::vector<JobRow> jobRows();
    std::optional<JobRow> jobRow(std::int64_t aid);
    // 7 when there is no such job.
    std::int32_t jobState(std::int64_t aid);
    // The job's logs, newest first; empty when there is no such job.
    std::vector<LogRow> logRows(std::int64_t aid);
    std::optional<LogRow> logRow(std::int64_t aid, std::int64_t date);
    // The running job's status line; never waits: nullopt while another thread holds the
    // lock, or when the job is not RUNNING.
    std::optional<std::string> runningStatusText(std::int64_t aid);

    // A detached copy of the job for an editor: its fields, locations and exclusions (no
    // logs, no run state), linked among themselves. Null when there is no such job.
    std::unique_ptr<JOB_t> jobDraft(std::int64_t aid);
    // The editing fence: an IDLE job becomes EDITING, so the scheduler leaves it alone while
    // an editor is open. Busy when the job is running (the editor may still be used; Save
    // sets the fence once the job is IDLE); NotFound when it is gone.
    CommandResult beginEditing(std::int64_t aid);
    // Ends the fence without storing anything: EDITING becomes IDLE (nothing else changes).
    void cancelEditing(std::int64_t aid);
    // Stores the draft: a new job (AID 0) is added, an existing one replaced by it, both in
    // one transaction. Allowed while the job is IDLE or EDITING; afterwards it is IDLE with
    // no run requested. On success the draft's AIDs are those stored. Busy (kJobNotIdleToSave)
    // while a run owns the job; NotFound when it was deleted meanwhile; the catalogue
    // outcomes when SQLite refused (the model's job is then unchanged). Unless the schedule
    // was edited, the job keeps its next run and disabled flag as the scheduler left them (a
    // run that overlapped the editing may have moved them on).
    CommandResult saveJob(JOB_t& draft, bool scheduleEdited = true);
    // Deletes the job and its rows (its log files stay). Busy when it is not IDLE.
    CommandResult deleteJob(std::int64_t aid);
    // Deletes the job's logs with these dates (files and rows); dates no longer there are
    // skipped. FileFailed/catalogue outcomes name the first failure; the rest still go.
    CommandResult deleteLogs(std::int64_t aid, const std::vector<std::int64_t>& dates);
    // Asks for a run now (the scheduler starts it at its next cycle). Busy unless IDLE.
    // allowDeletions lets that one run past the mass-deletion guard.
    CommandResult startJob(std::int64_t aid, bool allowDeletions = false);
    // Asks a busy job to stop (a queued run is cancelled). Busy when it is IDLE or EDITING.
    CommandResult stopJob(std::int64_t aid);
    // The log file's path, and its whole text read without the lock held; false (text
    // untouched) when it cannot be read.
    std::string runLogPath(std::int64_t date);
    bool readRunLog(std::int64_t date, std::string& text);
    // Its first `limit` bytes at most; `more` tells whether the file holds more.
    bool readRunLogStart(std::int64_t date, std::string& text, std::uint64_t limit, bool& more);

    // --- For engine/ (and tests) ------------------------------------------------------------
    void SetWindow(JobNotifySink* window);
    // Loads every stored job from the catalogue; each starts IDLE. False when the catalogue
    // cannot be opened, read or completed (Store().LastError and Store().DatabasePath tell
    // the user what and where); the list is then empty and nothing may be scheduled.
    bool LoadJobs();

    std::size_t JobCount();
    JOB_t* JobAt(std::size_t index);
    std::size_t LocationCount(const JOB_t& job);
    std::size_t ExclusionCount(const LOCATION_t& location);
    std::size_t LogCount(const JOB_t& job);

    // Appends a job made by an editor; the list owns it from now on.
    JOB_t* AddJob(std::unique_ptr<JOB_t> job);
    // Stores the job with its locations and exclusions. Refused (false) while the job is
    // STARTING, RUN_REQUESTED, RUNNING or STOPPING; false as well when the catalogue refused.
    bool SaveJob(JOB_t& job);
    // Deletes the job's rows and frees it (its run log files stay). Refused (false) while the
    // job is busy; false as well when the catalogue could not delete it (the job then stays).
    bool DeleteJob(JOB_t* job);
    // Discards unsaved edits: reloads the job's row and locations; the job becomes IDLE.
    // Refused (false, nothing changed) while the job is busy: a run may be using them. False
    // as well when the catalogue could not be read (the job is IDLE, with what could be read).
    bool ReloadJob(JOB_t& job);
    // In-memory removals. Refused (false) while the job is STARTING, RUN_REQUESTED, RUNNING or
    // STOPPING, so a run never loses a record it is still using.
    bool RemoveLocation(LOCATION_t* location);
    bool RemoveAllLocations(JOB_t& job);
    bool RemoveExclusion(EXCLUSION_t* exclusion);

    // Moves the job to the state and notifies the front end. Only the moves of the job life
    // cycle are made: IDLE to EDITING, RUN_REQUESTED, STARTING or IDLE; EDITING to IDLE or
    // EDITING; RUN_REQUESTED to STARTING or STOPPING (which cancels the queued run: IDLE);
    // STARTING to RUNNING or STOPPING; RUNNING to STOPPING; STOPPING to STOPPING. Anything
    // else (IDLE or EDITING for a busy job, a stop for a job that is not running) is refused:
    // false, nothing changed, nothing posted.
    bool SetJobState(JOB_t& job, std::int32_t state);
    // 7 when asked for no job.
    std::int32_t GetJobState(const JOB_t* job);
    std::string StateName(const JOB_t* job);
    std::string NextRunText(const JOB_t& job);
    // Queues a run of the job (IDLE only). allowDeletions lets that one run past the
    // mass-deletion guard.
    void RequestRunNow(JOB_t& job, bool allowDeletions = false);
    void SetStatusText(JOB_t& job, const std::string& text);
    // Never waits: returns the fallback while another thread holds the lock.
    std::string GetStatusText(const JOB_t& job, const std::string& fallback);
    bool AnyJobBusy();
    void DisableJob(JOB_t& job);
    void CollectDueJobs(std::int64_t now, std::vector<JOB_t*>& due);
    void BuildExclusionKeys(LOCATION_t& location);
    // The folders of the job's locations as values, for a restore that runs without the lock.
    std::vector<LocationPlace> LocationPlaces(const JOB_t& job);
    // The same for the job with this AID, with its name, for a window that holds keys only.
    // False when there is no such job.
    bool RestoreSources(std::int64_t aid, std::string& name, std::vector<LocationPlace>& places);

    // Run log of a finished run: writes the file and the LOG row, files the log in the job's
    // list and sets the job IDLE. False when the file could not be written (none is left
    // behind) or the row could not be stored (the log's AID then stays 0); either way the run
    // is recorded with error level. A busy catalogue is retried without holding the lock.
    // Sections the run set aside in spools come first in each section, before the log's texts.
    bool WriteRunLog(JOB_t& job, const RunLogSpools* spools = nullptr);
    // For an exit that cannot wait for a run stuck in a call that does not return: every run
    // still going gets a run log and a LOG row with error level saying it was cut off. Waits
    // at most `patience` for the lock (the stuck run may hold it); returns how many runs were
    // recorded (0 when the lock could not be had).
    std::size_t RecordCutOffRuns(std::chrono::milliseconds patience);
    std::string RunLogPath(const LOG_t& log);
    // Makes the run log folder again, private, when it was removed.
    void PrepareRunLogFolder();
    // The whole run log file; false (out untouched) when it cannot be read.
    bool ReadRunLog(const LOG_t& log, std::string& out);
    // Its first `limit` bytes at most; `more` tells whether the file holds more.
    bool ReadRunLogStart(const LOG_t& log, std::string& out, std::uint64_t limit, bool& more);
    void DeleteRunLog(LOG_t* log, bool notify);

    void Post(int code);
    void Post(const JobNotice& notice);

    // Copies under the lock held by the caller.
    JobRow RowOf(const JOB_t& job);
    static LogRow RowOf(const LOG_t& log);
    // A notice about one job with its row as it is now; the caller holds the lock.
    JobNotice NoticeFor(int code, const JOB_t& job);

    // The deletions the mass-deletion guard held back in the job's newest run (0 when it held
    // back none, or the log cannot be read).
    std::uint64_t HeldBackDeletions(std::int64_t aid);
    // True when a job other than the one with AID `exceptAid` (0: none) has the name,
    // compared as stored: trimmed, exactly. Two jobs of one name could not be told apart in
    // lists or by the command line.
    bool NameInUse(const std::string& name, std::int64_t exceptAid);

private:
    JOB_t* FindJob(std::int64_t aid);
    // "Disabled", "Cannot be scheduled" or the next run as the list shows it (lock held).
    std::string NextRunTextOf(const JOB_t& job) const;
    // Copies the catalogue's path and last error into the result (the caller holds the lock).
    CommandResult CatalogueFailure(const std::string& message);
    bool DateInUse(std::int64_t date, const LOG_t* except);
    // The log up to its sections: job, times and summary.
    std::string RunLogHead(const JOB_t& job, const std::string& name);
    // The moves the run itself makes at its end (STOPPING to IDLE) or when its thread could
    // not be had (STARTING to IDLE); no front end makes them.
    void EndRunState(JOB_t& job);

    friend class Controller;

    std::recursive_mutex lock_;
    utility::QUTILITY utility_;
    QSQL store_;
    std::atomic<JobNotifySink*> window_{nullptr};
    JobList jobs_;
};

std::string StateDisplayName(std::int32_t state);
// STARTING, RUN_REQUESTED, RUNNING or STOPPING: a run owns the job's records.
bool IsBusyState(std::int32_t state);

}  // namespace engine
