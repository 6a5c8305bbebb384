// The copies the model hands to the front ends.
#include <algorithm>

#include "engine/job_copy.h"
#include "engine/model.h"

namespace engine {

using Guard = std::lock_guard<std::recursive_mutex>;

// Linear search by AID, first match wins; the caller holds the lock, and the pointer stays valid
// only while it does, since deleteJob erases jobs.
JOB_t* Model::FindJob(std::int64_t aid) {
    for (auto& job : jobs_)
        if (job->AID == aid) return job.get();
    return nullptr;
}

// The newest log is taken from the front of Logs, which is kept newest first; with no logs,
// newestLogDate and newestLogLevel keep their defaults.
JobRow Model::RowOf(const JOB_t& job) {
    JobRow row;
    row.aid = job.AID;
    row.name = job.NAME;
    row.description = job.DESCRIPTION;
    row.state = job.State;
    row.disabled = job.DISABLED;
    row.nextRun = job.TIME_SCHEDULED_NEXT;
    row.nextRunText = NextRunTextOf(job);
    row.logCount = job.Logs.size();
    if (!job.Logs.empty()) {
        row.newestLogDate = job.Logs.front()->DATE;
        row.newestLogLevel = job.Logs.front()->STATUS_LEVEL;
    }
    return row;
}

// A log without a job gets jobAid 0, so the row still copies without a null dereference.
LogRow Model::RowOf(const LOG_t& log) {
    LogRow row;
    row.jobAid = log.Job ? log.Job->AID : 0;
    row.date = log.DATE;
    row.statusLevel = log.STATUS_LEVEL;
    row.aid = log.AID;
    return row;
}

JobNotice Model::NoticeFor(int code, const JOB_t& job) {
    JobNotice notice;
    notice.code = code;
    notice.jobAid = job.AID;
    notice.job = RowOf(job);
    return notice;
}

std::vector<JobRow> Model::jobRows() {
    Guard g(lock_);
    std::vector<JobRow> rows;
    rows.reserve(jobs_.size());
    for (const auto& job : jobs_) rows.push_back(RowOf(*job));
    return rows;
}

std::optional<JobRow> Model::jobRow(std::int64_t aid) {
    Guard g(lock_);
    if (const JOB_t* job = FindJob(aid)) return RowOf(*job);
    return std::nullopt;
}

// 7 is the answer the header promises when no job has this AID.
std::int32_t Model::jobState(std::int64_t aid) {
    Guard g(lock_);
    const JOB_t* job = FindJob(aid);
    return job ? job->State : 7;
}

std::vector<LogRow> Model::logRows(std::int64_t aid) {
    Guard g(lock_);
    std::vector<LogRow> rows;
    if (const JOB_t* job = FindJob(aid))
        for (const auto& log : job->Logs) rows.push_back(RowOf(*log));
    return rows;
}

std::optional<LogRow> Model::logRow(std::int64_t aid, std::int64_t date) {
    Guard g(lock_);
    if (const JOB_t* job = FindJob(aid))
        for (const auto& log : job->Logs)
            if (log->DATE == date) return RowOf(*log);
    return std::nullopt;
}

// try_to_lock keeps a window polling the status from blocking behind a run that holds the lock;
// nullopt therefore means either busy or not RUNNING.
std::optional<std::string> Model::runningStatusText(std::int64_t aid) {
    std::unique_lock<std::recursive_mutex> g(lock_, std::try_to_lock);
    if (!g.owns_lock()) return std::nullopt;
    const JOB_t* job = FindJob(aid);
    if (!job || job->State != RUNNING) return std::nullopt;
    return job->StatusText;
}

// CopyOfJob detaches the draft, so the editor can change it without the lock and without touching
// the model's job.
std::unique_ptr<JOB_t> Model::jobDraft(std::int64_t aid) {
    Guard g(lock_);
    const JOB_t* job = FindJob(aid);
    return job ? CopyOfJob(*job) : nullptr;
}

// A probe log with only DATE set is passed, so the path and the reads below rest on the date alone
// and need no job lookup.
std::string Model::runLogPath(std::int64_t date) {
    LOG_t probe;
    probe.DATE = date;
    return RunLogPath(probe);
}

bool Model::readRunLog(std::int64_t date, std::string& text) {
    LOG_t probe;
    probe.DATE = date;
    return ReadRunLog(probe, text);
}

bool Model::readRunLogStart(std::int64_t date, std::string& text, std::uint64_t limit, bool& more) {
    LOG_t probe;
    probe.DATE = date;
    return ReadRunLogStart(probe, text, limit, more);
}

}  // namespace engine
