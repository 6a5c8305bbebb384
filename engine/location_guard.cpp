/*
 * Path checks on a location's source, target and target structure. One scans a structure for a
 * parent-folder step. The other two compare the resolved source and target folders with PathBelow
 * in opposite directions, and the first of them lets exclusions excuse a target that lies inside
 * the source.
 */
#include "engine/location_guard.h"

#include <vector>

#include "engine/exclusions.h"
#include "engine/path_parts.h"
#include "platform/file_system.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

using platform::kPathSeparator;

}  // namespace

bool StructureLeavesTarget(const std::string& structure) {
    std::size_t start = 0;
    // Using <= lets the part after a trailing separator, or an empty string as a whole, be
    // checked. For "a/../b" the second part matches and the result is true, while "..x" or "a..b"
    // does not match.
    while (start <= structure.size()) {
        std::size_t end = structure.find(kPathSeparator, start);
        if (end == std::string::npos) end = structure.size();
        if (structure.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool TargetInsideSource(const LOCATION_t& location) {
    const std::string source = platform::resolvedPath(WithoutTrailingSeparator(location.SOURCE));
    const std::string target =
        platform::resolvedPath(WithoutTrailingSeparator(location.TARGET + location.TARGET_STRUCTURE));
    std::string relative;
    if (!PathBelow(source, target, relative)) return false;
    // An empty remainder means the source and target resolve to the same folder, and no exclusion
    // can excuse that.
    if (relative.empty()) return true;
    // Inside the source: harmless only when the walk never enters it, that is when the target
    // or a folder above it (below the source) is excluded, as written or as resolved.
    const std::string writtenSource = WithoutTrailingSeparator(location.SOURCE);
    std::size_t start = 0;
    // Each leading part of the remainder is tested in turn, for "a/b" first "a" and then "a/b".
    // The target counts as inside only if every part is included under both the written and the
    // resolved source.
    while (start <= relative.size()) {
        std::size_t end = relative.find(kPathSeparator, start);
        if (end == std::string::npos) end = relative.size();
        const std::string part = relative.substr(0, end);
        if (!IsPathIncluded(JoinedPath(writtenSource, part), location) ||
            !IsPathIncluded(JoinedPath(source, part), location))
            return false;
        start = end + 1;
    }
    return true;
}

bool SourceInsideTarget(const LOCATION_t& location) {
    const std::string source = platform::resolvedPath(WithoutTrailingSeparator(location.SOURCE));
    const std::string target =
        platform::resolvedPath(WithoutTrailingSeparator(location.TARGET + location.TARGET_STRUCTURE));
    std::string relative;
    return PathBelow(target, source, relative);
}

}  // namespace engine
