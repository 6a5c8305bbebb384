/*
 * Checks that InstallPlaces::forUser gives fixed system folders for uid 0 whatever HOME and XDG
 * variables the process inherited. For any other uid it builds the places from HOME and the
 * XDG_*_HOME variables. A last test checks that settleRootEnvironment clears the caller's folders
 * and session bus but keeps DISPLAY. Each test changes the environment only through ScopedVariable
 * objects, whose destructors restore the earlier values so no test leaks settings into the next.
 */
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <memory>
#include <vector>

#include "installer/install_places.h"
#include "installer/root_environment.h"

using installer::InstallPlaces;

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    // The old value is copied into a std::string before setenv runs, because the pointer from
    // getenv may not stay valid once the variable changes. A null value unsets the variable
    // instead of setting it empty.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // Restores the exact earlier state: a variable that was absent is unset again rather than left
    // set to an empty string.
    ~ScopedVariable() {
        if (hadOld_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    bool hadOld_ = false;
    // Meaningful only when hadOld_ is true.
    std::string old_;
};

}  // namespace

TEST(InstallPlaces, RootsPlacesAreFixedWhateverTheCallersEnvironment) {
    // What sudo -E or su without "-" hands over from the caller: every variable points into
    // their home.
    struct Case {
        const char* name;
        const char* value;
    };
    // Every value points into a user's home. If forUser(0) read any of them, at least one expected
    // path below would contain a home folder.
    const Case hostile[] = {{"XDG_DATA_DIRS", "/home/anna/share:/usr/share"},
                            {"XDG_CONFIG_DIRS", "/home/anna/xdg:/etc/xdg"},
                            {"XDG_DATA_HOME", "/home/anna/.local/share"},
                            {"XDG_CONFIG_HOME", "/home/anna/.config"},
                            {"HOME", "/home/anna"}};
    // Kept behind unique_ptr so no ScopedVariable is ever copied, since a copy's destructor would
    // restore the variable a second time. All of them are restored when the vector is destroyed at
    // the end of the test.
    std::vector<std::unique_ptr<ScopedVariable>> set;
    for (const Case& variable : hostile) set.push_back(std::make_unique<ScopedVariable>(variable.name, variable.value));
    // uid 0 selects the system-wide places; the test process's real uid is not consulted by this
    // call.
    const InstallPlaces places = InstallPlaces::forUser(0);
    EXPECT_TRUE(places.systemWide);
    EXPECT_EQ(places.defaultFolder, "/opt/Quenlow/Strandkeep/");
    EXPECT_EQ(places.shortcutFolder, "/usr/local/share/applications/Quenlow/Strandkeep/");
    EXPECT_EQ(places.autostartFile, "/etc/xdg/autostart/Strandkeep.desktop");
    EXPECT_EQ(places.uninstallSettingsFile, "/etc/xdg/Quenlow/Uninstall.ini");
    EXPECT_EQ(places.iconFile, "/usr/local/share/icons/hicolor/scalable/apps/strandkeep.svg");
    // Only root gets a command link, and it goes to /usr/local/bin.
    EXPECT_EQ(places.commandLink, "/usr/local/bin/strandkeep-cli");
}

TEST(InstallPlaces, RootWithoutTheVariablesGetsTheDefaults) {
    // One variable unset and the other set to an empty string: both must still give the same
    // system paths as the test above.
    ScopedVariable data("XDG_DATA_DIRS", nullptr);
    ScopedVariable config("XDG_CONFIG_DIRS", "");
    const InstallPlaces places = InstallPlaces::forUser(0);
    EXPECT_EQ(places.shortcutFolder, "/usr/local/share/applications/Quenlow/Strandkeep/");
    EXPECT_EQ(places.autostartFile, "/etc/xdg/autostart/Strandkeep.desktop");
    EXPECT_EQ(places.uninstallSettingsFile, "/etc/xdg/Quenlow/Uninstall.ini");
}

// Any uid other than 0 gets per-user places.
TEST(InstallPlaces, OrdinaryUserGetsTheirOwnPlaces) {
    ScopedVariable home("HOME", "/home/anna");
    ScopedVariable data("XDG_DATA_HOME", "/home/anna/data");
    // The trailing separator must not double up: ".../conf/" plus "autostart" gives
    // ".../conf/autostart/...", as the expectations below show.
    ScopedVariable config("XDG_CONFIG_HOME", "/home/anna/conf/");
    const InstallPlaces places = InstallPlaces::forUser(1000);
    EXPECT_FALSE(places.systemWide);
    // The install folder is built from HOME plus .local/opt, not from XDG_DATA_HOME.
    EXPECT_EQ(places.defaultFolder, "/home/anna/.local/opt/Quenlow/Strandkeep/");
    EXPECT_EQ(places.shortcutFolder, "/home/anna/data/applications/Quenlow/Strandkeep/");
    EXPECT_EQ(places.autostartFile, "/home/anna/conf/autostart/Strandkeep.desktop");
    EXPECT_EQ(places.uninstallSettingsFile, "/home/anna/conf/Quenlow/Uninstall.ini");
    EXPECT_EQ(places.iconFile, "/home/anna/data/icons/hicolor/scalable/apps/strandkeep.svg");
    // A user's command stays beside the program; only root puts one on everybody's PATH.
    EXPECT_EQ(places.commandLink, "");
}

// An unset XDG_DATA_HOME falls back to HOME/.local/share. A relative XDG_CONFIG_HOME ("relative")
// is ignored and HOME/.config is used.
TEST(InstallPlaces, OrdinaryUserWithoutXdgVariablesFallsBackBelowHome) {
    ScopedVariable home("HOME", "/home/bo");
    ScopedVariable data("XDG_DATA_HOME", nullptr);
    ScopedVariable config("XDG_CONFIG_HOME", "relative");
    const InstallPlaces places = InstallPlaces::forUser(1000);
    EXPECT_EQ(places.shortcutFolder, "/home/bo/.local/share/applications/Quenlow/Strandkeep/");
    EXPECT_EQ(places.autostartFile, "/home/bo/.config/autostart/Strandkeep.desktop");
    EXPECT_EQ(places.uninstallSettingsFile, "/home/bo/.config/Quenlow/Uninstall.ini");
}

TEST(RootEnvironment, RootDropsTheCallersFoldersAndSessionBus) {
    // Runs only as root, since the expectations below hold for a root process.
    if (::geteuid() != 0) GTEST_SKIP() << "root only";
    const char* names[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS",
                           "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR", "TMPDIR", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"};
    std::vector<std::unique_ptr<ScopedVariable>> set;
    // Each variable is set to a home path, so any that survives unchanged shows up in a check
    // below.
    for (const char* name : names) set.push_back(std::make_unique<ScopedVariable>(name, "/home/anna/x"));
    // This changes the real process environment; the ScopedVariables put it back when the test
    // ends.
    installer::settleRootEnvironment();
    const passwd* root = ::getpwuid(0);
    // HOME must come from root's passwd entry, with /root only when getpwuid finds no entry.
    EXPECT_EQ(qEnvironmentVariable("HOME"), QString::fromLocal8Bit(root ? root->pw_dir : "/root"));
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                             "XDG_RUNTIME_DIR", "TMPDIR"})
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;
    // The session bus address is replaced with "disabled:" rather than removed.
    EXPECT_EQ(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
    EXPECT_EQ(qEnvironmentVariable("DISPLAY"), "/home/anna/x");  // the window still needs it
}
