#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/target_folders.h"
#include "platform/file_handle.h"
#include "platform/folder_handle.h"

namespace engine {

// The hidden folder at the top of a location's target (TARGET + TARGET_STRUCTURE) that holds the
// earlier versions of its backups. A backup at REL/NAME keeps its versions as the files
//   .strandkeep-versions/REL/NAME/<id>
// where the id is the moment (UTC) the version was set aside, "YYYYMMDD-HHMMSS.nnnnnnnnn": ids
// sort by age as plain text, and one name may hold a file's versions and, after the file became
// a folder, the versions folders of what was inside it.
inline constexpr const char* kVersionsFolderName = ".strandkeep-versions";
inline constexpr std::size_t kVersionIdLength = 25;

// True for a name of the id form above.
bool IsVersionId(const std::string& name);
// The id for a moment; ids made later in one area always sort after earlier ones, see
// VersionsArea::nextId.
std::string VersionIdFor(std::int64_t seconds, std::int64_t nanoseconds);

struct VersionInfo {
    std::string Id;
    std::uint64_t Size = 0;
    // Last-write time of the version's content (seconds since 1970).
    std::int64_t LastWriteSeconds = 0;
    std::int64_t LastWriteNanoseconds = 0;
};

// The versions area of one location. Every folder in it is reached from the target root one
// name at a time without following a link, as the backup itself is: a link planted in the
// area (or as the area) stops the keeping of a version instead of leading it elsewhere.
class VersionsArea {
public:
    // targetRoot is TARGET (ending with the separator); structure is TARGET_STRUCTURE ("" or a
    // relative path ending with the separator); limit is FILE_VERSIONS (at most that many
    // versions of one path are kept; 0 or less keeps none).
    VersionsArea(const std::string& targetRoot, const std::string& structure, int limit);

    // Sets aside the regular file `name` inside folder (the backup of relative, the path below
    // the target root and the structure) as the newest version of that path, then removes the
    // oldest versions beyond the limit. With asLink the backup keeps its name too (a hard link,
    // so the caller can rename a new copy over it and the backup is never missing); without,
    // it is moved away (a mirror deletion). No data is copied either way, so the version keeps
    // its times and permissions. False when it could not be kept; failure() says what stood
    // in the way. Where the file system has no hard links, asLink falls back to a move.
    bool keep(const platform::FolderHandle& folder, const std::string& name, const std::string& relative, bool asLink);
    // The id the last keep gave its version.
    const std::string& lastId() const { return lastId_; }
    // Whether the last keep with asLink had to move the backup away instead (the caller's
    // rename then puts the new copy where nothing stands).
    bool lastMoved() const { return lastMoved_; }
    // Removes the version the last keep made (used when the replacement it was kept for failed,
    // so a doubled version never pushes a real one out). Only for a keep that linked.
    void undoLast();
    // Sets aside every regular file inside the folder `name` (the backup of the folder
    // relative), at any depth, as versions of their own paths; links and special files are
    // not versions and stay. Calls kept(path of the backup) for each one kept. False when any
    // file could not be kept (it stays in place, so the caller must not remove the folder).
    template <typename Kept>
    bool keepTree(const platform::FolderHandle& folder, const std::string& name, const std::string& relative, Kept kept) {
        return keepTreeImpl(folder, name, relative, [&](const std::string& path) { kept(path); });
    }

    // The full path of the item that stopped the last failed call, and why.
    const std::string& failure() const { return failure_; }

    // The versions of one path, newest first. Empty when there are none or the area cannot be
    // reached.
    std::vector<VersionInfo> list(const std::string& relative);
    // Opens one version for reading, never following a link. False when it does not exist.
    bool open(const std::string& relative, const std::string& id, platform::FileHandle& file);
    // The paths (relative, as given to keep) below folderRelative ("" for all) that have kept
    // versions, in a stable order.
    std::vector<std::string> pathsBelow(const std::string& folderRelative);

private:
    bool keepTreeImpl(const platform::FolderHandle& folder, const std::string& name, const std::string& relative,
                      const std::function<void(const std::string&)>& kept);
    // Opens (creating with create) the folder of one path's versions; false with failure_ set.
    bool reachFolderOf(const std::string& relative, bool create);
    std::string nextId(const std::vector<std::string>& existing) const;
    void prune(const std::string& relative);

    std::string targetRoot_;
    std::string structure_;
    int limit_;
    TargetFolders folders_;
    std::string failure_;
    std::string lastId_;
    std::string lastRelative_;
    bool lastMoved_ = false;
};

}  // namespace engine
