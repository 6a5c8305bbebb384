#include "engine/walk.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/exclusions.h"
#include "engine/folder_read_ahead.h"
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

constexpr std::size_t kFoldersBeforeReadAhead = 32;

// True when the path lies in the folder or is the folder (both with links resolved).
bool inside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return path.size() == folder.size() || folder.back() == platform::kPathSeparator ||
           path[folder.size()] == platform::kPathSeparator;
}

// Lists the folder and decides what the walk makes of each item; false (with the error entry)
// when it cannot be listed, or quietly for a folder of the kernel's own. On success the folder
// is pushed onto `open`.
bool listFolder(JobRun& run, const std::string& folder, const LOCATION_t& location, LinkPolicy links,
                OpenFolders& open, std::vector<WalkItem>& items, FolderReadAhead* ahead) {
    run.StopSeen = false;
    const bool source = links == LinkPolicy::Follow;
    // What the source walk could not read, the mirror pass must not take for gone.
    const auto unreadable = [&](const std::string& path) {
        if (source) run.UnreadableSources.insert(utility::sharedUtility().removeSuffix(path, "/"));
    };
    const std::uint64_t parentDevice = open.empty() ? 0 : open.back().first;
    FolderListing listing = ahead ? ahead->Take(folder, parentDevice) : ReadFolder(folder, source, parentDevice);
    if (!listing.opened) {
        AddLogEntry(run, "ERROR: Unable to open directory: " + folder, LOG_ERROR);
        unreadable(folder);
        return false;
    }
    const std::pair<std::uint64_t, std::uint64_t> self = listing.self;
    // A file system is looked at only where one begins: at the top and wherever a folder
    // lies on another device than its parent.
    if ((open.empty() || open.back().first != self.first) && listing.pseudo) {
        if (open.empty())
            AddLogEntry(run, "WARNING: Skipped a folder of a system file system that holds no data: " + folder,
                        LOG_WARNING);
        return false;
    }
    open.push_back(self);
    const auto skip = [](WalkItem& item, std::string entry, int level) {
        item.kind = WalkItem::Kind::Skipped;
        item.entry = std::move(entry);
        item.level = level;
    };
    items.reserve(listing.items.size());
    for (FolderListing::Item& listed : listing.items) {
        WalkItem item;
        item.name = std::move(listed.name);
        item.status = listed.status;
        const bool known = listed.known;
        const std::string& name = item.name;
        const platform::FileStatus& st = item.status;
        if (open.size() == 1 && !run.ReservedName.empty() && name == run.ReservedName) {
            if (source)
                skip(item, "WARNING: Skipped an item whose name the versions of the backup use: " + folder + name,
                     LOG_WARNING);
        } else if (!IsIncluded(name, folder, location)) {
            // Excluded entries are left alone entirely: not entered, not recorded, not reported.
        } else if (!known) {
            skip(item, "WARNING: Unable to open file: " + folder + name, LOG_WARNING);
            unreadable(folder + name);
        } else {
            std::string link;
            if (st.viaLink && source &&
                !SourceLinksTrusted(platform::resolvedPath(folder) + platform::kPathSeparator + name, link)) {
                // Another user's link would let a backup carry what that user could not read (a
                // root's backup holding /etc/shadow). Its backup, if any, is not taken for gone.
                skip(item, "WARNING: Skipped a link owned by another user: " + folder + name, LOG_WARNING);
                unreadable(folder + name);
            } else if (st.viaLink && [&] {
                           // Followed, a link into the target, or to a folder that holds it, would
                           // copy the backup into itself, one level deeper every run.
                           const std::string resolved = platform::resolvedPath(folder + name);
                           return inside(resolved, run.ResolvedTarget) ||
                                  (st.kind == EntryKind::Folder && inside(run.ResolvedTarget, resolved));
                       }()) {
                skip(item, "WARNING: Skipped a link that leads into the target folder: " + folder + name, LOG_WARNING);
            } else {
                if (source && st.kind == EntryKind::SymbolicLink) {
                    // A link whose destination cannot be examined (a drive unplugged behind it):
                    // its backup must not be taken for gone.
                    unreadable(folder + name);
                }
                bool loops = false;
                if (st.kind == EntryKind::Folder)
                    for (const auto& id : open) loops = loops || (id.first == st.device && id.second == st.inode);
                if (st.kind == EntryKind::Folder && source && st.device == run.TargetIdentity.first &&
                    st.inode == run.TargetIdentity.second && run.TargetIdentity.second != 0) {
                    // Reached another way than by its path (a bind mount): never walked as a source.
                    skip(item, "WARNING: Skipped the target folder, met inside the source: " + folder + name,
                         LOG_WARNING);
                } else if (loops) {
                    skip(item, "WARNING: Skipped a folder that leads back into its own path: " + folder + name,
                         LOG_WARNING);
                } else if (st.kind == EntryKind::Folder) {
                    item.kind = WalkItem::Kind::Folder;
                } else if (st.kind == EntryKind::Special && source) {
                    // A FIFO, socket or device would block the copy or make no sense in a backup.
                    skip(item, "WARNING: Skipped a file that is not a regular file: " + folder + name, LOG_WARNING);
                } else {
                    // Regular files; in a target tree also links and special files, as leaves; in a
                    // source tree a dangling link, whose copy then reports that it cannot be opened.
                    item.kind = WalkItem::Kind::File;
                }
            }
        }
        items.push_back(std::move(item));
    }
    return true;
}

