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

// The target path that mirrors a source entry:
// TARGET + TARGET_STRUCTURE + (entry path relative to SOURCE).
std::string TargetPathFor(const LOCATION_t& location, const FileFolder_t& entry);

// The name of a temporary file beside a target: the target's name, a part unique to one copy
// and the temporary suffix, the target's name shortened where the whole would be longer than a
// name may be. The copy creates it only where nothing of that name exists, so it never takes
// the place of a backed-up file or of another copy's temporary file.
std::string TemporaryNameFor(const std::string& targetName, std::uint64_t unique);

// Copies one file through the temporary file and renames it over the target. The target is
// never left half-written: every failure leaves it as it was.
void CopyOneFile(JobRun& run, const std::string& sourcePath, const std::string& targetPath);

}  // namespace engine
