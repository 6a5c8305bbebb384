// Failed runs reach the desktop's notification service. Each test class runs in a process of
// its own, so this one gives its process a private session bus before anything connects to one,
// and a small stand-in for the desktop's service on it that records every call.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

#include <stdlib.h>

#include "dialogs/Form_ViewLog_Main.h"
#include "shell/desktop_notifications.h"
#include "tests/shell/shell_fixture.h"
#include "tests/window_common/window_test.h"

using namespace shell_testing;

namespace {

struct NotifyCall {
    QString app;
    uint replaces = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
};

}  // namespace

// The stand-in for the desktop's notification service.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<NotifyCall> calls;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        return static_cast<uint>(100 + calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
};

class NotificationTests : public QObject {
    Q_OBJECT

    QProcess daemon_;
    QString address_;
    FakeNotificationService fake_;

    QDBusConnection serviceBus() { return QDBusConnection(QStringLiteral("fake-notification-service")); }

    // The service appears on the bus only for the tests that want it.
    bool startService() {
        QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-notification-service"));
        return bus.isConnected() &&
               bus.registerObject(QString::fromLatin1(shell::DesktopNotifications::kPath), &fake_,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QString::fromLatin1(shell::DesktopNotifications::kService));
    }

    void stopService() {
        if (!serviceBus().isConnected()) return;
        serviceBus().unregisterService(QString::fromLatin1(shell::DesktopNotifications::kService));
        serviceBus().unregisterObject(QString::fromLatin1(shell::DesktopNotifications::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-notification-service"));
    }

    void sendAction(uint id, const QString& action) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(shell::DesktopNotifications::kPath),
                                                         QString::fromLatin1(shell::DesktopNotifications::kInterface),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        QVERIFY(serviceBus().send(signal));
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed (Debian package dbus-daemon)");
        const QString socket = QString::fromStdString(testing_support::freshFolder("bus")) + QStringLiteral("/socket");
        daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                      QStringLiteral("--print-address"),
                                                      QStringLiteral("--address=unix:path=") + socket});
        QVERIFY(daemon_.waitForStarted());
        QTRY_VERIFY(daemon_.canReadLine());
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
        // Before the first use of the session bus in this process.
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8().constData(), 1);
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        QGuiApplication::setDesktopFileName(QStringLiteral("strandkeep"));  // as the program names itself
    }

    void cleanupTestCase() {
        if (daemon_.state() == QProcess::NotRunning) return;
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    void init() {
        resetUserFiles();
        fake_.calls.clear();
    }

    void cleanup() { stopService(); }

    // Only the failed run is told, with the program's name and picture, the job's name and an
    // action that opens the log; the action opens that run's log in a viewer.
    void aFailedRunReachesTheNotificationService() {
        QVERIFY(startService());
        const std::string dst = testing_support::freshFolder("dst");
        storeJob({"Clean", testing_support::freshFolder("src"), dst, true});
        storeJob({"Photos", testing_support::sandboxRoot() + "/no-such-folder", dst + "/p", true});
        auto form = openWindow(fastOptions(true));
        engine::Model& model = form->model();
        model.RequestRunNow(*model.JobAt(0));
        QTRY_COMPARE(model.LogCount(*model.JobAt(0)), 1u);
        model.RequestRunNow(*model.JobAt(1));
        QTRY_COMPARE(model.LogCount(*model.JobAt(1)), 1u);
        // Calls arrive in the order they were made: had the clean run been told, it came first.
        QTRY_COMPARE(fake_.calls.size(), 1);
        const NotifyCall& call = fake_.calls.front();
        QCOMPARE(call.app, QString("Strandkeep"));
        QCOMPARE(call.icon, QString("strandkeep"));
        QVERIFY(call.hints.contains("image-data"));
        QCOMPARE(call.hints.value("desktop-entry").toString(), QString("strandkeep"));
        QVERIFY(call.summary.contains("\"Photos\""));
        QVERIFY(call.body.contains("\"Photos\" ended with errors"));
        QVERIFY(call.actions.contains("open-log"));
        QCOMPARE(call.actions.at(call.actions.indexOf("open-log") + 1), QString("Open Log"));

        const qint64 date = model.JobAt(1)->Logs.front()->DATE;
        sendAction(101, QStringLiteral("open-log"));
        QTRY_COMPARE(form->findChildren<TForm_ViewLog*>().size(), 1);
        QCOMPARE(form->findChildren<TForm_ViewLog*>().front()->windowTitle(), QString("Log ID: %1").arg(date));
        QCOMPARE(form->selectedJob(), std::optional<std::int64_t>(model.JobAt(1)->AID));
        // Another program's notification id opens nothing.
        sendAction(7, QStringLiteral("open-log"));
        QTest::qWait(100);
        QCOMPARE(form->findChildren<TForm_ViewLog*>().size(), 1);
        closeWindow(form);
    }

    // Where the bus has no such service, or there is no bus, the fallback (the tray) is used.
    void withoutTheServiceTheFallbackTells() {
        shell::DesktopNotifications onBus(QDBusConnection::sessionBus());
        bool fellBack = false;
        onBus.notifyFailedRun("Photos", 1, 2, [&fellBack] { fellBack = true; });
        QTRY_VERIFY(fellBack);

        shell::DesktopNotifications noBus(QDBusConnection(QStringLiteral("no-such-connection")));
        fellBack = false;
        noBus.notifyFailedRun("Photos", 1, 2, [&fellBack] { fellBack = true; });
        QVERIFY(fellBack);
        QVERIFY(fake_.calls.isEmpty());
    }

    void withTheServiceTheFallbackIsNotUsed() {
        QVERIFY(startService());
        shell::DesktopNotifications notices(QDBusConnection::sessionBus());
        bool fellBack = false;
        notices.notifyFailedRun("Photos", 1, 2, [&fellBack] { fellBack = true; });
        QTRY_COMPARE(fake_.calls.size(), 1);
        QTest::qWait(100);  // the reply is in
        QVERIFY(!fellBack);
    }
};

STRANDKEEP_WINDOW_TEST(NotificationTests)
#include "notification_tests.moc"
