/*
 * Small string helpers that compare and join paths as plain text on the platform's separator,
 * without touching the file system.
 */
#include "engine/path_parts.h"

#include "platform/path_separator.h"

namespace engine {

using platform::kPathSeparator;

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == kPathSeparator) path.pop_back();
    return path;
}

bool PathBelow(const std::string& outer, const std::string& inner, std::string& relative) {
    if (outer.empty() || inner.empty()) return false;
    if (inner == outer) {
        relative.clear();
        return true;
    }
    // Outer "/" already ends with the separator; any other outer gets one, so "/a" does not claim
    // "/ab" (prefix "/a/").
    const std::string prefix = outer == "/" ? outer : outer + kPathSeparator;
    if (inner.compare(0, prefix.size(), prefix) != 0) return false;
    relative = inner.substr(prefix.size());
    return true;
}

bool PathInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    // Folder "/a" holds "/a" and "/a/b" but not "/ab"; a folder ending in the separator needs no
    // further check.
    return path.size() == folder.size() || folder.back() == kPathSeparator || path[folder.size()] == kPathSeparator;
}

std::string JoinedPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (folder.empty()) return name;
    // Adds the separator only when folder does not already end with one: ("/a/", "b") and ("/a",
    // "b") both give "/a/b".
    return folder.back() == kPathSeparator ? folder + name : folder + kPathSeparator + name;
}

}  // namespace engine
