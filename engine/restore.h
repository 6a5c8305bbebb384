#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/versions_area.h"

namespace engine {

// What a restore needs of one location, copied out of the job under the model's lock, so a
// restore on a thread of its own never touches the job's records.
struct LocationPlace {
    std::string Source;     // SOURCE, ending with the separator
    std::string Target;     // TARGET, ending with the separator
    std::string Structure;  // TARGET_STRUCTURE, "" or ending with the separator
    int Versions = 0;       // FILE_VERSIONS
};

struct RestoreRequest {
    // Source paths (absolute): files or folders inside the sources of the job's locations.
    std::vector<std::string> Paths;
    // A version id to restore instead of the current backup; only with one file path.
    std::string VersionId;
    // Empty to restore to the source places, else a folder below which each path is restored
    // at its place relative to its location's source.
    std::string ToFolder;
};

enum class Destination {
    Free,       // nothing stands there
    Same,       // a file of the same size and last-write time: nothing to do
    Differs,    // a file (or a link) stands there and differs: replaced only when overwriting
    Blocked,    // a folder where a file belongs, or a file or link where a folder belongs
};

struct RestoreItem {
    std::size_t Place = 0;          // index into RestorePlan::Places
    std::string Relative;           // below the location's source ("" for the source folder)
    bool IsFolder = false;
    std::string VersionId;          // empty: the current backup
    std::string BackupPath;         // where it is read from, for messages
    std::string DestinationPath;    // where it goes
    std::uint64_t Size = 0;
    unsigned Permissions = 0;       // a folder's: 0 where they are not known (kept versions only)
    std::int64_t LastWriteSeconds = 0;
    std::int64_t LastWriteNanoseconds = 0;
    Destination State = Destination::Free;
};

struct RestorePlan {
    std::vector<LocationPlace> Places;
    std::string ToFolder;            // as requested
    std::vector<RestoreItem> Items;  // folders before their contents
    // Entries as a run log writes them ("ERROR: ..." or "WARNING: ..." and a path) for what
    // cannot be restored: a path outside every source, no backup, a link in the backup.
    std::vector<std::string> Problems;
    int StatusLevel = 0;  // 0, 1 warnings, 2 errors among the problems
    std::uint64_t TotalBytes = 0;

    // The files that exist and differ (the ones a restore without overwriting leaves alone).
    std::vector<const RestoreItem*> Conflicts() const;
};

// The kept versions of the backup of one source path, newest first. False when the path lies
// inside no location's source.
bool ListVersions(const std::vector<LocationPlace>& places, const std::string& path, std::vector<VersionInfo>& out);

// The files of one location that are gone from its backup (the mirror pass removed them) but
// have kept versions: their paths below the source, in a stable order. Their backup is looked
// for without following a link, as a restore reads it. Stops early (with what it found) once
// cancel is set.
std::vector<std::string> RemovedWithVersions(const LocationPlace& place, const std::atomic<bool>* cancel = nullptr);

// Finds what the request restores: the current backup of each path, or where the mirror pass
// removed it, its newest kept version (for a folder, that of every file it held), or the
// version asked for; and what stands at each destination now. Reads the backup without
// following any link in it; changes nothing.
RestorePlan PlanRestore(const std::vector<LocationPlace>& places, const RestoreRequest& request);

// Progress of a restore, reported on the restoring thread.
class RestoreProgress {
public:
    virtual ~RestoreProgress() = default;
    virtual void progress(const std::string& destination, std::uint64_t filesDone, std::uint64_t filesTotal,
                          std::uint64_t bytesDone, std::uint64_t bytesTotal) = 0;
    // Asked before each file and each chunk of it; a cancelled restore ends at once and leaves
    // no partial file.
    virtual bool cancelRequested() { return false; }
};

struct RestoreReport {
    std::vector<std::string> Lines;  // "Restored:\t<path>", warnings and errors, in order
    std::uint64_t FilesRestored = 0;
    std::uint64_t BytesRestored = 0;
    std::uint64_t NotReplaced = 0;
    int StatusLevel = 0;  // 0 clean, 1 warnings (conflicts left alone), 2 errors
    bool Cancelled = false;
};

// Carries the plan out, each file through a temporary file of its own beside its destination
// (written, flushed to the disk, given the backup's last-write time and permission bits, then
// renamed into place), so no destination is ever half-written. A file that differs is
// replaced only with overwrite. Folders below a destination are reached without following a
// link; the backup is only read.
RestoreReport ExecuteRestore(const RestorePlan& plan, bool overwrite, RestoreProgress* progress);

}  // namespace engine
