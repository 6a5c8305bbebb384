#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/mirror_guard.h"
#include "engine/run_types.h"
#include "engine/sync_pass.h"
#include "engine/target_folders.h"
#include "engine/walk.h"
#include "store/records.h"

namespace engine {

// Goes through a mirrored location's target beside the walk of its source: once a source
// folder's content is copied, the matching target folder is listed and every name in it that
// the source folder does not list becomes a deletion candidate, judged as a walk of the target
// would judge it. Names the source lists are neither looked up again nor kept; only candidates
// and the entries to log are, so the mirror needs no second walk of the target.
class MirrorFinder : public WalkVisitor {
public:
    // reservedName: the name at the top of the target that the mirror passes over (or empty).
    MirrorFinder(JobRun& run, const LOCATION_t& location, std::string reservedName);

    void Listed(const std::string& folder, const std::vector<WalkItem>& items) override;
    void Entry(const FileFolder_t&) override {}
    void FolderDone(const std::string& folder, const std::vector<WalkItem>& items) override;

    // What was found, once the walk of the whole source went through; null when it did not
    // (the walk stopped, or the source could not be listed).
    std::shared_ptr<MirrorFindings> Take();

private:
    // A source folder whose content the walk is going through, with what was found below the
    // matching target folders of its subfolders (by name).
    struct Level {
        std::string folder;
        std::map<std::string, MirrorFindings> below;
    };

    MirrorFindings findTarget(Level& level, const std::vector<WalkItem>& items);
    // Records the target item (and all below a folder) as a walk of the target would, and judges it.
    void judgeItem(MirrorFindings& found, const platform::FolderHandle& folder, const std::string& targetFolder,
                   const std::string& name);
    const JobTargets& jobTargets();

    JobRun& run_;
    const LOCATION_t& location_;
    const std::string reservedName_;
    TargetFolders targets_;
    std::optional<JobTargets> jobTargets_;
    std::vector<Level> levels_;
    std::shared_ptr<MirrorFindings> done_;
    bool broken_ = false;
};

}  // namespace engine
