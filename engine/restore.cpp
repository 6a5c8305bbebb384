/*
 * Plans and then carries out a restore from a job's backups. PlanRestore feeds each requested path
 * to a Planner, which picks the location whose source holds the path (longest source wins), finds
 * the item in the backup tree or else among its kept versions, and records RestoreItems with the
 * state of each destination plus problems at level 1 (warning) or 2 (error). ExecuteRestore copies
 * those problems into a report and hands the plan to a Restorer, which makes folders, copies files
 * through a synced temporary file and finally gives the folders it made their backed-up details.
 * ListVersions and RemovedWithVersions use the same location matching and versions area.
 */
#include "engine/restore.h"

#include <cerrno>
#include <memory>
#include <random>
#include <utility>

#include "engine/copy_pass.h"
#include "engine/target_folders.h"
#include "engine/versions_area.h"
#include "engine/path_parts.h"
#include "platform/file_handle.h"
#include "platform/file_status.h"
#include "platform/file_system.h"
#include "platform/folder_handle.h"
#include "platform/folder_reader.h"
#include "platform/path_separator.h"
#include "utility/qutility.h"

namespace engine {

namespace {

using platform::ChildFolder;
using platform::EntryKind;
using platform::kPathSeparator;

// ("a/b", "c.txt") from "a/b/c.txt"; ("", "c.txt") from "c.txt".
std::pair<std::string, std::string> split(const std::string& relative) {
    // The last separator splits, so "a/b/c.txt" keeps "a/b" as the folder part.
    const std::size_t slash = relative.rfind(kPathSeparator);
    if (slash == std::string::npos) return {std::string(), relative};
    return {relative.substr(0, slash), relative.substr(slash + 1)};
}

// "a/b" becomes "a/b/"; an empty folder stays empty, so Structure plus it is the structure's own
// root.
std::string folderPart(const std::string& relativeFolder) {
    return relativeFolder.empty() ? std::string() : relativeFolder + kPathSeparator;
}

// File times count ten million ticks per second; the division gives whole seconds, and the fixed
// offset moves them onto the epoch used by the seconds fields. Example: 10000000 * 11644473601 + 5
// ticks gives 1 second and, below, 500 nanoseconds.
std::int64_t secondsOf(std::uint64_t fileTime) { return static_cast<std::int64_t>(fileTime / 10000000) - 11644473600LL; }
// The leftover ticks times 100, so the result stays between 0 and 999999900.
std::int64_t nanosecondsOf(std::uint64_t fileTime) { return static_cast<std::int64_t>(fileTime % 10000000) * 100; }

// Turns requested paths into RestoreItems and Problems on the plan it was given; it writes nothing
// to disk.
class Planner {
public:
    Planner(RestorePlan& plan, const RestoreRequest& request) : plan_(plan), request_(request) {}

