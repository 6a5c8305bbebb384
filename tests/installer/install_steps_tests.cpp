#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "installer/qinstall.h"
#include "installer/uninstall_entry.h"
#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"

using namespace installer;
using namespace installer_testing;

namespace {

struct Installation {
    InstallPlaces places;
    InstallOptions options;
    RecordingFeedback feedback;
    QString log = "not set";
    bool instanceRunning = false;
    QStringList eventsAtClose;

    explicit Installation(const std::string& hint) {
        places = sandboxPlaces(testing_support::freshFolder(hint));
        options.installFolder = places.defaultFolder;
    }
    QString folder() const { return options.installFolder; }
    void run() {
        QInstall steps(places, PayloadSource(":/test-payload/"), [this] { return instanceRunning; });
        steps.install(options, feedback, log);
    }
};

QByteArray payload(const char* name) { return fileBytes(QString(":/test-payload/") + name); }

}  // namespace

TEST(InstallSteps, DefaultChoicesWriteFilesEntriesAndUninstallEntryInSixSteps) {
    Installation install("default");
    install.run();
    const QString folder = install.folder();

    EXPECT_EQ(fileBytes(folder + "Strandkeep"), payload("Strandkeep"));
    EXPECT_EQ(fileBytes(folder + "manual.pdf"), payload("helpfile"));
    EXPECT_EQ(fileBytes(folder + "uninstaller"), payload("uninstaller"));
    EXPECT_FALSE(QFileInfo::exists(folder + "AdvancedManualInstall.ini"));
    EXPECT_TRUE(QFileInfo(folder + "Strandkeep").isExecutable());
    EXPECT_TRUE(QFileInfo(folder + "uninstaller").isExecutable());
    EXPECT_FALSE(QFileInfo(folder + "manual.pdf").isExecutable());
    // Nothing but the payloads: no temporary file is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 3);

    const QString links = install.places.shortcutFolder;
    EXPECT_TRUE(fileBytes(links + "Strandkeep.desktop").contains("Exec=\"" + folder.toUtf8() + "Strandkeep\"\n"));
    EXPECT_TRUE(fileBytes(links + "Uninstall.desktop").contains("Exec=\"" + folder.toUtf8() + "uninstaller\"\n"));
    EXPECT_TRUE(fileBytes(links + "Help File.desktop").contains("Exec=\"xdg-open\" \"" + folder.toUtf8() + "manual.pdf\"\n"));
    EXPECT_TRUE(fileBytes(links + "Help File.desktop").contains("Name=Help File\n"));
    EXPECT_TRUE(fileBytes(install.places.autostartFile)
                    .contains("Exec=\"" + folder.toUtf8() + "Strandkeep\" \"--hidden\"\n"));

    QSettings entry(install.places.uninstallSettingsFile, QSettings::IniFormat);
    entry.beginGroup("Uninstall/Strandkeep");
    EXPECT_EQ(entry.value("InstallLocation").toString(), folder);
    EXPECT_EQ(entry.value("DisplayIcon").toString(), folder + "Strandkeep");
    EXPECT_EQ(entry.value("UninstallString").toString(), folder + "uninstaller");
    EXPECT_EQ(entry.value("DisplayName").toString(), "Strandkeep");
    EXPECT_EQ(entry.value("DisplayVersion").toString(), "1.0.0.9");
    EXPECT_EQ(entry.value("Publisher").toString(), "Quenlow LLC");
    EXPECT_EQ(entry.value("NoModify").toInt(), 1);
    EXPECT_EQ(entry.value("NoRepair").toInt(), 1);

    const QStringList expected = {
        "status: Checking to see if another instance of Strandkeep is running. Please wait ...",
        "step",
        "status: Installing Strandkeep", "step", "pump", "step",
        "step",
        "status: Creating shortcut links", "step", "pump",
        "step",
        "status: Installing uninstall capabilities",
        "status: Finalizing install. Please wait...", "fill", "wait 1"};
    EXPECT_EQ(install.feedback.events, expected);
    EXPECT_EQ(install.feedback.steps, 6);
    EXPECT_EQ(install.log, "");
}

