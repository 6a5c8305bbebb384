#pragma once

#include <cstdint>
#include <string>

#include "platform/file_status.h"

namespace platform {

// What became of an attempt to open a folder inside another one.
enum class ChildFolder {
    Opened,
    Missing,    // nothing of that name exists (and it was not to be created)
    Link,       // a symbolic link stands there; it is never followed
    NotFolder,  // something other than a folder stands there
    Failed,     // it could not be opened or created (permission, I/O error)
};

// An open folder in which names are looked up without resolving the folder's own path again
// for every name: in a tree of many files the lookups of one folder cost one path walk.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Opens a folder by its path, following links on the way as any path does. False when the
    // folder cannot be opened; lookups then fail. errno says why.
    bool open(const std::string& folder);
    // Opens the folder `name` inside parent without following a link that stands there; with
    // create set, a missing folder is made first with the given permissions (less the umask).
    // The handle's path is the parent's path, the name and a separator. created (when given)
    // tells whether this call made the folder.
    ChildFolder openChild(const FolderHandle& parent, const std::string& name, bool create,
                          unsigned createPermissions = 0777, bool* created = nullptr);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Makes the handle refer to the folder, reopening only when it names another folder or is
    // not open. False when the folder cannot be opened.
    bool use(const std::string& folder);
    // Looks a full path up inside its folder, switching the handle to that folder; by the full
    // path where the folder cannot be opened. On failure error (when given) receives errno:
    // ENOENT or ENOTDIR when nothing of that name exists, anything else when it could not be
    // examined.
    bool statusOfPath(const std::string& path, FileStatus& out, bool followLinks, int* error = nullptr);
    // As statusOf for the name inside the folder; errno says why it failed.
    bool statusOf(const std::string& name, FileStatus& out, bool followLinks) const;
    // As removeFile and renameReplacing for names inside the folder.
    bool removeFile(const std::string& name) const;
    bool renameReplacing(const std::string& from, const std::string& to) const;
    // Renames only where nothing has the new name (errno EEXIST otherwise).
    bool renameNoReplace(const std::string& from, const std::string& to) const;
    // Makes a folder inside this one. errno says why it failed (EEXIST when the name is taken).
    bool makeFolder(const std::string& name, unsigned permissions) const;
    // The status of the open folder itself.
    bool statusOfSelf(FileStatus& out) const;
    // Changes the permission bits and the owner and group of the item `name` inside the
    // folder without following a link that stands there (kNoId leaves an id as it is).
    // errno says why it failed.
    bool setPermissionsOf(const std::string& name, unsigned permissions) const;
    bool setOwnerOf(const std::string& name, std::uint32_t owner, std::uint32_t group) const;
    // Whether the folder lists exactly this name (byte for byte), as opposed to a lookup that
    // a file system ignoring case answers for another spelling.
    bool listsExactly(const std::string& name) const;
    // Removes the folder `name` inside this one with everything in it, never following a link.
    // True when the folder itself was removed.
    bool removeFolderTree(const std::string& name) const;
    // The finest step of file times the folder's file system stores, in 100-nanosecond units
    // (1 where it keeps them as finely as they are given), or 0 where its type does not tell
    // (FUSE file systems: exfat-fuse, sshfs, NTFS-3G), so the caller must measure it.
    std::uint64_t timeResolution() const;
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::string path_;
};

// Makes timeResolution answer the given step for every folder (0 goes back to asking the file
// system), so the copy decision for a coarse file system can be tried on any disk.
void setTimeResolutionForTesting(std::uint64_t resolution);

}  // namespace platform
