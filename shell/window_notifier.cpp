#include "shell/window_notifier.h"

namespace shell {

void WindowNotifier::post(int code) noexcept {
    QMetaObject::invokeMethod(this, [this, code] { emit notified(code); }, Qt::QueuedConnection);
}

}  // namespace shell
