#include "engine/sync_pass.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "engine/copy_pass.h"
#include "engine/link_rules.h"
#include "engine/location_guard.h"
#include "engine/model.h"
#include "engine/name_case.h"
#include "engine/run_actions.h"
#include "engine/target_folders.h"
#include "engine/versions_area.h"
#include "engine/walk.h"
#include "platform/file_handle.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/folder_reader.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

enum class Listing { Unreadable, Empty, HasItems };

Listing listFolder(const std::string& folder) {
    platform::FolderReader reader;
    if (!reader.open(folder)) return Listing::Unreadable;
    std::string name;
    platform::FileStatus st;
    bool known = false;
    while (reader.next(name, st, false, known))
        if (name != "." && name != "..") return Listing::HasItems;
    return Listing::Empty;
}

std::string removePrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// True when the source path is, or lies below, an item the source walk could not read.
bool belowUnreadable(const JobRun& run, std::string sourcePath) {
    if (run.UnreadableSources.empty()) return false;
    for (;;) {
        if (run.UnreadableSources.count(sourcePath)) return true;
        const std::size_t slash = sourcePath.rfind(platform::kPathSeparator);
        if (slash == std::string::npos) return false;
        sourcePath.resize(slash);
    }
}

// True when a target that ignores case holds this backup for a source item whose name differs
// from the backup's only in case (renamed "readme" to "README"): the target answers the new
// name with the old item, so it is that item's backup, not an orphan. A target that tells the
// names apart lists the new spelling itself and the old one is an orphan.
bool backsUpAnotherSpelling(const std::string& sourceItem, const std::string& targetItem) {
    const std::size_t sourceSlash = sourceItem.rfind(platform::kPathSeparator);
    const std::size_t targetSlash = targetItem.rfind(platform::kPathSeparator);
    if (sourceSlash == std::string::npos || targetSlash == std::string::npos) return false;
    const std::string name = sourceItem.substr(sourceSlash + 1);
    const std::string folded = CaseFolded(name);
    const auto sameButCase = [&](const std::string& other) { return other != name && CaseFolded(other) == folded; };
    platform::FolderReader reader;
    if (!reader.open(sourceItem.substr(0, sourceSlash + 1))) return false;
    platform::FolderHandle targetFolder;
    bool targetOpened = false;
    std::string other;
    platform::FileStatus st;
    bool known = false;
    while (reader.next(other, st, false, known)) {
        if (!sameButCase(other)) continue;
        if (!targetOpened && !(targetOpened = targetFolder.open(targetItem.substr(0, targetSlash + 1)))) return false;
        platform::FileStatus held;
        if (targetFolder.statusOf(other, held, false) && !targetFolder.listsExactly(other)) return true;
    }
    return false;
}

bool isTemporaryName(const std::string& name) {
    const std::size_t suffix = std::char_traits<char>::length(kTemporarySuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kTemporarySuffix) == 0;
}

// True while another copy (of another job writing into this target) holds the temporary file.
bool temporaryInUse(const platform::FolderHandle& folder, const std::string& name) {
    platform::FileHandle file;
    return file.openForReadingIn(folder, name) && !file.tryLockExclusive();
}

// A mirror deletion where versions are kept: the files go to the versions area instead of
// away, a folder's files each as a version of its own path. Links and special files are no
// versions and are removed as before. Whatever could not be kept stays in the backup.
void deleteKeepingVersions(JobRun& run, VersionsArea& versions, const platform::FolderHandle& folder,
                           const std::string& name, bool isFolder, const std::string& targetPath,
                           const std::string& versionPath) {
    if (isFolder) {
        std::vector<std::string> kept;
        const bool all = versions.keepTree(folder, name, versionPath, [&](const std::string& path) { kept.push_back(path); });
        const bool removed = all && folder.removeFolderTree(name);
        if (!all)
            AddLogEntry(run, "ERROR: Unable to keep a version, the folder's backup is kept: " + versions.failure(), LOG_ERROR);
        if (removed) AddLogEntry(run, "Delete:\t" + targetPath, LOG_DELETED);
        for (const std::string& path : kept) AddLogEntry(run, "Version kept: " + path, LOG_DELETED);
        return;
    }
    platform::FileStatus st;
    if (folder.statusOf(name, st, false) && st.kind != platform::EntryKind::RegularFile) {
        if (folder.removeFile(name)) AddLogEntry(run, "Delete:\t" + targetPath, LOG_DELETED);
        return;
    }
    if (!versions.keep(folder, name, versionPath, false)) {
        AddLogEntry(run, "ERROR: Unable to keep a version, the backup is kept: " + versions.failure(), LOG_ERROR);
        return;
    }
    AddLogEntry(run, "Delete:\t" + targetPath, LOG_DELETED);
    AddLogEntry(run, "Version kept: " + targetPath, LOG_DELETED);
}

}  // namespace

