#pragma once

#include <string>

namespace platform {

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// No trailing separator. Empty when neither can be found.
std::string userDataFolder();

// The value of an environment variable, and whether it is set.
bool environmentValue(const std::string& name, std::string& value);

}  // namespace platform
