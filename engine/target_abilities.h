#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_types.h"
#include "platform/folder_handle.h"

namespace engine {

// What one location's target keeps of what a copy gives it, learnt once per location. Each
// shortfall is logged once for the location, never once per file.
struct TargetAbilities {
    std::string root;  // the location's target folder, named in the warnings
    // False where the file system sets its own times whatever it is given: copies are then
    // compared by size and by the source's change time against the time the copy was made.
    bool keepsTimes = true;
    // Times closer than this (100-ns units) count as equal: the coarser of the target's step
    // and the file system's known one.
    std::uint64_t timeStep = 1;
    bool timesLearnt = false;
    // Set where the target answers a name spelt in other letter case (exFAT, FAT through
    // FUSE, whose items show no shared inode): two source names equal but for case are one.
    bool foldsCase = false;
    bool permissionsChecked = false;
    bool keepsPermissions = true;
    bool ownersWarned = false;
    bool attributesWarned = false;
    bool permissionsWarned = false;

    // Who runs the backup: owners are kept as root, groups also where the user belongs to them.
    bool asRoot = false;
    std::uint32_t userId = 0;
    std::vector<std::uint32_t> groups;
};

// A fresh set for a location whose target folder is `root`.
TargetAbilities AbilitiesFor(const std::string& root);

// Gives a probe file in the folder an access and a last-write time, reads them back and adopts
// what the target really keeps; a target keeping no given time gets its warning here. A probe
// that cannot be made leaves the file system's known step. Where the probe needs a name, the
// name is also looked up in capitals, which tells a target that ignores letter case.
void LearnTargetTimes(JobRun& run, const platform::FolderHandle& folder, TargetAbilities& abilities);

// The warnings a target's shortfalls get, each once per location.
void WarnOwnersNotKept(JobRun& run, TargetAbilities& abilities);
void WarnAttributesNotKept(JobRun& run, TargetAbilities& abilities);
void WarnPermissionsNotKept(JobRun& run, TargetAbilities& abilities);

}  // namespace engine
