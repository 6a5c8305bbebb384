#pragma once

#include <cstdint>
#include <string>

#include "engine/run_types.h"
#include "store/records.h"

namespace engine {

inline constexpr const char* kTemporarySuffix = ".tmp_2011.tmp";
inline constexpr std::size_t kCopyBufferSize = 1024000;
// The longest file name the common Linux file systems accept, in bytes.
inline constexpr std::size_t kMaxNameLength = 255;

// Second phase of the copy pass over the location's recorded entries: creates missing target
// folders and copies what is new or changed.
void CheckAndCopy(JobRun& run, LOCATION_t& location);

class WalkVisitor;

// Both phases of the copy pass at once: walks the location's source and copies each folder's
// new and changed files before the walk moves on, so only the open folders' listings are held,
// never the tree. `also` (when given) follows the walk too. The log reads as if the walk had
// ended before the copies began. Returns the number of error entries the copies added.
std::uint64_t WalkAndCopy(JobRun& run, LOCATION_t& location, WalkVisitor* also = nullptr);

// The target path that mirrors a source entry:
// TARGET + TARGET_STRUCTURE + (entry path relative to SOURCE).
std::string TargetPathFor(const LOCATION_t& location, const FileFolder_t& entry);

// The name of a temporary file beside a target: the target's name, a part unique to one copy
// and the temporary suffix, the target's name shortened where the whole would be longer than a
// name may be. The copy creates it only where nothing of that name exists, so it never takes
// the place of a backed-up file or of another copy's temporary file.
std::string TemporaryNameFor(const std::string& targetName, std::uint64_t unique);

}  // namespace engine
