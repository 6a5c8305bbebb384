/*
 * QUTILITY's path helpers over the platform layer's status, folder and file calls and its path
 * separator. createFolderPath makes missing folders one prefix at a time, and writeTextFile calls
 * it before writing.
 */
#include "platform/file_system.h"
#include "platform/path_separator.h"
#include "utility/qutility.h"

namespace utility {

using platform::kPathSeparator;

bool QUTILITY::directoryExists(const std::string& path) const {
    std::string p = path;
    // "/a/b/" is looked up as "/a/b".
    if (!p.empty() && p.back() == kPathSeparator) p.pop_back();
    platform::FileStatus st;
    return platform::statusOf(p, st, false);
}

bool QUTILITY::pathExists(const std::string& path) const {
    platform::FileStatus st;
    return platform::statusOf(path, st, false);
}

bool QUTILITY::createFolderPath(const std::string& path, bool isFile) const {
    std::string folder = path;
    if (isFile) {
        const std::size_t last = folder.rfind(kPathSeparator);
        // For a file, the part before its last separator is kept; a name with no separator leaves
        // nothing, and false is returned.
        folder = last == std::string::npos ? std::string() : folder.substr(0, last);
    }
    folder = ensureTrailingSeparator(folder);
    if (folder.empty()) return false;
    if (directoryExists(folder)) return true;
    std::string prefix;
    std::size_t start = 0;
    // For "/a/b/", the prefixes are "/" (skipped), "/a/" and "/a/b/"; the loop ends when start
    // passes the final separator.
    while (start < folder.size()) {
        const std::size_t end = folder.find(kPathSeparator, start);
        prefix.append(folder, start, end - start);
        prefix.push_back(kPathSeparator);
        // The root and folders that exist fail harmlessly here.
        if (prefix.size() > 1) platform::makeFolder(prefix);
        start = end + 1;
    }
    // The result comes from this check, not from makeFolder's returns.
    return directoryExists(folder);
}

bool QUTILITY::removeFolder(const std::string& path, bool /*permanently*/) const {
    return platform::removeFolderTree(path);
}

std::string QUTILITY::getModulePath(bool folderOnly) const {
    std::string path = platform::runningProgramPath();
    if (folderOnly) {
        const std::size_t last = path.rfind(kPathSeparator);
        if (last != std::string::npos) path.erase(last + 1);
    }
    return path;
}

std::string QUTILITY::ensureTrailingSeparator(const std::string& path) const {
    if (!path.empty() && path.back() != kPathSeparator) return path + kPathSeparator;
    return path;
}

std::string QUTILITY::stripLeadingSeparators(const std::string& path) const {
    std::size_t n = 0;
    while (n < 2 && n < path.size() && path[n] == kPathSeparator) ++n;
    return path.substr(n);
}

std::string QUTILITY::removeSuffix(const std::string& text, const std::string& suffix) const {
    const std::size_t pos = text.rfind(suffix);
    // Only a suffix at the very end is removed, once: "a//" without "/" gives "a/".
    if (pos != std::string::npos && pos + suffix.size() == text.size()) return text.substr(0, pos);
    return text;
}

std::string QUTILITY::folderName(const std::string& path) const {
    const std::string p = removeSuffix(path, std::string(1, kPathSeparator));
    const std::size_t last = p.rfind(kPathSeparator);
    const std::string name = last == std::string::npos ? p : p.substr(last + 1);
    // "/a/b/" gives "b"; for "/" the name is empty, so the path is returned as given.
    return name.empty() ? path : name;
}

std::string QUTILITY::fileExtension(const std::string& name) const {
    if (name.size() < 3) return {};
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    // The extension runs from the last dot, dot included: "a.tar.gz" gives ".gz", and "x.d/f"
    // gives ".d/f".
    return name.substr(dot);
}

bool QUTILITY::writeTextFile(const std::string& path, const std::string& data, unsigned mode) const {
    // Folder creation's result is not checked; a missing folder shows as the write's failure.
    createFolderPath(path, true);
    return platform::writeWholeFile(path, data, false, mode);
}

}  // namespace utility
