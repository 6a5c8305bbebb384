#pragma once

#include <string>

#include "platform/file_status.h"

namespace platform {

// An open folder in which names are looked up without resolving the folder's own path again
// for every name: in a tree of many files the lookups of one folder cost one path walk.
class FolderHandle {
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // False when the folder cannot be opened; lookups then fail.
    bool open(const std::string& folder);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    // Makes the handle refer to the folder, reopening only when it names another folder or is
    // not open. False when the folder cannot be opened.
    bool use(const std::string& folder);
    // Looks a full path up inside its folder, switching the handle to that folder; by the full
    // path where the folder cannot be opened.
    bool statusOfPath(const std::string& path, FileStatus& out, bool followLinks);
    // As statusOf for the name inside the folder.
    bool statusOf(const std::string& name, FileStatus& out, bool followLinks) const;
    // As removeFile and renameReplacing for names inside the folder.
    bool removeFile(const std::string& name) const;
    bool renameReplacing(const std::string& from, const std::string& to) const;
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace platform
