#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "engine/model.h"

namespace editor_testing {

// A model over a catalogue of its own (a fresh XDG_DATA_HOME inside the test's sandbox).
std::unique_ptr<engine::Model> freshModel();

// A job stored in the model's catalogue, with one location per source/target pair given.
JOB_t* storedJob(engine::Model& model, const std::string& name,
                 std::initializer_list<std::pair<std::string, std::string>> locations = {});

// Sets the job's state as a run would (the editors must then refuse to write).
void setState(engine::Model& model, JOB_t& job, std::int32_t state);

// Runs the action on the next modal dialog of type T once its event loop runs.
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

}  // namespace editor_testing
