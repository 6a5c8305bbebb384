#pragma once

#include <QApplication>
#include <QTimer>

#include <functional>
#include <memory>

namespace window_testing {

// Runs the action on the next modal dialog of type T once its event loop runs, as a user
// answering it would; gives up after about five seconds.
template <class T>
void onNextModal(std::function<void(T&)> action) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, action] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

}  // namespace window_testing
