#include "engine/mirror_findings.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "engine/exclusions.h"
#include "platform/folder_reader.h"
#include "platform/path_separator.h"

namespace engine {

namespace {

std::string withSeparator(std::string path) {
    if (path.empty() || path.back() != platform::kPathSeparator) path.push_back(platform::kPathSeparator);
    return path;
}

void append(MirrorFindings& into, MirrorFindings&& from) {
    for (HeldEntry& entry : from.WalkEntries) into.WalkEntries.push_back(std::move(entry));
    for (HeldEntry& entry : from.JudgeEntries) into.JudgeEntries.push_back(std::move(entry));
    for (MirrorCandidate& candidate : from.Candidates) into.Candidates.push_back(std::move(candidate));
    into.BackedUp += from.BackedUp;
}

// The walk's and the judging's own changes to the run stay inside one judged item: the mirror
// counts no files seen, passes over the reserved name only at the top, and keeps what it logs
// for the mirror pass.
class SideState {
public:
    explicit SideState(JobRun& run)
        : run_(run), seen_(run.FilesSeen), stopSeen_(run.StopSeen), hold_(run.Hold), reserved_(std::move(run.ReservedName)) {
        run.ReservedName.clear();
    }
    ~SideState() {
        run_.FilesSeen = seen_;
        run_.StopSeen = stopSeen_;
        run_.Hold = hold_;
        run_.ReservedName = std::move(reserved_);
    }
    SideState(const SideState&) = delete;
    SideState& operator=(const SideState&) = delete;

private:
    JobRun& run_;
    const std::uint64_t seen_;
    const bool stopSeen_;
    std::vector<HeldEntry>* const hold_;
    std::string reserved_;
};

}  // namespace

MirrorFinder::MirrorFinder(JobRun& run, const LOCATION_t& location, std::string reservedName)
    : run_(run), location_(location), reservedName_(std::move(reservedName)), targets_(location.TARGET) {}

const JobTargets& MirrorFinder::jobTargets() {
    // Resolved when first needed, once the copy pass has made the location's target.
    if (!jobTargets_) jobTargets_.emplace(*run_.Job);
    return *jobTargets_;
}

void MirrorFinder::Listed(const std::string& folder, const std::vector<WalkItem>&) {
    levels_.push_back(Level{folder, {}});
}

void MirrorFinder::FolderDone(const std::string& folder, const std::vector<WalkItem>& items) {
    if (levels_.empty() || levels_.back().folder != folder) {
        broken_ = true;
        return;
    }
    Level level = std::move(levels_.back());
    levels_.pop_back();
    MirrorFindings found = findTarget(level, items);
    if (levels_.empty()) {
        if (!broken_) done_ = std::make_shared<MirrorFindings>(std::move(found));
        return;
    }
    const std::string path = folder.substr(0, folder.size() - 1);
    levels_.back().below[path.substr(path.rfind(platform::kPathSeparator) + 1)] = std::move(found);
}

std::shared_ptr<MirrorFindings> MirrorFinder::Take() { return std::move(done_); }

MirrorFindings MirrorFinder::findTarget(Level& level, const std::vector<WalkItem>& items) {
    MirrorFindings found;
    const std::string sourceRoot = withSeparator(location_.SOURCE);
    const bool top = level.folder == sourceRoot;
    const std::string relative = location_.TARGET_STRUCTURE + level.folder.substr(sourceRoot.size());
    const std::string targetFolder = location_.TARGET + relative;
    // Reached from the target's root without following a link: a link where a folder belongs
    // is a leaf, as the walk of a target takes it, and a missing folder holds nothing.
    const platform::ChildFolder opened = targets_.open(relative, false);
    platform::FolderReader reader;
    if (opened != platform::ChildFolder::Opened || !reader.open(targets_.current())) {
        if (top || opened == platform::ChildFolder::Failed || opened == platform::ChildFolder::Opened)
            found.WalkEntries.push_back(HeldEntry{"ERROR: Unable to open directory: " + targetFolder, LOG_ERROR});
        return found;
    }
    std::unordered_set<std::string_view> inSource;
    inSource.reserve(items.size());
    for (const WalkItem& item : items) inSource.insert(item.name);
    std::string name;
    platform::EntryKind kind = platform::EntryKind::Special;
    bool known = false;
    while (reader.nextKind(name, kind, known)) {
        if (name == "." || name == "..") continue;
        if (top && !reservedName_.empty() && name == reservedName_) continue;
        if (!IsIncluded(name, targetFolder, location_)) continue;
        if (!known) {
            found.WalkEntries.push_back(HeldEntry{"WARNING: Unable to open file: " + targetFolder + name, LOG_WARNING});
            continue;
        }
        // A name the source folder lists is backed up: only "not listed" can mean gone.
        const bool listed = inSource.count(name) != 0;
        if (listed && kind == platform::EntryKind::Folder) {
            const auto below = level.below.find(name);
            if (below != level.below.end()) {
                ++found.BackedUp;
                append(found, std::move(below->second));
                continue;
            }
        } else if (listed) {
            ++found.BackedUp;
            continue;
        }
        // Not in the source, or a folder whose source the walk did not go through (excluded,
        // unreadable, no folder): judged item by item as a walk of the target judges it.
        judgeItem(found, targets_.current(), targetFolder, name);
    }
    return found;
}

void MirrorFinder::judgeItem(MirrorFindings& found, const platform::FolderHandle& folder,
                             const std::string& targetFolder, const std::string& name) {
    platform::FileStatus status;
    if (!folder.statusOf(name, status, false)) {
        found.WalkEntries.push_back(HeldEntry{"WARNING: Unable to open file: " + targetFolder + name, LOG_WARNING});
        return;
    }
    std::deque<FileFolder_t> entries;
    SideState kept(run_);
    run_.Hold = &found.WalkEntries;
    RecordTargetItem(run_, targetFolder, name, status, location_, entries);
    run_.Hold = &found.JudgeEntries;
    JudgeMirrorEntries(run_, location_, jobTargets(), entries, found.Candidates);
    found.BackedUp += entries.size();
}

}  // namespace engine
