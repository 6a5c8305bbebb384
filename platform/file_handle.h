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
    // As openForReadingIn, but a symbolic link standing at the name is never followed (the
    // open fails), for reading a backup that someone else may have planted links in.
    bool openForReadingInWithoutLinks(const FolderHandle& folder, const std::string& name);

    bool isOpen() const { return fd_ >= 0; }
    // False when the file system reports a failure at the close (network and FUSE file
    // systems report lost writes there); the handle is closed either way.
    bool close();
    // Length, permission bits and last-write time (seconds and nanoseconds since 1970) of
    // the open file, read in one call. False when they cannot be read.
    struct Info {
        std::uint64_t length = 0;
        std::uint64_t allocated = 0;  // bytes of disk the file takes; fewer than length when sparse
        unsigned permissions = 0;
        std::int64_t lastWriteSeconds = 0;
        std::int64_t lastWriteNanoseconds = 0;
    };
    bool info(Info& out) const;
    // Sets the last-write time, leaving the access time alone.
    bool setLastWriteTime(std::int64_t seconds, std::int64_t nanoseconds);
    bool setPermissions(unsigned permissions);
    // Puts the file's content on the disk (fdatasync). False when the file system reports a
    // failure.
    bool flushData();
    // Takes an exclusive lock on the open file without waiting (flock): false while another
    // open of the file holds one. Released when the handle is closed.
    bool tryLockExclusive();
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool writing_ = false;
};

// Makes every close of a file opened for writing report a failure (the file is still closed),
// so the handling of a write lost at the close can be tried on any disk.
void failWritingClosesForTesting(bool fail);

struct CopyResult {
    std::uint64_t bytesRead = 0;  // how far the copy got, holes included
    bool writeFailed = false;     // the target took fewer bytes than were read
    bool stopped = false;         // shouldStop answered true before the end
};

// Copies the first sourceInfo.length bytes of source into target, chunk by chunk (chunkSize bytes at
// most per step), using a kernel copy where the file systems allow it. Holes of a sparse
// source stay holes in the target. shouldStop is asked before every chunk with the bytes
// copied so far. A failing read ends the copy as the end of the file would, so bytesRead then
// falls short of length; a source of length 0 that still holds data makes it exceed length.
CopyResult copyFileData(FileHandle& source, FileHandle& target, const FileHandle::Info& sourceInfo,
                        std::size_t chunkSize, const std::function<bool(std::uint64_t)>& shouldStop);

}  // namespace platform
