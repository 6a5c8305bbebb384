#include "engine/copy_pass.h"

#include "engine/model.h"
#include "engine/walk.h"
#include "platform/file_handle.h"
#include "platform/folder_handle.h"
#include "platform/file_system.h"
#include "platform/path_separator.h"

namespace engine {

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

std::string TemporaryPathFor(const std::string& targetPath) {
    const std::size_t slash = targetPath.rfind(platform::kPathSeparator);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t suffix = std::char_traits<char>::length(kTemporarySuffix);
    const std::size_t nameLength = targetPath.size() - nameStart;
    if (nameLength + suffix <= kMaxNameLength) return targetPath + kTemporarySuffix;
    // The temporary file only has to be unique beside its target; one file is copied at a
    // time, so a shortened name serves.
    return targetPath.substr(0, nameStart + kMaxNameLength - suffix) + kTemporarySuffix;
}

namespace {

// A file named by its full path and, where its folder is open, by its name in that folder:
// operations inside an open folder spare the kernel a walk of the whole path each time.
class Place {
public:
    Place(const std::string& path, const platform::FolderHandle* folder) : path_(path) {
        const std::size_t slash = path.rfind(platform::kPathSeparator);
        if (folder && folder->isOpen() && slash != std::string::npos && folder->path().size() == slash + 1 &&
            path.compare(0, slash + 1, folder->path()) == 0) {
            folder_ = folder;
            name_ = path.substr(slash + 1);
        }
    }
    const std::string& path() const { return path_; }
    bool openForReading(platform::FileHandle& file) const {
        return folder_ ? file.openForReadingIn(*folder_, name_) : file.openForReading(path_);
    }
    bool createNew(platform::FileHandle& file, unsigned permissions) const {
        return folder_ ? file.createNewIn(*folder_, name_, permissions) : file.createNew(path_, permissions);
    }
    bool remove() const { return folder_ ? folder_->removeFile(name_) : platform::removeFile(path_); }
    bool renameTo(const Place& to) const {
        return folder_ && to.folder_ == folder_ ? folder_->renameReplacing(name_, to.name_)
                                                : platform::renameReplacing(path_, to.path_);
    }

private:
    const std::string& path_;
    const platform::FolderHandle* folder_ = nullptr;
    std::string name_;
};

void copyFile(JobRun& run, const std::string& sourcePath, const platform::FolderHandle* sourceFolder,
              const std::string& targetPath, const platform::FolderHandle* targetFolder) {
    const std::string temporaryPath = TemporaryPathFor(targetPath);
    const Place sourcePlace(sourcePath, sourceFolder), targetPlace(targetPath, targetFolder),
        temporaryPlace(temporaryPath, targetFolder);
    platform::FileHandle source;
    if (!sourcePlace.openForReading(source)) {
        AddLogEntry(run, "WARNING: Unable to open file: " + sourcePath, LOG_WARNING);
        temporaryPlace.remove();  // an old temporary file of this target
        return;
    }
    // Created afresh and private, and given the source's permissions once complete, so a
    // backup of a private file is never readable by others, not even for a moment. A leftover
    // of an earlier failure is removed first.
    platform::FileHandle temporary;
    if (!temporaryPlace.createNew(temporary, 0600) &&
        !(temporaryPlace.remove() && temporaryPlace.createNew(temporary, 0600))) {
        AddLogEntry(run, "ERROR: Unable to create file: " + targetPath, LOG_ERROR);
        return;
    }
    const platform::CopyResult copied =
        platform::copyFileData(source, temporary, kCopyBufferSize, [&run] { return StopRequested(run); });
    platform::FileHandle::Info now;
    const bool known = source.info(now);

    if (copied.stopped) {
        // A stop request ends the copy at once; the target stays as it was.
        temporary.close();
        temporaryPlace.remove();
        return;
    }
    if (known && now.length == copied.bytesRead && !copied.writeFailed) {
        // Read, write and execute bits only: a run as root must never turn a user's file into
        // a set-user-ID program owned by root.
        const bool finished = temporary.setLastWriteTime(now.lastWriteSeconds, now.lastWriteNanoseconds) &&
                              temporary.setPermissions(now.permissions & 0777);
        source.close();
        temporary.close();
        if (!finished) {
            // Without the source's time the copy would be taken for changed on every run.
            AddLogEntry(run, "ERROR: Unable to properly copy file: " + sourcePath, LOG_ERROR);
            temporaryPlace.remove();
            return;
        }
        // The rename replaces the target atomically: at no moment is it missing or partial.
        if (temporaryPlace.renameTo(targetPlace)) {
            ++run.FilesCopied;
            run.BytesCopied += copied.bytesRead;
            AddLogEntry(run, "Copied:\t" + sourcePath, LOG_COPIED);
        } else {
            AddLogEntry(run, "ERROR: Unable to properly rename file: " + temporaryPath, LOG_ERROR);
        }
        return;
    }
    if (copied.bytesRead != 0 || copied.writeFailed)
        AddLogEntry(run, "ERROR: Unable to properly copy file: " + sourcePath, LOG_ERROR);
    else
        AddLogEntry(run, "WARNING: Unable to read file contents: " + sourcePath, LOG_WARNING);
    source.close();
    temporary.close();
    temporaryPlace.remove();
}

}  // namespace

void CopyOneFile(JobRun& run, const std::string& sourcePath, const std::string& targetPath) {
    copyFile(run, sourcePath, nullptr, targetPath, nullptr);
}

void CheckAndCopy(JobRun& run, LOCATION_t& location) {
    Model& model = *run.Owner;
    JOB_t& job = *run.Job;
    const utility::QUTILITY& u = utility::sharedUtility();
    // The entries come folder first, then its files: the target folder just made sure of
    // serves every file that follows in it.
    std::string ensuredFolder;
    const auto ensureFolder = [&](const std::string& folder) {
        if (folder != ensuredFolder && u.createFolderPath(folder, false)) ensuredFolder = folder;
    };
    // Targets are looked up (and sources opened) inside their open folder, reopened when the
    // folder changes.
    platform::FolderHandle targetFolder, sourceFolder;
    const auto copy = [&](const FileFolder_t& entry, const std::string& sourcePath, const std::string& targetPath) {
        sourceFolder.use(*entry.Folder);
        targetFolder.use(targetPath.substr(0, targetPath.rfind(platform::kPathSeparator) + 1));
        copyFile(run, sourcePath, &sourceFolder, targetPath, &targetFolder);
    };
    for (const FileFolder_t& entry : location.Entries) {
        if (StopBeforeNextEntry(run)) return;
        const std::string sourcePath = entry.FullPath();
        const std::string targetPath = TargetPathFor(location, entry);
        if (entry.IsFolder) {
            model.SetStatusText(job, "Check folder: " + sourcePath);
            ensureFolder(u.ensureTrailingSeparator(targetPath));
        } else {
            // Only the size and last-write time decide, so the target is looked up without
            // building a whole entry; the source's values are the ones its walk read moments
            // ago, which spares a second look-up of every source file.
            platform::FileStatus target;
            if (!targetFolder.statusOfPath(targetPath, target, true)) {
                model.SetStatusText(job, "Copy file: " + sourcePath);
                ensureFolder(targetPath.substr(0, targetPath.rfind(platform::kPathSeparator) + 1));
                copy(entry, sourcePath, targetPath);
            } else {
                model.SetStatusText(job, "Check file: " + sourcePath);
                if (entry.Size != target.size || entry.LastWriteTime > target.lastWriteTime) {
                    model.SetStatusText(job, "Copy file: " + sourcePath);
                    copy(entry, sourcePath, targetPath);
                }
            }
        }
        ReportProgress(run);
    }
}

}  // namespace engine
