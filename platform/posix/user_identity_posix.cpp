/*
 * Reports the effective user and the groups of the running process.
 */
#include <unistd.h>

#include <vector>

#include "platform/user_identity.h"

namespace platform {

bool runningAsRoot() { return ::geteuid() == 0; }

std::uint32_t runningUserId() { return ::geteuid(); }

std::vector<std::uint32_t> userGroups() {
    // The effective group comes first, and getgroups may list it again; when getgroups fails, the
    // result is just that one group.
    std::vector<std::uint32_t> result{::getegid()};
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return result;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) result.push_back(groups[static_cast<std::size_t>(i)]);
    return result;
}

}  // namespace platform
