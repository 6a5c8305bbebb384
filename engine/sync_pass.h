#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/mirror_guard.h"
#include "engine/run_actions.h"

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
    // What goes with a folder: the recorded items below it and the bytes of its files (of the
    // file itself for a file).
    std::uint64_t ItemsInside = 0;
    std::uint64_t Bytes = 0;
};

// The first step of a mirror: which of the location's recorded target entries no source of the
// job backs up any more. A folder stands for everything in it. Deletes nothing.
std::vector<MirrorCandidate> FindMirrorCandidates(JobRun& run, const LOCATION_t& location, const JobTargets& targets);
// As FindMirrorCandidates over the given target entries (in pre-order, a folder's whole
// content after it), appending to candidates.
void JudgeMirrorEntries(JobRun& run, const LOCATION_t& location, const JobTargets& targets,
                        const std::deque<FileFolder_t>& entries, std::vector<MirrorCandidate>& candidates);

// What a mirror finds in a location's target: the entries its walk of the target logs and
// those its judging of the items logs (each in the order of a walk of the target), the items
// to delete, and how many items the walk records (what the mass-deletion guard measures by).
struct MirrorFindings {
    std::vector<HeldEntry> WalkEntries;
    std::vector<HeldEntry> JudgeEntries;
    std::vector<MirrorCandidate> Candidates;
    std::uint64_t BackedUp = 0;
};
// The second step: deletes the candidates, each inside its target folder reached without
// following a link; a temporary file another copy still holds is left alone.
// The deletions go through the run's actions (a dry run lists them, held back or not).
void DeleteMirrorCandidates(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates,
                            bool held = false);

// A mirror that would delete more than half of a location's backed-up items, and at least
// this many, deletes nothing unless the user allowed it for the run: an unmounted drive or an
// emptied sub-mount looks exactly like a source whose files were all removed.
inline constexpr std::uint64_t kMassDeletionMinimum = 50;
// The warning that begins the held-back entry; the number of items follows it.
inline constexpr const char* kMassDeletionEntry = "WARNING: The mirror would delete ";
// Between the two steps: true, with the warning entry (status 1), when the candidates would
// delete too much of the `backedUp` items the walk recorded in the location's target.
bool MassDeletionHeld(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates,
                      std::uint64_t backedUp);

// The error entry for a target whose path holds a link of another user, followed by the link.
inline constexpr const char* kForeignTargetLink =
    "ERROR: A link owned by another user stands in the target folder's path, the location is skipped: ";
// The name at the top of the target that a mirror passes over: the versions area's, unless
// versions are off and the source holds an item of that name itself.
std::string MirrorReservedName(const LOCATION_t& location);

// The source path a target entry mirrors: SOURCE + (path relative to TARGET + TARGET_STRUCTURE).
std::string SourcePathFor(const LOCATION_t& location, const FileFolder_t& entry);

}  // namespace engine
