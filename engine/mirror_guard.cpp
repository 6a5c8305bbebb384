#include "engine/mirror_guard.h"

#include <cerrno>

#include "platform/file_system.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

using platform::kPathSeparator;

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    return path;
}

// The part of inner below outer ("" when equal); false when inner is not outer or below it.
bool below(const std::string& outer, const std::string& inner, std::string& relative) {
    if (inner == outer) {
        relative.clear();
        return true;
    }
    const std::string prefix = outer == "/" ? outer : outer + kPathSeparator;
    if (inner.compare(0, prefix.size(), prefix) != 0) return false;
    relative = inner.substr(prefix.size());
    return true;
}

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
        roots_.emplace_back(location.get(), platform::resolvedPath(withoutTrailingSeparator(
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
        if (below(item, root, rest)) return true;
        if (below(root, item, rest) && sourceHas(other->SOURCE + rest)) return true;
    }
    return false;
}

}  // namespace engine
