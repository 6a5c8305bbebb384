#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/run_types.h"
#include "platform/file_status.h"
#include "store/records.h"

namespace engine {

enum class LinkPolicy {
    // Source trees: a link to a folder is walked like a folder (unless it leads back into a
    // folder already open on the current path) and a link to a file is backed up as that file.
    Follow,
    // Target trees: a link is a leaf, recorded like a file; nothing behind it is examined.
    Leaf,
};

// One name a folder lists, with what the walk makes of it.
struct WalkItem {
    enum class Kind { Skipped, Folder, File };
    std::string name;
    platform::FileStatus status;
    Kind kind = Kind::Skipped;
    // The log entry the walk adds when it reaches the item (a skipped item says why), or empty.
    std::string entry;
    int level = 0;
};

// Receives a walk as it goes, in pre-order: a folder is handed on before its content. Each
// folder is listed whole (its items looked up once each) before any of its items is handed
// on, so the walk holds one listing per open folder level, never the tree.
class WalkVisitor {
public:
    virtual ~WalkVisitor() = default;
    // A folder was listed; comes before the folder itself is handed on (the root has no entry).
    virtual void Listed(const std::string& folder, const std::vector<WalkItem>& items) {
        (void)folder;
        (void)items;
    }
    virtual void Entry(const FileFolder_t& entry) = 0;
    // Every item of the listed folder was handed on; not called after a stop.
    virtual void FolderDone(const std::string& folder, const std::vector<WalkItem>& items) {
        (void)folder;
        (void)items;
    }
};

// Walks the folder and everything below it in pre-order, handing what is included to the
// visitor. Unlistable folders and skipped items become log entries.
void StreamFolder(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links, WalkVisitor& visitor);

// As StreamFolder, appending what is included to the location's Entries.
void WalkFolder(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links);

// Records a target item that lies in the folder and, for a folder, everything below it as the
// walk of a target does (a link is a leaf), appending to `into`.
void RecordTargetItem(JobRun& run, const std::string& folder, const std::string& name, const platform::FileStatus& status,
                      const LOCATION_t& location, std::deque<FileFolder_t>& into);

// Looks one path up and fills the entry as the walk would. False when nothing is there.
bool ReadEntryInfo(const std::string& path, FileFolder_t& entry);

void ClearEntries(LOCATION_t& location);

}  // namespace engine
