#include <sys/stat.h>

#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "platform/user_lock.h"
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
        options.hidden = true;
        auto form = openWindow(options);
        connect(&first, &ui::SingleInstance::showRequested, form.get(), &TForm1::bringToFront);
        QVERIFY(!form->isVisible());
        // The lock names its holder.
        const platform::LockHolder holder = platform::readLockHolder(ui::catalogueLockPath().toStdString());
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
        QTRY_VERIFY_WITH_TIMEOUT(platform::readLockHolder(lockPath).command == "strandkeep-cli daemon", 10000);
        QCOMPARE(shell::runStrandkeep({}), 1);
        QCOMPARE(ui::MessageBoxSeam::shown().size(), 1);
        const ui::ShownMessage& message = ui::MessageBoxSeam::shown()[0];
        QCOMPARE(message.kind, ui::MessageKind::Error);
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
        QCOMPARE(ui::instanceSocketPath(), QString::fromLocal8Bit(saved) + "/Strandkeep");
    }

    void aStaleSocketIsReplaced() {
        const QString path = ui::instanceSocketPath();
        {
            QLocalServer left;
            QVERIFY(left.listen(path));
        }
        QFile stale(path);
        if (!stale.exists()) QVERIFY(stale.open(QIODevice::WriteOnly));
        ui::SingleInstance first;
        QCOMPARE(first.checkSingleInstance(), ui::SingleInstance::Result::First);
        QVERIFY(first.listening());
    }
};

STRANDKEEP_WINDOW_TEST(InstanceTests)
#include "instance_tests.moc"
