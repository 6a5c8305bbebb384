#include "engine/file_copy.h"

#include <cerrno>
#include <random>
#include <set>

#include "engine/copy_metadata.h"
#include "engine/copy_pass.h"
#include "engine/model.h"
#include "engine/progress.h"

namespace engine {

namespace {

std::uint64_t uniquePart() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

// How many names a copy tries for its temporary file before it gives up: a clash needs
// another writer using the same random part, so a second try nearly always serves.
constexpr int kTemporaryNameTries = 16;
// How many numbered names an old backup may try before its replacement is given up.
constexpr int kKeptNameTries = 100;

// Moves the old item at `name` out of the way under a free name: a temporary one (removed
// next) or, without mirror, the kept name. False when no name could be had.
bool setAside(const platform::FolderHandle& folder, const std::string& name, bool mirror, std::string& aside) {
    for (int attempt = 0; attempt < (mirror ? kTemporaryNameTries : kKeptNameTries); ++attempt) {
        aside = mirror ? TemporaryNameFor(name, uniquePart()) : KeptNameFor(name, attempt);
        if (folder.renameNoReplace(name, aside)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// After the new item took the name: the old one is removed (mirror) or its new name logged.
void settleAside(JobRun& run, const platform::FolderHandle& folder, const std::string& name, const std::string& aside,
                 bool folderAside, bool mirror) {
    const std::string path = folder.path() + name;
    if (!mirror) {
        AddLogEntry(run,
                    std::string("WARNING: The source item is now a ") + (folderAside ? "file" : "folder") +
                        ", the backup of the " + (folderAside ? "folder" : "file") + " it was is kept as: " +
                        folder.path() + aside,
                    LOG_WARNING);
        return;
    }
    const bool removed = folderAside ? folder.removeFolderTree(aside) : folder.removeFile(aside);
    if (removed)
        AddLogEntry(run, "Delete:\t" + path, LOG_DELETED);
    else
        AddLogEntry(run, "WARNING: Unable to remove the old backup of an item that changed its type: " +
                             folder.path() + aside, LOG_WARNING);
}

}  // namespace

std::string KeptNameFor(const std::string& name, int attempt) {
    const std::string tail = ".strandkeep-old" + (attempt == 0 ? std::string() : "-" + std::to_string(attempt + 1));
    const std::size_t room = kMaxNameLength - tail.size();
    return (name.size() > room ? name.substr(0, room) : name) + tail;
}

bool CreateTemporaryFile(const platform::FolderHandle& folder, const std::string& targetName,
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

bool CopyOneFile(JobRun& run, const std::string& sourcePath, const platform::FolderHandle& sourceFolder,
                 const std::string& sourceName, const platform::FolderHandle& targetFolder,
                 const std::string& targetName, TargetNow now, bool mirror, TargetAbilities& abilities,
                 std::uint64_t& inode) {
    const std::string targetPath = targetFolder.path() + targetName;
    platform::FileHandle source;
    platform::FileHandle::Info before;
    if (!source.openForReadingIn(sourceFolder, sourceName) || !source.info(before)) {
        ++run.CopyFailures;
        AddLogEntry(run, "WARNING: Unable to open file: " + sourcePath, LOG_WARNING);
        return false;
    }
    // Created afresh and private, and given the source's permissions once complete, so a
    // backup of a private file is never readable by others, not even for a moment.
    platform::FileHandle temporary;
    std::string temporaryName;
    if (!CreateTemporaryFile(targetFolder, targetName, temporary, temporaryName)) {
        AddLogEntry(run, "ERROR: Unable to create file: " + targetPath, LOG_ERROR);
        return false;
    }
    run.TargetsWritten.insert(abilities.root);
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
        return false;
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
        return false;
    }
    if (!known || copied.writeFailed || copied.bytesRead != before.length) {
        ++run.CopyFailures;
        if (copied.bytesRead != 0 || copied.writeFailed)
            AddLogEntry(run, "ERROR: Unable to properly copy file: " + sourcePath, LOG_ERROR);
        else
            AddLogEntry(run, "WARNING: Unable to read file contents: " + sourcePath, LOG_WARNING);
        discard();
        return false;
    }
    bool finished = CopyMetadata(run, source, before, temporary, abilities);
    source.close();
    // An earlier backup is traded for this copy only once the copy is on the disk: a power
    // cut must never leave an empty file where the old version was. New names are flushed
    // with their whole file system at the end of the run instead, which costs far less.
    if (finished && now != TargetNow::Nothing) finished = temporary.syncData();
    platform::FileHandle::Info placed;
    if (finished && temporary.info(placed)) inode = placed.inode;
    // A failing close can be the only sign of a write the file system lost.
    finished = temporary.close() && finished;
    if (!finished) {
        AddLogEntry(run, "ERROR: Unable to properly copy file: " + sourcePath, LOG_ERROR);
        targetFolder.removeFile(temporaryName);
        return false;
    }
    std::string aside;
    if (now == TargetNow::Folder && !setAside(targetFolder, targetName, mirror, aside)) {
        AddLogEntry(run, "ERROR: Unable to move aside the backup of the folder this file was: " + targetPath, LOG_ERROR);
        targetFolder.removeFile(temporaryName);
        return false;
    }
    // The rename replaces the target atomically: at no moment is it missing or partial.
    if (!targetFolder.renameReplacing(temporaryName, targetName)) {
        // Its name is unique to this copy, so a next run would not reuse it: it is removed
        // rather than left to pile up.
        AddLogEntry(run, "ERROR: Unable to properly rename file: " + temporaryPath, LOG_ERROR);
        targetFolder.removeFile(temporaryName);
        if (!aside.empty()) targetFolder.renameNoReplace(aside, targetName);
        return false;
    }
    ++run.FilesCopied;
    run.BytesCopied += copied.bytesRead;
    AddLogEntry(run, "Copied:\t" + sourcePath, LOG_COPIED);
    if (!aside.empty()) settleAside(run, targetFolder, targetName, aside, true, mirror);
    return true;
}

bool ReplaceWithFolder(JobRun& run, const platform::FolderHandle& parent, const std::string& name, bool mirror) {
    const std::string path = parent.path() + name;
    std::string fresh;
    bool made = false;
    for (int attempt = 0; attempt < kTemporaryNameTries && !made; ++attempt) {
        fresh = TemporaryNameFor(name, uniquePart());
        made = parent.makeFolder(fresh, 0700);
        if (!made && errno != EEXIST) break;
    }
    std::string aside;
    if (!made || !setAside(parent, name, mirror, aside)) {
        if (made) parent.removeFolderTree(fresh);
        AddLogEntry(run, "ERROR: Unable to replace the backup of the file this folder was: " + path, LOG_ERROR);
        return false;
    }
    if (!parent.renameNoReplace(fresh, name)) {
        parent.renameNoReplace(aside, name);
        parent.removeFolderTree(fresh);
        AddLogEntry(run, "ERROR: Unable to replace the backup of the file this folder was: " + path, LOG_ERROR);
        return false;
    }
    settleAside(run, parent, name, aside, false, mirror);
    return true;
}

void FlushTargets(JobRun& run) {
    std::set<std::uint64_t> devices;
    for (const std::string& root : run.TargetsWritten) {
        platform::FileHandle folder;
        platform::FileHandle::Info info;
        if (folder.openFolder(root) && folder.info(info) && !devices.insert(info.device).second) continue;
        if (!folder.isOpen() || !folder.syncFileSystem())
            AddLogEntry(run, "ERROR: Unable to flush the copies to the target's disk: " + root, LOG_ERROR);
    }
    run.TargetsWritten.clear();
}

}  // namespace engine
