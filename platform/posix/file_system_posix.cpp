/*
 * Thin wrappers over POSIX calls for whole-path file operations: status lookups, folder and file
 * removal, renames, whole-file reads and writes, plain copies and path resolution. Tree removal is
 * shared with FolderHandle through posix::removeFolderTreeAt, which works relative to an open
 * folder descriptor and recurses through removeContentsAt. The reading and copying functions open
 * the source with O_NONBLOCK and then refuse anything but a regular file, so a FIFO cannot block
 * them. The writing functions open the target with O_NOFOLLOW, so a link standing at the final
 * name makes the open fail.
 */
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "platform/spool_file.h"
#include "platform/posix/stat_conversion.h"
#include "platform/posix/tree_removal.h"

namespace platform {

// Converts Unix seconds and nanoseconds to 100-nanosecond ticks counted from 1601. For example, 0
// s and 150 ns give 116444736000000000 + 1, because the nanoseconds are truncated to whole ticks.
// Times before 1601 come out negative and are clamped to 0.
std::uint64_t toFileTime(std::int64_t seconds, std::int64_t nanoseconds) {
    // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
    const std::int64_t ticks = (seconds + 11644473600LL) * 10000000LL + nanoseconds / 100;
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

bool statusOf(const std::string& path, FileStatus& out, bool followLinks) {
    if (path.empty()) return false;
    return posix::statusAt(AT_FDCWD, path.c_str(), followLinks, out);
}

bool makeFolder(const std::string& path, unsigned mode) { return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0; }

bool removeEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

namespace {

// Empties the folder open as dirFd. Entries are examined without following links, and
// sub-folders are opened with O_NOFOLLOW, so a link swapped in meanwhile is not entered.
void removeContentsAt(int dirFd) {
    // fdopendir takes over dirFd and closedir releases it later. Only when fdopendir fails must
    // the descriptor be closed here.
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return;
    }
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st {};
        // Entries that vanished or cannot be examined are skipped rather than aborting. Anything
        // left behind later makes the final rmdir of the folder fail, which is what the caller
        // sees.
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode))
            posix::removeFolderTreeAt(::dirfd(dir), name);
        else
            ::unlinkat(::dirfd(dir), name, 0);
    }
    ::closedir(dir);
}

}  // namespace

namespace posix {

bool removeFolderTreeAt(int dirFd, const char* name) {
    // O_NOFOLLOW on the last component means a link standing at name is never opened as the folder
    // to empty.
    int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    removeContentsAt(fd);
    // The folder is unlinked through its parent's descriptor after it has been emptied. The result
    // reflects only this last step.
    return ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
}

}  // namespace posix

bool removeFolderTree(const std::string& path) {
    if (path.empty()) return false;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return posix::removeFolderTreeAt(AT_FDCWD, folder.c_str());
}

bool renameReplacing(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::string runningProgramPath() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    // An empty string is returned when the link cannot be read.
    if (n <= 0) return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

namespace {

// Writes all of data to fd, resuming after interruptions and short writes, and closes fd.
// False when any write or the close failed.
bool writeAllAndClose(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace

bool writeWholeFile(const std::string& path, const std::string& data, bool exclusive, unsigned mode) {
    // With exclusive set the call fails if the name already exists. Otherwise an existing file is
    // truncated and overwritten.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    return writeAllAndClose(fd, data);
}

NewFileResult writeNewFile(const std::string& path, const std::string& data, unsigned mode) {
    NewFileWriter file;
    const NewFileResult made = file.create(path, mode);
    // Any result other than Written from create is passed back unchanged. After that, finish alone
    // decides between Written and Failed.
    if (made != NewFileResult::Written) return made;
    file.write(data);
    return file.finish() ? NewFileResult::Written : NewFileResult::Failed;
}

bool copyFileContents(const std::string& from, const std::string& to, unsigned mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    // An existing target is truncated. If the copy then fails, the target keeps whatever had been
    // written up to that point.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode));
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::string buffer(1 << 20, '\0');
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        // n == 0 is the end of the file and counts as success. n < 0 is a read error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    return ok;
}

bool readWholeFile(const std::string& path, std::string& out) {
    bool more = false;
    // With a limit of UINT64_MAX, room never drops below the buffer size, so the whole file is
    // read.
    return readFileStart(path, out, UINT64_MAX, more);
}

bool readFileStart(const std::string& path, std::string& out, std::uint64_t limit, bool& more) {
    more = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        // For example, with limit 10: room is 10 and want is 11. An 11-byte read sets more and
        // keeps only the first 10 bytes.
        const std::uint64_t room = limit - data.size();
        // One byte past the limit tells whether there is more.
        const std::size_t want = room < sizeof buffer ? static_cast<std::size_t>(room) + 1 : sizeof buffer;
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (static_cast<std::uint64_t>(n) > room) {
            data.append(buffer, static_cast<std::size_t>(room));
            more = true;
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // On failure out is left as it was, so a caller never sees half a file.
    if (ok) out = std::move(data);
    return ok;
}

// For a path whose tail does not exist yet, the longest existing prefix is resolved and the
// missing names are appended. For example, /x/a/b/c with only /x/a existing becomes realpath(/x/a)
// followed by "/b/c".
std::string resolvedPath(const std::string& path) {
    if (path.empty()) return {};
    std::string existing = path;
    std::string missing;
    for (;;) {
        if (char* real = ::realpath(existing.c_str(), nullptr)) {
            std::string result = real;
            std::free(real);
            if (!missing.empty()) result += (result == "/" ? "" : "/") + missing;
            return result;
        }
        const std::size_t slash = existing.rfind('/');
        // A relative name without any slash that cannot be resolved is returned exactly as given.
        if (slash == std::string::npos) return path;
        const std::string last = existing.substr(slash + 1);
        // An empty last part, from a trailing or doubled slash, is dropped and not carried into
        // the result.
        if (!last.empty()) missing = missing.empty() ? last : last + "/" + missing;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
}

}  // namespace platform
