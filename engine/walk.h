#pragma once

#include <string>

#include "engine/run_types.h"
#include "store/records.h"

namespace engine {

enum class LinkPolicy {
    // Source trees: a link to a folder is walked like a folder (unless it leads back into a
    // folder already open on the current path) and a link to a file is backed up as that file.
    Follow,
    // Target trees: a link is a leaf, recorded like a file; nothing behind it is examined.
    Leaf,
};

// Walks the folder and everything below it in pre-order, appending what is included to the
// location's Entries. Unlistable folders and skipped items become log entries.
void WalkFolder(JobRun& run, std::string folder, LOCATION_t& location, LinkPolicy links);

// Looks one path up and fills the entry as the walk would. False when nothing is there.
bool ReadEntryInfo(const std::string& path, FileFolder_t& entry);

void ClearEntries(LOCATION_t& location);

}  // namespace engine
