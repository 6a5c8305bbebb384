#include "engine/copy_pass.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/copy_decision.h"
#include "engine/copy_metadata.h"
#include "engine/file_copy.h"
#include "engine/leftover_temporaries.h"
#include "engine/model.h"
#include "engine/progress.h"
#include "engine/target_abilities.h"
#include "engine/target_folders.h"
#include "engine/walk.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/path_separator.h"
#include "utility/qutility.h"

namespace engine {

using platform::ChildFolder;

std::string TargetPathFor(const LOCATION_t& location, const FileFolder_t& entry) {
    // Drive-letter colons are not removed here: ":" is an ordinary character of a file name,
    // and removing it would map two names to one.
    const std::string path = utility::sharedUtility().stripLeadingSeparators(entry.FullPath());
    const std::string source = utility::sharedUtility().stripLeadingSeparators(location.SOURCE);
    std::string relative = path;
    if (path.compare(0, source.size(), source) == 0) relative = path.substr(source.size());
    std::string target = location.TARGET;
    if (!location.TARGET_STRUCTURE.empty()) target += location.TARGET_STRUCTURE;
    return target + relative;
}

std::string TemporaryNameFor(const std::string& targetName, std::uint64_t unique) {
    char part[20];
    std::snprintf(part, sizeof part, ".%012llx", static_cast<unsigned long long>(unique & 0xffffffffffffULL));
    const std::string tail = std::string(part) + kTemporarySuffix;
    const std::size_t room = kMaxNameLength - tail.size();
    return (targetName.size() > room ? targetName.substr(0, room) : targetName) + tail;
}

namespace {

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind(platform::kPathSeparator);
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::size_t countNames(const std::string& relative) {
    std::size_t names = 0;
    for (std::size_t i = 0; i < relative.size(); ++i)
        if (relative[i] == platform::kPathSeparator && i > 0 && relative[i - 1] != platform::kPathSeparator) ++names;
    return names;
}

// A source folder whose content the pass is going through (entries come in pre-order, so the
// open ones form a path from the location's root).
struct OpenFolder {
    std::string sourceFolder;  // its source path, ending with the separator
    std::string relative;      // its backup's path below TARGET, ending with the separator
    bool skipped = false;      // nothing below it is backed up (reported once where it was met)
    bool finish = false;       // its backup gets the folder's metadata once its content is in place
    // The target items its entries reached, by inode, with the source name that reached each:
    // a second name reaching the same item is one that the target takes for the first.
    std::map<std::uint64_t, std::string> claimed;
    // On a target that ignores letter case: the source names met, by their capitals.
    std::map<std::string, std::string> spellings;
};

class LocationCopy {
public:
    LocationCopy(JobRun& run, LOCATION_t& location)
        : run_(run),
          location_(location),
          model_(*run.Owner),
          job_(*run.Job),
          // The structure's folders are the user's; the one that mirrors SOURCE and all below
          // it are made private until their content is in place.
          targets_(location.TARGET, std::max<std::size_t>(countNames(location.TARGET_STRUCTURE), 1) - 1),
          abilities_(AbilitiesFor(location.TARGET + location.TARGET_STRUCTURE)) {
        targets_.onEachOpened([&run](const platform::FolderHandle& folder) { RemoveLeftoverTemporaries(run, folder); });
    }

    void run() {
        OpenFolder root;
        root.sourceFolder = ensureSeparator(location_.SOURCE);
        root.relative = location_.TARGET_STRUCTURE;
        // The folder the user chose keeps its own metadata; one the pass makes gets its
        // source's, as any backed-up folder does.
        platform::FileStatus existing;
        root.finish = !platform::statusOf(location_.TARGET + location_.TARGET_STRUCTURE, existing, false);
        open_.push_back(std::move(root));
        for (const FileFolder_t& entry : location_.Entries) {
            if (StopBeforeNextEntry(run_)) break;
            while (open_.size() > 1 && open_.back().sourceFolder != *entry.Folder) closeFolder();
            if (entry.IsFolder)
                handleFolder(entry);
            else
                handleFile(entry);
            ReportProgress(run_);
        }
        // Also after a stop: a folder is never left private for good.
        while (!open_.empty()) closeFolder();
    }

private:
    static std::string ensureSeparator(std::string path) {
        if (path.empty() || path.back() != platform::kPathSeparator) path.push_back(platform::kPathSeparator);
        return path;
    }

    platform::ChildFolder reach(const std::string& relativeFolder, bool create) {
        const platform::ChildFolder result = targets_.open(relativeFolder, create);
        if (result == platform::ChildFolder::Link) {
            blocked_ = targets_.failedPath().substr(location_.TARGET.size()) + platform::kPathSeparator;
            AddLogEntry(run_, "ERROR: A link stands where a target folder belongs, nothing is written through it: " +
                                  targets_.failedPath(),
                        LOG_ERROR);
        }
        if (result == platform::ChildFolder::Opened) {
            if (targets_.created()) run_.TargetsWritten.insert(abilities_.root);
            LearnTargetTimes(run_, targets_.current(), abilities_);
        }
        return result;
    }

