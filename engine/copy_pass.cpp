#include "engine/copy_pass.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <utility>

#include "engine/leftover_temporaries.h"
#include "engine/model.h"
#include "engine/progress.h"
#include "engine/target_folders.h"
#include "engine/walk.h"
#include "platform/file_handle.h"
#include "platform/folder_handle.h"
#include "platform/path_separator.h"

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

std::uint64_t uniquePart() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

// How many names a copy tries for its temporary file before it gives up: a clash needs
// another writer using the same random part, so a second try nearly always serves.
constexpr int kTemporaryNameTries = 16;

// The smallest of the usual steps of file times that covers a difference (100-ns units); 1
// for a difference of two seconds or more, which no file system rounds by: one that does not
// keep the time it is given at all must not make every change look too small to copy.
std::uint64_t stepCovering(std::uint64_t difference) {
    for (const std::uint64_t step : {1ULL, 10ULL, 10000ULL, 100000ULL, 10000000ULL, 20000000ULL})
        if (difference < step) return step;
    return 1;
}

// Creates a temporary file of its own in the folder. False when no free name could be had or
// the file could not be created.
bool createTemporary(const platform::FolderHandle& folder, const std::string& targetName,
                     platform::FileHandle& temporary, std::string& temporaryName) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporaryName = TemporaryNameFor(targetName, uniquePart());
        if (temporary.createNewIn(folder, temporaryName, 0600)) {
            // Held while the file exists, so a mirror of another job writing into the same
            // target leaves it alone; a leftover of a killed run holds none.
            temporary.tryLockExclusive();
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The step of file times where its type does not tell it: one probe file is given a time with
// digits below the millisecond and read back.
std::uint64_t measuredTimeStep(const platform::FolderHandle& folder) {
    platform::FileHandle probe;
    std::string name;
    if (!createTemporary(folder, ".strandkeep-time-probe", probe, name)) return 1;
    const std::int64_t seconds = 1600000001, nanoseconds = 234567891;
    platform::FileHandle::Info stored;
    const bool read = probe.setLastWriteTime(seconds, nanoseconds) && probe.info(stored);
    probe.close();
    folder.removeFile(name);
    if (!read) return 1;
    const std::uint64_t wanted = platform::toFileTime(seconds, nanoseconds);
    const std::uint64_t kept = platform::toFileTime(stored.lastWriteSeconds, stored.lastWriteNanoseconds);
    return stepCovering(wanted > kept ? wanted - kept : kept - wanted);
}

// Copies into a temporary file of this copy's own inside the target's open folder and renames
// it over the target. The target is never left half-written, and no name but the temporary
// file this copy created is ever removed.
void copyFile(JobRun& run, const std::string& sourcePath, const platform::FolderHandle& sourceFolder,
              const std::string& sourceName, const platform::FolderHandle& targetFolder,
              const std::string& targetName) {
    const std::string targetPath = targetFolder.path() + targetName;
    platform::FileHandle source;
    platform::FileHandle::Info before;
    if (!source.openForReadingIn(sourceFolder, sourceName) || !source.info(before)) {
        ++run.CopyFailures;
        AddLogEntry(run, "WARNING: Unable to open file: " + sourcePath, LOG_WARNING);
        return;
    }
    // Created afresh and private, and given the source's permissions once complete, so a
    // backup of a private file is never readable by others, not even for a moment.
    platform::FileHandle temporary;
    std::string temporaryName;
    if (!createTemporary(targetFolder, targetName, temporary, temporaryName)) {
        AddLogEntry(run, "ERROR: Unable to create file: " + targetPath, LOG_ERROR);
        return;
    }
    const std::string temporaryPath = targetFolder.path() + temporaryName;
    const auto discard = [&] {
        temporary.close();
        targetFolder.removeFile(temporaryName);
    };
    const platform::CopyResult copied = platform::copyFileData(
        source, temporary, before, kCopyBufferSize, [&run, &sourcePath](std::uint64_t bytesSoFar) {
            if (run.Progress) run.Progress->copying(*run.Job, sourcePath, bytesSoFar);
            return StopRequested(run);
        });
    if (copied.stopped) {
        // A stop request ends the copy at once; the target stays as it was.
        discard();
        return;
    }
    platform::FileHandle::Info after;
    const bool known = source.info(after);
    if (known && (after.length != before.length || after.lastWriteSeconds != before.lastWriteSeconds ||
                  after.lastWriteNanoseconds != before.lastWriteNanoseconds)) {
        // Parts of two versions would be passed off as one; its new time makes the next run
        // copy it again.
        ++run.CopyFailures;
        AddLogEntry(run, "WARNING: The file changed while it was copied, its backup was left as it was: " + sourcePath,
                    LOG_WARNING);
        discard();
        return;
    }
    if (!known || copied.writeFailed || copied.bytesRead != before.length) {
        ++run.CopyFailures;
        if (copied.bytesRead != 0 || copied.writeFailed)
            AddLogEntry(run, "ERROR: Unable to properly copy file: " + sourcePath, LOG_ERROR);
        else
            AddLogEntry(run, "WARNING: Unable to read file contents: " + sourcePath, LOG_WARNING);
        discard();
        return;
    }
    // Read, write and execute bits only: a run as root must never turn a user's file into a
    // set-user-ID program owned by root.
    bool finished = temporary.setLastWriteTime(before.lastWriteSeconds, before.lastWriteNanoseconds) &&
                    temporary.setPermissions(before.permissions & 0777);
    source.close();
    // A failing close can be the only sign of a write the file system lost.
    finished = temporary.close() && finished;
    if (!finished) {
        AddLogEntry(run, "ERROR: Unable to properly copy file: " + sourcePath, LOG_ERROR);
        targetFolder.removeFile(temporaryName);
        return;
    }
    // The rename replaces the target atomically: at no moment is it missing or partial.
    if (targetFolder.renameReplacing(temporaryName, targetName)) {
        ++run.FilesCopied;
        run.BytesCopied += copied.bytesRead;
        AddLogEntry(run, "Copied:\t" + sourcePath, LOG_COPIED);
    } else {
        // Its name is unique to this copy, so a next run would not reuse it: it is removed
        // rather than left to pile up.
        AddLogEntry(run, "ERROR: Unable to properly rename file: " + temporaryPath, LOG_ERROR);
        targetFolder.removeFile(temporaryName);
    }
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const std::size_t slash = path.rfind(platform::kPathSeparator);
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

}  // namespace

void CheckAndCopy(JobRun& run, LOCATION_t& location) {
    Model& model = *run.Owner;
    JOB_t& job = *run.Job;
    TargetFolders targets(location.TARGET);
    targets.onEachOpened([&run](const platform::FolderHandle& folder) { RemoveLeftoverTemporaries(run, folder); });
    platform::FolderHandle sourceFolder;
    run.TimeTolerance = 1;
    bool toleranceRead = false;
    // A link where a target folder belongs is reported once; nothing below it is written.
    std::string blocked;
    const auto reach = [&](const std::string& relativeFolder, bool create) {
        const ChildFolder result = targets.open(relativeFolder, create);
        if (result == ChildFolder::Link) {
            blocked = targets.failedPath().substr(location.TARGET.size()) + platform::kPathSeparator;
            AddLogEntry(run, "ERROR: A link stands where a target folder belongs, nothing is written through it: " +
                                 targets.failedPath(),
                        LOG_ERROR);
        }
        if (result == ChildFolder::Opened && !toleranceRead) {
            toleranceRead = true;
            // Times closer than the target keeps them count as equal, or every run would copy
            // again what a drive with coarse times cannot store exactly.
            const std::uint64_t step = targets.current().timeResolution();
            run.TimeTolerance = step != 0 ? step : measuredTimeStep(targets.current());
        }
        return result;
    };
    const std::size_t rootLength = location.TARGET.size();
    for (const FileFolder_t& entry : location.Entries) {
        if (StopBeforeNextEntry(run)) return;
        const std::string sourcePath = entry.FullPath();
        const std::string targetPath = TargetPathFor(location, entry);
        std::string relative = targetPath.substr(rootLength);
        if (!blocked.empty() && relative.compare(0, blocked.size(), blocked) == 0) continue;
        if (entry.IsFolder) {
            model.SetStatusText(job, "Check folder: " + sourcePath);
            // Failures are not reported here: the copies into the folder report them.
            reach(relative + platform::kPathSeparator, true);
        } else {
            const auto [relativeFolder, name] = splitPath(relative);
            // Only the size and last-write time decide, so the target is looked up without
            // building a whole entry; the source's values are the ones its walk read moments
            // ago, which spares a second look-up of every source file.
            platform::FileStatus target;
            const ChildFolder folder = reach(relativeFolder, false);
            if (folder == ChildFolder::Link) continue;
            bool copy;
            if (folder != ChildFolder::Opened || !targets.current().statusOf(name, target, false)) {
                model.SetStatusText(job, "Copy file: " + sourcePath);
                copy = true;
            } else {
                model.SetStatusText(job, "Check file: " + sourcePath);
                // Times closer than the coarser file system keeps them count as equal.
                copy = entry.Size != target.size || (entry.LastWriteTime > target.lastWriteTime &&
                                                     entry.LastWriteTime - target.lastWriteTime >= run.TimeTolerance);
                if (copy) model.SetStatusText(job, "Copy file: " + sourcePath);
            }
            if (copy) {
                const ChildFolder made = folder == ChildFolder::Opened ? folder : reach(relativeFolder, true);
                if (made == ChildFolder::Link) continue;
                if (made != ChildFolder::Opened || !sourceFolder.use(*entry.Folder)) {
                    ++run.CopyFailures;
                    AddLogEntry(run, made != ChildFolder::Opened ? "ERROR: Unable to create file: " + targetPath
                                                                 : "WARNING: Unable to open file: " + sourcePath,
                                made != ChildFolder::Opened ? LOG_ERROR : LOG_WARNING);
                } else {
                    copyFile(run, sourcePath, sourceFolder, entry.Name, targets.current(), name);
                }
            }
        }
        ReportProgress(run);
    }
}

}  // namespace engine
