#pragma once

#include <string>

#include "engine/run_types.h"
#include "store/records.h"

namespace engine {

// Removes from the targets of the job's mirroring locations what no longer exists in their
// sources.
void SyncJob(JobRun& run, JOB_t& job);
void SyncLocation(JobRun& run, LOCATION_t& location);
// The source path a target entry mirrors: SOURCE + (path relative to TARGET + TARGET_STRUCTURE).
std::string SourcePathFor(const LOCATION_t& location, const FileFolder_t& entry);

}  // namespace engine