    // What the target keeps and whether it ignores case is learnt before the first decision,
    // in the folder the entry goes to (made here where missing: the entry makes it anyway).
    void learnAt(const std::string& relative) {
        if (!abilities_.timesLearnt) reach(relative, true);
    }

    bool isBlocked(const std::string& relative) const {
        return !blocked_.empty() && relative.compare(0, blocked_.size(), blocked_) == 0;
    }

    // On a target that ignores letter case, a name equal to an earlier one but for case is
    // one the target takes for it: false, with a warning naming both.
    bool spellingFree(OpenFolder& folder, const std::string& name) {
        if (!abilities_.foldsCase) return true;
        const auto [it, fresh] = folder.spellings.emplace(utility::sharedUtility().toUpperCopy(name), name);
        if (fresh || it->second == name) return true;
        reportClash(folder, it->second, name);
        return false;
    }

    void reportClash(const OpenFolder& folder, const std::string& first, const std::string& second) {
        AddLogEntry(run_,
                    "WARNING: The target takes two source names for one, only the first is backed up: " +
                        folder.sourceFolder + first + " and " + folder.sourceFolder + second,
                    LOG_WARNING);
    }

    // Records that `name` of the current folder reached the target item `inode`. False (with a
    // warning naming both) when another name of the folder reached it before.
    bool claim(OpenFolder& folder, std::uint64_t inode, const std::string& name,
               const std::function<bool()>& listedExactly) {
        if (inode == 0) return true;
        const auto [it, fresh] = folder.claimed.emplace(inode, name);
        if (fresh || it->second == name) return true;
        // Two names of one item can also be hard links on a file system that keeps names
        // apart: only a name the folder does not list as such is one it took for another.
        if (listedExactly()) {
            it->second = name;
            return true;
        }
        reportClash(folder, it->second, name);
        return false;
    }

    void handleFolder(const FileFolder_t& entry) {
        const std::string sourcePath = entry.FullPath();
        const std::string relative = TargetPathFor(location_, entry).substr(location_.TARGET.size()) +
                                     platform::kPathSeparator;
        OpenFolder& parent = open_.back();
        OpenFolder folder;
        folder.sourceFolder = sourcePath + platform::kPathSeparator;
        folder.relative = relative;
        folder.skipped = parent.skipped || isBlocked(relative);
        if (!folder.skipped) {
            learnAt(parent.relative);
            folder.skipped = isBlocked(relative) || !spellingFree(parent, entry.Name);
        }
        if (!folder.skipped) {
            model_.SetStatusText(job_, "Check folder: " + sourcePath);
            platform::ChildFolder result = reach(relative, true);
            bool created = result == platform::ChildFolder::Opened && targets_.created();
            if (result == platform::ChildFolder::NotFolder &&
                targets_.failedPath() == location_.TARGET + relative.substr(0, relative.size() - 1) &&
                reach(parent.relative, false) == platform::ChildFolder::Opened) {
                // The source was a file when it was last backed up.
                run_.TargetsWritten.insert(abilities_.root);
                if (ReplaceWithFolder(run_, targets_.current(), entry.Name, location_.REMOVE_TARGETS != 0)) {
                    result = reach(relative, true);
                    created = result == platform::ChildFolder::Opened;
                }
            }
            platform::FileStatus self;
            if (result != platform::ChildFolder::Opened) {
                // Failures are not reported here: the copies into the folder report them.
            } else if (!targets_.current().statusOfSelf(self)) {
                folder.finish = true;
            } else {
                folder.finish = created || FolderNeedsMetadata(entry, self, abilities_);
                if (created) parent.finish = parent.finish || open_.size() > 1;
                folder.skipped = !claim(parent, self.inode, entry.Name, [&] {
                    return targets_.open(parent.relative, false) == platform::ChildFolder::Opened &&
                           targets_.current().listsExactly(entry.Name);
                });
            }
        }
        open_.push_back(std::move(folder));
    }

