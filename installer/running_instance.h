#pragma once

namespace installer {

// Asks a running Strandkeep to close over its single-instance socket and says whether one
// answered. Started as root, it asks every user's running copy, since the program being
// replaced is theirs too.
bool closeRunningInstance();

}  // namespace installer