std::string MirrorReservedName(const LOCATION_t& location) {
    // The versions area is never mirrored away, not even after versions were turned off;
    // only a source that has an item of its name itself (with versions off) backs it up.
    platform::FileStatus sourceItem;
    const bool sourceHasName =
        platform::statusOf(location.SOURCE + kVersionsFolderName, sourceItem, false) || errno != ENOENT;
    return location.FILE_VERSIONS > 0 || !sourceHasName ? kVersionsFolderName : "";
}

std::string SourcePathFor(const LOCATION_t& location, const FileFolder_t& entry) {
    std::string rest = removePrefix(entry.FullPath(), location.TARGET);
    if (!location.TARGET_STRUCTURE.empty()) rest = removePrefix(rest, location.TARGET_STRUCTURE);
    return location.SOURCE + rest;
}

void SyncJob(JobRun& run, JOB_t& job) {
    Model& model = *run.Owner;
    const JobTargets targets(job);
    for (auto& holder : job.Locations) {
        LOCATION_t& location = *holder;
        if (!location.REMOVE_TARGETS || run.Skipped.count(&location)) continue;
        model.SetStatusText(job, "Preparing to sync ...");
        const std::string targetRoot = location.TARGET + location.TARGET_STRUCTURE;
        // A copy that failed or was stopped may have left a renamed or moved item without its
        // new backup: deleting its old one then would leave no backup at all.
        const auto unfinished = run.NoDeletions.find(&location);
        if (unfinished != run.NoDeletions.end()) {
            AddLogEntry(run, unfinished->second, LOG_WARNING);
            continue;
        }
        // Nothing is deleted on the word of a source that cannot be read: a folder that cannot
        // be listed, or one that lists empty while its backup holds items (on Linux an
        // unmounted drive shows as an empty mount point), would otherwise wipe the backup.
        const Listing source = listFolder(location.SOURCE);
        if (source == Listing::Unreadable || (source == Listing::Empty && listFolder(targetRoot) == Listing::HasItems)) {
            AddLogEntry(run, "ERROR: Unable to open directory: " + location.SOURCE, LOG_ERROR);
            continue;
        }
        if (SourceInsideTarget(location)) {
            AddLogEntry(run, "ERROR: The source folder lies inside its target folder, nothing is deleted: " + location.SOURCE,
                        LOG_ERROR);
            continue;
        }
        // Checked again: the copy pass ran a while, and a shared folder may have changed since.
        std::string link;
        if (!TargetPathLinksTrusted(location.TARGET, link)) {
            AddLogEntry(run, std::string(kForeignTargetLink) + link, LOG_ERROR);
            continue;
        }
        const auto found = run.Mirrors.find(&location);
        if (found != run.Mirrors.end() && found->second) {
            // The copy pass went through the target folder by folder beside the source and kept
            // what the mirror needs; what it found is logged where a walk of the target would
            // have logged it.
            const std::shared_ptr<MirrorFindings> kept = found->second;
            run.Mirrors.erase(found);
            const MirrorFindings& findings = *kept;
            for (const HeldEntry& entry : findings.WalkEntries) AddLogEntry(run, entry.Text, entry.Level);
            for (const HeldEntry& entry : findings.JudgeEntries) AddLogEntry(run, entry.Text, entry.Level);
            if (StopBeforeNextEntry(run)) continue;
            const bool held = MassDeletionHeld(run, location, findings.Candidates, findings.BackedUp);
            DeleteMirrorCandidates(run, location, findings.Candidates, held);
            continue;
        }
        run.ReservedName = MirrorReservedName(location);
        WalkFolder(run, targetRoot, location, LinkPolicy::Leaf);
        run.ReservedName.clear();
        const std::vector<MirrorCandidate> candidates = FindMirrorCandidates(run, location, targets);
        const std::uint64_t backedUp = location.Entries.size();
        ClearEntries(location);
        if (run.StopSeen) continue;
        const bool held = MassDeletionHeld(run, location, candidates, backedUp);
        DeleteMirrorCandidates(run, location, candidates, held);
    }
}

