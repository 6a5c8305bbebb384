#pragma once

#include <string>

namespace store {

// The folder that holds the catalogue, the run logs and the lock file, with a trailing
// separator: <user data folder>/Quenlow/Strandkeep/. Empty when no user folder is known.
std::string strandkeepDataFolder();

// <data folder>Strandkeep.db
std::string cataloguePath();

// <data folder>Logs/
std::string runLogFolder();

}  // namespace store
