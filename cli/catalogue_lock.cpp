#include "cli/catalogue_lock.h"

#include "cli/exit_codes.h"
#include "engine/model.h"
#include "store/catalogue_path.h"
#include "utility/qutility.h"

namespace cli {

void takeCatalogueLock(platform::UserLock& lock) {
    const std::string folder = store::strandkeepDataFolder();
    if (folder.empty()) throw Failure{kExitError, "no home folder is known: set HOME or XDG_DATA_HOME"};
    const utility::QUTILITY u;
    u.createFolderPath(folder, false);
    const std::string path = folder + "Strandkeep.lock";
    bool busy = false;
    if (lock.tryAcquire(path, busy)) return;
    if (busy)
        throw Failure{kExitInUse, "the catalogue is in use by a running Strandkeep or another strandkeep-cli daemon (" +
                                      path + ")"};
    throw Failure{kExitError, "cannot create the lock file " + path};
}

}  // namespace cli

namespace cli {

void loadCatalogue(engine::Model& model) {
    if (model.LoadJobs()) return;
    throw Failure{kExitCatalogue, "the catalogue " + model.Store().DatabasePath + " cannot be used: " +
                                      (model.Store().LastError.empty() ? "unknown error" : model.Store().LastError)};
}

}  // namespace cli
