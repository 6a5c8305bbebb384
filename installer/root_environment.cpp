#include "installer/root_environment.h"

#include <cstdlib>
#include <initializer_list>
#include <pwd.h>
#include <unistd.h>

namespace installer {

void settleRootEnvironment() {
    if (::geteuid() != 0) return;
    const passwd* root = ::getpwuid(0);
    ::setenv("HOME", root && root->pw_dir && root->pw_dir[0] == '/' ? root->pw_dir : "/root", 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DATA_DIRS",
                             "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "TMPDIR"})
        ::unsetenv(name);
    // No session bus: the caller's would refuse root anyway, and looking for one starts a bus
    // with files in HOME.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace installer
