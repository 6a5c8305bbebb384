#pragma once

#include <string>

#include "store/records.h"

namespace engine {

// True when the location's target folder (TARGET + TARGET_STRUCTURE) is its source folder or
// lies inside it without being excluded: the backup would then copy itself on every run.
bool TargetInsideSource(const LOCATION_t& location);

// True when the source folder is the target folder or lies inside it: a mirror of that
// target would delete the source itself.
bool SourceInsideTarget(const LOCATION_t& location);

// True when a target structure has a ".." component, which would lead out of the target
// folder (and let the mirror pass delete outside it).
bool StructureLeavesTarget(const std::string& structure);

}  // namespace engine
