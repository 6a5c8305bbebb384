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
    // cannot be created; `busy` then tells which.
    bool tryAcquire(const std::string& lockFilePath, bool& busy);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
