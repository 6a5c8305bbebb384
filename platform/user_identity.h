#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Who the running process is, for the ownership a backup may keep.
bool runningAsRoot();
std::uint32_t runningUserId();
// The groups the running user may give a file: its own group and those it belongs to.
std::vector<std::uint32_t> userGroups();

}  // namespace platform
