#pragma once

#include <string>

#include "platform/spool_file.h"

namespace engine {

// A run's log sections as they grow: beyond a few hundred kilobytes each is set aside on
// disk, so a run over a million files never holds its whole log in memory. What could not
// be set aside (disk full) stays in the log's own texts, in order after the spooled part.
struct RunLogSpools {
    std::string Folder;  // private to the user: the run log folder
    platform::SpoolFile Anomaly;
    platform::SpoolFile Copy;
    platform::SpoolFile Sync;
};

// Section texts longer than this are moved to their spool.
inline constexpr std::size_t kSpoolAfterBytes = std::size_t(256) << 10;

}  // namespace engine
