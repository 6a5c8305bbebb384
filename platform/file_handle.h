#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class FolderHandle;

// An open file, closed when the handle goes away.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens an existing regular file for reading. Fails (false) for a missing file, no
    // permission, or anything that is not a regular file (a FIFO never blocks the call).
    bool openForReading(const std::string& path);
    // Creates a new file for writing; fails when anything of that name exists (a symbolic
    // link included, which is never followed).
    bool createNew(const std::string& path, unsigned permissions);
    // The same for a name inside an open folder.
    bool openForReadingIn(const FolderHandle& folder, const std::string& name);
    bool createNewIn(const FolderHandle& folder, const std::string& name, unsigned permissions);

    bool isOpen() const { return fd_ >= 0; }
    void close();
    // Length, permission bits and last-write time (seconds and nanoseconds since 1970) of
    // the open file, read in one call. False when they cannot be read.
    struct Info {
        std::uint64_t length = 0;
        unsigned permissions = 0;
        std::int64_t lastWriteSeconds = 0;
        std::int64_t lastWriteNanoseconds = 0;
    };
    bool info(Info& out) const;
    // Sets the last-write time, leaving the access time alone.
    bool setLastWriteTime(std::int64_t seconds, std::int64_t nanoseconds);
    bool setPermissions(unsigned permissions);
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

struct CopyResult {
    std::uint64_t bytesRead = 0;
    bool writeFailed = false;  // the target took fewer bytes than were read
    bool stopped = false;      // shouldStop answered true before the end
};

// Copies from the current position of source to the end, chunk by chunk (chunkSize bytes
// at most per step), using a kernel copy where the file systems allow it. shouldStop is
// asked before every chunk. A failing read ends the copy as the end of the file would.
CopyResult copyFileData(FileHandle& source, FileHandle& target, std::size_t chunkSize,
                        const std::function<bool()>& shouldStop);

}  // namespace platform
