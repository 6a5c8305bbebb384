#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/user_lock.h"

namespace platform {

namespace {

// This process's command line, arguments separated by spaces, its program without folder.
std::string ownCommandLine() {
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
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    if (text.size() > 300) text.resize(300);
    return text;
}

}  // namespace

UserLock::~UserLock() { release(); }

bool UserLock::tryAcquire(const std::string& lockFilePath, bool& busy) {
    busy = false;
    release();
    // O_CLOEXEC: a script started by a run must not inherit, and so keep, the lock.
    int fd = ::open(lockFilePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Best effort: the lock itself is what counts; a holder that cannot be written is unnamed.
    const std::string holder = std::to_string(static_cast<long>(::getpid())) + "\n" + ownCommandLine() + "\n";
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
    holder.pid = std::strtol(pidLine.c_str(), nullptr, 10);
    std::getline(in, holder.command);
    return holder;
}

}  // namespace platform
