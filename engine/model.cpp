/*
 * Holds the job list behind one recursive mutex and gates job state changes, run requests and
 * scheduler queries. Each state change in SetJobState, EndRunState and RequestRunNow posts a
 * notice to the window sink while the lock is held, so notices arrive in the order the changes
 * were made. State moves follow a fixed table, except that ending a run sets IDLE directly. A
 * run-now request goes through RUN_REQUESTED and the RunNowRequested flag, which CollectDueJobs
 * reads.
 */
#include "engine/model.h"

#include "scheduler/advance.h"

#include <algorithm>

namespace engine {

using Guard = std::lock_guard<std::recursive_mutex>;

Model::Model() = default;

Model::~Model() = default;

// window_ is read and written only through load and store, so Post reads it without needing the
// job lock.
void Model::SetWindow(JobNotifySink* window) { window_.store(window); }

// Notices about jobs are posted while the change is still under the lock, so they reach the
// front end in the order the changes were made (a stale row never arrives after a newer one);
// the sink never blocks.
void Model::Post(int code) {
    JobNotice notice;
    notice.code = code;
    Post(notice);
}

void Model::Post(const JobNotice& notice) {
    if (JobNotifySink* window = window_.load()) window->notify(notice);
}

bool Model::LoadJobs() {
    Guard g(lock_);
    if (!store_.OpenCatalogue(jobs_)) return false;
    // Checked once here, so no scheduler cycle ever computes with a time it cannot convert.
    for (auto& job : jobs_) job->ScheduleProblem = scheduler::ScheduleProblem(*job);
    return true;
}

std::size_t Model::JobCount() {
    Guard g(lock_);
    return jobs_.size();
}

JOB_t* Model::JobAt(std::size_t index) {
    Guard g(lock_);
    // An index past the end yields null.
    return index < jobs_.size() ? jobs_[index].get() : nullptr;
}

std::size_t Model::LocationCount(const JOB_t& job) {
    Guard g(lock_);
    return job.Locations.size();
}

std::size_t Model::ExclusionCount(const LOCATION_t& location) {
    Guard g(lock_);
    return location.Exclusions.size();
}

std::size_t Model::LogCount(const JOB_t& job) {
    Guard g(lock_);
    return job.Logs.size();
}

std::string StateDisplayName(std::int32_t state) {
    switch (state) {
        case IDLE: return "IDLE";
        case EDITING: return "EDITING";
        case STARTING:
        // A queued run and a starting run show the same name.
        case RUN_REQUESTED: return "STARTING";
        case RUNNING: return "RUNNING";
        case STOPPING: return "STOPPING";
        default: return "UNKNOWN";
    }
}

bool IsBusyState(std::int32_t state) {
    return state == STARTING || state == RUN_REQUESTED || state == RUNNING || state == STOPPING;
}

namespace {

bool allowedMove(std::int32_t from, std::int32_t to) {
    switch (from) {
        // The table has no move from RUNNING or STOPPING back to IDLE; EndRunState sets IDLE
        // directly.
        case IDLE: return to == EDITING || to == RUN_REQUESTED || to == STARTING || to == IDLE;
        case EDITING: return to == IDLE || to == EDITING;
        case RUN_REQUESTED: return to == STARTING || to == STOPPING;
        case STARTING: return to == RUNNING || to == STOPPING;
        case RUNNING: return to == STOPPING;
        case STOPPING: return to == STOPPING;
        default: return false;
    }
}

}  // namespace

bool Model::SetJobState(JOB_t& job, std::int32_t state) {
    JobNotice notice;
    {
        Guard g(lock_);
        if (!allowedMove(job.State, state)) return false;
        // Stopping a run that never started cancels it outright. The job returns to IDLE and the
        // run-now flag is cleared, so CollectDueJobs does not pick it up again.
        if (job.State == RUN_REQUESTED && state == STOPPING) {
            // A queued run is cancelled.
            job.State = IDLE;
            job.RunNowRequested = 0;
        } else {
            job.State = state;
        }
        notice = NoticeFor(NOTIFY_JOB_STATE, job);
        Post(notice);
    }
    return true;
}

void Model::EndRunState(JOB_t& job) {
    JobNotice notice;
    {
        Guard g(lock_);
        job.State = IDLE;
        notice = NoticeFor(NOTIFY_JOB_STATE, job);
        Post(notice);
    }
}

std::int32_t Model::GetJobState(const JOB_t* job) {
    if (!job) return 7;
    Guard g(lock_);
    return job->State;
}

std::string Model::StateName(const JOB_t* job) { return StateDisplayName(GetJobState(job)); }

std::string Model::NextRunText(const JOB_t& job) {
    Guard g(lock_);
    return NextRunTextOf(job);
}

std::string Model::NextRunTextOf(const JOB_t& job) const {
    if (job.DISABLED) return "Disabled";
    if (!job.ScheduleProblem.empty()) return "Cannot be scheduled";
    return utility_.formatTime(job.TIME_SCHEDULED_NEXT, utility::kListTimeFormat);
}

void Model::RequestRunNow(JOB_t& job, bool allowDeletions) {
    std::optional<JobNotice> notice;
    {
        Guard g(lock_);
        // Only an idle job can be queued. In any other state the request is dropped and no notice
        // is posted.
        if (job.State == IDLE) {
            job.State = RUN_REQUESTED;
            job.RunNowRequested = 1;
            job.AllowDeletionsOnce = allowDeletions;
            notice = NoticeFor(NOTIFY_JOB_STATE, job);
        }
        if (notice) Post(*notice);
    }
}

void Model::SetStatusText(JOB_t& job, const std::string& text) {
    Guard g(lock_);
    job.StatusText = text;
}

std::string Model::GetStatusText(const JOB_t& job, const std::string& fallback) {
    // With try_to_lock the caller never waits: if another thread holds the lock, it gets fallback.
    // Because the mutex is recursive, a thread that already holds it still reads the real text.
    std::unique_lock<std::recursive_mutex> g(lock_, std::try_to_lock);
    if (!g.owns_lock()) return fallback;
    return job.StatusText;
}

bool Model::AnyJobBusy() {
    Guard g(lock_);
    // Any state other than IDLE or EDITING counts as busy, including a queued RUN_REQUESTED.
    return std::any_of(jobs_.begin(), jobs_.end(), [](const auto& j) { return j->State != IDLE && j->State != EDITING; });
}

void Model::DisableJob(JOB_t& job) {
    Guard g(lock_);
    job.DISABLED = true;
    store_.StoreDisabled(job, true);
}

void Model::CollectDueJobs(std::int64_t now, std::vector<JOB_t*>& due) {
    Guard g(lock_);
    due.clear();
    for (auto& job : jobs_) {
        const bool requested = job->RunNowRequested == 1;
        // A run-now request overrides both DISABLED and a schedule problem.
        if ((job->DISABLED || !job->ScheduleProblem.empty()) && !requested) continue;
        if (job->State != IDLE && job->State != RUN_REQUESTED) continue;
        // A requested job is due at once. Otherwise a job is due when now reaches its next
        // scheduled time; for example, now 100 against TIME_SCHEDULED_NEXT 90 is due.
        if (now >= job->TIME_SCHEDULED_NEXT || requested) due.push_back(job.get());
    }
}

}  // namespace engine
