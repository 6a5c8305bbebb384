/*
 * Sets aside earlier copies of backed-up files as timestamp-named files in a per-path folder below
 * the target root and structure, then trims each such folder to the version limit. All folder
 * access goes through one TargetFolders, so each method first calls reachFolderOf, and
 * folders_.current() holds only until the next such call. keep records lastId_, lastRelative_ and
 * lastMoved_ for undoLast, and failed calls leave their reason in failure_.
 */
#include "engine/versions_area.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/file_status.h"
#include "platform/folder_reader.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

using platform::ChildFolder;
using platform::EntryKind;

constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// The caller must keep from + count within the text; IsVersionId checks the length first, so its
// calls never read past the end.
bool digits(const std::string& text, std::size_t from, std::size_t count) {
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// The moment an id names, as seconds and nanoseconds since 1970 (UTC).
bool momentOf(const std::string& id, std::int64_t& seconds, std::int64_t& nanoseconds) {
    // The id check makes every substring below all digits, so stoi cannot throw. The positions are
    // year 0–3, month 4–5, day 6–7, hour 9–10, minute 11–12, second 13–14 and nanoseconds 16–24,
    // which is 25 characters.
    if (!IsVersionId(id)) return false;
    std::tm fields{};
    fields.tm_year = std::stoi(id.substr(0, 4)) - 1900;
    fields.tm_mon = std::stoi(id.substr(4, 2)) - 1;
    fields.tm_mday = std::stoi(id.substr(6, 2));
    fields.tm_hour = std::stoi(id.substr(9, 2));
    fields.tm_min = std::stoi(id.substr(11, 2));
    fields.tm_sec = std::stoi(id.substr(13, 2));
    // timegm reads the fields as UTC, matching the gmtime_r in VersionIdFor, so an id read back
    // gives the moment it was made from.
    seconds = static_cast<std::int64_t>(::timegm(&fields));
    nanoseconds = std::stoll(id.substr(16, 9));
    return true;
}

// The names in an open folder that hold versions (regular files with an id for a name), oldest
// first.
std::vector<std::string> versionIdsIn(const platform::FolderHandle& folder) {
    std::vector<std::string> ids;
    platform::FolderReader reader;
    // An unreadable folder yields no ids: nextId then goes by the clock alone and prune removes
    // nothing.
    if (!reader.open(folder)) return ids;
    std::string name;
    platform::FileStatus st;
    bool known = false;
    while (reader.next(name, st, false, known))
        if (known && st.kind == EntryKind::RegularFile && IsVersionId(name)) ids.push_back(name);
    // The ids are fixed-width digits, so text order is age order and the last id is the newest.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string joinedRelative(const std::string& folder, const std::string& name) {
    // For example, folder "a/b" and name "c" give "a/b/c", while an empty folder gives just "c".
    return folder.empty() ? name : folder + platform::kPathSeparator + name;
}

}  // namespace

bool IsVersionId(const std::string& name) {
    return name.size() == kVersionIdLength && digits(name, 0, 8) && name[8] == '-' && digits(name, 9, 6) &&
           name[15] == '.' && digits(name, 16, 9);
}

std::string VersionIdFor(std::int64_t seconds, std::int64_t nanoseconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    ::gmtime_r(&t, &fields);
    char text[96];
    // The nanoseconds must be below one billion and the year four digits, or the text grows past
    // 25 characters and IsVersionId rejects it.
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d.%09lld", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec, static_cast<long long>(nanoseconds));
    return text;
}

VersionsArea::VersionsArea(const std::string& targetRoot, const std::string& structure, int limit)
    : targetRoot_(targetRoot), structure_(structure), limit_(limit), folders_(targetRoot) {}

