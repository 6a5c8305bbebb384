/*
 * Runs QInstall::install against sandboxed places and the test payload resources. It then checks
 * the files, desktop entries, uninstall entry, feedback events and log that the install leaves
 * behind. Installation bundles the places under a fresh folder, the options, a RecordingFeedback
 * and the log. Its run() builds a QInstall whose closed-copies callback reports instanceRunning.
 * Tests change options or plant obstacles before run() and inspect the results afterwards. Later
 * tests cover resource lookup, the exact tree written for root and for an unprivileged user, and
 * restarting a copy that was closed for the install.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QSettings>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/safe_files.h"

#include "installer/qinstall.h"
#include "installer/uninstall_entry.h"
#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"

using namespace installer;
using namespace installer_testing;

namespace {

// One install into its own sandbox; the fields are public so each test can adjust them before
// run().
struct Installation {
    InstallPlaces places;
    InstallOptions options;
    RecordingFeedback feedback;
    // Starts as "not set", so a test that expects "" proves install() assigned the log.
    QString log = "not set";
    bool instanceRunning = false;
    QStringList eventsAtClose;

    // The install folder starts as places.defaultFolder, which ends in a separator; every test
    // below appends file names to it directly.
    explicit Installation(const std::string& hint) {
        places = sandboxPlaces(testing_support::freshFolder(hint));
        options.installFolder = places.defaultFolder;
    }
    QString folder() const { return options.installFolder; }
    void run() {
        // The callback reports instanceRunning as the first field and zero copies of other users.
        QInstall steps(places, PayloadSource(":/test-payload/"),
                       [this] { return ClosedCopies{instanceRunning, 0}; });
        // options is passed by reference, so install() can change it; the trailing-separator test
        // relies on this.
        steps.install(options, feedback, log);
    }
};

// Reads the expected bytes straight from the same resource folder the installer copies from.
QByteArray payload(const char* name) { return fileBytes(QString(":/test-payload/") + name); }

}  // namespace

TEST(InstallSteps, DefaultChoicesWriteFilesEntriesAndUninstallEntryInSixSteps) {
    Installation install("default");
    install.run();
    const QString folder = install.folder();

    // The payload names differ from the installed names: "helpfile" becomes manual.pdf.
    EXPECT_EQ(fileBytes(folder + "Strandkeep"), payload("Strandkeep"));
    EXPECT_EQ(fileBytes(folder + "manual.pdf"), payload("helpfile"));
    EXPECT_EQ(fileBytes(folder + "uninstaller"), payload("uninstaller"));
    EXPECT_FALSE(QFileInfo::exists(folder + "AdvancedManualInstall.ini"));
    EXPECT_TRUE(QFileInfo(folder + "Strandkeep").isExecutable());
    EXPECT_TRUE(QFileInfo(folder + "uninstaller").isExecutable());
    EXPECT_FALSE(QFileInfo(folder + "manual.pdf").isExecutable());
    EXPECT_EQ(fileBytes(folder + "strandkeep-cli"), payload("strandkeep-cli"));
    EXPECT_TRUE(QFileInfo(folder + "strandkeep-cli").isExecutable());
    // Nothing but the payloads: no temporary file is left beside them.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_EQ(fileBytes(install.places.iconFile), payload("Icon"));
    // The command link is a symbolic link to the tool in the install folder, not a copy.
    EXPECT_EQ(QFileInfo(install.places.commandLink).symLinkTarget(), folder + "strandkeep-cli");

    const QString links = install.places.shortcutFolder;
    EXPECT_EQ(QDir(links).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Strandkeep-Manual.desktop", "Strandkeep-Uninstall.desktop", "Strandkeep.desktop"}));
    // Exec paths are quoted. The manual is opened through xdg-open with the path as a separate
    // quoted argument.
    EXPECT_TRUE(fileBytes(links + "Strandkeep.desktop").contains("Exec=\"" + folder.toUtf8() + "Strandkeep\"\n"));
    EXPECT_TRUE(fileBytes(links + "Strandkeep-Uninstall.desktop").contains("Exec=\"" + folder.toUtf8() + "uninstaller\"\n"));
    EXPECT_TRUE(fileBytes(links + "Strandkeep-Manual.desktop").contains("Exec=\"xdg-open\" \"" + folder.toUtf8() + "manual.pdf\"\n"));
    // Each entry carries the product's name and its icon.
    for (const auto& [file, name] : {std::pair{"Strandkeep.desktop", "Strandkeep"},
                                     std::pair{"Strandkeep-Uninstall.desktop", "Strandkeep Uninstall"},
                                     std::pair{"Strandkeep-Manual.desktop", "Strandkeep Manual"}}) {
        EXPECT_TRUE(fileBytes(links + file).contains(QByteArray("\nName=") + name + "\n")) << file;
        EXPECT_TRUE(fileBytes(links + file).contains("\nIcon=strandkeep\n")) << file;
    }
    // The autostart entry starts the program with "--hidden" as its only argument.
    EXPECT_TRUE(fileBytes(install.places.autostartFile)
                    .contains("Exec=\"" + folder.toUtf8() + "Strandkeep\" \"--hidden\"\n"));

    // The uninstall entry is an INI file whose group is named after the product under "Uninstall".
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

    // Counting the "step" entries gives 1 + 3 + 1 + 1 = 6, which matches feedback.steps below. A
    // "pump" follows the second and fourth status lines.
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

// With instanceRunning true, the install gains one extra step and waits before the "Installing"
// status.
TEST(InstallSteps, RunningApplicationIsAskedToCloseAndWaitedForBeforeAnyFileIsWritten) {
    Installation install("running");
    install.instanceRunning = true;
    install.run();
    const QStringList& events = install.feedback.events;
    ASSERT_GE(events.size(), 4);
    // Event 0 is the "Checking" status, so the shutdown status and its wait come right after the
    // first step.
    EXPECT_EQ(events[1], "step");
    EXPECT_EQ(events[2], "status: Shutting down Strandkeep. Please wait ...");
    EXPECT_EQ(events[3], "wait 5");
    // Compared by position, so the wait must come before any file is written.
    EXPECT_LT(events.indexOf("wait 5"), events.indexOf("status: Installing Strandkeep"));
    // One more than the six of a default install: the shutdown adds a step.
    EXPECT_EQ(install.feedback.steps, 7);
}

TEST(InstallSteps, WithoutTheApplicationBoxEverythingButTheProgramIsInstalled) {
    Installation install("no-application");
    // Only the program is skipped; the manual, the uninstaller, the shortcuts and the uninstall
    // entry are still written.
    install.options.installApplication = false;
    install.run();
    const QString folder = install.folder();
    EXPECT_FALSE(QFileInfo::exists(folder + "Strandkeep"));
    EXPECT_TRUE(QFileInfo::exists(folder + "manual.pdf"));
    EXPECT_TRUE(QFileInfo::exists(folder + "uninstaller"));
    EXPECT_TRUE(QFileInfo::exists(install.places.shortcutFolder + "Strandkeep.desktop"));
    EXPECT_TRUE(QFileInfo::exists(install.places.shortcutFolder + "Strandkeep-Manual.desktop"));
    EXPECT_EQ(readInstallLocation(install.places.uninstallSettingsFile), folder);
    // No program, so nothing to start at login.
    EXPECT_FALSE(QFileInfo::exists(install.places.autostartFile));
    EXPECT_EQ(install.log, "");
}

TEST(InstallSteps, AdvancedModeWritesTheSettingsSampleAndNothingOutsideTheFolder) {
    Installation install("advanced");
    install.options.advancedManualInstall = true;
    // Advanced mode is run together with noShortcuts, as its comment says the wizard enforces.
    install.options.noShortcuts = true;  // the wizard locks it checked in this mode
    install.run();
    const QString folder = install.folder();
    EXPECT_TRUE(QFileInfo::exists(folder + "Strandkeep"));
    EXPECT_TRUE(QFileInfo::exists(folder + "manual.pdf"));
    EXPECT_EQ(fileBytes(folder + "AdvancedManualInstall.ini"), payload("AdvancedManualInstall"));
    // Advanced mode leaves out the uninstaller and everything outside the install folder:
    // shortcuts, autostart and the uninstall entry.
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
    // Exactly two keys, so the warning text at the top of the sample adds no key.
    EXPECT_EQ(sample.allKeys(), (QStringList{"Option_ShowStatusbar", "Option_ShowToolbar"}));
    EXPECT_EQ(sample.value("Option_ShowToolbar").toInt(), 1);
    EXPECT_EQ(sample.value("Option_ShowStatusbar").toInt(), 1);
    const QByteArray text = fileBytes(install.folder() + "AdvancedManualInstall.ini");
    // The sample opens with a comment line, which QSettings skips when it reads the file.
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
    // The box and the log add the system's reason, naming the file.
    const QString reason = "Unable to write " + install.folder() + "Strandkeep: Is a directory";
    // The error box joins the message and the system's reason with a blank line; the log puts each
    // on its own line.
    EXPECT_EQ(install.feedback.errors, QStringList{message + "\n\n" + reason});
    EXPECT_EQ(install.log, message + "\n" + reason + "\n");
    // The blocking folder and its content are left untouched.
    EXPECT_TRUE(QFileInfo(install.folder() + "Strandkeep/inside").isDir());
    EXPECT_TRUE(QFileInfo::exists(install.folder() + "manual.pdf"));
    EXPECT_TRUE(QFileInfo::exists(install.folder() + "uninstaller"));
    // The failure stops only that file: the install still reaches its final wait.
    EXPECT_EQ(install.feedback.events.last(), "wait 1");
    // The temporary file of the failed write is gone too.
    EXPECT_EQ(QDir(install.folder()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(InstallSteps, ExistingProgramIsReplacedWhole) {
    Installation install("replace");
    ASSERT_TRUE(QDir().mkpath(install.folder()));
    // The old file is 100000 bytes. Exact equality afterwards shows that no tail of the old
    // content survives.
    testing_support::writeFile((install.folder() + "Strandkeep").toStdString(), std::string(100000, 'x'));
    install.run();
    EXPECT_EQ(fileBytes(install.folder() + "Strandkeep"), payload("Strandkeep"));
    EXPECT_EQ(install.log, "");
}

TEST(InstallSteps, FolderWithoutTrailingSeparatorIsCompletedBeforeAnyFileIsWritten) {
    Installation install("trailing");
    // chopped(1) drops the trailing separator of the default folder.
    const QString bare = install.places.defaultFolder.chopped(1);
    install.options.installFolder = bare;
    install.run();
    // install() writes the completed folder back into options.
    EXPECT_EQ(install.options.installFolder, bare + "/");
    EXPECT_TRUE(QFileInfo::exists(bare + "/Strandkeep"));
    // The uninstall entry records the completed folder, separator included.
    EXPECT_EQ(readInstallLocation(install.places.uninstallSettingsFile), bare + "/");
}

TEST(InstallSteps, UninstallEntryThatCannotBeWrittenIsLogged) {
    Installation install("no-entry");
    // A file stands where the entry's folder would be.
    const QString blocker = QFileInfo(install.places.uninstallSettingsFile).absolutePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    testing_support::writeFile(blocker.toStdString(), "not a folder");
    install.run();
    EXPECT_TRUE(install.log.startsWith("Unable to create Uninstall Menu. Need admin privileges.\n" "Unable to open the folder " +
                                       blocker + ": it is a link or not a folder"))
        << install.log.toStdString();
    // Exactly two lines are logged, the heading and the reason, and no error box is shown.
    EXPECT_EQ(install.log.count(u'\n'), 2);
    EXPECT_TRUE(install.feedback.errors.isEmpty());
}

TEST(InstallSteps, ShortcutFolderThatCannotBeMadeIsLoggedOnce) {
    Installation install("no-links");
    // cleanPath drops the trailing separator so the blocker takes the folder's own name.
    const QString blocker = QDir::cleanPath(install.places.shortcutFolder);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
    testing_support::writeFile(blocker.toStdString(), "not a folder");
    install.run();
    // Several entries go into this folder, yet the exact log holds a single heading and reason.
    EXPECT_EQ(install.log, "Unable to create shortcuts. Need admin privileges.\nUnable to open the folder " + blocker +
                               ": it is a link or not a folder\n");
}

TEST(InstallSteps, MissingPayloadIsReportedLikeAnUnwritableFile) {
    Installation install("missing");
    RecordingFeedback feedback;
    // The payload folder does not exist, and no closed-copies callback is given.
    QInstall steps(install.places, PayloadSource(":/no-such-payloads/"), {});
    EXPECT_FALSE(steps.extractResource("manual.pdf", install.folder(), "HelpFile", feedback));
    // A missing resource gets the same message as an unwritable file, followed by the resource key
    // the installer looked for.
    EXPECT_EQ(feedback.errors, QStringList{unableToCopyMessage("manual.pdf") + "\n\nThe installer carries no \"HelpFile\"."});
    EXPECT_FALSE(QFileInfo::exists(install.folder() + "manual.pdf"));
}

TEST(InstallSteps, ResourceNamesMatchWithoutRegardToCase) {
    QByteArray bytes;
    // The lookup ignores case, but a name that is only a prefix does not match.
    EXPECT_TRUE(PayloadSource(":/test-payload/").read("HELPFILE", bytes));
    EXPECT_EQ(bytes, payload("helpfile"));
    EXPECT_FALSE(PayloadSource(":/test-payload/").read("HelpFil", bytes));
}

namespace {

// Every file, link and folder below root, as "path" relative to it, links with " -> target".
QStringList treeOf(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // root has no trailing separator here, so each line keeps its leading "/".
        QString line = path.mid(root.size());
        // symLinkTarget gives an absolute path. Cutting root's length only makes sense for targets
        // inside root, as every link in these tests is.
        if (info.isSymLink()) line += " -> " + info.symLinkTarget().mid(root.size());
        else if (info.isDir()) line += "/";
        found << line;
    }
    found.sort();
    return found;
}

}  // namespace

TEST(InstallSteps, AnInstallationForAllUsersWritesExactlyTheseFiles) {
    Installation install("file-list");
    // defaultFolder ends in opt/<vendor>/<product>/, so three ".." steps lead back to the sandbox
    // root that holds bin, opt, share and xdg.
    const QString root = QDir::cleanPath(install.places.defaultFolder + "../../..");
    install.run();
    EXPECT_EQ(install.log, "");
    const QStringList expected = {
        "/bin/", "/bin/strandkeep-cli -> /opt/Quenlow/Strandkeep/strandkeep-cli",
        "/opt/", "/opt/Quenlow/", "/opt/Quenlow/Strandkeep/",
        "/opt/Quenlow/Strandkeep/Strandkeep", "/opt/Quenlow/Strandkeep/manual.pdf",
        "/opt/Quenlow/Strandkeep/strandkeep-cli", "/opt/Quenlow/Strandkeep/uninstaller",
        "/share/", "/share/applications/", "/share/applications/Quenlow/", "/share/applications/Quenlow/Strandkeep/",
        "/share/applications/Quenlow/Strandkeep/Strandkeep-Manual.desktop",
        "/share/applications/Quenlow/Strandkeep/Strandkeep-Uninstall.desktop",
        "/share/applications/Quenlow/Strandkeep/Strandkeep.desktop",
        "/share/icons/", "/share/icons/hicolor/", "/share/icons/hicolor/scalable/", "/share/icons/hicolor/scalable/apps/",
        "/share/icons/hicolor/scalable/apps/strandkeep.svg",
        "/xdg/", "/xdg/Quenlow/", "/xdg/Quenlow/Uninstall.ini", "/xdg/autostart/", "/xdg/autostart/Strandkeep.desktop"};
    EXPECT_EQ(treeOf(root), expected);
    // Everything the uninstaller may remove is in the record, with its size and hash.
    const InstallRecord record = readInstallRecord(install.places.uninstallSettingsFile);
    // 10 files: four in the install folder, three desktop entries, the icon, the autostart entry
    // and the command link. The uninstall entry itself is not counted.
    EXPECT_EQ(record.files.size(), 10);
    for (const RecordedFile& file : record.files) {
        // A link has no content of its own to hash.
        if (file.isLink()) continue;
        EXPECT_EQ(file.sha256, sha256Hex(fileBytes(file.path))) << file.path.toStdString();
        EXPECT_EQ(file.size, QFileInfo(file.path).size()) << file.path.toStdString();
    }
    // 15 matches every folder in the expected tree, bin through xdg/autostart.
    EXPECT_EQ(record.folders.size(), 15);
    // Others may read and run the program files, nobody else may change them.
    for (const char* name : {"Strandkeep", "strandkeep-cli", "uninstaller"})
        EXPECT_EQ(QFileInfo(install.folder() + name).permissions() & 0x0777, 0x0755) << name;
}

TEST(InstallSteps, AnOrdinaryUsersInstallationStaysInTheirHome) {
    // The install runs in a child process as an unprivileged user, with this folder as its home.
    const QString home = QString::fromStdString(testing_support::freshUnprivilegedHome());
    // The child's checks are returned as its exit code: 0 all well, else the failing check.
    const int result = testing_support::runUnprivileged([&] {
        testing_support::useHome(QFile::encodeName(home).toStdString());
        const InstallPlaces places = InstallPlaces::forUser(::geteuid());
        InstallOptions options;
        options.installFolder = places.defaultFolder;
        RecordingFeedback feedback;
        QString log;
        QInstall(places, PayloadSource(":/test-payload/"), {}).install(options, feedback, log);
        if (!log.isEmpty()) return 1;
        const QStringList expected = {
            "/.config/", "/.config/Quenlow/", "/.config/Quenlow/Uninstall.ini", "/.config/autostart/",
            "/.config/autostart/Strandkeep.desktop",
            "/.local/", "/.local/opt/", "/.local/opt/Quenlow/", "/.local/opt/Quenlow/Strandkeep/",
            "/.local/opt/Quenlow/Strandkeep/Strandkeep", "/.local/opt/Quenlow/Strandkeep/manual.pdf",
            "/.local/opt/Quenlow/Strandkeep/strandkeep-cli", "/.local/opt/Quenlow/Strandkeep/uninstaller",
            "/.local/share/", "/.local/share/applications/", "/.local/share/applications/Quenlow/",
            "/.local/share/applications/Quenlow/Strandkeep/",
            "/.local/share/applications/Quenlow/Strandkeep/Strandkeep-Manual.desktop",
            "/.local/share/applications/Quenlow/Strandkeep/Strandkeep-Uninstall.desktop",
            "/.local/share/applications/Quenlow/Strandkeep/Strandkeep.desktop",
            "/.local/share/icons/", "/.local/share/icons/hicolor/", "/.local/share/icons/hicolor/scalable/",
            "/.local/share/icons/hicolor/scalable/apps/", "/.local/share/icons/hicolor/scalable/apps/strandkeep.svg"};
        if (treeOf(home) != expected) {
            // Only the exit code reaches the parent, so the actual tree is printed to stderr for
            // diagnosis.
            for (const QString& line : treeOf(home)) std::fprintf(stderr, "%s\n", qPrintable(line));
            return 2;
        }
        // The uninstall entry is the user's alone.
        if ((QFileInfo(places.uninstallSettingsFile).permissions() & 0x0077) != 0) return 3;
        return 0;
    });
    if (result == -1) GTEST_SKIP() << "no unprivileged user";
    EXPECT_EQ(result, 0);
}

TEST(InstallSteps, TheClosedCopyOfThisUserIsStartedAgainAndOthersAreLeftToTheirLogin) {
    struct Case {
        ClosedCopies closed;
        bool installApplication;
        bool startWorks;
        QStringList expectedStarts;
        bool restarted;
        const char* log;
    };
    const QString program = "PROGRAM";
    // Restarts happen only when this user's copy was closed and the program was written. Other
    // users' count only passes through to closedCopies(). When a start fails, the log gets one
    // line and restarted() stays false.
    const Case cases[] = {
        {{true, 0}, true, true, {program}, true, ""},
        {{true, 2}, true, true, {program}, true, ""},
        {{false, 2}, true, true, {}, false, ""},
        {{false, 0}, true, true, {}, false, ""},
        {{true, 0}, false, true, {}, false, ""},   // no program written: nothing to start
        {{true, 0}, true, false, {program}, false, "Unable to start Strandkeep again: PROGRAM\n"},
    };
    for (const Case& c : cases) {
        Installation install("restart");
        install.options.installApplication = c.installApplication;
        QStringList starts;
        QInstall steps(install.places, PayloadSource(":/test-payload/"), [&] { return c.closed; },
                       [&](const QString& started) {
                           // Started only once the new program is in place.
                           EXPECT_EQ(fileBytes(started), payload("Strandkeep"));
                           starts << started;
                           return c.startWorks;
                       });
        steps.install(install.options, install.feedback, install.log);
        // The folder path is replaced by "PROGRAM" so the table can state starts and logs without
        // knowing the sandbox.
        starts.replaceInStrings(install.folder() + "Strandkeep", program);
        EXPECT_EQ(starts, c.expectedStarts);
        EXPECT_EQ(steps.restarted(), c.restarted);
        EXPECT_EQ(steps.closedCopies().otherUsers, c.closed.otherUsers);
        EXPECT_EQ(install.log.replace(install.folder() + "Strandkeep", program), c.log);
    }
}
