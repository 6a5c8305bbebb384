#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_actions.h"
#include "engine/run_types.h"
#include "store/records.h"

namespace engine {

// Removes from the targets of the job's mirroring locations what no longer exists in their
// sources.
void SyncJob(JobRun& run, JOB_t& job);
// Decides, then deletes: the candidates, the guard against mass deletion, the deletions.
void SyncLocation(JobRun& run, LOCATION_t& location);

// A target item the mirror would delete: the index of its entry in the location's Entries
// and what its deletion takes (a folder with everything below it).
struct MirrorCandidate {
    std::size_t entry = 0;
    DeleteOrder order;
};
// The decisions of the mirror pass over the location's walked target entries; nothing is
// changed. Entries below a folder chosen for deletion are counted into it.
std::vector<MirrorCandidate> MirrorCandidates(JobRun& run, LOCATION_t& location);

// A mirror that would delete more than half of a location's backed-up items, and at least
// this many, deletes nothing unless the user allowed it for the run: an unmounted drive or an
// emptied sub-mount looks exactly like a source whose files were all removed.
inline constexpr std::uint64_t kMassDeletionMinimum = 50;
// The warning that begins the held-back entry; the number of items follows it.
inline constexpr const char* kMassDeletionEntry = "WARNING: The mirror would delete ";
// True, with the warning entry (status 1), when the guard holds the candidates back.
bool MassDeletionHeld(JobRun& run, const LOCATION_t& location, const std::vector<MirrorCandidate>& candidates);
// Carries the candidates out through the run's actions (a dry run lists them, held back or
// not); each deletion made is logged "Delete:" with its target path.
void DeleteCandidates(JobRun& run, LOCATION_t& location, const std::vector<MirrorCandidate>& candidates, bool held);
// The source path a target entry mirrors: SOURCE + (path relative to TARGET + TARGET_STRUCTURE).
std::string SourcePathFor(const LOCATION_t& location, const FileFolder_t& entry);

}  // namespace engine
