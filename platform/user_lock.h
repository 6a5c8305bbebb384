#pragma once

#include <string>

namespace platform {

// A per-user lock held on a file for as long as this object lives; the kernel releases it
// when the process ends, however it ends.
class UserLock {
public:
    UserLock() = default;
    ~UserLock();
    UserLock(const UserLock&) = delete;
    UserLock& operator=(const UserLock&) = delete;

    // Takes the lock without waiting. False when another process holds it or the lock file
    // cannot be created; `busy` then tells which. The holder writes its process id and command
    // line into the file, so a program that finds the lock taken can name who holds it.
    bool tryAcquire(const std::string& lockFilePath, bool& busy);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The holder recorded in a lock file: its process id (0 when unknown) and command line (the
// program's file name without its folder, then its arguments; control characters as spaces).
struct LockHolder {
    long pid = 0;
    std::string command;
};
LockHolder readLockHolder(const std::string& lockFilePath);

}  // namespace platform
