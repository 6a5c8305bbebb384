#include "engine/sync_pass.h"

#include <cerrno>

#include "engine/location_guard.h"
#include "engine/model.h"
#include "engine/target_folders.h"
#include "engine/walk.h"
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
bool belowUnreadable(const JobRun& run, const std::string& sourcePath) {
    for (const std::string& item : run.UnreadableSources)
        if (sourcePath == item || (startsWith(sourcePath, item) &&
                                   (item.empty() || sourcePath[item.size()] == platform::kPathSeparator)))
            return true;
    return false;
}

}  // namespace

std::string SourcePathFor(const LOCATION_t& location, const FileFolder_t& entry) {
    std::string rest = removePrefix(entry.FullPath(), location.TARGET);
    if (!location.TARGET_STRUCTURE.empty()) rest = removePrefix(rest, location.TARGET_STRUCTURE);
    return location.SOURCE + rest;
}

void SyncJob(JobRun& run, JOB_t& job) {
    Model& model = *run.Owner;
    for (auto& holder : job.Locations) {
        LOCATION_t& location = *holder;
        if (!location.REMOVE_TARGETS || run.Skipped.count(&location)) continue;
        model.SetStatusText(job, "Preparing to sync ...");
        const std::string targetRoot = location.TARGET + location.TARGET_STRUCTURE;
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
        WalkFolder(run, targetRoot, location, LinkPolicy::Leaf);
        SyncLocation(run, location);
        ClearEntries(location);
    }
}

void SyncLocation(JobRun& run, LOCATION_t& location) {
    Model& model = *run.Owner;
    JOB_t& job = *run.Job;
    const utility::QUTILITY& u = utility::sharedUtility();
    // Sources are looked up inside their open folder, reopened when the folder changes.
    platform::FolderHandle sourceFolder;
    // Deletions happen inside target folders reached without following links, never through a
    // path resolved again: a folder swapped for a link since the walk stops the deletion.
    TargetFolders targets(location.TARGET);
    // A target folder whose source could not be examined: everything below it is kept.
    std::string keptBelow;
    const auto handle = [&](const FileFolder_t& entry) {
        const std::string targetPath = entry.FullPath();
        if (!keptBelow.empty() && startsWith(targetPath, keptBelow)) return;
        const std::string sourcePath = SourcePathFor(location, entry);
        model.SetStatusText(job, (entry.IsFolder ? "Sync folder: " : "Sync file: ") + sourcePath);
        const std::string sourceItem = u.removeSuffix(sourcePath, std::string(1, platform::kPathSeparator));
        const auto keep = [&] {
            if (entry.IsFolder) keptBelow = u.ensureTrailingSeparator(targetPath);
        };
        if (belowUnreadable(run, sourceItem)) {
            keep();  // the walk has reported it already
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
            keep();
            return;
        }
        const std::string relative = targetPath.substr(location.TARGET.size());
        const std::size_t slash = relative.rfind(platform::kPathSeparator);
        const std::string folder = slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
        const std::string name = relative.substr(slash == std::string::npos ? 0 : slash + 1);
        if (targets.open(folder, false) != platform::ChildFolder::Opened) return;
        const bool removed = entry.IsFolder ? targets.current().removeFolderTree(name) : targets.current().removeFile(name);
        if (removed) AddLogEntry(run, "Delete:\t" + targetPath, LOG_DELETED);
    };
    for (const FileFolder_t& entry : location.Entries) {
        if (StopBeforeNextEntry(run)) return;
        handle(entry);
        ReportProgress(run);
    }
}

}  // namespace engine
