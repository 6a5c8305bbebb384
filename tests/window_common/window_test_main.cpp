/*
 * Runs the window test classes registered through STRANDKEEP_WINDOW_TEST in a sandbox on Qt's
 * offscreen platform. It runs every class in name order, or only the one named by the first
 * argument. It returns 0 on success, 1 on any failure, and 2 when the sandbox cannot be made or
 * the named class does not exist.
 */
#include <QApplication>
#include <QTest>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/window_common/window_test.h"
#include "ui/message_box.h"

namespace window_testing {

namespace {
// A function-local map is built on first use, so Registration objects in other files can add to it
// during static initialisation in any order.
std::map<std::string, Factory>& registry() {
    static std::map<std::string, Factory> classes;
    return classes;
}
}  // namespace

Registration::Registration(const char* name, Factory factory) { registry().emplace(name, std::move(factory)); }

}  // namespace window_testing

int main(int argc, char** argv) {
    if (!testing_support::makeSandbox("strandkeep-window-test")) return 2;
    // Never a real display, and never the user's own session bus or desktop settings.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");

    std::vector<char*> args(argv, argv + argc);
    std::string only;
    // A first argument that does not start with '-' is a class name; it is removed so that
    // QApplication and QTest see only their own options.
    if (args.size() > 1 && args[1][0] != '-') {
        only = args[1];
        args.erase(args.begin() + 1);
    }
    // QApplication keeps a reference to this count, so it must outlive app.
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
    testing_support::removeSandbox();
    if (!found) {
        fprintf(stderr, "no test class named %s\n", only.c_str());
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
