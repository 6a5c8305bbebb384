#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_handle.h"

namespace engine {

// The folders of one location's target, reached from its root one name at a time without
// following a link: a link placed in the backup, or swapped in while a run goes on, can never
// lead a copy or a deletion outside the target. The root itself is the folder the user chose
// and is opened as any path is.
class TargetFolders {
public:
    // root ends with the separator. Folders created deeper than sharedDepth names below the
    // root are made private (0700): they mirror source folders and get their source's
    // permissions once their content is in place. Those up to it get the usual permissions.
    explicit TargetFolders(std::string root, std::size_t sharedDepth = static_cast<std::size_t>(-1));

    // Opens the folder at `relative` below the root ("" for the root, else ending with the
    // separator), creating what is missing when create is set. Opened folders stay open, so
    // the files of one folder cost one open.
    platform::ChildFolder open(const std::string& relative, bool create);
    // The folder last opened; valid after open answered Opened.
    const platform::FolderHandle& current() const { return *stack_.back(); }
    // Called with every folder when it is first opened (the root included), before any use.
    void onEachOpened(std::function<void(const platform::FolderHandle&)> visit) { visit_ = std::move(visit); }
    // After a failed open: the full path of the item that stopped it.
    const std::string& failedPath() const { return failedPath_; }
    // Whether the last open made the folder it opened.
    bool created() const { return created_; }

private:
    std::string root_;
    std::size_t sharedDepth_;
    bool created_ = false;
    std::vector<std::unique_ptr<platform::FolderHandle>> stack_;  // the root, then each folder below
    std::vector<std::string> names_;                              // the names of stack_[1...]
    std::string currentRelative_;
    bool currentValid_ = false;
    std::string failedPath_;
    std::function<void(const platform::FolderHandle&)> visit_;
};

}  // namespace engine
