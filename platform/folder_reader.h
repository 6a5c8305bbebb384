#pragma once

#include <memory>
#include <string>

#include "platform/file_status.h"

namespace platform {

class FolderHandle;

// Lists one folder in the order the file system returns its entries. "." and ".." are
// passed through, as a directory search reports them. Each entry's status is read relative
// to the open folder, so a long path is not resolved again for every entry.
class FolderReader {
public:
    FolderReader();
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False when the folder cannot be listed (missing, not a folder, no permission).
    bool open(const std::string& folder);
    // Lists a folder already open, reached without following links.
    bool open(const FolderHandle& folder);
    // Next entry; false at the end or on a read error. With followLinks a link reports its
    // destination (a dangling link reports itself). statusKnown is false when the entry
    // vanished or cannot be examined; its kind is then Special.
    bool next(std::string& name, FileStatus& status, bool followLinks, bool& statusKnown);
    // Next entry's name and kind as the folder's listing tells them, without looking the entry
    // up where the file system says (a link is reported as a link). Where it does not say, the
    // entry is looked up; kindKnown is false when that failed.
    bool nextKind(std::string& name, EntryKind& kind, bool& kindKnown);
    // Device and inode of the open folder itself.
    bool identity(std::uint64_t& device, std::uint64_t& inode) const;
    // True for the kernel's own file systems (proc, sysfs, cgroup and the like), whose
    // "files" describe the running system and hold no data worth a backup.
    bool onPseudoFileSystem() const;
    void close();

private:
    // Takes an open folder descriptor (closed on failure); false for -1.
    bool adopt(int fd);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
