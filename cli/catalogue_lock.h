#pragma once

#include "platform/user_lock.h"

namespace engine {
class Model;
}

namespace cli {

// Makes the data folder private (see store::preparePrivateDataFolder), or throws the
// catalogue failure (exit 74) naming the folder: one that others could fill is never used.
void preparePrivateData();

// Takes the per-user lock that the owner of the catalogue holds (the windows or a daemon), or
// throws the "in use" failure.
void takeCatalogueLock(platform::UserLock& lock);

// Loads the jobs, or throws the catalogue failure (exit 74) with the path and SQLite's
// message: a catalogue that cannot be used is never shown as an empty job list.
void loadCatalogue(engine::Model& model);

}  // namespace cli
