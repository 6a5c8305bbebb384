#pragma once

#include <QString>

namespace engine {
class Model;
}

namespace shell {

// Empty when the model's catalogue was opened and its jobs loaded; otherwise the user's
// message, with the catalogue's path and the reason. A catalogue that could not be read is
// never shown as an empty job list.
QString catalogueLoadError(engine::Model& model);

}  // namespace shell
