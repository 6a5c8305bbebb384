#include <QApplication>
#include <QTest>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/message_box.h"

namespace testing_support {

namespace {
std::string root;
}

const std::string& sandboxRoot() { return root; }

}  // namespace testing_support

namespace window_testing {

namespace {
std::map<std::string, Factory>& registry() {
    static std::map<std::string, Factory> classes;
    return classes;
}
}  // namespace

Registration::Registration(const char* name, Factory factory) { registry().emplace(name, std::move(factory)); }

}  // namespace window_testing

namespace {

bool makeSandbox() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/strandkeep-window-test-XXXXXX";
    if (!mkdtemp(pattern.data())) return false;
    chmod(pattern.c_str(), 0755);
    testing_support::root = pattern;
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

}  // namespace

int main(int argc, char** argv) {
    if (!makeSandbox()) return 2;
    // Never a real display, and never the user's own session bus or desktop settings.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");

    std::vector<char*> args(argv, argv + argc);
    std::string only;
    if (args.size() > 1 && args[1][0] != '-') {
        only = args[1];
        args.erase(args.begin() + 1);
    }
    int qtArgc = static_cast<int>(args.size());
    QApplication app(qtArgc, args.data());
    ui::MessageBoxSeam::setAnswering(true);

    int failures = 0;
    bool found = false;
    for (auto& [name, factory] : window_testing::registry()) {
        if (!only.empty() && name != only) continue;
        found = true;
        std::unique_ptr<QObject> test = factory();
        ui::MessageBoxSeam::clear();
        failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    platform::removeFolderTree(testing_support::root);
    if (!found) {
        fprintf(stderr, "no test class named %s\n", only.c_str());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
