#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/notify.h"
#include "engine/restore.h"
#include "store/qsql.h"
#include "store/records.h"
#include "utility/qutility.h"

namespace engine {

// The jobs in memory and the one place where the front end's thread, the scheduler thread
// and the worker threads meet. One recursive lock guards every record reachable from the
// job list and the catalogue; every operation takes it unless said otherwise.
class Model {
public:
    Model();
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    std::recursive_mutex& Lock() { return lock_; }
    QSQL& Store() { return store_; }
    const utility::QUTILITY& Utility() const { return utility_; }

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
    bool WriteRunLog(JOB_t& job);
    std::string RunLogPath(const LOG_t& log);
    // The whole run log file; false (out untouched) when it cannot be read.
    bool ReadRunLog(const LOG_t& log, std::string& out);
    // Its first `limit` bytes at most; `more` tells whether the file holds more.
    bool ReadRunLogStart(const LOG_t& log, std::string& out, std::uint64_t limit, bool& more);
    void DeleteRunLog(LOG_t* log, bool notify);

    void Post(int code);

    // Queues a run of the job with that id, as RequestRunNow. False (nothing queued) when
    // there is no such job or it is not IDLE.
    bool RequestRunNowOf(std::int64_t aid, bool allowDeletions);
    // A copy of the job's settings, locations and exclusions (for a dry run on another
    // thread); null when no job has that id.
    std::unique_ptr<JOB_t> JobCopy(std::int64_t aid);
    // The deletions the mass-deletion guard held back in the job's newest run (0 when it held
    // back none, or the log cannot be read).
    std::uint64_t HeldBackDeletions(std::int64_t aid);
    // True when a job other than `except` (may be null) has the name, compared as stored:
    // trimmed, exactly. Two jobs of one name could not be told apart in lists or by the
    // command line.
    bool NameInUse(const std::string& name, const JOB_t* except);

private:
    bool DateInUse(std::int64_t date, const LOG_t* except);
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