void SyncLocation(JobRun& run, LOCATION_t& location) {
    const std::vector<MirrorCandidate> candidates = FindMirrorCandidates(run, location, JobTargets(*run.Job));
    if (run.StopSeen) return;
    const bool held = MassDeletionHeld(run, location, candidates, location.Entries.size());
    DeleteMirrorCandidates(run, location, candidates, held);
}

bool MassDeletionHeld(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates,
                      std::uint64_t backedUp) {
    std::uint64_t doomed = 0;
    for (const MirrorCandidate& candidate : candidates) doomed += 1 + candidate.ItemsInside;
    if (run.AllowMassDeletion || doomed < kMassDeletionMinimum || doomed * 2 <= backedUp) return false;
    run.HeldBackDeletions += doomed;
    AddLogEntry(run,
                std::string(kMassDeletionEntry) + std::to_string(doomed) + " of " + std::to_string(backedUp) +
                    " backed-up items and deleted none (a drive that is not mounted looks like this); run it with "
                    "deletions allowed if they are meant to go: " +
                    location.TARGET + location.TARGET_STRUCTURE,
                LOG_WARNING);
    return true;
}

std::vector<MirrorCandidate> FindMirrorCandidates(JobRun& run, const LOCATION_t& location, const JobTargets& targets) {
    std::vector<MirrorCandidate> candidates;
    JudgeMirrorEntries(run, location, targets, location.Entries, candidates);
    return candidates;
}