bool VersionsArea::reachFolderOf(const std::string& relative, bool create) {
    // The structure is opened without create: the area is only ever made inside a structure that
    // already exists.
    const ChildFolder top = folders_.open(structure_, false);
    if (top != ChildFolder::Opened) {
        failure_ = folders_.failedPath();
        return false;
    }
    if (create) {
        // The area is private whatever the umask: it holds what was private in the backup as
        // well as what was not, and its folders carry no permissions of a source to copy.
        platform::FileStatus st;
        // The area folder is made here only when nothing at all stands under its name. An existing
        // link or file is left in place for the open below to report.
        if (!folders_.current().statusOf(kVersionsFolderName, st, false) && errno == ENOENT)
            folders_.current().makeFolder(kVersionsFolderName, 0700);
    }
    // Each part of relative becomes its own folder. With structure "s/" and relative "a/b.txt",
    // the path is "s/.strandkeep-versions/a/b.txt/", and the ids lie inside b.txt.
    std::string path = structure_ + kVersionsFolderName + platform::kPathSeparator;
    if (!relative.empty()) path += relative + platform::kPathSeparator;
    const ChildFolder result = folders_.open(path, create);
    if (result == ChildFolder::Opened) return true;
    failure_ = folders_.failedPath();
    if (result == ChildFolder::Link) failure_ += " (a link stands there, it is not followed)";
    return false;
}

std::string VersionsArea::nextId(const std::vector<std::string>& existing) const {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // For example, 5000000123 nanoseconds since the epoch split into 5 seconds and 123
    // nanoseconds.
    std::int64_t seconds = nanos / kNanosecondsPerSecond, nanoseconds = nanos % kNanosecondsPerSecond;
    // A clock set back must not give the newest version an id older than the last one: it
    // would be the first to be removed.
    std::int64_t lastSeconds = 0, lastNanoseconds = 0;
    // existing is sorted oldest first, so back() is the newest. If it is not older than now, the
    // new id is one nanosecond later: (100, 999999999) becomes (101, 0).
    if (!existing.empty() && momentOf(existing.back(), lastSeconds, lastNanoseconds) &&
        (lastSeconds > seconds || (lastSeconds == seconds && lastNanoseconds >= nanoseconds))) {
        seconds = lastSeconds;
        nanoseconds = lastNanoseconds + 1;
        if (nanoseconds == kNanosecondsPerSecond) {
            ++seconds;
            nanoseconds = 0;
        }
    }
    return VersionIdFor(seconds, nanoseconds);
}

bool VersionsArea::keep(const platform::FolderHandle& folder, const std::string& name, const std::string& relative,
                        bool asLink) {
    // Cleared first, so after a failed keep undoLast finds no id and does nothing.
    lastId_.clear();
    lastMoved_ = false;
    platform::FileStatus st;
    if (!folder.statusOf(name, st, false) || st.kind != EntryKind::RegularFile) {
        failure_ = folder.path() + name;
        return false;
    }
    if (!reachFolderOf(relative, true)) return false;
    const platform::FolderHandle& versions = folders_.current();
    // Another run keeping a version of the same path may take an id first: the next one serves.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string id = nextId(versionIdsIn(versions));
        bool made = false;
        if (asLink) {
            made = folder.linkInto(name, versions, id);
            // EEXIST means the id was taken, so the loop retries. EXDEV gets no move and ends the
            // loop at the errno check below. Only other errors fall back to a move.
            if (!made && errno != EEXIST && errno != EXDEV) {
                // No hard links here (FAT, exFAT, some network file systems): the backup is
                // moved away and the caller's rename fills its place a moment later.
                made = folder.moveWithoutReplacing(name, versions, id);
                lastMoved_ = made;
            }
        } else {
            made = folder.moveWithoutReplacing(name, versions, id);
        }
        if (made) {
            lastId_ = id;
            lastRelative_ = relative;
            // prune asks for the same folder again, which TargetFolders answers without reopening
            // anything.
            prune(relative);
            return true;
        }
        // Only a taken id is worth another try; any other error ends the attempts with failure_
        // set to the backup's path.
        if (errno != EEXIST) break;
    }
    failure_ = folder.path() + name;
    return false;
}

void VersionsArea::undoLast() {
    // After a move the version is the backup's only remaining copy, so it is kept.
    if (lastId_.empty() || lastMoved_) return;
    // create is off, so the folder is not made again if it has gone since.
    if (reachFolderOf(lastRelative_, false)) folders_.current().removeFile(lastId_);
    lastId_.clear();
}

void VersionsArea::prune(const std::string& relative) {
    if (!reachFolderOf(relative, false)) return;
    std::vector<std::string> ids = versionIdsIn(folders_.current());
    const std::size_t limit = limit_ > 0 ? static_cast<std::size_t>(limit_) : 0;
    // The oldest ids go first. With limit 3 and 5 ids, i = 0 and 1 are removed, and i = 2 stops
    // the loop because 2 + 3 is not below 5. A limit of 0 removes every id, including the one just
    // kept.
    for (std::size_t i = 0; i + limit < ids.size(); ++i) folders_.current().removeFile(ids[i]);
}

