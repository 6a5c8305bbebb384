/*
 * Tests findInstallation and removeInstallation against real installs made by QInstall into
 * sandbox places. A full uninstall must clear the program, the shortcuts, the autostart entry and
 * the uninstall entry, along with parent folders the installer made. Files the user added or
 * changed, links placed at recorded names, and the program's data and settings must stay. A
 * missing record, an edited or unusable install location, or an entry for all users seen by an
 * ordinary user must lead to nothing being removed. SilentFeedback records status texts and the
 * last progress step, so tests can check that a run reached kRemovalSteps.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/qinstall.h"
#include "installer/uninstall_entry.h"
#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"
#include "uninstaller/removal.h"

using namespace installer_testing;
using uninstaller::Installation;

namespace {

// Records feedback instead of showing it: every status text in order, and the last progress value.
// Progress starts at -1, so a run that never reports progress is visible.
class SilentFeedback : public uninstaller::RemovalFeedback {
public:
    void setStatus(const QString& text) override { statuses << text; }
    void setProgress(int stepsDone) override { progress = stepsDone; }
    // There is no event loop to serve between steps in a test.
    void pump() override {}
    QStringList statuses;
    int progress = -1;
};

// Installs the test payload from the ":/test-payload/" resource into the fresh sandbox's default
// folder. An empty log means the install reported no problem, which each test relies on before
// uninstalling.
installer::InstallPlaces installInSandbox(const std::string& hint) {
    const installer::InstallPlaces places = sandboxPlaces(testing_support::freshFolder(hint));
    installer::InstallOptions options;
    options.installFolder = places.defaultFolder;
    RecordingFeedback feedback;
    QString log;
    installer::QInstall(places, installer::PayloadSource(":/test-payload/"), {}).install(options, feedback, log);
    EXPECT_EQ(log, "");
    return places;
}

void uninstall(const installer::InstallPlaces& places, SilentFeedback& feedback) {
    // The installation is looked up from its uninstall entry first, as the uninstaller itself
    // does, and then what was found is removed.
    uninstaller::removeInstallation(uninstaller::findInstallation(places), feedback);
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

// The folder the sandbox places hang from: ".../opt/Quenlow/Strandkeep/" -> "...".
QString sandboxOf(const installer::InstallPlaces& places) {
    // defaultFolder ends with a slash, so for "/s/opt/A/B/" this gives "/s/opt/A/B/../../..",
    // which cleanPath reduces to "/s".
    return QDir::cleanPath(places.defaultFolder + "../../..");
}

}  // namespace

TEST(Removal, UninstallAfterInstallLeavesNothingOfTheProgram) {
    const installer::InstallPlaces places = installInSandbox("full");
    SilentFeedback feedback;
    uninstall(places, feedback);
    EXPECT_FALSE(exists(places.defaultFolder));
    // Parent folders that held only the program's files are removed once they are empty.
    EXPECT_FALSE(exists(QDir::cleanPath(places.defaultFolder + "..")));  // the "Quenlow" folder
    EXPECT_FALSE(exists(places.shortcutFolder));
    EXPECT_FALSE(exists(QDir::cleanPath(places.shortcutFolder + "..")));
    EXPECT_FALSE(exists(places.autostartFile));
    EXPECT_FALSE(exists(places.uninstallSettingsFile));
    // Progress must end at the full step count.
    EXPECT_EQ(feedback.progress, uninstaller::kRemovalSteps);
    EXPECT_EQ(feedback.statuses.last(), "Uninstall is complete.");
}

// Things the installer did not make must survive. A note in the install folder keeps that folder,
// and a foreign .desktop file keeps the shortcut folder. An autostart file with other contents at
// the recorded path is not the installed one, so it stays.
TEST(Removal, UsersOwnFilesAndTheirFoldersStay) {
    const installer::InstallPlaces places = installInSandbox("extra");
    testing_support::writeFile((places.defaultFolder + "notes.txt").toStdString(), "mine");
    testing_support::writeFile((places.shortcutFolder + "My Tool.desktop").toStdString(), "mine");
    // An autostart entry of the same name that the user made stays too.
    testing_support::writeFile(places.autostartFile.toStdString(), "[Desktop Entry]\nExec=my-own\n");
    SilentFeedback feedback;
    uninstall(places, feedback);
    EXPECT_TRUE(exists(places.defaultFolder + "notes.txt"));
    EXPECT_FALSE(exists(places.defaultFolder + "Strandkeep"));
    EXPECT_FALSE(exists(places.defaultFolder + "manual.pdf"));
    EXPECT_FALSE(exists(places.defaultFolder + "uninstaller"));
    EXPECT_TRUE(exists(places.shortcutFolder + "My Tool.desktop"));
    EXPECT_FALSE(exists(places.shortcutFolder + "Strandkeep.desktop"));
    EXPECT_FALSE(exists(places.shortcutFolder + "Strandkeep-Manual.desktop"));
    EXPECT_TRUE(exists(places.autostartFile));
}

TEST(Removal, CatalogueRunLogsAndSettingsAreNeverTouched) {
    const installer::InstallPlaces places = installInSandbox("keep-data");
    // The test environment must set both XDG_DATA_HOME and XDG_CONFIG_HOME.
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    // The catalogue database, its run logs and the settings file are laid out where the program
    // keeps them. None of them is in the install record, so each must keep its bytes.
    QDir().mkpath(QString::fromStdString(data + "/Quenlow/Strandkeep/Logs"));
    QDir().mkpath(QString::fromStdString(config + "/Quenlow"));
    testing_support::writeFile(data + "/Quenlow/Strandkeep/Strandkeep.db", "catalogue");
    testing_support::writeFile(data + "/Quenlow/Strandkeep/Logs/1700000001.log", "log");
    testing_support::writeFile(config + "/Quenlow/Strandkeep.ini", "[General]\nOption_ShowToolbar=0\n");
    // An uninstall entry kept beside the application's settings (an installation by an
    // ordinary user) goes; the settings beside it stay.
    installer::InstallPlaces userPlaces = places;
    userPlaces.uninstallSettingsFile = QString::fromStdString(config + "/Quenlow/Uninstall.ini");
    // The record the installer wrote is read back, its folder list is cleared, and it is
    // registered again at an entry path beside the settings file.
    installer::InstallRecord record = installer::readInstallRecord(places.uninstallSettingsFile);
    record.folders.clear();
    QString error;
    ASSERT_TRUE(installer::registerUninstall(userPlaces.uninstallSettingsFile, places.defaultFolder, record, false,
                                             error));
    SilentFeedback feedback;
    uninstall(userPlaces, feedback);
    EXPECT_FALSE(exists(userPlaces.uninstallSettingsFile));
    EXPECT_EQ(testing_support::readFile(data + "/Quenlow/Strandkeep/Strandkeep.db"), "catalogue");
    EXPECT_EQ(testing_support::readFile(data + "/Quenlow/Strandkeep/Logs/1700000001.log"), "log");
    EXPECT_EQ(testing_support::readFile(config + "/Quenlow/Strandkeep.ini"), "[General]\nOption_ShowToolbar=0\n");
}

// After a full uninstall the entry is gone. A second look finds no record and an unusable
// installation. Removing it must still leave a new file written at a recorded name, and progress
// must still run to the end.
TEST(Removal, RunTwiceTheSecondRunFindsNothingAndRemovesNothing) {
    const installer::InstallPlaces places = installInSandbox("twice");
    SilentFeedback first;
    uninstall(places, first);
    // Something new at the old places after the first run must survive the second.
    QDir().mkpath(places.defaultFolder);
    testing_support::writeFile((places.defaultFolder + "Strandkeep").toStdString(), "someone else's");
    const Installation second = uninstaller::findInstallation(places);
    EXPECT_FALSE(second.recorded);
    EXPECT_FALSE(second.usable());
    SilentFeedback feedback;
    uninstaller::removeInstallation(second, feedback);
    EXPECT_TRUE(exists(places.defaultFolder + "Strandkeep"));
    EXPECT_EQ(feedback.progress, uninstaller::kRemovalSteps);
}

TEST(Removal, UnusableInstallLocationRemovesNothingAtAll) {
    // Each location fails in its own way: empty, relative, the root written as "/" or "//", and
    // "/opt/.." which also cleans to the root. For each one, findInstallation must mark the
    // installation unusable, and removal must leave the shortcut, autostart entry and program in
    // place.
    for (const char* location : {"", "relative/Strandkeep/", "/", "//", "/opt/.."}) {
        const installer::InstallPlaces places = installInSandbox("unusable");
        QSettings entry(places.uninstallSettingsFile, QSettings::IniFormat);
        entry.setValue("Uninstall/Strandkeep/InstallLocation", location);
        // sync writes the edited value to disk before findInstallation reads the file.
        entry.sync();
        const Installation installation = uninstaller::findInstallation(places);
        EXPECT_FALSE(installation.usable()) << location;
        SilentFeedback feedback;
        uninstaller::removeInstallation(installation, feedback);
        EXPECT_TRUE(exists(places.shortcutFolder + "Strandkeep.desktop")) << location;
        EXPECT_TRUE(exists(places.autostartFile)) << location;
        EXPECT_TRUE(exists(places.defaultFolder + "Strandkeep")) << location;
    }
}

// The installed manual is replaced by a symbolic link to a file outside the install. Removal must
// not follow or delete the link, must leave the target's bytes alone, and must report the path as
// changed. Unchanged files such as the program still go.
TEST(Removal, ALinkStandingAtAProgramNameIsNotFollowedAndStays) {
    const installer::InstallPlaces places = installInSandbox("link");
    const QString precious = sandboxOf(places) + "/precious.txt";
    testing_support::writeFile(precious.toStdString(), "keep");
    QFile::remove(places.defaultFolder + "manual.pdf");
    ASSERT_TRUE(QFile::link(precious, places.defaultFolder + "manual.pdf"));
    SilentFeedback feedback;
    const QStringList kept = uninstaller::removeInstallation(uninstaller::findInstallation(places), feedback);
    // Not what the installer wrote: it stays, and the user is told.
    EXPECT_TRUE(QFileInfo(places.defaultFolder + "manual.pdf").isSymLink());
    EXPECT_EQ(testing_support::readFile(precious.toStdString()), "keep");
    EXPECT_EQ(kept, QStringList{places.defaultFolder + "manual.pdf: changed since it was installed"});
    EXPECT_FALSE(exists(places.defaultFolder + "Strandkeep"));
}

// Files whose contents differ from what was installed stay and are reported, one line each, in the
// order compared here. Every other recorded file, link and entry goes, and the final status says
// that some files were kept.
TEST(Removal, OnlyRecordedFilesThatStillMatchAreRemoved) {
    const installer::InstallPlaces places = installInSandbox("changed");
    // The user edited a menu entry and replaced the program with a build of their own.
    testing_support::writeFile((places.shortcutFolder + "Strandkeep.desktop").toStdString(), "[Desktop Entry]\nmine\n");
    testing_support::writeFile((places.defaultFolder + "Strandkeep").toStdString(), "program bytez\n");
    SilentFeedback feedback;
    const QStringList kept = uninstaller::removeInstallation(uninstaller::findInstallation(places), feedback);
    EXPECT_EQ(kept, (QStringList{places.defaultFolder + "Strandkeep: changed since it was installed",
                                 places.shortcutFolder + "Strandkeep.desktop: changed since it was installed"}));
    EXPECT_TRUE(exists(places.defaultFolder + "Strandkeep"));
    EXPECT_TRUE(exists(places.shortcutFolder + "Strandkeep.desktop"));
    for (const QString& gone : {places.defaultFolder + "manual.pdf", places.defaultFolder + "uninstaller",
                                places.defaultFolder + "strandkeep-cli", places.shortcutFolder + "Strandkeep-Manual.desktop",
                                places.autostartFile, places.iconFile, places.commandLink})
        EXPECT_FALSE(QFileInfo(gone).exists() || QFileInfo(gone).isSymLink()) << gone.toStdString();
    EXPECT_FALSE(exists(places.uninstallSettingsFile));
    EXPECT_EQ(feedback.statuses.last(), "Uninstall is complete; some files were kept.");
}

// Identical files are copied elsewhere and the entry is edited to point there. The record's files
// are not in that location, so the installation is unusable and its problem says so. Neither set
// of files, nor the shortcut, nor the entry is touched.
TEST(Removal, AnInstallLocationThatDiffersFromTheRecordRemovesNothing) {
    const installer::InstallPlaces places = installInSandbox("moved");
    // Files of the same names somewhere else, where an edited entry now points.
    const QString elsewhere = sandboxOf(places) + "/home/anna/Documents/";
    QDir().mkpath(elsewhere);
    for (const char* name : {"Strandkeep", "manual.pdf", "uninstaller", "strandkeep-cli"})
        ASSERT_TRUE(QFile::copy(places.defaultFolder + name, elsewhere + name));
    {
        QSettings entry(places.uninstallSettingsFile, QSettings::IniFormat);
        entry.setValue("Uninstall/Strandkeep/InstallLocation", elsewhere);
    }
    const Installation installation = uninstaller::findInstallation(places);
    EXPECT_FALSE(installation.usable());
    EXPECT_TRUE(installation.recordProblem().contains("which is not in the install location")) <<
        installation.recordProblem().toStdString();
    SilentFeedback feedback;
    uninstaller::removeInstallation(installation, feedback);
    for (const char* name : {"Strandkeep", "manual.pdf", "uninstaller", "strandkeep-cli"}) {
        EXPECT_TRUE(exists(elsewhere + name)) << name;
        EXPECT_TRUE(exists(places.defaultFolder + name)) << name;
    }
    EXPECT_TRUE(exists(places.shortcutFolder + "Strandkeep.desktop"));
    EXPECT_TRUE(exists(places.uninstallSettingsFile));
}

// With the recorded file list deleted from the entry, nothing is usable and the program stays.
TEST(Removal, AnEntryWithoutARecordRemovesNothing) {
    const installer::InstallPlaces places = installInSandbox("no-record");
    {
        QSettings entry(places.uninstallSettingsFile, QSettings::IniFormat);
        entry.remove("Uninstall/Strandkeep/Files");
    }
    const Installation installation = uninstaller::findInstallation(places);
    EXPECT_FALSE(installation.usable());
    SilentFeedback feedback;
    uninstaller::removeInstallation(installation, feedback);
    EXPECT_TRUE(exists(places.defaultFolder + "Strandkeep"));
}

// Runs a real install and uninstall as an unprivileged user with a fresh home; return codes 1 to 5
// name the step that failed. Afterwards the home must hold only .config, and .config only the
// autostart folder that existed before. So every folder the installer created is removed, and the
// one made beforehand is not.
TEST(Removal, AnOrdinaryUsersUninstallLeavesNoFolderTheInstallerMade) {
    const QString home = QString::fromStdString(testing_support::freshUnprivilegedHome());
    const int result = testing_support::runUnprivileged([&] {
        // The home is switched inside the child before InstallPlaces::forUser is asked for the
        // places.
        testing_support::useHome(QFile::encodeName(home).toStdString());
        // A folder of the user's own that was there before stays.
        if (!QDir().mkpath(home + "/.config/autostart")) return 1;
        const installer::InstallPlaces places = installer::InstallPlaces::forUser(::geteuid());
        installer::InstallOptions options;
        options.installFolder = places.defaultFolder;
        RecordingFeedback install;
        QString log;
        installer::QInstall(places, installer::PayloadSource(":/test-payload/"), {}).install(options, install, log);
        if (!log.isEmpty()) return 2;
        SilentFeedback feedback;
        if (!uninstaller::removeInstallation(uninstaller::findInstallation(places), feedback).isEmpty()) return 3;
        const QStringList left = QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Hidden entries are listed too, so a leftover dot folder would be caught.
        if (left != QStringList{".config"}) return 4;
        if (QDir(home + "/.config").entryList(QDir::AllEntries | QDir::NoDotAndDotDot) != QStringList{"autostart"})
            return 5;
        return 0;
    });
    if (result == -1) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 0);
}

TEST(Removal, AnOrdinaryUserLearnsOfAnInstallationForAllUsers) {
    const installer::InstallPlaces machine = installInSandbox("for-all");
    installer::InstallPlaces user = sandboxPlaces(testing_support::freshFolder("user"));
    user.systemWide = false;
    // The second argument gives the system-wide places to look at. The user's own look finds no
    // record, yet learns that an installation for all users exists, and removal leaves that
    // installation alone.
    const Installation found = uninstaller::findInstallation(user, machine);
    EXPECT_FALSE(found.recorded);
    EXPECT_TRUE(found.installedForAllUsers);
    SilentFeedback feedback;
    uninstaller::removeInstallation(found, feedback);
    EXPECT_TRUE(exists(machine.defaultFolder + "Strandkeep"));
    // Root's own look needs no such hint.
    installer::InstallPlaces otherMachine = sandboxPlaces(testing_support::freshFolder("root"));
    // Unlike user, otherMachine keeps the systemWide value that sandboxPlaces sets, and then
    // findInstallation sets no installedForAllUsers flag.
    EXPECT_FALSE(uninstaller::findInstallation(otherMachine, machine).installedForAllUsers);
}