    void add(const std::string& requested) {
        const std::string path = WithoutTrailingSeparator(requested);
        // plan_.Places.size() serves as "no location found".
        std::size_t best = plan_.Places.size();
        std::size_t bestLength = 0;
        for (std::size_t i = 0; i < plan_.Places.size(); ++i) {
            const std::string source = WithoutTrailingSeparator(plan_.Places[i].Source);
            // The longest matching source wins: with sources "/d" and "/d/e", path "/d/e/f" picks
            // "/d/e"; an equal length keeps the first place found.
            if (PathInside(path, source) && (best == plan_.Places.size() || source.size() > bestLength)) {
                best = i;
                bestLength = source.size();
            }
        }
        if (best == plan_.Places.size()) {
            problem("ERROR: Not inside the source folder of any location of the job: " + requested, 2);
            return;
        }
        const LocationPlace& place = plan_.Places[best];
        const std::string source = WithoutTrailingSeparator(place.Source);
        // Skips the source and its separator: "/d/e/f" under "/d/e" gives "f"; the source itself
        // gives "", meaning the whole location.
        const std::string relative = path.size() > source.size() ? path.substr(source.size() + 1) : std::string();
        // Checked before any lookup, so a forbidden destination plans nothing at all for this
        // path.
        if (!destinationAllowed(place)) return;
        if (!request_.VersionId.empty()) {
            addVersion(best, relative, request_.VersionId, path);
            return;
        }
        TargetFolders backup(place.Target);
        const auto [folder, name] = split(relative);
        const std::string backupPath = JoinedPath(place.Target + place.Structure, relative);
        // Opens the folder holding the item without creating anything; after a link it reports
        // Link and the walk stops there.
        const ChildFolder reached = backup.open(place.Structure + folderPart(folder), false);
        if (reached == ChildFolder::Link) {
            problem("WARNING: A link in the backup is not followed: " + backup.failedPath(), 1);
            return;
        }
        if (reached == ChildFolder::Opened && relative.empty()) {
            addFolderTree(best, backup.current(), "", backupPath);
            return;
        }
        platform::FileStatus st;
        // Status is read without following a link, so a link is classified as one rather than as
        // its target.
        if (reached == ChildFolder::Opened && backup.current().statusOf(name, st, false)) {
            if (st.kind == EntryKind::RegularFile) {
                addFile(best, relative, "", backupPath, st);
            } else if (st.kind == EntryKind::Folder) {
                platform::FolderHandle inner;
                if (inner.openChild(backup.current(), name, false) == ChildFolder::Opened)
                    addFolderTree(best, inner, relative, backupPath);
                else
                    problem("ERROR: Unable to open directory: " + backupPath, 2);
            } else if (st.kind == EntryKind::SymbolicLink) {
                problem("WARNING: A link in the backup is not followed: " + backupPath, 1);
            } else {
                problem("WARNING: Skipped a file that is not a regular file: " + backupPath, 1);
            }
            return;
        }
        // Gone from the backup (the mirror pass removed it): its newest kept versions.
        VersionsArea versions(place.Target, place.Structure, place.Versions);
        // The location root has no versions of its own, so it goes straight to the files below it.
        const std::vector<VersionInfo> own = relative.empty() ? std::vector<VersionInfo>() : versions.list(relative);
        if (!own.empty()) {
            // The first entry versions.list returns is the one restored.
            addVersion(best, relative, own.front().Id, path);
            return;
        }
        const std::vector<std::string> below = versions.pathsBelow(relative);
        if (below.empty()) {
            problem("ERROR: No backup and no kept version of: " + path, 2);
            return;
        }
        // Permissions 0 mark a folder without details: the Restorer makes it as a plain folder and
        // never gives it details afterwards.
        addFolder(best, relative, backupPath, 0, 0);  // its own details went with it
        for (const std::string& file : below) {
            const std::vector<VersionInfo> kept = versions.list(file);
            // The message path is built from the source, since the user named the file by its
            // source location.
            if (!kept.empty()) addVersion(best, file, kept.front().Id, JoinedPath(source, file));
        }
    }

private:
    void problem(const std::string& text, int level) {
        plan_.Problems.push_back(text);
        // StatusLevel keeps the highest level reported so far.
        if (level > plan_.StatusLevel) plan_.StatusLevel = level;
    }

    std::string destinationOf(const LocationPlace& place, const std::string& relative) const {
        // ToFolder, when given, replaces the location's source as the root; the relative part is
        // kept, so "/d/e/f" restored to "/r" becomes "/r/f".
        const std::string root = request_.ToFolder.empty() ? WithoutTrailingSeparator(place.Source)
                                                           : WithoutTrailingSeparator(request_.ToFolder);
        return JoinedPath(root, relative);
    }

    // A restore never writes into the backup it reads.
    bool destinationAllowed(const LocationPlace& place) {
        const std::string root = request_.ToFolder.empty() ? place.Source : request_.ToFolder;
        // Both sides are resolved, so a link cannot hide the overlap; the check runs both ways,
        // refusing a destination inside the backup and one that contains it.
        const std::string resolved = platform::resolvedPath(WithoutTrailingSeparator(root));
        const std::string backup = platform::resolvedPath(WithoutTrailingSeparator(place.Target + place.Structure));
        if (!PathInside(resolved, backup) && !PathInside(backup, resolved)) return true;
        problem("ERROR: The folder to restore to lies inside the backup, or holds it: " + root, 2);
        return false;
    }