void JudgeMirrorEntries(JobRun& run, const LOCATION_t& location, const JobTargets& targets,
                        const std::deque<FileFolder_t>& entries, std::vector<MirrorCandidate>& candidates) {
    Model& model = *run.Owner;
    JOB_t& job = *run.Job;
    const utility::QUTILITY& u = utility::sharedUtility();
    // Sources are looked up inside their open folder, reopened when the folder changes.
    platform::FolderHandle sourceFolder;
    // A target folder whose source could not be examined, or that goes as a whole: nothing
    // below it is looked at.
    std::string skipBelow;
    // The folder last chosen for deletion: what lies below it goes with it and is counted
    // into it, never judged on its own.
    std::string deletedBelow;
    const std::string root = location.TARGET + location.TARGET_STRUCTURE;
    const auto judge = [&](const FileFolder_t& entry) {
        const std::string targetPath = entry.FullPath();
        if (!deletedBelow.empty() && startsWith(targetPath, deletedBelow)) {
            ++candidates.back().ItemsInside;
            if (!entry.IsFolder) candidates.back().Bytes += entry.Size;
            return;
        }
        if (!skipBelow.empty() && startsWith(targetPath, skipBelow)) return;
        const std::string sourcePath = SourcePathFor(location, entry);
        model.SetStatusText(job, (entry.IsFolder ? "Sync folder: " : "Sync file: ") + sourcePath);
        const std::string sourceItem = u.removeSuffix(sourcePath, std::string(1, platform::kPathSeparator));
        const auto skipContent = [&] {
            if (entry.IsFolder) skipBelow = u.ensureTrailingSeparator(targetPath);
        };
        if (belowUnreadable(run, sourceItem)) {
            skipContent();  // the walk has reported it already
            return;
        }
        // Both tests find a folder and a file of that name alike, so a source item that changed
        // between file and folder keeps its old target. Only "nothing of that name" means gone:
        // a source that cannot be examined (no permission, I/O error, a dead mount) keeps its
        // backup.
        platform::FileStatus st;
        int error = 0;
        if (sourceFolder.statusOfPath(sourceItem, st, false, &error)) return;
        if (error != ENOENT && error != ENOTDIR) {
            AddLogEntry(run, "WARNING: Unable to examine the source item, its backup is kept: " + sourcePath, LOG_WARNING);
            skipContent();
            return;
        }
        // What another location of the job puts here is its backup, not an orphan of this one;
        // the items below a kept folder are judged one by one.
        const std::string belowRoot = removePrefix(targetPath, root);
        if (targets.BackedUpElsewhere(location, u.removeSuffix(belowRoot, std::string(1, platform::kPathSeparator))))
            return;
        if (backsUpAnotherSpelling(sourceItem, u.removeSuffix(targetPath, std::string(1, platform::kPathSeparator)))) {
            skipContent();  // the copy pass has brought its content up to date under the new name
            return;
        }
        const std::string relative = targetPath.substr(location.TARGET.size());
        const std::size_t slash = relative.rfind(platform::kPathSeparator);
        MirrorCandidate candidate;
        candidate.Folder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
        candidate.Name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        candidate.IsFolder = entry.IsFolder != 0;
        candidate.TargetPath = targetPath;
        candidate.Bytes = entry.IsFolder ? 0 : entry.Size;
        candidates.push_back(std::move(candidate));
        if (entry.IsFolder) deletedBelow = u.ensureTrailingSeparator(targetPath);  // removed with its folder
    };
    for (const FileFolder_t& entry : entries) {
        if (StopBeforeNextEntry(run)) break;
        judge(entry);
    }
}

void DeleteMirrorCandidates(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates,
                            bool held) {
    RunActions& actions = run.Actions ? *run.Actions : ActingActions();
    // A held-back deletion never reaches a run's actions; a dry run still lists it.
    if (held && actions.Changes()) return;
    // Deletions happen inside target folders reached without following links, never through a
    // path resolved again: a folder swapped for a link since the walk stops the deletion.
    TargetFolders targets(location.TARGET);
    std::unique_ptr<VersionsArea> versions;
    if (location.FILE_VERSIONS > 0)
        versions = std::make_unique<VersionsArea>(location.TARGET, location.TARGET_STRUCTURE, location.FILE_VERSIONS);
    const std::size_t structureLength = location.TARGET_STRUCTURE.size();
    for (const MirrorCandidate& candidate : candidates) {
        if (StopBeforeNextEntry(run)) return;
        if (targets.open(candidate.Folder, false) != platform::ChildFolder::Opened) continue;
        const std::string& name = candidate.Name;
        if (!candidate.IsFolder && isTemporaryName(name) && temporaryInUse(targets.current(), name)) continue;
        // A dry run records the deletion like any other; only a run keeps versions.
        if (versions && actions.Changes()) {
            // What could not be kept as a version stays in the backup. A name of the temporary
            // form may be the backup of a source that has that form, so it is kept too.
            const std::string relative = candidate.Folder + name;
            deleteKeepingVersions(run, *versions, targets.current(), name, candidate.IsFolder, candidate.TargetPath,
                                  relative.substr(std::min(structureLength, relative.size())));
            ReportProgress(run);
            continue;
        }
        DeleteOrder order;
        order.targetPath = candidate.TargetPath;
        order.isFolder = candidate.IsFolder;
        order.itemsInside = candidate.ItemsInside;
        order.bytes = candidate.Bytes;
        order.heldBack = held;
        if (actions.Delete(run, order, targets.current(), name) && !held)
            AddLogEntry(run, "Delete:\t" + candidate.TargetPath, LOG_DELETED);
        ReportProgress(run);
    }
}

}  // namespace engine
