#pragma once

#include <cstdint>

namespace platform {

enum class EntryKind { Folder, RegularFile, SymbolicLink, Special };

// What a directory search reports of one entry. Times are in 100-nanosecond units since
// 1601-01-01 UTC, the unit the backup engine compares and stores.
struct FileStatus {
    EntryKind kind = EntryKind::Special;
    std::uint64_t size = 0;
    std::uint64_t lastWriteTime = 0;
    std::uint64_t creationTime = 0;  // 0 where the file system keeps no birth time
    std::uint64_t lastAccessTime = 0;
    // When the item's content or metadata last changed; no program can set it back.
    std::uint64_t changeTime = 0;
    unsigned permissions = 0;  // the mode's permission bits, setuid, setgid and sticky included
    std::uint32_t ownerId = 0;
    std::uint32_t groupId = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // Set when a symbolic link was followed to get here: the values are its destination's.
    bool viaLink = false;
};

// Seconds and nanoseconds since 1970 to 100-ns units since 1601.
std::uint64_t toFileTime(std::int64_t seconds, std::int64_t nanoseconds);

}  // namespace platform