    RestoreItem itemFor(std::size_t place, const std::string& relative, const std::string& backupPath) {
        RestoreItem item;
        item.Place = place;
        item.Relative = relative;
        item.BackupPath = backupPath;
        // Every item's destination is worked out here, from the same root the Restorer opens
        // later.
        item.DestinationPath = destinationOf(plan_.Places[place], relative);
        return item;
    }

    void addFile(std::size_t place, const std::string& relative, const std::string& version, const std::string& backupPath,
                 const platform::FileStatus& st) {
        RestoreItem item = itemFor(place, relative, backupPath);
        item.VersionId = version;
        item.Size = st.size;
        item.LastWriteSeconds = secondsOf(st.lastWriteTime);
        item.LastWriteNanoseconds = nanosecondsOf(st.lastWriteTime);
        platform::FileStatus there;
        // Same needs a regular file of equal size and write time; a differing file or a link is
        // Differs (replaceable with overwrite); a folder or special file is Blocked.
        if (!platform::statusOf(item.DestinationPath, there, false)) item.State = Destination::Free;
        else if (there.kind == EntryKind::RegularFile && there.size == st.size && there.lastWriteTime == st.lastWriteTime)
            item.State = Destination::Same;
        else if (there.kind == EntryKind::RegularFile || there.kind == EntryKind::SymbolicLink)
            item.State = Destination::Differs;
        else
            item.State = Destination::Blocked;
        // TotalBytes counts Differs items too, even when the restore will later run without
        // overwrite.
        plan_.TotalBytes += item.State == Destination::Same ? 0 : st.size;
        plan_.Items.push_back(std::move(item));
    }

    void addFolder(std::size_t place, const std::string& relative, const std::string& backupPath, unsigned permissions,
                   std::uint64_t lastWriteTime) {
        RestoreItem item = itemFor(place, relative, backupPath);
        item.IsFolder = true;
        item.Permissions = permissions;
        item.LastWriteSeconds = secondsOf(lastWriteTime);
        item.LastWriteNanoseconds = nanosecondsOf(lastWriteTime);
        platform::FileStatus there;
        if (!platform::statusOf(item.DestinationPath, there, false)) item.State = Destination::Free;
        else item.State = there.kind == EntryKind::Folder ? Destination::Same : Destination::Blocked;
        plan_.Items.push_back(std::move(item));
    }

    void addVersion(std::size_t place, const std::string& relative, const std::string& id, const std::string& path) {
        const LocationPlace& where = plan_.Places[place];
        if (relative.empty()) {
            problem("ERROR: A version belongs to one file, not to a folder: " + path, 2);
            return;
        }
        VersionsArea versions(where.Target, where.Structure, where.Versions);
        for (const VersionInfo& version : versions.list(relative)) {
            if (version.Id != id) continue;
            platform::FileStatus st;
            st.kind = EntryKind::RegularFile;
            st.size = version.Size;
            // The size and time come from the version's record, as the version file itself is not
            // examined here.
            st.lastWriteTime = platform::toFileTime(version.LastWriteSeconds, version.LastWriteNanoseconds);
            const std::string area = JoinedPath(where.Target + where.Structure, kVersionsFolderName);
            // The backup path of a version is <versions area>/<relative>/<id>.
            addFile(place, relative, id, JoinedPath(JoinedPath(area, relative), id), st);
            return;
        }
        problem("ERROR: No kept version " + id + " of: " + path, 2);
    }

