#pragma once

#include <string>

#include "store/records.h"

namespace engine {

// Ends each key of a location's ExclusionKeys. A Linux file name may hold any byte but "/"
// and NUL, so only NUL cannot be mistaken for part of a path.
inline constexpr char kExclusionKeyEnd = '\0';

// True unless folder + name (folder ending with the separator) is one of the location's
// excluded paths, compared without regard to the case of a-z.
bool IsIncluded(const std::string& name, const std::string& folder, const LOCATION_t& location);

// The same test for a whole path (taken by value: it becomes the search key).
bool IsPathIncluded(std::string path, const LOCATION_t& location);

}  // namespace engine
