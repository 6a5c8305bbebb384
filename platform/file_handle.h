#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
    // A descriptor of the open folder itself, through which its metadata is read and changed.
    // False when it cannot be opened (no permission to read it).
    bool openFolder(const FolderHandle& folder);
    // The same for a folder by its path, following links as any path does.
    bool openFolder(const std::string& path);
    // A nameless file in the folder, gone when it is closed (false where the file system has
    // none; errno says why).
    bool createNameless(const FolderHandle& folder);

    bool isOpen() const { return fd_ >= 0; }
    // False when the file system reports a failure at the close (network and FUSE file
    // systems report lost writes there); the handle is closed either way.
    bool close();
    // Length, permission bits and last-write time (seconds and nanoseconds since 1970) of
    // the open file, read in one call. False when they cannot be read.
    struct Info {
        std::uint64_t length = 0;
        std::uint64_t allocated = 0;  // bytes of disk the file takes; fewer than length when sparse
        unsigned permissions = 0;     // setuid, setgid and sticky included
        std::uint32_t ownerId = 0;
        std::uint32_t groupId = 0;
        std::int64_t lastWriteSeconds = 0;
        std::int64_t lastWriteNanoseconds = 0;
        std::int64_t lastAccessSeconds = 0;
        std::int64_t lastAccessNanoseconds = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool isFolder = false;
    };
    bool info(Info& out) const;
    // Sets the access and last-write times in one call: some drivers (exfat-fuse) ignore a
    // last-write time given alone and still report success. errno says why it failed.
    bool setTimes(std::int64_t accessSeconds, std::int64_t accessNanoseconds, std::int64_t writeSeconds,
                  std::int64_t writeNanoseconds);
    bool setPermissions(unsigned permissions);
    // Gives the file an owner and a group (kNoId leaves one as it is). errno says why it failed.
    static constexpr std::uint32_t kNoId = 0xffffffffu;
    bool setOwner(std::uint32_t owner, std::uint32_t group);
    // Puts the file's content (and what is needed to read it back) on the disk. False when the
    // disk reports a write it lost.
    bool syncData();
    // Puts everything written to the file system that holds the file on the disk: one call
    // for every file of a run. False when the file system reports a lost write.
    bool syncFileSystem();
    // Extended attributes (POSIX access control lists among them, as system.posix_acl_*).
    // Each fails with errno set; ENOTSUP or EOPNOTSUPP where the file system keeps none.
    bool attributeNames(std::vector<std::string>& names) const;
    bool attribute(const std::string& name, std::string& value) const;
    bool setAttribute(const std::string& name, const std::string& value);
    bool removeAttribute(const std::string& name);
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

// Makes setTimes succeed without changing anything, as a driver that ignores the times it is
// given does, so such a target can be tried on any disk.
void ignoreGivenTimesForTesting(bool ignore);

// Tells the observer of every syncData ("data") and syncFileSystem ("file system") call, with
// the file's descriptor, before the call is made; an empty function stops telling.
void observeFlushesForTesting(std::function<void(const char* kind, int descriptor)> observer);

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
