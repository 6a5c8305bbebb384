#pragma once

#include <QString>

namespace engine {
class Model;
}

namespace shell {

// The user's message for a catalogue the model could not open, read or complete: its path and
// the reason. A catalogue that could not be read is never shown as an empty job list.
QString catalogueLoadError(engine::Model& model);

}  // namespace shell
