#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <vector>

#include "platform/file_handle.h"
#include "platform/folder_handle.h"

namespace platform {

namespace {

std::atomic<bool> failWritingCloses{false};
std::atomic<bool> ignoreGivenTimes{false};
// Set only by tests before a run starts, so it is read without a lock.
std::function<void(const char*, int)> flushObserver;

}  // namespace

void failWritingClosesForTesting(bool fail) { failWritingCloses = fail; }
void ignoreGivenTimesForTesting(bool ignore) { ignoreGivenTimes = ignore; }
void observeFlushesForTesting(std::function<void(const char*, int)> observer) { flushObserver = std::move(observer); }

FileHandle::~FileHandle() { close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_), writing_(other.writing_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        writing_ = other.writing_;
        other.fd_ = -1;
    }
    return *this;
}

namespace {

// O_NONBLOCK keeps a FIFO that appeared since the walk from blocking the open; reads of a
// regular file are not affected by it.
int openRegularFile(int dirFd, const char* name) {
    int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int createNewFile(int dirFd, const char* name, unsigned permissions) {
    return ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                    static_cast<mode_t>(permissions));
}

}  // namespace

bool FileHandle::openForReading(const std::string& path) {
    close();
    fd_ = openRegularFile(AT_FDCWD, path.c_str());
    writing_ = false;
    return fd_ >= 0;
}

bool FileHandle::openForReadingIn(const FolderHandle& folder, const std::string& name) {
    close();
    if (folder.descriptor() < 0 || name.empty()) return false;
    fd_ = openRegularFile(folder.descriptor(), name.c_str());
    writing_ = false;
    return fd_ >= 0;
}

bool FileHandle::createNew(const std::string& path, unsigned permissions) {
    close();
    fd_ = createNewFile(AT_FDCWD, path.c_str(), permissions);
    writing_ = true;
    return fd_ >= 0;
}

bool FileHandle::createNewIn(const FolderHandle& folder, const std::string& name, unsigned permissions) {
    close();
    if (folder.descriptor() < 0 || name.empty()) return false;
    fd_ = createNewFile(folder.descriptor(), name.c_str(), permissions);
    writing_ = true;
    return fd_ >= 0;
}

bool FileHandle::openFolder(const FolderHandle& folder) {
    close();
    if (folder.descriptor() < 0) return false;
    fd_ = ::openat(folder.descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    writing_ = false;
    return fd_ >= 0;
}

bool FileHandle::openFolder(const std::string& path) {
    close();
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    writing_ = false;
    return fd_ >= 0;
}

bool FileHandle::createNameless(const FolderHandle& folder) {
    close();
    if (folder.descriptor() < 0) return false;
    fd_ = ::openat(folder.descriptor(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    writing_ = false;
    return fd_ >= 0;
}

bool FileHandle::close() {
    if (fd_ < 0) return true;
    // The descriptor is gone after close whatever it answers, so it is never closed twice.
    bool closed = ::close(fd_) == 0 || errno == EINTR;
    if (writing_ && failWritingCloses) closed = false;
    fd_ = -1;
    return closed;
}

bool FileHandle::info(Info& out) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    out.length = static_cast<std::uint64_t>(st.st_size);
    out.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    out.permissions = st.st_mode & 07777;
    out.ownerId = st.st_uid;
    out.groupId = st.st_gid;
    out.lastWriteSeconds = st.st_mtim.tv_sec;
    out.lastWriteNanoseconds = st.st_mtim.tv_nsec;
    out.lastAccessSeconds = st.st_atim.tv_sec;
    out.lastAccessNanoseconds = st.st_atim.tv_nsec;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    out.isFolder = S_ISDIR(st.st_mode);
    return true;
}

bool FileHandle::setTimes(std::int64_t accessSeconds, std::int64_t accessNanoseconds, std::int64_t writeSeconds,
                          std::int64_t writeNanoseconds) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    if (ignoreGivenTimes) return true;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(accessSeconds);
    times[0].tv_nsec = static_cast<long>(accessNanoseconds);
    times[1].tv_sec = static_cast<time_t>(writeSeconds);
    times[1].tv_nsec = static_cast<long>(writeNanoseconds);
    return ::futimens(fd_, times) == 0;
}

bool FileHandle::setOwner(std::uint32_t owner, std::uint32_t group) {
    return fd_ >= 0 && ::fchown(fd_, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0;
}

bool FileHandle::syncData() {
    if (flushObserver) flushObserver("data", fd_);
    return fd_ >= 0 && ::fdatasync(fd_) == 0;
}

bool FileHandle::syncFileSystem() {
    if (flushObserver) flushObserver("file system", fd_);
    return fd_ >= 0 && ::syncfs(fd_) == 0;
}

bool FileHandle::attributeNames(std::vector<std::string>& names) const {
    names.clear();
    std::vector<char> list;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::flistxattr(fd_, nullptr, 0);
        if (size < 0) return false;
        if (size == 0) return true;
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd_, list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;  // it grew in between
        if (got < 0) return false;
        for (std::size_t start = 0; start < static_cast<std::size_t>(got);) {
            const std::size_t end = std::find(list.begin() + static_cast<std::ptrdiff_t>(start),
                                              list.begin() + got, '\0') - list.begin();
            if (end > start) names.emplace_back(list.data() + start, end - start);
            start = end + 1;
        }
        return true;
    }
    errno = ERANGE;
    return false;
}

bool FileHandle::attribute(const std::string& name, std::string& value) const {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::fgetxattr(fd_, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<std::size_t>(size));
        if (size == 0) return true;
        const ssize_t got = ::fgetxattr(fd_, name.c_str(), value.data(), value.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got < 0) return false;
        value.resize(static_cast<std::size_t>(got));
        return true;
    }
    errno = ERANGE;
    return false;
}

