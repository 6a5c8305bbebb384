/*
 * Implements the engine's notify sink by queuing each notice to this object's thread and emitting
 * it there. post wraps a bare code in a notice whose other fields keep their defaults.
 */
#include "shell/window_notifier.h"

namespace shell {

void WindowNotifier::post(int code) noexcept {
    engine::JobNotice notice;
    notice.code = code;
    notify(notice);
}

void WindowNotifier::notify(const engine::JobNotice& notice) noexcept {
    QMetaObject::invokeMethod(
        this,
        [this, notice] {
            // The lambda holds its own copy of the notice, so the caller's object may be gone by
            // the time this runs.
            emit noticed(notice);
            emit notified(notice.code);
        },
        Qt::QueuedConnection);
}

}  // namespace shell
