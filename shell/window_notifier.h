#pragma once

#include <QObject>

#include "engine/notify.h"

namespace shell {

// Carries the model's notifications to the window's thread as queued calls, in posting
// order. post never blocks (it only queues an event), so a worker may call it with the
// model's lock held while the window waits for that lock.
class WindowNotifier : public QObject, public engine::JobNotifySink {
    Q_OBJECT
public:
    using QObject::QObject;
    void post(int code) noexcept override;

signals:
    void notified(int code);
};

}  // namespace shell
