#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/records.h"

namespace engine {

// What saving a mirrored location would mean for what already lies in its target folder.
struct MirrorTargetCheck {
    // Not empty: the location must not be saved as a mirror (the text says why).
    std::string refusal;
    // Items at the top of the target folder that the source does not have: the first run
    // would delete them.
    std::uint64_t extraCount = 0;
    std::vector<std::string> extraNames;  // the first few, sorted
};

// How many names the check lists.
inline constexpr std::size_t kExtraNamesShown = 5;

// Checks a mirroring location (REMOVE_TARGETS set; other locations pass unchecked) against
// the file system: its target folder (TARGET + TARGET_STRUCTURE) must not be the home folder,
// "/", or a folder that holds the source; items in it the source lacks are counted. Links are
// resolved first, so another name for the same folder is caught too. Reads only.
MirrorTargetCheck CheckMirrorTarget(const LOCATION_t& location, const std::string& homeFolder);

// The warning a user sees for the extra items ("" when there are none).
std::string ExtraItemsWarning(const LOCATION_t& location, const MirrorTargetCheck& check);

}  // namespace engine
