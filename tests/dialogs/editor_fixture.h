#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "engine/model.h"
#include "tests/window_common/next_modal.h"

namespace editor_testing {

// A model over a catalogue of its own (a fresh XDG_DATA_HOME inside the test's sandbox).
std::unique_ptr<engine::Model> freshModel();

// A job stored in the model's catalogue, with one location per source/target pair given.
JOB_t* storedJob(engine::Model& model, const std::string& name,
                 std::initializer_list<std::pair<std::string, std::string>> locations = {});

// Sets the job's state as a run would (the editors must then refuse to write).
void setState(engine::Model& model, JOB_t& job, std::int32_t state);

using window_testing::onNextModal;

}  // namespace editor_testing