TEST(InstallSteps, RunningApplicationIsAskedToCloseAndWaitedForBeforeAnyFileIsWritten) {
    Installation install("running");
    install.instanceRunning = true;
    install.run();
    const QStringList& events = install.feedback.events;
    ASSERT_GE(events.size(), 4);
    EXPECT_EQ(events[1], "step");
    EXPECT_EQ(events[2], "status: Shutting down Strandkeep. Please wait ...");
    EXPECT_EQ(events[3], "wait 5");
    EXPECT_LT(events.indexOf("wait 5"), events.indexOf("status: Installing Strandkeep"));
    EXPECT_EQ(install.feedback.steps, 7);
}

TEST(InstallSteps, WithoutTheApplicationBoxEverythingButTheProgramIsInstalled) {
    Installation install("no-application");
    install.options.installApplication = false;
    install.run();
    const QString folder = install.folder();
    EXPECT_FALSE(QFileInfo::exists(folder + "Strandkeep"));
    EXPECT_TRUE(QFileInfo::exists(folder + "manual.pdf"));
    EXPECT_TRUE(QFileInfo::exists(folder + "uninstaller"));
    EXPECT_TRUE(QFileInfo::exists(install.places.shortcutFolder + "Strandkeep.desktop"));
    EXPECT_TRUE(QFileInfo::exists(install.places.shortcutFolder + "Help File.desktop"));
    EXPECT_EQ(readInstallLocation(install.places.uninstallSettingsFile), folder);
    // No program, so nothing to start at login.
    EXPECT_FALSE(QFileInfo::exists(install.places.autostartFile));
    EXPECT_EQ(install.log, "");
}

TEST(InstallSteps, AdvancedModeWritesTheSettingsSampleAndNothingOutsideTheFolder) {
    Installation install("advanced");
    install.options.advancedManualInstall = true;
    install.options.noShortcuts = true;  // the wizard locks it checked in this mode
    install.run();
    const QString folder = install.folder();
    EXPECT_TRUE(QFileInfo::exists(folder + "Strandkeep"));
    EXPECT_TRUE(QFileInfo::exists(folder + "manual.pdf"));
    EXPECT_EQ(fileBytes(folder + "AdvancedManualInstall.ini"), payload("AdvancedManualInstall"));
    EXPECT_FALSE(QFileInfo::exists(folder + "uninstaller"));
    EXPECT_FALSE(QFileInfo::exists(install.places.shortcutFolder));
    EXPECT_FALSE(QFileInfo::exists(install.places.autostartFile));
    EXPECT_FALSE(QFileInfo::exists(install.places.uninstallSettingsFile));
    EXPECT_EQ(install.log, "");
}

TEST(InstallSteps, SettingsSampleReadsBackAsTheTwoViewOptions) {
    Installation install("sample");
    install.options.advancedManualInstall = true;
    install.options.noShortcuts = true;
    install.run();
    QSettings sample(install.folder() + "AdvancedManualInstall.ini", QSettings::IniFormat);
    EXPECT_EQ(sample.allKeys(), (QStringList{"Option_ShowStatusbar", "Option_ShowToolbar"}));
    EXPECT_EQ(sample.value("Option_ShowToolbar").toInt(), 1);
    EXPECT_EQ(sample.value("Option_ShowStatusbar").toInt(), 1);
    const QByteArray text = fileBytes(install.folder() + "AdvancedManualInstall.ini");
    EXPECT_TRUE(text.startsWith("; WARNING \n"));
    EXPECT_TRUE(text.contains("~/.config/Quenlow/Strandkeep.ini"));
}

