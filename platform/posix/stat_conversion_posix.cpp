/*
 * Converts statx results into FileStatus, reading the entry itself first and, when asked to follow
 * a link, its destination.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/posix/stat_conversion.h"

namespace platform::posix {

namespace {

EntryKind kindOf(unsigned mode) {
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISREG(mode)) return EntryKind::RegularFile;
    if (S_ISLNK(mode)) return EntryKind::SymbolicLink;
    return EntryKind::Special;
}

bool statxAt(int dirFd, const char* name, int flags, FileStatus& out) {
    struct statx sx {};
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME | STATX_ATIME |
                          STATX_INO | STATX_BTIME | STATX_CTIME | STATX_UID | STATX_GID;
    if (::statx(dirFd, name, flags, mask, &sx) != 0) return false;
    out.kind = kindOf(sx.stx_mode);
    // Folders report size 0, whatever the file system stores for them.
    out.size = out.kind == EntryKind::Folder ? 0 : sx.stx_size;
    out.lastWriteTime = toFileTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    out.lastAccessTime = toFileTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    // Not every file system keeps a birth time; statx then leaves STATX_BTIME out of stx_mask and
    // creationTime is 0.
    out.creationTime = (sx.stx_mask & STATX_BTIME) ? toFileTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : 0;
    out.changeTime = toFileTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    out.permissions = sx.stx_mode & 07777;
    out.ownerId = sx.stx_uid;
    out.groupId = sx.stx_gid;
    // Major goes in the upper 32 bits and minor in the lower, so major 8, minor 1 gives
    // 0x800000001.
    out.device = (static_cast<std::uint64_t>(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    out.inode = sx.stx_ino;
    return true;
}

}  // namespace

bool statusAt(int dirFd, const char* name, bool followLinks, FileStatus& out) {
    // The entry itself first: a missing name costs one call, and only a link costs a second.
    if (!statxAt(dirFd, name, AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, out)) return false;
    if (!followLinks || out.kind != EntryKind::SymbolicLink) return true;
    FileStatus destination;
    // Only a destination that can be read replaces the link's own status, and viaLink marks that
    // it did.
    if (statxAt(dirFd, name, AT_STATX_SYNC_AS_STAT, destination)) {
        out = destination;
        out.viaLink = true;
    }
    // A dangling link still exists as an entry: it reports the link itself.
    return true;
}

}  // namespace platform::posix