    // The folder and everything below it, read without following a link; the versions area
    // at the top of the backup is not part of it.
    void addFolderTree(std::size_t place, const platform::FolderHandle& folder, const std::string& relative,
                       const std::string& backupPath) {
        platform::FileStatus self;
        platform::FolderReader reader;
        if (!reader.open(folder)) {
            problem("ERROR: Unable to open directory: " + backupPath, 2);
            return;
        }
        unsigned permissions = 0700;
        std::uint64_t lastWrite = 0;
        // The folder's own details are read through "." before listing; if that fails it keeps
        // 0700 and time 0, which still counts as having details.
        if (folder.statusOf(".", self, false)) {
            lastWrite = self.lastWriteTime;
            permissions = self.permissions;
        }
        // The folder goes into Items before its entries, so in plan order a parent always precedes
        // its children.
        addFolder(place, relative, backupPath, permissions, lastWrite);
        std::vector<std::pair<std::string, platform::FileStatus>> entries;
        std::string name;
        platform::FileStatus st;
        bool known = false;
        // All entries are gathered and the reader closed before recursing, so only one reader is
        // open at a time however deep the tree is.
        while (reader.next(name, st, false, known)) {
            if (name == "." || name == "..") continue;
            // Only at the location root is a folder with the versions area's name skipped; deeper
            // ones are ordinary folders.
            if (relative.empty() && name == kVersionsFolderName) continue;
            // An entry whose status could not be read is reported and left out.
            if (!known) {
                problem("WARNING: Unable to open file: " + JoinedPath(backupPath, name), 1);
                continue;
            }
            entries.emplace_back(name, st);
        }
        reader.close();
        for (const auto& [entry, status] : entries) {
            const std::string entryRelative = JoinedPath(relative, entry);
            const std::string entryPath = JoinedPath(backupPath, entry);
            if (status.kind == EntryKind::RegularFile) {
                addFile(place, entryRelative, "", entryPath, status);
            } else if (status.kind == EntryKind::Folder) {
                platform::FolderHandle inner;
                if (inner.openChild(folder, entry, false) == ChildFolder::Opened)
                    addFolderTree(place, inner, entryRelative, entryPath);
                else
                    problem("ERROR: Unable to open directory: " + entryPath, 2);
            } else if (status.kind == EntryKind::SymbolicLink) {
                problem("WARNING: A link in the backup is not followed: " + entryPath, 1);
            } else if (!isTemporaryName(entry)) {
                problem("WARNING: Skipped a file that is not a regular file: " + entryPath, 1);
            }
        }
    }

    static bool isTemporaryName(const std::string& name) {
        const std::string suffix = kTemporarySuffix;
        // The name must be longer than the suffix: the bare suffix alone is not a temporary name.
        return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    }

    RestorePlan& plan_;
    const RestoreRequest& request_;
};

std::uint64_t uniquePart() {
    // One generator per thread, seeded once, so concurrent restores share no generator state.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator();
}

// Carries out a plan in its item order, writing only into destination folders; every outcome goes
// to the report as a line with a level.
class Restorer {
public:
    Restorer(const RestorePlan& plan, bool overwrite, RestoreProgress* progress, RestoreReport& report)
        : plan_(plan), overwrite_(overwrite), progress_(progress), report_(report) {
        // One backup reader and one versions area per place, indexed by RestoreItem::Place.
        for (const LocationPlace& place : plan.Places) {
            backups_.push_back(std::make_unique<TargetFolders>(place.Target));
            versions_.push_back(std::make_unique<VersionsArea>(place.Target, place.Structure, place.Versions));
        }
        destinations_.resize(plan.Places.size());
        // The totals count only the files that will be written: Same items never, Differs items
        // only with overwrite; they feed the progress calls.
        for (const RestoreItem& item : plan.Items) {
            if (item.IsFolder || item.State == Destination::Same) continue;
            if (item.State == Destination::Differs && !overwrite) continue;
            ++filesTotal_;
            bytesTotal_ += item.Size;
        }
    }

