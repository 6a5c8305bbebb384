#include "engine/exclusions.h"

#include "engine/model.h"
#include "platform/path_separator.h"

namespace engine {

void Model::BuildExclusionKeys(LOCATION_t& location) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::string keys;
    for (const auto& exclusion : location.Exclusions) {
        if (exclusion->TYPE != EXCLUSION_PATH) continue;
        keys += utility_.removeSuffix(exclusion->VALUE, std::string(1, platform::kPathSeparator));
        keys.push_back(kExclusionKeyEnd);
    }
    location.ExclusionKeys = utility_.toUpperCopy(keys);
}

bool IsPathIncluded(std::string key, const LOCATION_t& location) {
    if (location.ExclusionKeys.empty()) return true;
    utility::sharedUtility().toUpper(key);
    key.push_back(kExclusionKeyEnd);
    // Paths here all begin with the separator, so a plain substring search would let the
    // exclusion /backup/home exclude /home as well; a key only counts where a whole key
    // begins.
    const std::string& keys = location.ExclusionKeys;
    for (std::size_t at = keys.find(key); at != std::string::npos; at = keys.find(key, at + 1))
        if (at == 0 || keys[at - 1] == kExclusionKeyEnd) return false;
    return true;
}

bool IsIncluded(const std::string& name, const std::string& folder, const LOCATION_t& location) {
    if (location.ExclusionKeys.empty()) return true;
    return IsPathIncluded(folder + name, location);
}

}  // namespace engine