bool VersionsArea::keepTreeImpl(const platform::FolderHandle& folder, const std::string& name,
                                const std::string& relative, const std::function<void(const std::string&)>& kept) {
    platform::FolderHandle inside;
    if (inside.openChild(folder, name, false) != ChildFolder::Opened) {
        failure_ = folder.path() + name;
        return false;
    }
    // The names first: the folder is not changed while it is being read.
    std::vector<std::pair<std::string, EntryKind>> items;
    {
        platform::FolderReader reader;
        if (!reader.open(inside)) {
            failure_ = inside.path();
            return false;
        }
        std::string entry;
        platform::FileStatus st;
        bool known = false;
        // Entries whose status is unknown are not listed, so they stay in place and do not make
        // the result false.
        while (reader.next(entry, st, false, known))
            if (entry != "." && entry != ".." && known) items.emplace_back(entry, st.kind);
    }
    bool all = true;
    for (const auto& [entry, kind] : items) {
        const std::string entryRelative = joinedRelative(relative, entry);
        // Links and special files are neither kept nor counted as failures.
        if (kind == EntryKind::RegularFile) {
            if (keep(inside, entry, entryRelative, false)) kept(inside.path() + entry);
            else all = false;
        } else if (kind == EntryKind::Folder) {
            // The recursion runs before the && all, so later subfolders are still tried after one
            // fails.
            all = keepTreeImpl(inside, entry, entryRelative, kept) && all;
        }
    }
    return all;
}

std::vector<VersionInfo> VersionsArea::list(const std::string& relative) {
    std::vector<VersionInfo> versions;
    // An empty relative would name the area itself, so it has no versions.
    if (relative.empty() || !reachFolderOf(relative, false)) return versions;
    for (const std::string& id : versionIdsIn(folders_.current())) {
        platform::FileStatus st;
        if (!folders_.current().statusOf(id, st, false)) continue;
        VersionInfo info;
        info.Id = id;
        info.Size = st.size;
        info.LastWriteSeconds = static_cast<std::int64_t>(st.lastWriteTime / 10000000) - 11644473600LL;
        // Dividing lastWriteTime by ten million gives seconds, and the remainder times 100 gives
        // nanoseconds, so a remainder of 1234567 gives 123456700.
        info.LastWriteNanoseconds = static_cast<std::int64_t>(st.lastWriteTime % 10000000) * 100;
        versions.push_back(info);
    }
    // The ids came oldest first; reversing gives newest first.
    std::reverse(versions.begin(), versions.end());
    return versions;
}

bool VersionsArea::open(const std::string& relative, const std::string& id, platform::FileHandle& file) {
    // Only a name of the id form is opened, so a separator or any other name in id never reaches
    // the folder.
    if (relative.empty() || !IsVersionId(id) || !reachFolderOf(relative, false)) return false;
    return file.openForReadingInWithoutLinks(folders_.current(), id);
}

std::vector<std::string> VersionsArea::pathsBelow(const std::string& folderRelative) {
    std::vector<std::string> paths;
    // The folders are walked depth first with an explicit stack; each one popped is reached again
    // from the target root.
    std::vector<std::string> pending{folderRelative};
    while (!pending.empty()) {
        const std::string relative = pending.back();
        pending.pop_back();
        if (!reachFolderOf(relative, false)) continue;
        platform::FolderReader reader;
        if (!reader.open(folders_.current())) continue;
        bool hasVersions = false;
        std::string name;
        platform::FileStatus st;
        bool known = false;
        while (reader.next(name, st, false, known)) {
            if (!known || name == "." || name == "..") continue;
            // A folder can hold both versions and subfolders, for example after a file became a
            // folder of the same name.
            if (st.kind == EntryKind::RegularFile && IsVersionId(name)) hasVersions = true;
            else if (st.kind == EntryKind::Folder) pending.push_back(joinedRelative(relative, name));
        }
        // With "" as folderRelative, the area's top folder is read, but ids directly in it belong
        // to no path.
        if (hasVersions && !relative.empty()) paths.push_back(relative);
    }
    // The stack order follows the order of the listing, so the paths are sorted to give a stable
    // order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace engine