    void run() {
        for (const RestoreItem& item : plan_.Items) {
            // Cancellation is checked between items here and during a copy through the copy
            // callback.
            if (progress_ && progress_->cancelRequested()) {
                report_.Cancelled = true;
                line("WARNING: The restore was cancelled.", 1);
                break;
            }
            if (item.IsFolder) folder(item);
            else file(item);
            if (report_.Cancelled) break;
        }
        // Folders get their backup's permissions and times once their content is in place,
        // deepest first, and only the folders this restore made: existing ones stay as they are.
        for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
            const RestoreItem& item = **it;
            const auto [parent, name] = split(item.Relative);
            TargetFolders& destination = destinationFor(item.Place);
            // The parent is opened without creating it; if it is gone, that folder's details are
            // skipped without a message.
            if (destination.open(folderPart(parent), false) == ChildFolder::Opened)
                destination.current().setFolderDetails(name, item.Permissions & 0777, item.LastWriteSeconds,
                                                       item.LastWriteNanoseconds);
        }
    }

private:
    void line(const std::string& text, int level) {
        report_.Lines.push_back(text);
        if (level > report_.StatusLevel) report_.StatusLevel = level;
    }

    // Made on first use per place, rooted where destinationOf rooted the item's DestinationPath,
    // with a trailing separator.
    TargetFolders& destinationFor(std::size_t place) {
        auto& slot = destinations_[place];
        if (!slot) {
            const std::string root = plan_.ToFolder.empty() ? plan_.Places[place].Source : plan_.ToFolder;
            slot = std::make_unique<TargetFolders>(utility::sharedUtility().ensureTrailingSeparator(root));
        }
        return *slot;
    }

    // Opens the destination folder of a relative path (creating what is missing); a link
    // where a folder belongs is never followed.
    bool reach(const RestoreItem& item, const std::string& relativeFolder) {
        TargetFolders& destination = destinationFor(item.Place);
        // On success the destination's current folder is the item's parent, which callers use
        // right after this call.
        const ChildFolder result = destination.open(folderPart(relativeFolder), true);
        if (result == ChildFolder::Opened) return true;
        if (result == ChildFolder::Link)
            line("ERROR: A link stands where a folder belongs, nothing is restored through it: " + destination.failedPath(), 2);
        else
            line("ERROR: Unable to create folder: " + destination.failedPath(), 2);
        return false;
    }

    void folder(const RestoreItem& item) {
        if (item.State == Destination::Blocked) {
            line("ERROR: Something other than a folder stands where the folder belongs, it is not replaced: " +
                     item.DestinationPath,
                 2);
            return;
        }
        // An existing folder is left alone: not made, not recorded, so its details never change.
        if (item.State == Destination::Same) return;
        if (item.Relative.empty()) {
            // The root itself: made as any path is, as the user named it.
            TargetFolders& destination = destinationFor(item.Place);
            if (destination.open("", true) != ChildFolder::Opened)
                line("ERROR: Unable to create folder: " + item.DestinationPath, 2);
            return;
        }
        const auto [parent, name] = split(item.Relative);
        if (!reach(item, parent)) return;
        TargetFolders& destination = destinationFor(item.Place);
        // Private while it is filled; its own permissions come at the end. A folder known only
        // from kept versions has no details of its own to give: it is made as any new folder.
        const bool details = item.Permissions != 0;
        // A folder that already exists (EEXIST) is accepted as it is and not recorded, so its
        // details are not set.
        if (destination.current().makeFolder(name, details ? 0700 : 0777)) {
            if (details) madeFolders_.push_back(&item);
        } else if (errno != EEXIST) {
            line("ERROR: Unable to create folder: " + item.DestinationPath, 2);
        }
    }

    bool openBackup(const RestoreItem& item, platform::FileHandle& in) {
        const LocationPlace& place = plan_.Places[item.Place];
        // A version is read from the versions area; otherwise the backup path is walked and the
        // file opened, both without following links.
        if (!item.VersionId.empty()) return versions_[item.Place]->open(item.Relative, item.VersionId, in);
        const auto [parent, name] = split(item.Relative);
        TargetFolders& backup = *backups_[item.Place];
        if (backup.open(place.Structure + folderPart(parent), false) != ChildFolder::Opened) return false;
        return in.openForReadingInWithoutLinks(backup.current(), name);
    }

