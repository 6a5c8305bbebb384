#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file_handle.h"
#include "platform/folder_handle.h"

namespace platform {

FileHandle::~FileHandle() { close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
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
    return fd_ >= 0;
}

bool FileHandle::openForReadingIn(const FolderHandle& folder, const std::string& name) {
    close();
    if (folder.descriptor() < 0 || name.empty()) return false;
    fd_ = openRegularFile(folder.descriptor(), name.c_str());
    return fd_ >= 0;
}

bool FileHandle::createNew(const std::string& path, unsigned permissions) {
    close();
    fd_ = createNewFile(AT_FDCWD, path.c_str(), permissions);
    return fd_ >= 0;
}

bool FileHandle::createNewIn(const FolderHandle& folder, const std::string& name, unsigned permissions) {
    close();
    if (folder.descriptor() < 0 || name.empty()) return false;
    fd_ = createNewFile(folder.descriptor(), name.c_str(), permissions);
    return fd_ >= 0;
}

void FileHandle::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

bool FileHandle::info(Info& out) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
    out.length = static_cast<std::uint64_t>(st.st_size);
    out.permissions = st.st_mode & 07777;
    out.lastWriteSeconds = st.st_mtim.tv_sec;
    out.lastWriteNanoseconds = st.st_mtim.tv_nsec;
    return true;
}

bool FileHandle::setLastWriteTime(std::int64_t seconds, std::int64_t nanoseconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(nanoseconds);
    return fd_ >= 0 && ::futimens(fd_, times) == 0;
}

bool FileHandle::setPermissions(unsigned permissions) {
    return fd_ >= 0 && ::fchmod(fd_, static_cast<mode_t>(permissions)) == 0;
}

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

CopyResult copyFileData(FileHandle& source, FileHandle& target, std::size_t chunkSize,
                        const std::function<bool()>& shouldStop) {
    CopyResult result;
    const int in = source.descriptor();
    const int out = target.descriptor();
    // The kernel copy moves data without passing it through user space (and shares blocks
    // on file systems that can). On any error it gives way to plain reads and writes from the
    // same position, which tell a failing read from a failing write.
    bool kernelCopy = true;
    while (kernelCopy) {
        if (shouldStop && shouldStop()) {
            result.stopped = true;
            return result;
        }
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, chunkSize, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            kernelCopy = false;
            break;
        }
        if (n == 0) return result;
        result.bytesRead += static_cast<std::uint64_t>(n);
    }
    std::vector<char> buffer(chunkSize);
    for (;;) {
        if (shouldStop && shouldStop()) {
            result.stopped = true;
            return result;
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return result;
        result.bytesRead += static_cast<std::uint64_t>(n);
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) {
            result.writeFailed = true;
            return result;
        }
    }
}

}  // namespace platform
