/*
 * FolderHandle holds an O_PATH descriptor of one folder and performs each name operation with an
 * *at call relative to it. That way the folder's path is walked once and never again per name.
 * openChild descends one level with O_NOFOLLOW and builds the handle's path from the parent's.
 * statusOfPath reuses the open folder through use() whenever consecutive paths share a folder.
 * timeResolution reads the file system type from fstatfs, unless a test has forced a value.
 */
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/posix/stat_conversion.h"
#include "platform/posix/tree_removal.h"

namespace platform {

namespace {

std::atomic<std::uint64_t> resolutionForTesting{0};

// O_PATH yields a descriptor usable as the base for *at calls but not for reading entries.
// listsExactly therefore reopens "." with O_RDONLY.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

}  // namespace

void setTimeResolutionForTesting(std::uint64_t resolution) { resolutionForTesting = resolution; }

FolderHandle::~FolderHandle() { close(); }

bool FolderHandle::open(const std::string& folder) {
    close();
    path_ = folder;
    fd_ = ::open(folder.c_str(), kFolderFlags);
    return fd_ >= 0;
}

ChildFolder FolderHandle::openChild(const FolderHandle& parent, const std::string& name, bool create,
                                    unsigned createPermissions, bool* created) {
    close();
    if (created) *created = false;
    if (parent.fd_ < 0 || name.empty()) return ChildFolder::Failed;
    const auto attempt = [&] { return ::openat(parent.fd_, name.c_str(), kFolderFlags | O_NOFOLLOW); };
    int fd = attempt();
    // EEXIST after mkdirat means something took the name between the failed open and the mkdir, so
    // the open is tried once more. The created flag stays false in that case.
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent.fd_, name.c_str(), static_cast<mode_t>(createPermissions)) == 0) {
            if (created) *created = true;
            fd = attempt();
        } else if (errno == EEXIST) {
            fd = attempt();
        }
    }
    if (fd < 0) {
        // errno is saved because the fstatat used to classify the failure may overwrite it. It is
        // restored when the failure stays Failed.
        const int error = errno;
        if (error == ENOENT) return ChildFolder::Missing;
        struct stat st {};
        if (::fstatat(parent.fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return ChildFolder::Link;
            if (!S_ISDIR(st.st_mode)) return ChildFolder::NotFolder;
        }
        errno = error;
        return ChildFolder::Failed;
    }
    fd_ = fd;
    // This assumes the parent's path ends with a separator. For example, "/data/" plus "a" gives
    // "/data/a/".
    path_ = parent.path_ + name + "/";
    return ChildFolder::Opened;
}

void FolderHandle::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Clearing the path keeps use() from matching a closed handle against its old folder.
    path_.clear();
}

bool FolderHandle::statusOf(const std::string& name, FileStatus& out, bool followLinks) const {
    if (fd_ < 0 || name.empty()) {
        errno = EBADF;
        return false;
    }
    return posix::statusAt(fd_, name.c_str(), followLinks, out);
}

bool FolderHandle::use(const std::string& folder) {
    // The comparison is exact text, so "/a" and "/a/" count as different folders and cause a
    // reopen.
    if (fd_ >= 0 && folder == path_) return true;
    return open(folder);
}

bool FolderHandle::statusOfPath(const std::string& path, FileStatus& out, bool followLinks, int* error) {
    const std::size_t slash = path.rfind('/');
    bool found;
    // For example, "/d/a/f.txt" opens or reuses "/d/a/" and looks up "f.txt". A path with no
    // slash, one ending in a slash, or one whose folder cannot be opened is looked up by its full
    // path; in the last case the handle is left closed.
    if (slash == std::string::npos || slash + 1 == path.size() || !use(path.substr(0, slash + 1)))
        found = platform::statusOf(path, out, followLinks);
    else
        found = statusOf(path.substr(slash + 1), out, followLinks);
    // errno is captured at once, before any later call can change it.
    if (!found && error) *error = errno;
    return found;
}

bool FolderHandle::removeFile(const std::string& name) const {
    return fd_ >= 0 && !name.empty() && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

bool FolderHandle::renameReplacing(const std::string& from, const std::string& to) const {
    return fd_ >= 0 && !from.empty() && !to.empty() && ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

bool FolderHandle::renameNoReplace(const std::string& from, const std::string& to) const {
    if (fd_ < 0 || from.empty() || to.empty()) {
        errno = EBADF;
        return false;
    }
    return ::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool FolderHandle::makeFolder(const std::string& name, unsigned permissions) const {
    if (fd_ < 0 || name.empty()) {
        errno = EBADF;
        return false;
    }
    return ::mkdirat(fd_, name.c_str(), static_cast<mode_t>(permissions)) == 0;
}

bool FolderHandle::statusOfSelf(FileStatus& out) const {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    return posix::statusAt(fd_, ".", false, out);
}

bool FolderHandle::setPermissionsOf(const std::string& name, unsigned permissions) const {
    if (fd_ < 0 || name.empty()) {
        errno = EBADF;
        return false;
    }
    return ::fchmodat(fd_, name.c_str(), static_cast<mode_t>(permissions), AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::setOwnerOf(const std::string& name, std::uint32_t owner, std::uint32_t group) const {
    if (fd_ < 0 || name.empty()) {
        errno = EBADF;
        return false;
    }
    return ::fchownat(fd_, name.c_str(), static_cast<uid_t>(owner), static_cast<gid_t>(group), AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderHandle::listsExactly(const std::string& name) const {
    if (fd_ < 0) return false;
    const int fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    // The scan is linear in the number of entries. "." and ".." are listed too, so those names
    // always answer true.
    while (dirent* entry = ::readdir(dir))
        if (name == entry->d_name) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

bool FolderHandle::removeFolderTree(const std::string& name) const {
    return fd_ >= 0 && !name.empty() && posix::removeFolderTreeAt(fd_, name.c_str());
}

std::uint64_t FolderHandle::timeResolution() const {
    // Any nonzero test value takes precedence over the file system.
    if (const std::uint64_t forced = resolutionForTesting.load()) return forced;
    struct statfs fs {};
    // When the file system cannot be queried, the times are treated as exact.
    if (fd_ < 0 || ::fstatfs(fd_, &fs) != 0) return 1;
    // File systems of removable drives and older disks that round file times.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x65735546:  // FUSE: anything from exact to two seconds
            return 0;
        case 0x4d44:      // FAT (msdos, vfat): two seconds
            return 20000000;
        case 0x2011BAB0:  // exFAT: ten milliseconds
            return 100000;
        case 0x4244:      // HFS
        case 0x482b:      // HFS+
        case 0x9660:      // ISO 9660
        case 0x137d:      // ext (first version)
            // Values are in 100-nanosecond units, so 10000000 is one second.
            return 10000000;
        default:
            return 1;
    }
}

}  // namespace platform
