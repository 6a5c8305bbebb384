/*
 * Hands out a job's location folders as plain values copied under the model lock, so a restore can
 * use them after the lock is released; RestoreSources finds the job by AID and calls
 * LocationPlaces, which takes the recursive lock again.
 */
#include "engine/model.h"

namespace engine {

std::vector<LocationPlace> Model::LocationPlaces(const JOB_t& job) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::vector<LocationPlace> places;
    for (const auto& location : job.Locations)
        places.push_back({location->SOURCE, location->TARGET, location->TARGET_STRUCTURE, location->FILE_VERSIONS});
    return places;
}

bool Model::RestoreSources(std::int64_t aid, std::string& name, std::vector<LocationPlace>& places) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    for (const auto& job : jobs_) {
        if (job->AID != aid) continue;
        name = job->NAME;
        places = LocationPlaces(*job);
        return true;
    }
    return false;
}

}  // namespace engine
