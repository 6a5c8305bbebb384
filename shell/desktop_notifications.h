#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace shell {

// Tells the desktop's notification service (org.freedesktop.Notifications on the session bus)
// that a run failed, so the failure stays in the desktop's notification history. Its "Open
// Log" action comes back as openLogRequested. Calls never block the window: where the bus or
// the service is missing, or the service refuses, the fallback given with the notice runs.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

    void notifyFailedRun(const QString& jobName, qint64 jobAid, qint64 logDate, std::function<void()> fallback);

    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

signals:
    void openLogRequested(qint64 jobAid, qint64 logDate);

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    struct Shown {
        qint64 jobAid;
        qint64 logDate;
    };
    QDBusConnection bus_;
    bool listening_ = false;
    QHash<uint, Shown> shown_;
};

}  // namespace shell
