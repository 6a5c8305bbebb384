#pragma once

#include "platform/user_lock.h"

namespace cli {

// Takes the per-user lock that the owner of the catalogue holds (the windows or a daemon), or
// throws the "in use" failure.
void takeCatalogueLock(platform::UserLock& lock);

}  // namespace cli
