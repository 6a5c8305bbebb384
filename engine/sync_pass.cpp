#include "engine/sync_pass.h"

#include <cerrno>

#include "engine/copy_pass.h"
#include "engine/link_rules.h"
#include "engine/location_guard.h"
#include "engine/model.h"
#include "engine/target_folders.h"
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

bool isTemporaryName(const std::string& name) {
    const std::size_t suffix = std::char_traits<char>::length(kTemporarySuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kTemporarySuffix) == 0;
}

// True while another copy (of another job writing into this target) holds the temporary file.
bool temporaryInUse(const platform::FolderHandle& folder, const std::string& name) {
    platform::FileHandle file;
    return file.openForReadingIn(folder, name) && !file.tryLockExclusive();
}

}  // namespace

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
        WalkFolder(run, targetRoot, location, LinkPolicy::Leaf);
        const std::vector<MirrorCandidate> candidates = FindMirrorCandidates(run, location, targets);
        ClearEntries(location);
        DeleteMirrorCandidates(run, location, candidates);
    }
}

void SyncLocation(JobRun& run, LOCATION_t& location) {
    DeleteMirrorCandidates(run, location, FindMirrorCandidates(run, location, JobTargets(*run.Job)));
}

std::vector<MirrorCandidate> FindMirrorCandidates(JobRun& run, const LOCATION_t& location, const JobTargets& targets) {
    Model& model = *run.Owner;
    JOB_t& job = *run.Job;
    const utility::QUTILITY& u = utility::sharedUtility();
    std::vector<MirrorCandidate> candidates;
    // Sources are looked up inside their open folder, reopened when the folder changes.
    platform::FolderHandle sourceFolder;
    // A target folder whose source could not be examined, or that goes as a whole: nothing
    // below it is looked at.
    std::string skipBelow;
    const std::string root = location.TARGET + location.TARGET_STRUCTURE;
    const auto judge = [&](const FileFolder_t& entry) {
        const std::string targetPath = entry.FullPath();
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
        const std::string relative = targetPath.substr(location.TARGET.size());
        const std::size_t slash = relative.rfind(platform::kPathSeparator);
        MirrorCandidate candidate;
        candidate.Folder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
        candidate.Name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        candidate.IsFolder = entry.IsFolder != 0;
        candidate.TargetPath = targetPath;
        candidates.push_back(std::move(candidate));
        skipContent();  // removed with its folder
    };
    for (const FileFolder_t& entry : location.Entries) {
        if (StopBeforeNextEntry(run)) break;
        judge(entry);
    }
    return candidates;
}

void DeleteMirrorCandidates(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates) {
    // Deletions happen inside target folders reached without following links, never through a
    // path resolved again: a folder swapped for a link since the walk stops the deletion.
    TargetFolders targets(location.TARGET);
    for (const MirrorCandidate& candidate : candidates) {
        if (StopBeforeNextEntry(run)) return;
        if (targets.open(candidate.Folder, false) != platform::ChildFolder::Opened) continue;
        const std::string& name = candidate.Name;
        if (!candidate.IsFolder && isTemporaryName(name) && temporaryInUse(targets.current(), name)) continue;
        const bool removed =
            candidate.IsFolder ? targets.current().removeFolderTree(name) : targets.current().removeFile(name);
        if (removed) AddLogEntry(run, "Delete:\t" + candidate.TargetPath, LOG_DELETED);
        ReportProgress(run);
    }
}

}  // namespace engine
