/*
 * Finds the user's data folder from the environment, and looks up the home folder in the password
 * database when HOME is unset or empty.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/special_folders.h"

namespace platform {

bool environmentValue(const std::string& name, std::string& value) {
    const char* v = std::getenv(name.c_str());
    if (!v) return false;
    value = v;
    return true;
}

std::string userDataFolder() {
    std::string value;
    if (environmentValue("XDG_DATA_HOME", value) && !value.empty() && value.front() == '/') return value;
    std::string home;
    if (!environmentValue("HOME", home) || home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return {};
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home + "/.local/share";
}

}  // namespace platform
