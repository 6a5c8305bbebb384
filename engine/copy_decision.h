#pragma once

#include <cstdint>
#include <functional>

#include "engine/target_abilities.h"
#include "platform/file_status.h"
#include "store/records.h"

namespace engine {

// What the copy pass does for one source file, decided from what the walk read of the source
// and one look-up of the target, before anything is touched.
enum class FileDecision {
    Keep,              // the backup is current
    Copy,              // new or changed: copied (replacing the earlier backup, if any)
    FixOwnership,      // current, but its permissions, owner or group differ from the source's
    ReplaceFolder,     // a folder stands where the file's backup belongs: the source was a folder
};

// target is null where nothing of the name exists. sourceChangeTime is asked only on a target
// that keeps no given time: a change to the source after the copy was made (its change time,
// which no program can set back) then means copy, so a changed file is never left stale.
FileDecision DecideFile(const FileFolder_t& source, const platform::FileStatus* target,
                        const TargetAbilities& abilities, const std::function<std::uint64_t()>& sourceChangeTime);

// Whether a folder's backup that already exists differs from its source in what it keeps
// (permissions, owner, group, last-write time), so its metadata is given again.
bool FolderNeedsMetadata(const FileFolder_t& source, const platform::FileStatus& target, const TargetAbilities& abilities);

}  // namespace engine
