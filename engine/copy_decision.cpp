#include "engine/copy_decision.h"

#include "engine/copy_metadata.h"

namespace engine {

namespace {

bool closerThan(std::uint64_t a, std::uint64_t b, std::uint64_t step) { return (a > b ? a - b : b - a) < step; }

}  // namespace

FileDecision DecideFile(const FileFolder_t& source, const platform::FileStatus* target,
                        const TargetAbilities& abilities, const std::function<std::uint64_t()>& sourceChangeTime) {
    if (!target) return FileDecision::Copy;
    if (target->kind == platform::EntryKind::Folder) return FileDecision::ReplaceFolder;
    if (source.Size != target->size) return FileDecision::Copy;
    if (abilities.keepsTimes) {
        // Times closer than the target keeps them count as equal, or every run would copy
        // again what a drive with coarse times cannot store exactly.
        if (source.LastWriteTime > target->lastWriteTime &&
            source.LastWriteTime - target->lastWriteTime >= abilities.timeStep)
            return FileDecision::Copy;
    } else {
        // The backup's time is the moment it was written, rounded by the target's step either
        // way: a source changed after it, or within one step of it, is copied again.
        if (sourceChangeTime() + abilities.timeStep > target->lastWriteTime) return FileDecision::Copy;
    }
    if (target->kind == platform::EntryKind::RegularFile && OwnershipDiffers(source, *target, abilities))
        return FileDecision::FixOwnership;
    return FileDecision::Keep;
}

bool FolderNeedsMetadata(const FileFolder_t& source, const platform::FileStatus& target, const TargetAbilities& abilities) {
    if (OwnershipDiffers(source, target, abilities)) return true;
    return abilities.keepsTimes && !closerThan(source.LastWriteTime, target.lastWriteTime, abilities.timeStep);
}

}  // namespace engine
