#pragma once

#include <string>

namespace engine {

// The name as a target that ignores letter case (exFAT, FAT, NTFS) compares it: lower-case
// letters of ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic become upper case; other
// bytes, and UTF-8 that does not decode, are kept as they are. Two names with equal results
// are one name on such a target.
std::string CaseFolded(const std::string& name);

}  // namespace engine
