#include "engine/walk.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/exclusions.h"
#include "engine/link_rules.h"
#include "platform/file_system.h"
#include "platform/folder_reader.h"
#include "platform/path_separator.h"
#include "utility/qutility.h"

namespace engine {

namespace {

using platform::EntryKind;

FileFolder_t makeEntry(const std::string& name, const std::shared_ptr<const std::string>& folder,
                       const platform::FileStatus& st, bool isFolder) {
    FileFolder_t entry;
    entry.Name = name;
    entry.Folder = folder;
    entry.IsFolder = isFolder ? 1 : 0;
    entry.LastWriteTime = st.lastWriteTime;
    entry.CreationTime = st.creationTime;
    entry.Permissions = static_cast<std::uint16_t>(st.permissions);
    entry.OwnerId = st.ownerId;
    entry.GroupId = st.groupId;
    if (!isFolder) {
        entry.Extension = utility::sharedUtility().toUpperCopy(utility::sharedUtility().fileExtension(name));
        entry.Size = st.size;
        entry.LastAccessTime = st.lastAccessTime;
    }
    return entry;
}

using OpenFolders = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// True when the path lies in the folder or is the folder (both with links resolved).
bool inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || folder.back() == platform::kPathSeparator ||
           path[folder.size()] == platform::kPathSeparator;
}

void walk(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links, OpenFolders& open) {
    run.StopSeen = false;
    if (folder.empty() || folder.back() != platform::kPathSeparator) folder.push_back(platform::kPathSeparator);
    const bool source = links == LinkPolicy::Follow;
    // What the source walk could not read, the mirror pass must not take for gone.
    const auto unreadable = [&](const std::string& path) {
        if (source) run.UnreadableSources.insert(utility::sharedUtility().removeSuffix(path, "/"));
    };
    platform::FolderReader reader;
    if (!reader.open(folder)) {
        AddLogEntry(run, "ERROR: Unable to open directory: " + folder, LOG_ERROR);
        unreadable(folder);
        return;
    }
    std::pair<std::uint64_t, std::uint64_t> self{0, 0};
    reader.identity(self.first, self.second);
    // A file system is looked at only where one begins: at the top and wherever a folder
    // lies on another device than its parent.
    if ((open.empty() || open.back().first != self.first) && reader.onPseudoFileSystem()) {
        if (open.empty())
            AddLogEntry(run, "WARNING: Skipped a folder of a system file system that holds no data: " + folder,
                        LOG_WARNING);
        return;
    }
    open.push_back(self);
    const auto sharedFolder = std::make_shared<const std::string>(folder);

    std::string name;
    platform::FileStatus st;
    bool known = false;
    while (reader.next(name, st, source, known)) {
        if (StopBeforeNextEntry(run)) break;
        if (name == "." || name == "..") continue;
        // Excluded entries are left alone entirely: not entered, not recorded, not reported.
        if (!IsIncluded(name, folder, location)) continue;
        if (!known) {
            AddLogEntry(run, "WARNING: Unable to open file: " + folder + name, LOG_WARNING);
            unreadable(folder + name);
            continue;
        }
        if (st.viaLink && source) {
            // Another user's link would let a backup carry what that user could not read (a
            // root's backup holding /etc/shadow). Its backup, if any, is not taken for gone.
            std::string link;
            if (!SourceLinksTrusted(platform::resolvedPath(folder) + platform::kPathSeparator + name, link)) {
                AddLogEntry(run, "WARNING: Skipped a link owned by another user: " + folder + name, LOG_WARNING);
                unreadable(folder + name);
                continue;
            }
        }
        if (st.viaLink) {
            // Followed, a link into the target, or to a folder that holds it, would copy the
            // backup into itself, one level deeper every run.
            const std::string resolved = platform::resolvedPath(folder + name);
            if (inside(resolved, run.ResolvedTarget) ||
                (st.kind == EntryKind::Folder && inside(run.ResolvedTarget, resolved))) {
                AddLogEntry(run, "WARNING: Skipped a link that leads into the target folder: " + folder + name,
                            LOG_WARNING);
                continue;
            }
        }
        if (source && st.kind == EntryKind::SymbolicLink) {
            // A link whose destination cannot be examined (a drive unplugged behind it): its
            // backup must not be taken for gone.
            unreadable(folder + name);
        }
        if (st.kind == EntryKind::Folder && source && st.device == run.TargetIdentity.first &&
            st.inode == run.TargetIdentity.second && run.TargetIdentity.second != 0) {
            // Reached another way than by its path (a bind mount): never walked as a source.
            AddLogEntry(run, "WARNING: Skipped the target folder, met inside the source: " + folder + name,
                        LOG_WARNING);
            continue;
        }
        if (st.kind == EntryKind::Folder) {
            bool loops = false;
            for (const auto& id : open) loops = loops || (id.first == st.device && id.second == st.inode);
            if (loops) {
                AddLogEntry(run, "WARNING: Skipped a folder that leads back into its own path: " + folder + name,
                            LOG_WARNING);
                continue;
            }
            location.Entries.push_back(makeEntry(name, sharedFolder, st, true));
            walk(run, folder + name, location, links, open);
        } else if (st.kind == EntryKind::Special && source) {
            // A FIFO, socket or device would block the copy or make no sense in a backup.
            AddLogEntry(run, "WARNING: Skipped a file that is not a regular file: " + folder + name, LOG_WARNING);
        } else {
            // Regular files; in a target tree also links and special files, as leaves; in a
            // source tree a dangling link, whose copy then reports that it cannot be opened.
            location.Entries.push_back(makeEntry(name, sharedFolder, st, false));
            ++run.FilesSeen;
        }
        if (run.StopSeen) break;
    }
    open.pop_back();
}

}  // namespace

void WalkFolder(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links) {
    OpenFolders open;
    walk(run, std::move(folder), location, links, open);
}

bool ReadEntryInfo(const std::string& path, FileFolder_t& entry) {
    platform::FileStatus st;
    if (!platform::statusOf(path, st, true)) return false;
    const std::size_t last = path.rfind(platform::kPathSeparator);
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    const auto folder = std::make_shared<const std::string>(last == std::string::npos ? "" : path.substr(0, last + 1));
    entry = makeEntry(name, folder, st, st.kind == EntryKind::Folder);
    return true;
}

void ClearEntries(LOCATION_t& location) {
    std::deque<FileFolder_t>().swap(location.Entries);
}

}  // namespace engine
