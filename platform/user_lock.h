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
    // cannot be used; `busy` then tells which, and `problem` (when given) says why a file that
    // is not busy could not be used. Only a regular file of this user's own is locked: a link
    // planted at the path, a file of another owner or a special file is never opened as the
    // lock, since nobody would then hold the one the other programs take. The holder writes its
    // process id and command line into the file, so a program that finds the lock taken can
    // name who holds it.
    bool tryAcquire(const std::string& lockFilePath, bool& busy, std::string* problem = nullptr);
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
