/*
 * Sends a failed run's notice to the desktop's notification service as an asynchronous Notify
 * call, and remembers which job and log each notice stands for under the id the service returns.
 * The service's ActionInvoked and NotificationClosed signals are connected on the first notice. An
 * action on a remembered id becomes openLogRequested, and a close forgets that id. A disconnected
 * bus or an error reply runs the caller's fallback instead. The picture travels as a D-Bus
 * structure written and read by the two stream operators, whose type the constructor registers.
 */
#include "shell/desktop_notifications.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QVariantMap>

#include "ui/icons.h"

namespace {

// The notification's picture as raw pixels ("image-data"), so it shows even where no icon
// theme holds Strandkeep's icon (a copy run from its build tree).
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray data;
};

// The fields go out as width, height, row stride, alpha flag, bits per sample, channels and then
// the bytes. The reader below must keep exactly this order.
QDBusArgument& operator<<(QDBusArgument& out, const NotificationImage& image) {
    out.beginStructure();
    out << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample << image.channels
        << image.data;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, NotificationImage& image) {
    in.beginStructure();
    in >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample >> image.channels >>
        image.data;
    in.endStructure();
    return in;
}

}  // namespace

Q_DECLARE_METATYPE(NotificationImage)

namespace shell {

namespace {

constexpr int kCallTimeoutMs = 5000;
constexpr uchar kUrgencyCritical = 2;
const QString kOpenLogAction = QStringLiteral("open-log");

NotificationImage applicationImage() {
    // Converted to RGBA8888 so the bytes match NotificationImage's defaults of four channels, 8
    // bits per sample and alpha. rowStride takes the real bytes per line, since a row may carry
    // padding.
    const QImage picture =
        ui::applicationIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGBA8888);
    NotificationImage image;
    image.width = picture.width();
    image.height = picture.height();
    image.rowStride = static_cast<int>(picture.bytesPerLine());
    image.data = QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    return image;
}

}  // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
    // Must be registered before the first notice, because the image-data hint is marshalled as
    // this custom type.
    qDBusRegisterMetaType<NotificationImage>();
}

void DesktopNotifications::notifyFailedRun(const QString& jobName, qint64 jobAid, qint64 logDate,
                                           std::function<void()> fallback) {
    if (!bus_.isConnected()) {
        fallback();
        return;
    }
    // Connected only once, so that later failures do not connect the slots again and receive each
    // signal twice.
    if (!listening_) {
        // Only the service's own signals count, not any program's on the bus.
        bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                     QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
        bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                     QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(uint, uint)));
        listening_ = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical));
    hints.insert(QStringLiteral("category"), QStringLiteral("transfer.error"));
    // The desktop entry the program names itself by, so the desktop groups the notice with it.
    if (const QString entry = QGuiApplication::desktopFileName(); !entry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), entry);
    hints.insert(QStringLiteral("image-data"), QVariant::fromValue(applicationImage()));
    // Key and label pairs: "default" is the action for a click on the notice itself. Both keys
    // lead to openLogRequested.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open Log"), kOpenLogAction,
                              QStringLiteral("Open Log")};
    // Notify's arguments in order: application name, replaces-id 0 (a new notice), icon, summary,
    // body, actions, hints, and timeout -1 (the server's own default).
    call << QStringLiteral("Strandkeep") << uint(0) << QStringLiteral("strandkeep")
         << QStringLiteral("Backup \"%1\" failed").arg(jobName)
         << QStringLiteral("The backup \"%1\" ended with errors. Open its log to see what failed.").arg(jobName)
         << actions << hints << int(-1);

    // Asynchronous, so the window never waits. The watcher is a child of this object and is
    // deleted once its reply arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, jobAid, logDate, fallback = std::move(fallback)] {
                watcher->deleteLater();
                const QDBusPendingReply<uint> reply = *watcher;
                if (reply.isError()) {
                    fallback();
                    return;
                }
                // Only a notice the service accepted is remembered, under the uint id that later
                // ActionInvoked and NotificationClosed signals carry.
                shown_.insert(reply.value(), Shown{jobAid, logDate});
            });
}

void DesktopNotifications::actionInvoked(uint id, const QString& action) {
    const auto found = shown_.constFind(id);
    if (found == shown_.constEnd()) return;  // another program's notification
    if (action == QStringLiteral("default") || action == kOpenLogAction)
        emit openLogRequested(found->jobAid, found->logDate);
}

// The close reason is ignored: any close drops the id, so a late action on it is no longer
// matched.
void DesktopNotifications::notificationClosed(uint id, uint) { shown_.remove(id); }

}  // namespace shell
