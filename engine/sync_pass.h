#pragma once

#include <string>
#include <vector>

#include "engine/mirror_guard.h"

#include "engine/run_types.h"
#include "store/records.h"

namespace engine {

// Removes from the targets of the job's mirroring locations what no longer exists in their
// sources.
void SyncJob(JobRun& run, JOB_t& job);
// Finds and deletes the orphans among the location's recorded target entries.
void SyncLocation(JobRun& run, LOCATION_t& location);

// One target item the mirror would delete: its folder relative to TARGET (ending with the
// separator, "" for TARGET itself) and its name.
struct MirrorCandidate {
    std::string Folder;
    std::string Name;
    bool IsFolder = false;
    std::string TargetPath;
};

// The first step of a mirror: which of the location's recorded target entries no source of the
// job backs up any more. A folder stands for everything in it. Deletes nothing.
std::vector<MirrorCandidate> FindMirrorCandidates(JobRun& run, const LOCATION_t& location, const JobTargets& targets);
// The second step: deletes the candidates, each inside its target folder reached without
// following a link; a temporary file another copy still holds is left alone.
void DeleteMirrorCandidates(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates);

// The error entry for a target whose path holds a link of another user, followed by the link.
inline constexpr const char* kForeignTargetLink =
    "ERROR: A link owned by another user stands in the target folder's path, the location is skipped: ";
// The source path a target entry mirrors: SOURCE + (path relative to TARGET + TARGET_STRUCTURE).
std::string SourcePathFor(const LOCATION_t& location, const FileFolder_t& entry);

}  // namespace engine
