#include "engine/sync_pass.h"

#include "engine/location_guard.h"
#include "engine/model.h"
#include "engine/walk.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/path_separator.h"
#include "platform/folder_reader.h"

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
    const auto sourceExists = [&](const std::string& path) {
        platform::FileStatus st;
        return sourceFolder.statusOfPath(path, st, false);
    };
    for (const FileFolder_t& entry : location.Entries) {
        if (StopBeforeNextEntry(run)) return;
        const std::string targetPath = entry.FullPath();
        const std::string sourcePath = SourcePathFor(location, entry);
        // Both tests find a folder and a file of that name alike, so a source item that changed
        // between file and folder keeps its old target.
        if (entry.IsFolder) {
            model.SetStatusText(job, "Sync folder: " + sourcePath);
            if (!sourceExists(u.removeSuffix(sourcePath, std::string(1, platform::kPathSeparator))) &&
                u.removeFolder(targetPath, true))
                AddLogEntry(run, "Delete:\t" + targetPath, LOG_DELETED);
        } else {
            model.SetStatusText(job, "Sync file: " + sourcePath);
            if (!sourceExists(sourcePath) && platform::removeFile(targetPath))
                AddLogEntry(run, "Delete:\t" + targetPath, LOG_DELETED);
        }
        ReportProgress(run);
    }
}

}  // namespace engine
