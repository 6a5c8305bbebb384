#include "engine/link_rules.h"

#include "engine/path_parts.h"
#include "platform/path_links.h"

namespace engine {

namespace {

bool trusted(const platform::PathLinks& found, bool destinationOwnerCounts, std::string& link) {
    const std::uint32_t self = platform::runningUser();
    for (const platform::LinkOnPath& each : found.links) {
        const bool owned = each.owner == self || each.owner == 0 ||
                           (destinationOwnerCounts && found.destinationExists && each.owner == found.destinationOwner);
        if (!owned) {
            link = each.path;
            return false;
        }
    }
    if (!found.complete) {
        link = found.links.empty() ? std::string() : found.links.back().path;
        return false;
    }
    return true;
}

}  // namespace

bool TargetPathLinksTrusted(const std::string& path, std::string& link) {
    const std::string folder = WithoutTrailingSeparator(path);
    const platform::PathLinks found = platform::linksOnPath(folder);
    // A target that cannot be followed to its end is reported by the copy itself; only links
    // met on the way are judged here.
    if (!found.complete) {
        platform::PathLinks judged = found;
        judged.complete = true;
        return trusted(judged, false, link);
    }
    return trusted(found, false, link);
}

bool SourceLinksTrusted(const std::string& path, std::string& link) {
    const platform::PathLinks found = platform::linksOnPath(WithoutTrailingSeparator(path));
    if (found.links.empty() && found.complete) return true;
    if (!found.complete && found.links.empty()) return true;  // no link to judge; the walk reports the folder
    return trusted(found, true, link);
}

}  // namespace engine
