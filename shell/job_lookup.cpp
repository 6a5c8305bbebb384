/*
 * Finds a job record by its AID in the model, and a log record by its DATE in a job, by linear
 * scans that return null when nothing matches.
 */
#include "shell/job_lookup.h"

#include "engine/model.h"

namespace shell {

JOB_t* findJobByAid(engine::Model& model, std::int64_t aid) {
    // The lock is recursive, so a caller already holding it may call this. It is released on
    // return, so the caller keeps its own hold while using the record.
    std::lock_guard<std::recursive_mutex> g(model.Lock());
    // The scan stops at the first index for which JobAt returns null.
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i)
        if (job->AID == aid) return job;
    return nullptr;
}

LOG_t* findLogByDate(JOB_t& job, std::int64_t date) {
    for (const auto& log : job.Logs)
        if (log->DATE == date) return log.get();
    return nullptr;
}

}  // namespace shell
