/*
 * Linear lookups by key that return the first match. Jobs are walked through model.JobAt from
 * index 0 until it returns null, and logs are walked by index.
 */
#include "dialogs/log_viewer_lookup.h"

#include "engine/model.h"

namespace dialogs {

JOB_t* findJobByAid(engine::Model& model, std::int64_t aid) {
    for (std::size_t i = 0; JOB_t* job = model.JobAt(i); ++i)
        if (job->AID == aid) return job;
    return nullptr;
}

int findLogIndexByDate(const JOB_t& job, std::int64_t date) {
    for (std::size_t i = 0; i < job.Logs.size(); ++i)
        if (job.Logs[i]->DATE == date) return static_cast<int>(i);
    return -1;
}

}  // namespace dialogs
