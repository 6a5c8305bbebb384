#pragma once

#include <QString>

#include "engine/model_values.h"

namespace shell {

// The user's message for a catalogue the model could not open, read or complete: its path and
// the reason. A catalogue that could not be read is never shown as an empty job list.
QString catalogueLoadError(const engine::CommandResult& failure);

}  // namespace shell
