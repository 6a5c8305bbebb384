#pragma once

#include <string>

namespace store {

// Makes the data folder the owner's alone before anything in it is opened: the folder and its
// Logs/ exist with mode 0700, and the catalogue (with its journal files), the lock file and
// every run log that some earlier release or a loose umask left readable by others are
// tightened to 0600.
//
// A data folder that someone else could fill is refused, since a catalogue planted there
// would run the planter's scripts as this user: the user data folder, "Quenlow" and the data
// folder itself must each be a folder (links to one are followed) owned by this user and not
// writable by group or others. Returns an empty text when the folder is fit for use, else the
// user's message naming the path and what is wrong with it.
std::string preparePrivateDataFolder();

// The mode every file of ours is created with: read and write for the owner only.
inline constexpr unsigned kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateFolderMode = 0700;

// Gives an existing file of this user's the private mode when it is looser (a link is left as
// it is). False when the file exists, is ours and could not be tightened.
bool tightenPrivateFile(const std::string& path);

}  // namespace store
