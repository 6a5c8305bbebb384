#pragma once

#include <cstdint>
#include <string>

#include "engine/run_types.h"
#include "engine/target_abilities.h"
#include "platform/file_handle.h"
#include "platform/folder_handle.h"

namespace engine {

// What stands under the target name a copy is to take.
enum class TargetNow {
    Nothing,  // a new backup: made durable by the flush at the end of the run
    File,     // an earlier backup: the new content is on the disk before it takes its place
    Folder,   // the backup of a source that was a folder: set aside once the copy is in place
};

// Copies one source file into a private temporary file of its own beside the target, gives it
// the source's metadata and renames it into place, so the target is never half-written and no
// name but the temporary file is ever removed. A folder standing at the target is removed
// (mirror) or kept under another name. True when the copy took its place; inode then holds
// its inode. Every failure becomes a log entry with the path concerned.
bool CopyOneFile(JobRun& run, const std::string& sourcePath, const platform::FolderHandle& sourceFolder,
                 const std::string& sourceName, const platform::FolderHandle& targetFolder,
                 const std::string& targetName, TargetNow now, bool mirror, TargetAbilities& abilities,
                 std::uint64_t& inode);

// Puts an empty private folder (0700) in place of the file (or other item) that stands at
// `name`, the backup of a source that was a file: removed (mirror) or kept under another
// name, in both cases only once the folder is in place. False (with a log entry) when it
// could not be done; the old item then stays.
bool ReplaceWithFolder(JobRun& run, const platform::FolderHandle& parent, const std::string& name, bool mirror);

// Creates a temporary file of this copy's own (0600) in the folder, named from targetName.
// False when no free name could be had or the file could not be created.
bool CreateTemporaryFile(const platform::FolderHandle& folder, const std::string& targetName,
                         platform::FileHandle& temporary, std::string& temporaryName);

// The name an old backup is kept under when its source changed between file and folder and
// the location does not mirror: the name and ".strandkeep-old", a number added where taken.
std::string KeptNameFor(const std::string& name, int attempt);

// Flushes the file systems of the targets this run wrote to, once each, so a run is never
// logged clean while its copies could still be lost to a power cut. Failures become errors.
void FlushTargets(JobRun& run);

}  // namespace engine
