/*
 * Lists the regular files in an open folder whose names end with a given suffix, with each file's
 * status-change time in seconds, reopening the folder through its descriptor so that even a
 * path-only handle can be read.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder_names.h"

namespace platform {

bool filesEndingWith(const FolderHandle& folder, const std::string& suffix, std::vector<NamedFile>& files) {
    files.clear();
    if (!folder.isOpen()) return false;
    // The handle may be a path-only descriptor, which cannot be listed: "." reopened through
    // it is the same folder.
    const int fd = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        // A name must be longer than the suffix: with suffix ".log", "a.log" passes but ".log"
        // itself is skipped.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        struct stat st {};
        // Links are not followed, so a link whose name ends with the suffix is skipped like any
        // other non-regular entry.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({name, static_cast<std::int64_t>(st.st_ctim.tv_sec)});
    }
    ::closedir(listing);
    return true;
}

}  // namespace platform
