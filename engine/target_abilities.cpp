#include "engine/target_abilities.h"

#include <algorithm>

#include "engine/file_copy.h"
#include "platform/file_handle.h"
#include "platform/user_identity.h"
#include "utility/qutility.h"

namespace engine {

namespace {

// The coarsest step a file system is known to round times to (FAT's two seconds).
constexpr unsigned long long kCoarsestStep = 20000000ULL;

// The smallest of the usual steps of file times that covers a difference (100-ns units).
std::uint64_t stepCovering(std::uint64_t difference) {
    for (const std::uint64_t step : {1ULL, 10ULL, 10000ULL, 100000ULL, 10000000ULL, kCoarsestStep})
        if (difference < step) return step;
    return kCoarsestStep;
}

}  // namespace

TargetAbilities AbilitiesFor(const std::string& root) {
    TargetAbilities abilities;
    abilities.root = root;
    abilities.asRoot = platform::runningAsRoot();
    abilities.userId = platform::runningUserId();
    abilities.groups = platform::userGroups();
    return abilities;
}

void LearnTargetTimes(JobRun& run, const platform::FolderHandle& folder, TargetAbilities& abilities) {
    if (abilities.timesLearnt) return;
    abilities.timesLearnt = true;
    // What the file system's type says, where it says anything; 0 where it does not (FUSE).
    const std::uint64_t known = folder.timeResolution();
    abilities.timeStep = known != 0 ? known : 1;
    // A nameless file leaves the folder untouched; where the file system has none, a named
    // one of this copy's own is made and removed again.
    platform::FileHandle probe;
    std::string name;
    if (!probe.createNameless(folder) && !CreateTemporaryFile(folder, ".strandkeep-time-probe", probe, name)) return;
    const std::int64_t seconds = 1600000001, nanoseconds = 234567891;
    platform::FileHandle::Info stored;
    const bool read = probe.setTimes(seconds, nanoseconds, seconds, nanoseconds) && probe.info(stored);
    probe.close();
    if (!name.empty()) {
        platform::FileStatus other;
        abilities.foldsCase = folder.statusOf(utility::sharedUtility().toUpperCopy(name), other, false);
        folder.removeFile(name);
    }
    if (!read) return;
    const std::uint64_t wanted = platform::toFileTime(seconds, nanoseconds);
    const std::uint64_t kept = platform::toFileTime(stored.lastWriteSeconds, stored.lastWriteNanoseconds);
    const std::uint64_t difference = wanted > kept ? wanted - kept : kept - wanted;
    if (difference >= kCoarsestStep) {
        // It kept a time of its own (the moment of the write), so no time comparison can tell
        // an unchanged copy from a stale one.
        abilities.keepsTimes = false;
        abilities.timeStep = known != 0 ? known : kCoarsestStep;
        AddLogEntry(run,
                    "WARNING: The target does not keep the file times it is given, its files are compared by size "
                    "and change time instead: " + abilities.root,
                    LOG_WARNING);
        return;
    }
    abilities.timeStep = std::max(stepCovering(difference), known);
}

void WarnOwnersNotKept(JobRun& run, TargetAbilities& abilities) {
    if (abilities.ownersWarned) return;
    abilities.ownersWarned = true;
    AddLogEntry(run, "WARNING: The target cannot keep owners and groups, its copies keep neither: " + abilities.root,
                LOG_WARNING);
}

void WarnAttributesNotKept(JobRun& run, TargetAbilities& abilities) {
    if (abilities.attributesWarned) return;
    abilities.attributesWarned = true;
    AddLogEntry(run,
                "WARNING: The target cannot keep extended attributes or access control lists, its copies are "
                "without them: " + abilities.root,
                LOG_WARNING);
}

void WarnPermissionsNotKept(JobRun& run, TargetAbilities& abilities) {
    if (abilities.permissionsWarned) return;
    abilities.permissionsWarned = true;
    AddLogEntry(run,
                "WARNING: The target does not keep permissions, its copies may be readable by other users: " +
                    abilities.root,
                LOG_WARNING);
}

}  // namespace engine