bool FileHandle::setAttribute(const std::string& name, const std::string& value) {
    return fd_ >= 0 && ::fsetxattr(fd_, name.c_str(), value.data(), value.size(), 0) == 0;
}

bool FileHandle::removeAttribute(const std::string& name) {
    return fd_ >= 0 && ::fremovexattr(fd_, name.c_str()) == 0;
}

bool FileHandle::tryLockExclusive() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

bool FileHandle::setPermissions(unsigned permissions) {
    return fd_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(permissions)) == 0;
}

namespace {

bool writeAllAt(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        offset += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

CopyResult copyFileData(FileHandle& source, FileHandle& target, const FileHandle::Info& sourceInfo,
                        std::size_t chunkSize, const std::function<bool(std::uint64_t)>& shouldStop) {
    const std::uint64_t length = sourceInfo.length;
    CopyResult result;
    const int in = source.descriptor();
    const int out = target.descriptor();
    const off_t end = static_cast<off_t>(length);
    // The kernel copy moves data without passing it through user space (and shares blocks
    // on file systems that can). On any error it gives way to plain reads and writes from the
    // same offset, which tell a failing read from a failing write.
    bool kernelCopy = true;
    std::vector<char> buffer;
    off_t position = 0;
    off_t written = 0;
    // Only the stretches that hold data are copied, so a sparse file stays sparse (the kernel
    // copy alone writes its holes out as zeros on most file systems). A file that takes as
    // much disk as its length has no holes worth looking for.
    const bool sparse = sourceInfo.allocated < length;
    while (position < end) {
        off_t data = sparse ? ::lseek(in, position, SEEK_DATA) : position;
        if (data < 0) {
            if (errno == ENXIO) break;  // a hole up to the end
            data = position;            // the file system cannot tell: everything is data
        }
        if (data >= end) break;
        off_t hole = sparse ? ::lseek(in, data, SEEK_HOLE) : end;
        if (hole <= data || hole > end) hole = end;
        position = data;
        while (position < hole) {
            if (shouldStop && shouldStop(static_cast<std::uint64_t>(position))) {
                result.bytesRead = static_cast<std::uint64_t>(position);
                result.stopped = true;
                return result;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(chunkSize), hole - position));
            ssize_t n;
            if (kernelCopy) {
                loff_t from = position, to = position;
                n = ::copy_file_range(in, &from, out, &to, want, 0);
                if (n < 0 && errno == EINTR) continue;
                // Some file systems answer 0 where they cannot copy in the kernel; plain reads
                // then tell the real end of the file.
                if (n <= 0) {
                    kernelCopy = false;
                    continue;
                }
            } else {
                buffer.resize(chunkSize);
                n = ::pread(in, buffer.data(), want, position);
                if (n < 0 && errno == EINTR) continue;
                if (n > 0 && !writeAllAt(out, buffer.data(), static_cast<std::size_t>(n), position)) {
                    result.bytesRead = static_cast<std::uint64_t>(position);
                    result.writeFailed = true;
                    return result;
                }
            }
            if (n <= 0) {
                // The file ended early (it shrank) or could not be read further.
                result.bytesRead = static_cast<std::uint64_t>(position);
                return result;
            }
            position += n;
            written = position;
        }
    }
    // A hole at the end is given its length without writing it.
    if (written < end && ::ftruncate(out, end) != 0) {
        result.bytesRead = static_cast<std::uint64_t>(written);
        result.writeFailed = true;
        return result;
    }
    result.bytesRead = length;
    // A file that holds more than its length says would otherwise be backed up cut short; the
    // kernel's own files report a length of 0.
    char probe;
    if (length == 0 && ::pread(in, &probe, 1, 0) == 1) result.bytesRead = 1;
    return result;
}

}  // namespace platform
