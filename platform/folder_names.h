#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/folder_handle.h"

namespace platform {

// A regular file found by namesEndingWith, with the time its inode last changed (any write,
// rename, time or permission change), in seconds since 1970.
struct NamedFile {
    std::string name;
    std::int64_t changedSeconds = 0;
};

// The regular files in an open folder whose names end with `suffix`, read through the handle
// itself, so a folder swapped for a link meanwhile is not listed instead. False when the
// folder cannot be listed; entries that vanish or cannot be examined are left out.
bool filesEndingWith(const FolderHandle& folder, const std::string& suffix, std::vector<NamedFile>& files);

}  // namespace platform