    void handleFile(const FileFolder_t& entry) {
        OpenFolder& folder = open_.back();
        if (folder.skipped) return;
        const std::string sourcePath = entry.FullPath();
        const std::string targetPath = TargetPathFor(location_, entry);
        const std::string relative = targetPath.substr(location_.TARGET.size());
        if (isBlocked(relative)) return;
        const auto [relativeFolder, name] = splitPath(relative);
        // Only the size and last-write time decide, so the target is looked up without
        // building a whole entry; the source's values are the ones its walk read moments ago,
        // which spares a second look-up of every source file.
        platform::FileStatus target;
        learnAt(relativeFolder);
        if (isBlocked(relative)) return;
        const platform::ChildFolder reached = reach(relativeFolder, false);
        if (reached == platform::ChildFolder::Link) return;
        if (!spellingFree(folder, entry.Name)) return;
        const bool found = reached == platform::ChildFolder::Opened && targets_.current().statusOf(name, target, false);
        if (found && !claim(folder, target.inode, entry.Name, [&] { return targets_.current().listsExactly(name); }))
            return;
        const FileDecision decision = DecideFile(entry, found ? &target : nullptr, abilities_, [&]() -> std::uint64_t {
            platform::FileStatus now;
            // A source that cannot be looked at again counts as changed.
            if (!sourceFolder_.use(*entry.Folder) || !sourceFolder_.statusOf(entry.Name, now, true)) return ~0ULL / 2;
            return now.changeTime;
        });
        model_.SetStatusText(job_, (found ? "Check file: " : "Copy file: ") + sourcePath);
        if (decision == FileDecision::Keep) return;
        if (decision == FileDecision::FixOwnership) {
            fixOwnership(entry, name);
            return;
        }
        if (found) model_.SetStatusText(job_, "Copy file: " + sourcePath);
        const platform::ChildFolder made = found ? reached : reach(relativeFolder, true);
        if (made == platform::ChildFolder::Link) return;
        if (made != platform::ChildFolder::Opened) {
            ++run_.CopyFailures;
            AddLogEntry(run_, "ERROR: Unable to create file: " + targetPath, LOG_ERROR);
            return;
        }
        if (!sourceFolder_.use(*entry.Folder)) {
            ++run_.CopyFailures;
            AddLogEntry(run_, "WARNING: Unable to open file: " + sourcePath, LOG_WARNING);
            return;
        }
        const TargetNow now = !found ? TargetNow::Nothing
                              : decision == FileDecision::ReplaceFolder ? TargetNow::Folder
                                                                        : TargetNow::File;
        std::uint64_t inode = 0;
        if (CopyOneFile(run_, sourcePath, sourceFolder_, entry.Name, targets_.current(), name, now,
                        location_.REMOVE_TARGETS != 0, abilities_, inode)) {
            claim(folder, inode, entry.Name, [] { return true; });
        }
        // Its backup's last-write time changed with the new name in it.
        if (open_.size() > 1) folder.finish = true;
    }

    // A backup whose content is current but whose permissions, owner or group are not (the
    // source was made private since): changed in place, never through a link.
    void fixOwnership(const FileFolder_t& entry, const std::string& name) {
        run_.TargetsWritten.insert(abilities_.root);
        const KeptOwnership kept = OwnershipFor(entry.Permissions, entry.OwnerId, entry.GroupId, false, abilities_);
        const platform::FolderHandle& folder = targets_.current();
        if ((kept.owner != platform::FileHandle::kNoId || kept.group != platform::FileHandle::kNoId) &&
            !abilities_.ownersWarned && !folder.setOwnerOf(name, kept.owner, kept.group))
            WarnOwnersNotKept(run_, abilities_);
        const unsigned permissions = abilities_.ownersWarned ? (kept.permissions & 0777) : kept.permissions;
        if (!abilities_.keepsPermissions) return;
        platform::FileStatus now;
        if (!folder.setPermissionsOf(name, permissions)) {
            WarnPermissionsNotKept(run_, abilities_);
        } else if (!abilities_.permissionsChecked) {
            // Read back once per location: some drivers accept the change and keep their own.
            abilities_.permissionsChecked = true;
            if (folder.statusOf(name, now, false) && now.permissions != permissions) {
                abilities_.keepsPermissions = false;
                WarnPermissionsNotKept(run_, abilities_);
            }
        }
    }

    // The folder's content is in place: its backup gets the folder's own metadata last, as
    // copying into it changed its last-write time.
    void closeFolder() {
        OpenFolder folder = std::move(open_.back());
        open_.pop_back();
        if (folder.skipped || !folder.finish) return;
        if (targets_.open(folder.relative, false) != platform::ChildFolder::Opened) return;
        platform::FileHandle source, target;
        platform::FileHandle::Info info;
        if (!source.openFolder(folder.sourceFolder) || !source.info(info) || !target.openFolder(targets_.current()))
            return;
        run_.TargetsWritten.insert(abilities_.root);
        // A folder whose times cannot be set keeps the time of its last change; the copy
        // decisions never look at folder times.
        CopyMetadata(run_, source, info, target, abilities_);
    }

    JobRun& run_;
    LOCATION_t& location_;
    Model& model_;
    JOB_t& job_;
    TargetFolders targets_;
    TargetAbilities abilities_;
    platform::FolderHandle sourceFolder_;
    std::vector<OpenFolder> open_;
    // A link where a target folder belongs is reported once; nothing below it is written.
    std::string blocked_;
};

}  // namespace

void CheckAndCopy(JobRun& run, LOCATION_t& location) {
    LocationCopy(run, location).run();
}

}  // namespace engine
