#include "engine/mirror_guard.h"

#include <cerrno>

#include "engine/path_parts.h"
#include "platform/file_system.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

using platform::kPathSeparator;

// Only "nothing of that name" means the source lacks it; anything that cannot be examined
// counts as there.
bool sourceHas(const std::string& path) {
    platform::FileStatus st;
    if (platform::statusOf(path, st, true)) return true;
    return errno != ENOENT && errno != ENOTDIR;
}

}  // namespace

JobTargets::JobTargets(const JOB_t& job) {
    for (const auto& location : job.Locations)
        roots_.emplace_back(location.get(), platform::resolvedPath(WithoutTrailingSeparator(
                                                location->TARGET + location->TARGET_STRUCTURE)));
}

bool JobTargets::BackedUpElsewhere(const LOCATION_t& location, const std::string& relative) const {
    std::string item;
    for (const auto& [each, root] : roots_)
        if (each == &location) item = relative.empty() ? root : (root == "/" ? root : root + kPathSeparator) + relative;
    if (item.empty()) return false;
    for (const auto& [other, root] : roots_) {
        if (other == &location) continue;
        std::string rest;
        // The other location's whole backup lies in it.
        if (PathBelow(item, root, rest)) return true;
        if (PathBelow(root, item, rest) && sourceHas(other->SOURCE + rest)) return true;
    }
    return false;
}

}  // namespace engine
