/*
 * Tests the guards around program start: SingleInstance takes the catalogue lock and listens on a
 * local socket, a second program process is answered through that socket and exits with 0, and a
 * "close" request raises closeRequested. runStrandkeep must return 1 with exactly one error box
 * when the daemon holds the lock, when the lock path is a link, a FIFO or another user's file, or
 * when other users can write the data folder. Other tests check where the socket goes and with
 * what permissions, that another user's socket is left in place, and that a stale socket is
 * replaced.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "platform/user_lock.h"
#include "store/catalogue_path.h"
#include "tests/common/test_support.h"
#include "shell/program.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"
#include "ui/single_instance.h"

using namespace shell_testing;

class InstanceTests : public QObject {
    Q_OBJECT

private slots:
    void init() { resetUserFiles(); }

    void aSecondProcessShowsTheFirstWindowAndExitsWithZero() {
        ui::SingleInstance first;
        QCOMPARE(first.checkSingleInstance(), ui::SingleInstance::Result::First);
        QVERIFY(first.listening());
        TForm1::StartOptions options = fastOptions(true);
        // The window starts hidden so the test can see the second process make it visible.
        options.hidden = true;
        auto form = openWindow(options);
        // showRequested is linked to bringToFront by hand here, standing in for the link the
        // program makes.
        connect(&first, &ui::SingleInstance::showRequested, form.get(), &TForm1::bringToFront);
        QVERIFY(!form->isVisible());
        // The lock names its holder.
        const platform::LockHolder holder = platform::readLockHolder(ui::catalogueLockPath().toStdString());
        // The lock was taken by first in this process, so the pid it records must be this test's
        // own.
        QCOMPARE(holder.pid, long(QCoreApplication::applicationPid()));

        QProcess second;
        second.start(STRANDKEEP_PROGRAM, {});
        QVERIFY(second.waitForStarted());
        // The first copy answers from its event loop while the second one runs.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isMinimized());
        closeWindow(form);
    }

    void aCloseRequestEndsTheFirstCopy() {
        ui::SingleInstance first;
        QCOMPARE(first.checkSingleInstance(), ui::SingleInstance::Result::First);
        QSignalSpy closing(&first, &ui::SingleInstance::closeRequested);
        bool answered = false;
        // The client runs on its own thread because sendInstanceRequest waits up to 5000 ms for an
        // answer that first can give only while QTRY turns this thread's event loop.
        std::thread client([&] { answered = ui::sendInstanceRequest(ui::instanceSocketPath(), "close", 5000); });
        QTRY_COMPARE(closing.count(), 1);
        client.join();
        QVERIFY(answered);
    }

    void aCatalogueHeldByTheDaemonIsRefusedWithItsName() {
        QProcess daemon;
        daemon.start(STRANDKEEP_CLI, {"daemon"});
        QVERIFY(daemon.waitForStarted());
        const std::string lockPath = ui::catalogueLockPath().toStdString();
        // Waits up to 10 s until the lock names the daemon's command, so the refusal is tested
        // only once the daemon holds the catalogue.
        QTRY_VERIFY_WITH_TIMEOUT(platform::readLockHolder(lockPath).command == "strandkeep-cli daemon", 10000);
        QCOMPARE(shell::runStrandkeep({}), 1);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        const ui::ShownMessage& message = ui::MessageBoxSeam::shown()[0];
        QCOMPARE(message.kind, ui::MessageKind::Error);
        // The error must name the holder's command and pid and suggest "kill" with that pid.
        QVERIFY2(message.text.contains("\"strandkeep-cli daemon\" (process " + QString::number(daemon.processId()) + ")"),
                 qPrintable(message.text));
        QVERIFY(message.text.contains("kill " + QString::number(daemon.processId())));
        daemon.terminate();
        QVERIFY(daemon.waitForFinished(10000));
    }

    void theSocketLivesInAFolderOnlyThisUserCanEnter() {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QString shared = QString::fromStdString(testing_support::freshFolder("shared-runtime"));
        ::chmod(shared.toLocal8Bit().constData(), 0777);
        qputenv("XDG_RUNTIME_DIR", shared.toLocal8Bit());
        const QString path = ui::instanceSocketPath();
        QVERIFY2(!path.startsWith(shared), qPrintable(path));
        QVERIFY(path.endsWith("/runtime/Strandkeep"));
        struct stat info {};
        QCOMPARE(::stat(QFileInfo(path).path().toLocal8Bit().constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        qputenv("XDG_RUNTIME_DIR", saved);
        // With the variable restored, the socket goes back to $XDG_RUNTIME_DIR/Strandkeep.
        QCOMPARE(ui::instanceSocketPath(), QString::fromLocal8Bit(saved) + "/Strandkeep");
    }

    void aLockFileThatIsNotOurOwnRegularFileEndsTheStart() {
        const QString lock = ui::catalogueLockPath();
        const QString elsewhere = QString::fromStdString(testing_support::freshFolder("elsewhere")) + "/planted.lock";
        QDir().mkpath(QFileInfo(lock).path());
        // Each case plants one kind of unusable file at the lock path and gives the reason the
        // error must show; root marks a case that needs root to chown.
        struct Case {
            const char* name;
            std::function<void()> plant;
            QString reason;
            bool root;
        };
        const Case cases[] = {
            {"a link", [&] { QFile::link(elsewhere, lock); }, "It is a symbolic link", false},
            {"a FIFO", [&] { ::mkfifo(QFile::encodeName(lock).constData(), 0600); }, "It is not a regular file", false},
            {"another user's file",
             [&] {
                 testing_support::writeFile(lock.toStdString(), "");
                 // Changing the owner to uid 65534 gives the file to another user, which only root
                 // may do.
                 QVERIFY(::chown(QFile::encodeName(lock).constData(), 65534, 65534) == 0);
             },
             "It belongs to another user (uid 65534)", true},
        };
        for (const Case& c : cases) {
            // Root-only cases are skipped rather than failed when not running as root.
            if (c.root && ::geteuid() != 0) continue;
            // Clears what the previous case planted so each case starts with nothing at the lock
            // path.
            QFile::remove(lock);
            ui::MessageBoxSeam::clear();
            c.plant();
            {
                // Kept in its own scope so this instance is gone before runStrandkeep tries the
                // same lock.
                ui::SingleInstance instance;
                QCOMPARE(instance.checkSingleInstance(), ui::SingleInstance::Result::LockUnusable);
                QVERIFY(!instance.listening());
            }
            QCOMPARE(shell::runStrandkeep({}), 1);
            QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
            const ui::ShownMessage& message = ui::MessageBoxSeam::shown()[0];
            QCOMPARE(message.kind, ui::MessageKind::Error);
            // The message must show the lock path, a blank line, then the reason.
            QVERIFY2(message.text.contains(lock + "\n\n" + c.reason + "."), qPrintable(message.text));
            // The link target must still not exist, showing the link was not followed to create
            // it.
            QVERIFY2(!QFileInfo::exists(elsewhere), c.name);
        }
        QFile::remove(lock);
    }

    void aSocketThatIsNotOursIsNeverRemoved() {
        if (::geteuid() != 0) QSKIP("needs root to make a socket of another user");
        const QString path = ui::instanceSocketPath();
        QLocalServer theirs;
        QVERIFY(theirs.listen(path));
        QVERIFY(::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0);
        {
            ui::SingleInstance first;
            // The start still counts as First but does not listen: the other user's socket is left
            // alone rather than replaced.
            QCOMPARE(first.checkSingleInstance(), ui::SingleInstance::Result::First);
            QVERIFY(!first.listening());
        }
        struct stat info {};
        // lstat confirms the path is still a socket owned by uid 65534.
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(int(info.st_uid), 65534);
        theirs.close();
        QFile::remove(path);
    }

    void aDataFolderOthersCanWriteIsRefusedInABox() {
        const QString data = QString::fromStdString(store::strandkeepDataFolder());
        QDir().mkpath(data);
        ::chmod(QFile::encodeName(data).constData(), 0777);
        QCOMPARE(shell::runStrandkeep({}), 1);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        const ui::ShownMessage& message = ui::MessageBoxSeam::shown()[0];
        QCOMPARE(message.kind, ui::MessageKind::Error);
        // data ends with a separator, as data + "Strandkeep.db" shows; chopped(1) drops it to
        // match the folder as the message writes it.
        QVERIFY2(message.text.contains("The folder " + data.chopped(1) + " can be written by other users"),
                 qPrintable(message.text));
        // No database may be created in the refused folder; the mode is then set back to 0700.
        QVERIFY(!QFileInfo::exists(data + "Strandkeep.db"));
        ::chmod(QFile::encodeName(data).constData(), 0700);
    }

    void aStaleSocketIsReplaced() {
        const QString path = ui::instanceSocketPath();
        {
            QLocalServer left;
            QVERIFY(left.listen(path));
        }
        // If closing the server removed its socket file, a plain file is written instead, so
        // something stale always sits at the path for checkSingleInstance to replace.
        QFile stale(path);
        if (!stale.exists()) QVERIFY(stale.open(QIODevice::WriteOnly));
        ui::SingleInstance first;
        QCOMPARE(first.checkSingleInstance(), ui::SingleInstance::Result::First);
        QVERIFY(first.listening());
    }
};

STRANDKEEP_WINDOW_TEST(InstanceTests)
#include "instance_tests.moc"
