/*
 * Guards the catalogue before use. main calls preparePrivateData before every command; commands
 * that write take the per-user lock in the data folder; and loadCatalogue turns a failed load into
 * a catalogue failure instead of an empty job list.
 */
#include "cli/catalogue_lock.h"

#include "cli/exit_codes.h"
#include "engine/model.h"
#include "cli/terminal_text.h"
#include "store/catalogue_path.h"
#include "store/private_data.h"
#include "utility/qutility.h"

namespace cli {

void preparePrivateData() {
    const std::string problem = store::preparePrivateDataFolder();
    if (problem.empty()) return;
    throw Failure{kExitCatalogue, escapeControls(problem) +
                                      "; Strandkeep keeps its catalogue and run logs only in a folder of your own "
                                      "that no other user can write to (set XDG_DATA_HOME to another folder or "
                                      "correct the folder's owner and mode)"};
}

void takeCatalogueLock(platform::UserLock& lock) {
    const std::string folder = store::strandkeepDataFolder();
    if (folder.empty()) throw Failure{kExitError, "no home folder is known: set HOME or XDG_DATA_HOME"};
    const utility::QUTILITY u;
    // The data folder is created before the lock file inside it is opened.
    u.createFolderPath(folder, false);
    const std::string path = folder + "Strandkeep.lock";
    bool busy = false;
    std::string problem;
    if (lock.tryAcquire(path, busy, &problem)) return;
    // busy separates a lock that is already held (exit 75) from a lock file that cannot be used at
    // all (exit 2).
    if (busy)
        throw Failure{kExitInUse, "the catalogue is in use by a running Strandkeep or another strandkeep-cli daemon (" +
                                      path + ")"};
    // Without the lock nothing keeps a second scheduler off the catalogue.
    throw Failure{kExitError, "cannot use the lock file " + path + ": " + problem +
                                  "; remove it or correct it, then try again"};
}

}  // namespace cli

namespace cli {

void loadCatalogue(engine::Model& model) {
    // When LoadJobs fails and the store gives no message, "unknown error" is shown in place of an
    // empty reason.
    if (model.LoadJobs()) return;
    throw Failure{kExitCatalogue, "the catalogue " + model.Store().DatabasePath + " cannot be used: " +
                                      (model.Store().LastError.empty() ? "unknown error" : model.Store().LastError)};
}

}  // namespace cli
