/*
 * Walks a path one name at a time, as a lookup would, following each symbolic link by putting its
 * target's names in front of the names still to walk, and records every link it meets with that
 * link's owner. A relative path starts from the working folder, an absolute target restarts from
 * the root, and ".." steps to the textual parent of the folder reached so far. At the end it
 * records whether the final destination exists and who owns it. complete is set false when some
 * step could not be examined.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/path_links.h"

namespace platform {

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMostLinks = 40;

// Splits on '/' and drops empty names, so "/a//b/" gives "a" and "b".
std::deque<std::string> namesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; both "/a" and a path with no slash give "/".
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::string child(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

bool readLink(const std::string& path, std::string& out) {
    // readlink does not say when it cut the target short, so a result that fills the buffer is
    // read again with twice the room.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            out.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

PathLinks linksOnPath(const std::string& path) {
    PathLinks result;
    if (path.empty()) return result;
    std::string current = "/";
    if (path[0] != '/') {
        char* here = ::getcwd(nullptr, 0);
        if (!here) {
            result.complete = false;
            return result;
        }
        current = here;
        ::free(here);
    }
    std::deque<std::string> rest = namesOf(path);
    int followed = 0;
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            current = parentOf(current);
            continue;
        }
        const std::string next = child(current, name);
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // Nothing further exists, so nothing further is a link; any other failure leaves
            // the rest unknown.
            if (errno != ENOENT) result.complete = false;
            return result;
        }
        if (!S_ISLNK(st.st_mode)) {
            current = next;
            continue;
        }
        std::string target;
        // Counting each link followed stops a loop of links once more than kMostLinks have been
        // followed, and the result is then marked incomplete.
        if (++followed > kMostLinks || !readLink(next, target)) {
            result.complete = false;
            return result;
        }
        result.links.push_back({next, static_cast<std::uint32_t>(st.st_uid)});
        if (!target.empty() && target[0] == '/') current = "/";
        std::deque<std::string> inserted = namesOf(target);
        rest.insert(rest.begin(), inserted.begin(), inserted.end());
    }
    struct stat st {};
    if (::lstat(current.c_str(), &st) == 0) {
        result.destinationExists = true;
        result.destinationOwner = static_cast<std::uint32_t>(st.st_uid);
    }
    return result;
}

std::uint32_t runningUser() { return static_cast<std::uint32_t>(::geteuid()); }

}  // namespace platform
