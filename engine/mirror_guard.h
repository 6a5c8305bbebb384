#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/records.h"

namespace engine {

// The target folders of every location of one job, resolved once for a sync pass, so that no
// location's mirror deletes what another location of the job puts into a shared target (two
// sources backed up into one folder, or one location's target inside another's).
class JobTargets {
public:
    explicit JobTargets(const JOB_t& job);

    // True when a location of the job other than `location` backs up the item at `relative`
    // below the location's target folder (TARGET + TARGET_STRUCTURE; no trailing separator):
    // its source holds that item, or cannot be examined for it, or its target folder is the
    // item or lies inside it.
    bool BackedUpElsewhere(const LOCATION_t& location, const std::string& relative) const;

private:
    std::vector<std::pair<const LOCATION_t*, std::string>> roots_;  // each location's resolved target folder
};

}  // namespace engine
