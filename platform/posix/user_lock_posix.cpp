/*
 * Takes an exclusive flock on a per-user lock file without waiting, writes the holder's process id
 * and command line into it, and reads that record back for a program that finds the lock busy.
 * tryAcquire opens the path without following links and checks that it is a regular file owned by
 * the real user. It keeps the descriptor in fd_ while the lock is held, and release() or the
 * destructor closes it, which drops the lock.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/user_lock.h"

namespace platform {

namespace {

// This process's command line, arguments separated by spaces, its program without folder.
std::string ownCommandLine() {
    // /proc/self/cmdline holds the arguments separated by NUL bytes; when it cannot be read, raw
    // is empty and so is the result.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    std::size_t start = 0;
    bool first = true;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        std::string word = raw.substr(start, end - start);
        if (first) {
            const std::size_t slash = word.rfind('/');
            if (slash != std::string::npos) word.erase(0, slash + 1);
            first = false;
        } else {
            text += ' ';
        }
        text += word;
        start = end + 1;
    }
    // Control characters become spaces and the text is cut to 300 bytes, so arguments
    // "/usr/bin/tool" and "-v" give "tool -v".
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (text.size() > 300) text.resize(300);
    return text;
}

}  // namespace

UserLock::~UserLock() { release(); }

bool UserLock::tryAcquire(const std::string& lockFilePath, bool& busy, std::string* problem) {
    busy = false;
    release();
    const auto refuse = [&](const std::string& why) {
        if (problem) *problem = why;
        return false;
    };
    // O_CLOEXEC: a script started by a run must not inherit, and so keep, the lock.
    // O_NONBLOCK: a FIFO planted at the path never holds the start up.
    int fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        struct stat link {};
        // O_NOFOLLOW fails with ELOOP on a final link; lstat also catches a link that was reported
        // with some other error.
        if (error == ELOOP || (::lstat(lockFilePath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)))
            return refuse("it is a symbolic link");
        return refuse(std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(std::strerror(error));
    }
    // The owner is compared with the real user id, not the effective one.
    if (!S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        return refuse(!S_ISREG(info.st_mode) ? "it is not a regular file"
                                             : "it belongs to another user (uid " +
                                                   std::to_string(static_cast<long>(info.st_uid)) + ")");
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Only EWOULDBLOCK means another holder; busy is then true and problem is left unchanged.
        busy = error == EWOULDBLOCK;
        ::close(fd);
        return busy ? false : refuse(std::strerror(error));
    }
    fd_ = fd;
    // Best effort: the lock itself is what counts; a holder that cannot be written is unnamed.
    const std::string holder = std::to_string(static_cast<long>(::getpid())) + "\n" + ownCommandLine() + "\n";
    // Emptying the file first leaves no tail of a longer earlier record; if the write fails, the
    // lock is still held with a short or empty record.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, holder.data(), holder.size(), 0);
    }
    return true;
}

void UserLock::release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

LockHolder readLockHolder(const std::string& lockFilePath) {
    LockHolder holder;
    std::ifstream in(lockFilePath);
    std::string pidLine;
    if (!std::getline(in, pidLine)) return holder;
    // A first line that is not a number gives pid 0.
    holder.pid = std::strtol(pidLine.c_str(), nullptr, 10);
    std::getline(in, holder.command);
    return holder;
}

}  // namespace platform