// Hands on the listed items of the folder in order, each folder followed by its content.
void handOn(JobRun& run, const std::string& folder, const LOCATION_t& location, LinkPolicy links, OpenFolders& open,
            const std::vector<WalkItem>& items, WalkVisitor& visitor, FolderReadAhead* ahead) {
    const auto sharedFolder = std::make_shared<const std::string>(folder);
    if (ahead) {
        std::vector<std::string> inner;
        for (const WalkItem& item : items)
            if (item.kind == WalkItem::Kind::Folder) inner.push_back(folder + item.name + platform::kPathSeparator);
        if (!inner.empty()) ahead->Want(inner, open.back().first);
    }
    bool stopped = false;
    for (const WalkItem& item : items) {
        if (StopBeforeNextEntry(run)) {
            stopped = true;
            break;
        }
        if (!item.entry.empty()) AddLogEntry(run, item.entry, item.level);
        if (item.kind == WalkItem::Kind::Folder) {
            const std::string inner = folder + item.name + platform::kPathSeparator;
            std::vector<WalkItem> content;
            const bool listed = listFolder(run, inner, location, links, open, content, ahead);
            if (listed) visitor.Listed(inner, content);
            visitor.Entry(makeEntry(item.name, sharedFolder, item.status, true));
            if (listed) {
                handOn(run, inner, location, links, open, content, visitor, ahead);
                open.pop_back();
            }
        } else if (item.kind == WalkItem::Kind::File) {
            ++run.FilesSeen;
            visitor.Entry(makeEntry(item.name, sharedFolder, item.status, false));
        }
        if (run.StopSeen) {
            stopped = true;
            break;
        }
    }
    if (!stopped) visitor.FolderDone(folder, items);
}

class IntoEntries : public WalkVisitor {
public:
    explicit IntoEntries(std::deque<FileFolder_t>& entries) : entries_(entries) {}
    void Entry(const FileFolder_t& entry) override { entries_.push_back(entry); }

private:
    std::deque<FileFolder_t>& entries_;
};

void stream(JobRun& run, std::string folder, const LOCATION_t& location, LinkPolicy links, WalkVisitor& visitor,
            FolderReadAhead* ahead = nullptr) {
    if (folder.empty() || folder.back() != platform::kPathSeparator) folder.push_back(platform::kPathSeparator);
    OpenFolders open;
    std::vector<WalkItem> items;
    if (!listFolder(run, folder, location, links, open, items, ahead)) return;
    visitor.Listed(folder, items);
    handOn(run, folder, location, links, open, items, visitor, ahead);
}

}  // namespace

void StreamFolder(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links, WalkVisitor& visitor) {
    // The folders ahead are listed on a second core while this one copies and decides, once
    // the tree has shown itself big enough to be worth a thread.
    FolderReadAhead ahead(links == LinkPolicy::Follow, kFoldersBeforeReadAhead);
    stream(run, std::move(folder), location, links, visitor, &ahead);
}

void WalkFolder(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links) {
    IntoEntries into(location.Entries);
    stream(run, std::move(folder), location, links, into);
}

void RecordTargetItem(JobRun& run, const std::string& folder, const std::string& name, const platform::FileStatus& status,
                      const LOCATION_t& location, std::deque<FileFolder_t>& into) {
    const bool isFolder = status.kind == EntryKind::Folder;
    into.push_back(makeEntry(name, std::make_shared<const std::string>(folder), status, isFolder));
    if (!isFolder) return;
    IntoEntries visitor(into);
    stream(run, folder + name, location, LinkPolicy::Leaf, visitor);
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