    void file(const RestoreItem& item) {
        if (item.State == Destination::Same) return;
        if (item.State == Destination::Blocked) {
            line("ERROR: A folder or special file stands where the file belongs, it is not replaced: " + item.DestinationPath, 2);
            return;
        }
        if (item.State == Destination::Differs && !overwrite_) {
            ++report_.NotReplaced;
            line("WARNING: Not replaced, it exists and differs: " + item.DestinationPath, 1);
            return;
        }
        platform::FileHandle in;
        platform::FileHandle::Info info;
        // The backup file is opened before any destination folder is made, so an unreadable source
        // leaves no new folders behind.
        if (!openBackup(item, in) || !in.info(info)) {
            line("ERROR: Unable to open file: " + item.BackupPath, 2);
            return;
        }
        const auto [parent, name] = split(item.Relative);
        if (!reach(item, parent)) return;
        const platform::FolderHandle& folder = destinationFor(item.Place).current();
        platform::FileHandle out;
        std::string temporary;
        bool created = false;
        // Up to 16 random temporary names are tried; only a name clash (EEXIST) earns another try.
        for (int attempt = 0; attempt < 16 && !created; ++attempt) {
            temporary = TemporaryNameFor(name, uniquePart());
            // Created new and readable only by the owner until its permissions are set below.
            created = out.createNewIn(folder, temporary, 0600);
            if (!created && errno != EEXIST) break;
        }
        if (!created) {
            line("ERROR: Unable to create file: " + item.DestinationPath, 2);
            return;
        }
        // Bytes of earlier files, so each progress call reports the running total across the
        // restore.
        const std::uint64_t before = report_.BytesRestored;
        const platform::CopyResult copied =
            platform::copyFileData(in, out, info, kCopyBufferSize, [&](std::uint64_t bytesSoFar) {
                if (progress_) progress_->progress(item.DestinationPath, filesDone_, filesTotal_, before + bytesSoFar, bytesTotal_);
                // Returning true stops the copy, which then reports stopped.
                return progress_ && progress_->cancelRequested();
            });
        const auto discard = [&] {
            out.close();
            folder.removeFile(temporary);
        };
        if (copied.stopped) {
            discard();
            report_.Cancelled = true;
            line("WARNING: The restore was cancelled.", 1);
            return;
        }
        // A read count differing from the length taken when the file was opened means the copy is
        // incomplete, and the temporary file is thrown away.
        if (copied.writeFailed || copied.bytesRead != info.length) {
            discard();
            line("ERROR: Unable to properly copy file: " + item.BackupPath, 2);
            return;
        }
        // On the disk before it takes the name, so a power cut never leaves an empty file
        // where the user's file was.
        bool finished = out.syncData() &&
                        out.setTimes(info.lastAccessSeconds, info.lastAccessNanoseconds, info.lastWriteSeconds,
                                     info.lastWriteNanoseconds) &&
                        out.setPermissions(info.permissions & 0777);
        // close runs even when an earlier step failed, since it is evaluated before the earlier
        // result is combined.
        finished = out.close() && finished;
        if (!finished) {
            folder.removeFile(temporary);
            line("ERROR: Unable to properly copy file: " + item.BackupPath, 2);
            return;
        }
        bool placed;
        // A Differs item replaces the old file in one rename; a Free item may only take a name
        // that is still free.
        if (item.State == Destination::Differs) {
            placed = folder.renameReplacing(temporary, name);
        } else {
            // Nothing stood there when the restore was planned; what appeared since is not
            // replaced behind the user's back.
            placed = folder.moveWithoutReplacing(temporary, folder, name);
            if (!placed && errno == EEXIST) {
                folder.removeFile(temporary);
                ++report_.NotReplaced;
                line("WARNING: Not replaced, it exists and differs: " + item.DestinationPath, 1);
                return;
            }
        }
        if (!placed) {
            folder.removeFile(temporary);
            line("ERROR: Unable to properly rename file: " + item.DestinationPath, 2);
            return;
        }
        ++filesDone_;
        ++report_.FilesRestored;
        // Counts the bytes actually read, which the check above made equal to the file's length.
        report_.BytesRestored += copied.bytesRead;
        line("Restored:\t" + item.DestinationPath, 0);
        if (progress_) progress_->progress(item.DestinationPath, filesDone_, filesTotal_, report_.BytesRestored, bytesTotal_);
    }

