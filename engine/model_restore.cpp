#include "engine/model.h"

namespace engine {

std::vector<LocationPlace> Model::LocationPlaces(const JOB_t& job) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::vector<LocationPlace> places;
    for (const auto& location : job.Locations)
        places.push_back({location->SOURCE, location->TARGET, location->TARGET_STRUCTURE, location->FILE_VERSIONS});
    return places;
}

}  // namespace engine
