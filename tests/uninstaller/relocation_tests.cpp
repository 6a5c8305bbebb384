/*
 * Tests how the uninstaller moves itself out of the installation before it runs.
 * copyToPrivateFolder copies the program into a new folder that only the owner can use, under a
 * chosen temporary base. isRelocatedCopy tells that copy from the original, and removeOwnCopy
 * deletes the copy and its folder. temporaryBase picks the base: the caller's TMPDIR for an
 * ordinary user, /tmp for root. The last test starts the built uninstaller from an install folder
 * and checks that it hands over to such a copy and exits, leaving the copy running.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <signal.h>
#include <sys/stat.h>
#include <vector>

#include "tests/common/test_support.h"
#include "tests/installer/install_fixture.h"
#include "uninstaller/relocation.h"

using namespace uninstaller;

// Two calls with the same original must give two different paths, so each call makes a folder of
// its own. The file inside keeps a fixed name, stays executable and matches the original byte for
// byte.
TEST(Relocation, CopyGoesToAFreshPrivateFolderUnderTmpdir) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "#!/bin/sh\nexit 0\n");
    QString error;
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    const QString first = copyToPrivateFolder(original, error, tmpdir);
    const QString second = copyToPrivateFolder(original, error, tmpdir);
    ASSERT_FALSE(first.isEmpty()) << error.toStdString();
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).fileName(), "uninstaller_1234_");
    EXPECT_TRUE(first.startsWith(qEnvironmentVariable("TMPDIR") + "/strandkeep-uninstall-"));
    EXPECT_EQ(installer_testing::fileBytes(first), installer_testing::fileBytes(original));
    EXPECT_TRUE(QFileInfo(first).isExecutable());
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(first).absolutePath()).constData(), &folder), 0);
    // Only the permission bits are compared: 0700 gives the owner read, write and search, and
    // group and others nothing.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // isRelocatedCopy must accept the copy and reject the original at its ordinary path.
    EXPECT_TRUE(isRelocatedCopy(first));
    EXPECT_FALSE(isRelocatedCopy(original));
}

// Both the file and the private folder made for it must be gone afterwards, so nothing is left
// under the base.
TEST(Relocation, CopyRemovesItsFileAndFolderAtTheEnd) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "program");
    QString error;
    const QString copy = copyToPrivateFolder(original, error, qEnvironmentVariable("TMPDIR"));
    ASSERT_FALSE(copy.isEmpty());
    removeOwnCopy(copy);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
    // The original is never the one removed.
    removeOwnCopy(original);
    EXPECT_TRUE(QFileInfo::exists(original));
}

TEST(Relocation, UnusableTemporaryFolderIsReported) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "program");
    QString error;
    // The original program file is passed as the base: the path exists but is not a folder, so the
    // call returns an empty path and fills error.
    EXPECT_TRUE(copyToPrivateFolder(original, error, original).isEmpty());  // a file, not a folder
    EXPECT_TRUE(error.startsWith("Unable to use the temporary folder " + original)) << error.toStdString();
}

// A base that everyone may write to without the sticky bit lets any user rename entries in it, so
// the copy is refused. With the sticky bit added, the same base is accepted.
TEST(Relocation, ATemporaryFolderOthersCanRenameInIsRefused) {
    const QString original = QString::fromStdString(testing_support::freshFolder("relocate")) + "/uninstaller";
    testing_support::writeFile(original.toStdString(), "program");
    const QString shared = QString::fromStdString(testing_support::freshFolder("shared"));
    QString error;
    ::chmod(QFile::encodeName(shared).constData(), 0777);
    EXPECT_TRUE(copyToPrivateFolder(original, error, shared).isEmpty());
    EXPECT_EQ(error, "Unable to use the temporary folder " + shared + ": others may rename what is in it");
    // The refusal comes before anything is created, so the shared base is still empty.
    EXPECT_TRUE(QDir(shared).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Sticky, as /tmp is, it will do.
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    EXPECT_FALSE(copyToPrivateFolder(original, error, shared).isEmpty());
}

TEST(Relocation, RootIgnoresTmpdirWhichMayBeTheCallers) {
    // Only a process with effective uid 0 can check root's choice; the others skip.
    if (::geteuid() != 0) GTEST_SKIP() << "root only";
    const QByteArray saved = qgetenv("TMPDIR");
    // Every value, whether another user's folder, a missing folder or an empty string, must give
    // /tmp for root.
    for (const char* tmpdir : {"/home/anna/tmp", "/nonexistent", ""}) {
        qputenv("TMPDIR", tmpdir);
        EXPECT_EQ(temporaryBase(), "/tmp") << tmpdir;
    }
    // TMPDIR is restored first, because the unprivileged check below compares against this saved
    // value.
    qputenv("TMPDIR", saved);
    // An ordinary user's own TMPDIR is followed.
    const std::string expected = saved.toStdString();
    const int result = testing_support::runUnprivileged([&] { return temporaryBase().toStdString() == expected ? 0 : 1; });
    // A result of -1 is taken as the check not having run, as in the removal tests, and then
    // nothing is asserted.
    if (result != -1) EXPECT_EQ(result, 0);
}

namespace {

// The processes whose program file is path.
std::vector<pid_t> processesRunning(const QString& path) {
    // Lists /proc, keeps only entries that parse as numbers, and compares each /proc/<pid>/exe
    // link target with path. An entry whose link cannot be read has an empty target and does not
    // match.
    std::vector<pid_t> found;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (number && QFile::symLinkTarget("/proc/" + entry + "/exe") == path) found.push_back(pid);
    }
    return found;
}

}  // namespace

// Starts the built uninstaller from a fresh installation folder, with TMPDIR pointing at a fresh
// base. The started process must exit normally with code 0. Exactly one private folder must be
// left in the base, holding an executable copy, and that copy must be found running.
TEST(Relocation, StartedFromItsFolderTheUninstallerHandsOverToItsCopyAndEnds) {
    // The uninstaller as the installer leaves it: in the installation folder.
    const QString folder = QString::fromStdString(testing_support::freshFolder("installed"));
    const QString installed = folder + "/uninstaller";
    ASSERT_TRUE(QFile::copy(STRANDKEEP_UNINSTALLER_PROGRAM, installed));
    const QString tmp = QString::fromStdString(testing_support::freshFolder("tmp"));
    ::chmod(QFile::encodeName(tmp).constData(), 0700);
    // Root would relocate to /tmp whatever TMPDIR says; the hand-over is tried as the
    // ordinary user who would start it.
    QStringList command = {installed};
    if (::geteuid() == 0) {
        // As root the fresh base belongs to root, so it is given to uid and gid 65534, the ids
        // that setpriv then switches to. Otherwise the unprivileged run could not create its
        // folder inside.
        ASSERT_EQ(::chown(QFile::encodeName(tmp).constData(), 65534, 65534), 0);
        command = QStringList{"setpriv", "--reuid", "65534", "--regid", "65534", "--clear-groups"} + command;
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp);
    // The offscreen platform lets the copy's wizard start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(command.first(), command.mid(1));
    // Only the first process is waited for, and it must end on its own after handing over, within
    // 20 seconds.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    const QStringList folders = QDir(tmp).entryList({"strandkeep-uninstall-*"}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    const QString copy = tmp + "/" + folders[0] + "/uninstaller_1234_";
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
    // The copy runs (its wizard waits for the user); end it.
    // Given a generous while: a sanitizer build of a Qt program on a loaded machine starts slowly.
    std::vector<pid_t> running;
    // waitUntil polls until the copy shows up among the running processes; the assignment inside
    // the lambda keeps the last list for the checks below.
    testing_support::waitUntil([&] { return !(running = processesRunning(copy)).empty(); });
    EXPECT_EQ(running.size(), 1u);
    // Every match is killed, even if more than one was found, so no process outlives the test.
    for (pid_t pid : running) ::kill(pid, SIGKILL);
}
