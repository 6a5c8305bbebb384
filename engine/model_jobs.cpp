#include <algorithm>

#include "engine/model.h"
#include "scheduler/advance.h"
#include "engine/preview.h"

namespace engine {

using Guard = std::lock_guard<std::recursive_mutex>;

JOB_t* Model::AddJob(std::unique_ptr<JOB_t> job) {
    Guard g(lock_);
    for (auto& location : job->Locations) {
        location->Job = job.get();
        for (auto& exclusion : location->Exclusions) exclusion->Location = location.get();
    }
    jobs_.push_back(std::move(job));
    return jobs_.back().get();
}

bool Model::SaveJob(JOB_t& job) {
    Guard g(lock_);
    if (IsBusyState(job.State)) return false;
    // An edited schedule is judged afresh (and reported afresh when it still cannot be used).
    job.ScheduleProblem = scheduler::ScheduleProblem(job);
    job.ScheduleProblemReported = false;
    return store_.StoreJob(job);
}

bool Model::DeleteJob(JOB_t* job) {
    Guard g(lock_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j.get() == job; });
    if (it == jobs_.end() || IsBusyState(job->State)) return false;
    if (job->AID != 0 && !store_.DeleteJobRows(*job)) return false;
    jobs_.erase(it);  // releases locations with their exclusions, then logs, then the job
    return true;
}

bool Model::ReloadJob(JOB_t& job) {
    Guard g(lock_);
    if (IsBusyState(job.State)) return false;
    job.Locations.clear();
    const bool reloaded = store_.ReloadJobRow(job);
    job.State = IDLE;
    return reloaded;
}

bool Model::RemoveLocation(LOCATION_t* location) {
    Guard g(lock_);
    JOB_t* job = location ? location->Job : nullptr;
    if (!job || IsBusyState(job->State)) return false;
    auto& list = job->Locations;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& l) {
        if (l.get() == location) return true;
        if (location->AID == 0) return l->AID == 0 && l->SOURCE == location->SOURCE && l->TARGET == location->TARGET;
        return l->AID == location->AID;
    });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool Model::RemoveAllLocations(JOB_t& job) {
    Guard g(lock_);
    if (IsBusyState(job.State)) return false;
    job.Locations.clear();
    return true;
}

bool Model::RemoveExclusion(EXCLUSION_t* exclusion) {
    Guard g(lock_);
    LOCATION_t* location = exclusion ? exclusion->Location : nullptr;
    if (!location || !location->Job || IsBusyState(location->Job->State)) return false;
    auto& list = location->Exclusions;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) {
        if (e.get() == exclusion) return true;
        if (exclusion->AID == 0) return e->AID == 0 && e->VALUE == exclusion->VALUE;
        return e->AID == exclusion->AID;
    });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

}  // namespace engine

namespace engine {

std::uint64_t Model::HeldBackDeletions(std::int64_t aid) {
    LOG_t newest;
    {
        Guard g(lock_);
        const LOG_t* found = nullptr;
        for (auto& job : jobs_)
            if (job->AID == aid && !job->Logs.empty()) found = job->Logs.front().get();
        if (!found) return 0;
        newest.AID = found->AID;
        newest.DATE = found->DATE;
    }
    // Read outside the lock: a long log must not hold up the runs. The entries stand among the
    // anomalies, before the lists of a million copied files, so only the log's start is read;
    // one missed in an enormous anomaly section only means the guard holds the deletions back
    // again, never that they go unasked.
    constexpr std::uint64_t kEnough = std::uint64_t(8) << 20;
    std::string text;
    bool more = false;
    if (!ReadRunLogStart(newest, text, kEnough, more)) return 0;
    if (more) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);  // no half line
    const std::size_t copies = text.find("\n[File Copy]\n");
    if (copies != std::string::npos) text.resize(copies);
    return HeldBackInLog(text);
}

bool Model::NameInUse(const std::string& name, std::int64_t exceptAid) {
    const std::string wanted = utility_.trimText(name);
    Guard g(lock_);
    for (auto& job : jobs_)
        if ((exceptAid == 0 || job->AID != exceptAid) && utility_.trimText(job->NAME) == wanted) return true;
    return false;
}

}  // namespace engine
