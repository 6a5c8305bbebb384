/*
 * Makes a private temporary folder for the test process, points HOME, the XDG folders and TMPDIR
 * into subfolders of it, and records its path so sandboxRoot can hand it out and removeSandbox can
 * delete the whole tree.
 */
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"
#include "tests/common/test_support.h"

namespace testing_support {

namespace {
std::string root;
}

const std::string& sandboxRoot() { return root; }

bool makeSandbox(const std::string& prefix) {
    // TMPDIR is read before the loop below overwrites it; an unset or empty value falls back to
    // /tmp.
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    // mkdtemp makes the folder 0700; opening it to 0755 lets a process running as another user get
    // inside.
    chmod(pattern.c_str(), 0755);
    root = pattern;
    const char* folders[][2] = {{"HOME", "/home"},         {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"},
                                {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"}, {"XDG_RUNTIME_DIR", "/runtime"},
                                {"TMPDIR", "/tmp"}};
    for (auto& folder : folders) {
        const std::string path = pattern + folder[1];
        mkdir(path.c_str(), 0700);
        setenv(folder[0], path.c_str(), 1);
    }
    setenv("XDG_CONFIG_DIRS", (pattern + "/etc-xdg").c_str(), 1);
    setenv("XDG_DATA_DIRS", (pattern + "/usr-share").c_str(), 1);
    return true;
}

void removeSandbox() {
    if (!root.empty()) platform::removeFolderTree(root);
}

}  // namespace testing_support
