#pragma once

#include <QObject>

#include "engine/notify.h"

namespace shell {

// Carries the model's notifications to the window's thread as queued calls, in posting
// order, with what changed. notify never blocks (it only queues an event with a copy of the
// notice), so a worker may call it with the model's lock held.
class WindowNotifier : public QObject, public engine::JobNotifySink {
    Q_OBJECT
public:
    using QObject::QObject;
    void post(int code) noexcept override;
    void notify(const engine::JobNotice& notice) noexcept override;

signals:
    // First noticed (with the values), then notified (the code alone).
    void noticed(const engine::JobNotice& notice);
    void notified(int code);
};

}  // namespace shell
