#pragma once

#include <cstdint>

#include "engine/run_types.h"
#include "engine/target_abilities.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"

namespace engine {

// The owner, group and permission bits a backup takes from its source, as rsync -a keeps them:
// owner and group when running as root, the group alone where the user belongs to it;
// setuid, setgid and sticky only where both owner and group are kept, so a run as root never
// makes a set-ID program of an owner the source did not have.
struct KeptOwnership {
    std::uint32_t owner = platform::FileHandle::kNoId;  // kNoId: not kept
    std::uint32_t group = platform::FileHandle::kNoId;
    unsigned permissions = 0;
};
// Run as an ordinary user, a folder's backup keeps its owner's read, write and search bits,
// or the next run could not put a changed file into a folder copied from a read-only one.
KeptOwnership OwnershipFor(unsigned permissions, std::uint32_t owner, std::uint32_t group, bool folder,
                           const TargetAbilities& abilities);

// Whether a backup that needs no new copy still differs from its source in what it keeps of
// permissions, owner and group (what the target cannot keep is not compared).
bool OwnershipDiffers(const FileFolder_t& source, const platform::FileStatus& target, const TargetAbilities& abilities);

// Gives the target (a finished temporary file, or a folder whose content is in place) the
// source's metadata: owner and group as kept, the extended attributes (the user's own, or all
// of them and the access control lists as root), the permission bits, then the access and
// last-write times together. What the target cannot keep is logged once per location. False
// only when the times could not be set on a target that keeps them.
bool CopyMetadata(JobRun& run, const platform::FileHandle& source, const platform::FileHandle::Info& sourceInfo,
                  platform::FileHandle& target, TargetAbilities& abilities);

}  // namespace engine
