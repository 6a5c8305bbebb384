/*
 * Keeps a chain of open folder handles from the target root down to the last folder asked for.
 * Open reuses the handles of the leading names a new path shares with the previous one, and opens
 * only the rest, one child through its parent's handle at a time. Only the root is opened by its
 * path.
 */
#include "engine/target_folders.h"

#include <cerrno>
#include <utility>

#include "platform/path_separator.h"
#include "utility/qutility.h"

namespace engine {

using platform::ChildFolder;

TargetFolders::TargetFolders(std::string root, std::size_t sharedDepth)
    : root_(std::move(root)), sharedDepth_(sharedDepth) {}

ChildFolder TargetFolders::open(const std::string& relative, bool create) {
    // Asking again for the same path reopens nothing, and created then reports false.
    if (currentValid_ && relative == currentRelative_) {
        created_ = false;
        return ChildFolder::Opened;
    }
    currentValid_ = false;
    created_ = false;
    if (stack_.empty()) {
        auto root = std::make_unique<platform::FolderHandle>();
        if (!root->open(root_)) {
            const bool missing = errno == ENOENT;
            if (!(missing && create && utility::sharedUtility().createFolderPath(root_, false) && root->open(root_))) {
                failedPath_ = root_;
                // Missing only when the root is absent and create is off; a failed creation gives
                // Failed.
                return missing && !create ? ChildFolder::Missing : ChildFolder::Failed;
            }
        }
        stack_.push_back(std::move(root));
        if (visit_) visit_(*stack_.back());
    }
    // The names of the wanted folder; the open ones they share stay open.
    std::vector<std::string> wanted;
    for (std::size_t start = 0; start < relative.size();) {
        std::size_t end = relative.find(platform::kPathSeparator, start);
        if (end == std::string::npos) end = relative.size();
        if (end > start) wanted.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    std::size_t shared = 0;
    while (shared < names_.size() && shared < wanted.size() && names_[shared] == wanted[shared]) ++shared;
    // stack_ holds the root plus one handle per name. With names_ {a,b,c} and relative "a/x/",
    // shared is 1, so b and c are closed and only x is opened.
    stack_.resize(shared + 1);
    names_.resize(shared);
    for (std::size_t i = shared; i < wanted.size(); ++i) {
        auto child = std::make_unique<platform::FolderHandle>();
        // With sharedDepth 2, the first two names (i 0 and 1) get 0777 and the third (i = 2) gets
        // 0700.
        const unsigned permissions = i + 1 > sharedDepth_ ? 0700 : 0777;
        const ChildFolder result = child->openChild(*stack_.back(), wanted[i], create, permissions, &created_);
        if (result != ChildFolder::Opened) {
            failedPath_ = stack_.back()->path() + wanted[i];
            return result;
        }
        stack_.push_back(std::move(child));
        names_.push_back(wanted[i]);
        if (visit_) visit_(*stack_.back());
    }
    currentRelative_ = relative;
    currentValid_ = true;
    return ChildFolder::Opened;
}

}  // namespace engine
