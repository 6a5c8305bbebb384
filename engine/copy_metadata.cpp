#include "engine/copy_metadata.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace engine {

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The user's own attributes always; as root every namespace, and of the system's only the
// access control lists (the others describe the file system, not the file).
bool attributeKept(const std::string& name, bool asRoot, bool folder) {
    if (startsWith(name, "user.")) return true;
    if (!asRoot) return false;
    if (name == "system.posix_acl_access") return true;
    if (name == "system.posix_acl_default") return folder;
    return startsWith(name, "trusted.") || startsWith(name, "security.");
}

void copyAttributes(JobRun& run, const platform::FileHandle& source, const platform::FileHandle::Info& sourceInfo,
                    platform::FileHandle& target, TargetAbilities& abilities) {
    std::vector<std::string> names;
    if (!source.attributeNames(names)) return;  // the source keeps none: nothing to copy
    // A fresh temporary file has none to compare or remove.
    if (names.empty() && !sourceInfo.isFolder) return;
    std::vector<std::string> existing;
    const bool listed = target.attributeNames(existing);
    std::string value;
    for (const std::string& name : names) {
        if (!attributeKept(name, abilities.asRoot, sourceInfo.isFolder)) continue;
        if (!source.attribute(name, value)) continue;  // removed meanwhile
        std::string current;
        if (listed && std::find(existing.begin(), existing.end(), name) != existing.end() &&
            target.attribute(name, current) && current == value)
            continue;
        if (!target.setAttribute(name, value)) {
            WarnAttributesNotKept(run, abilities);
            if (errno == ENOTSUP || errno == EOPNOTSUPP) return;
        }
    }
    // A folder made by an earlier run keeps none that its source no longer has.
    if (!listed) return;
    for (const std::string& name : existing)
        if (attributeKept(name, abilities.asRoot, sourceInfo.isFolder) &&
            std::find(names.begin(), names.end(), name) == names.end())
            target.removeAttribute(name);
}

}  // namespace

KeptOwnership OwnershipFor(unsigned permissions, std::uint32_t owner, std::uint32_t group, bool folder,
                           const TargetAbilities& abilities) {
    KeptOwnership kept;
    const bool member = std::find(abilities.groups.begin(), abilities.groups.end(), group) != abilities.groups.end();
    if (abilities.asRoot || owner == abilities.userId) kept.owner = owner;
    if (abilities.asRoot || member) kept.group = group;
    const bool both = kept.owner != platform::FileHandle::kNoId && kept.group != platform::FileHandle::kNoId;
    kept.permissions = both ? (permissions & 07777) : (permissions & 0777);
    if (folder && !abilities.asRoot) kept.permissions |= 0700;
    return kept;
}

bool OwnershipDiffers(const FileFolder_t& source, const platform::FileStatus& target, const TargetAbilities& abilities) {
    const KeptOwnership kept =
        OwnershipFor(source.Permissions, source.OwnerId, source.GroupId, source.IsFolder != 0, abilities);
    if (abilities.keepsPermissions && target.permissions != kept.permissions) return true;
    if (abilities.ownersWarned) return false;
    return (kept.owner != platform::FileHandle::kNoId && kept.owner != target.ownerId) ||
           (kept.group != platform::FileHandle::kNoId && kept.group != target.groupId);
}

bool CopyMetadata(JobRun& run, const platform::FileHandle& source, const platform::FileHandle::Info& sourceInfo,
                  platform::FileHandle& target, TargetAbilities& abilities) {
    const KeptOwnership kept =
        OwnershipFor(sourceInfo.permissions, sourceInfo.ownerId, sourceInfo.groupId, sourceInfo.isFolder, abilities);
    platform::FileHandle::Info current;
    const bool known = target.info(current);
    // Asked only where it changes something: a target that keeps no owners refuses even that.
    std::uint32_t owner = kept.owner, group = kept.group;
    if (known && owner == current.ownerId) owner = platform::FileHandle::kNoId;
    if (known && group == current.groupId) group = platform::FileHandle::kNoId;
    bool ownersKept = true;
    if ((owner != platform::FileHandle::kNoId || group != platform::FileHandle::kNoId) && !abilities.ownersWarned &&
        !target.setOwner(owner, group)) {
        ownersKept = false;
        WarnOwnersNotKept(run, abilities);
    }
    if (abilities.ownersWarned && (owner != platform::FileHandle::kNoId || group != platform::FileHandle::kNoId))
        ownersKept = false;
    // Set after the owner, whose change clears capabilities and set-ID bits.
    if (!abilities.attributesWarned) copyAttributes(run, source, sourceInfo, target, abilities);
    const unsigned permissions = ownersKept ? kept.permissions : (kept.permissions & 0777);
    if ((!known || current.permissions != permissions) && abilities.keepsPermissions) {
        if (!target.setPermissions(permissions)) {
            WarnPermissionsNotKept(run, abilities);
        } else if (!abilities.permissionsChecked) {
            // Read back once per location: some drivers accept the change and keep their own.
            abilities.permissionsChecked = true;
            platform::FileHandle::Info now;
            if (target.info(now) && now.permissions != permissions) {
                abilities.keepsPermissions = false;
                WarnPermissionsNotKept(run, abilities);
            }
        }
    }
    const bool timed = target.setTimes(sourceInfo.lastAccessSeconds, sourceInfo.lastAccessNanoseconds,
                                       sourceInfo.lastWriteSeconds, sourceInfo.lastWriteNanoseconds);
    return timed || !abilities.keepsTimes;
}

}  // namespace engine
