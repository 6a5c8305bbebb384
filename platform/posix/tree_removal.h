#pragma once

namespace platform::posix {

// Removes the folder `name` inside dirFd with everything in it. Entries are examined without
// following links and sub-folders are opened with O_NOFOLLOW, so a link swapped in meanwhile
// is removed as a link and never entered. True when the folder itself was removed.
bool removeFolderTreeAt(int dirFd, const char* name);

}  // namespace platform::posix