TEST(InstallSteps, UnwritableProgramGivesOneErrorBoxAndOneLogLineAndTheRestGoesOn) {
    Installation install("unwritable");
    // Tests run as root, which ignores file modes; a folder standing at the name cannot be
    // replaced by a file.
    ASSERT_TRUE(QDir().mkpath(install.folder() + "Strandkeep/inside"));
    install.run();
    const QString message =
        "Unable to copy \"Strandkeep\"\nMake sure the file is not in use or that you have the necessary permissions.";
    EXPECT_EQ(install.feedback.errors, QStringList{message});
    EXPECT_EQ(install.log, message + "\n");
    EXPECT_TRUE(QFileInfo(install.folder() + "Strandkeep/inside").isDir());
    EXPECT_TRUE(QFileInfo::exists(install.folder() + "manual.pdf"));
    EXPECT_TRUE(QFileInfo::exists(install.folder() + "uninstaller"));
    EXPECT_EQ(install.feedback.events.last(), "wait 1");
    // The temporary file of the failed write is gone too.
    EXPECT_EQ(QDir(install.folder()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(InstallSteps, ExistingProgramIsReplacedWhole) {
    Installation install("replace");
    ASSERT_TRUE(QDir().mkpath(install.folder()));
    testing_support::writeFile((install.folder() + "Strandkeep").toStdString(), std::string(100000, 'x'));
    install.run();
    EXPECT_EQ(fileBytes(install.folder() + "Strandkeep"), payload("Strandkeep"));
    EXPECT_EQ(install.log, "");
}

TEST(InstallSteps, FolderWithoutTrailingSeparatorIsCompletedBeforeAnyFileIsWritten) {
    Installation install("trailing");
    const QString bare = install.places.defaultFolder.chopped(1);
    install.options.installFolder = bare;
    install.run();
    EXPECT_EQ(install.options.installFolder, bare + "/");
    EXPECT_TRUE(QFileInfo::exists(bare + "/Strandkeep"));
    EXPECT_EQ(readInstallLocation(install.places.uninstallSettingsFile), bare + "/");
}

TEST(InstallSteps, UninstallEntryThatCannotBeWrittenIsLogged) {
    Installation install("no-entry");
    // A file stands where the entry's folder would be.
    const QString blocker = QFileInfo(install.places.uninstallSettingsFile).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    testing_support::writeFile(blocker.toStdString(), "not a folder");
    install.run();
    EXPECT_EQ(install.log, "Unable to create Uninstall Menu. Need admin privileges.\n");
    EXPECT_TRUE(install.feedback.errors.isEmpty());
}

TEST(InstallSteps, ShortcutFolderThatCannotBeMadeIsLoggedOnce) {
    Installation install("no-links");
    const QString blocker = QDir::cleanPath(install.places.shortcutFolder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    testing_support::writeFile(blocker.toStdString(), "not a folder");
    install.run();
    EXPECT_EQ(install.log, "Unable to create shortcuts. Need admin privileges.\n");
}

TEST(InstallSteps, MissingPayloadIsReportedLikeAnUnwritableFile) {
    Installation install("missing");
    RecordingFeedback feedback;
    QInstall steps(install.places, PayloadSource(":/no-such-payloads/"), {});
    EXPECT_FALSE(steps.extractResource("manual.pdf", install.folder(), "HelpFile", feedback));
    EXPECT_EQ(feedback.errors, QStringList{unableToCopyMessage("manual.pdf")});
    EXPECT_FALSE(QFileInfo::exists(install.folder() + "manual.pdf"));
}

TEST(InstallSteps, ResourceNamesMatchWithoutRegardToCase) {
    QByteArray bytes;
    EXPECT_TRUE(PayloadSource(":/test-payload/").read("HELPFILE", bytes));
    EXPECT_EQ(bytes, payload("helpfile"));
    EXPECT_FALSE(PayloadSource(":/test-payload/").read("HelpFil", bytes));
}