    const RestorePlan& plan_;
    bool overwrite_;
    RestoreProgress* progress_;
    RestoreReport& report_;
    std::vector<std::unique_ptr<TargetFolders>> backups_;
    std::vector<std::unique_ptr<VersionsArea>> versions_;
    std::vector<std::unique_ptr<TargetFolders>> destinations_;
    std::vector<const RestoreItem*> madeFolders_;
    std::uint64_t filesDone_ = 0, filesTotal_ = 0, bytesTotal_ = 0;
};

}  // namespace

// Finds the location holding the path as Planner::add does; false when none does, true with an
// empty list for a location's root.
bool ListVersions(const std::vector<LocationPlace>& places, const std::string& requested, std::vector<VersionInfo>& out) {
    out.clear();
    const std::string path = WithoutTrailingSeparator(requested);
    const LocationPlace* best = nullptr;
    for (const LocationPlace& place : places) {
        const std::string source = WithoutTrailingSeparator(place.Source);
        if (PathInside(path, source) && (!best || source.size() > WithoutTrailingSeparator(best->Source).size())) best = &place;
    }
    if (!best) return false;
    const std::string source = WithoutTrailingSeparator(best->Source);
    if (path.size() <= source.size()) return true;
    VersionsArea versions(best->Target, best->Structure, best->Versions);
    out = versions.list(path.substr(source.size() + 1));
    return true;
}

// Lists relative paths that have kept versions but no entry in the backup tree; a cancel stops the
// walk and returns the paths found so far.
std::vector<std::string> RemovedWithVersions(const LocationPlace& place, const std::atomic<bool>* cancel) {
    std::vector<std::string> removed;
    VersionsArea versions(place.Target, place.Structure, place.Versions);
    TargetFolders backup(place.Target);
    for (const std::string& relative : versions.pathsBelow("")) {
        if (cancel && cancel->load()) break;
        const auto [folder, name] = split(relative);
        platform::FileStatus st;
        const ChildFolder reached = backup.open(place.Structure + folderPart(folder), false);
        // A link in the way is no backup of the file: a restore would not follow it either.
        if (reached == ChildFolder::Opened && backup.current().statusOf(name, st, false)) continue;
        removed.push_back(relative);
    }
    return removed;
}

// The pointers point into Items and stay valid only while the plan lives and Items is not changed.
std::vector<const RestoreItem*> RestorePlan::Conflicts() const {
    std::vector<const RestoreItem*> conflicts;
    for (const RestoreItem& item : Items)
        if (item.State == Destination::Differs) conflicts.push_back(&item);
    return conflicts;
}

RestorePlan PlanRestore(const std::vector<LocationPlace>& places, const RestoreRequest& request) {
    RestorePlan plan;
    // Places are copied into the plan, so every item's Place index refers to plan.Places.
    plan.Places = places;
    plan.ToFolder = request.ToFolder;
    Planner planner(plan, request);
    // A version id with zero paths or several is refused before any path is looked at.
    if (!request.VersionId.empty() && request.Paths.size() != 1) {
        plan.Problems.push_back("ERROR: A version id names one file: give one path with it.");
        plan.StatusLevel = 2;
        return plan;
    }
    for (const std::string& path : request.Paths) planner.add(path);
    return plan;
}

RestoreReport ExecuteRestore(const RestorePlan& plan, bool overwrite, RestoreProgress* progress) {
    RestoreReport report;
    // The report starts with the plan's problems and level; the restore still runs for the items
    // that were planned.
    for (const std::string& problem : plan.Problems) report.Lines.push_back(problem);
    report.StatusLevel = plan.StatusLevel;
    // The Restorer holds references to the plan and report, and the temporary lives until run
    // returns.
    Restorer(plan, overwrite, progress, report).run();
    return report;
}

}  // namespace engine
