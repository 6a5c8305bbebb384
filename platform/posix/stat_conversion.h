#pragma once

#include "platform/file_status.h"

namespace platform::posix {

// Fills a FileStatus for name relative to dirFd (AT_FDCWD for a plain path). With
// followLinks a dangling link reports the link itself. False when the entry cannot be
// examined at all; errno then says why (ENOENT or ENOTDIR when nothing of that name exists).
bool statusAt(int dirFd, const char* name, bool followLinks, FileStatus& out);

}  // namespace platform::posix
