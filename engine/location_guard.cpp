#include "engine/location_guard.h"

#include <vector>

#include "engine/exclusions.h"
#include "platform/file_system.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

using platform::kPathSeparator;

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    return path;
}

// The relative part when inner is outer or lies below it ("" when equal); false otherwise.
bool relativeTo(const std::string& outer, const std::string& inner, std::string& relative) {
    if (outer.empty() || inner.empty()) return false;
    if (inner == outer) {
        relative.clear();
        return true;
    }
    const std::string prefix = outer == "/" ? outer : outer + kPathSeparator;
    if (inner.compare(0, prefix.size(), prefix) != 0) return false;
    relative = inner.substr(prefix.size());
    return true;
}

// folder + "/" + part, without doubling the separator of the root folder "/".
std::string joined(const std::string& folder, const std::string& part) {
    return folder.empty() || folder.back() == kPathSeparator ? folder + part : folder + kPathSeparator + part;
}

}  // namespace

bool StructureLeavesTarget(const std::string& structure) {
    std::size_t start = 0;
    while (start <= structure.size()) {
        std::size_t end = structure.find(kPathSeparator, start);
        if (end == std::string::npos) end = structure.size();
        if (structure.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool TargetInsideSource(const LOCATION_t& location) {
    const std::string source = platform::resolvedPath(withoutTrailingSeparator(location.SOURCE));
    const std::string target =
        platform::resolvedPath(withoutTrailingSeparator(location.TARGET + location.TARGET_STRUCTURE));
    std::string relative;
    if (!relativeTo(source, target, relative)) return false;
    if (relative.empty()) return true;
    // Inside the source: harmless only when the walk never enters it, that is when the target
    // or a folder above it (below the source) is excluded, as written or as resolved.
    const std::string writtenSource = withoutTrailingSeparator(location.SOURCE);
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find(kPathSeparator, start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(0, end);
        if (!IsPathIncluded(joined(writtenSource, part), location) ||
            !IsPathIncluded(joined(source, part), location))
            return false;
        start = end + 1;
    }
    return true;
}

bool SourceInsideTarget(const LOCATION_t& location) {
    const std::string source = platform::resolvedPath(withoutTrailingSeparator(location.SOURCE));
    const std::string target =
        platform::resolvedPath(withoutTrailingSeparator(location.TARGET + location.TARGET_STRUCTURE));
    std::string relative;
    return relativeTo(target, source, relative);
}

}  // namespace engine
