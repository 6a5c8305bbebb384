/*
 * Builds the paths of the program's data folder, catalogue file and run log folder from the
 * platform's user data folder.
 */
#include "store/catalogue_path.h"

#include "platform/special_folders.h"

namespace store {

std::string strandkeepDataFolder() {
    const std::string base = platform::userDataFolder();
    // An empty base gives an empty folder, so cataloguePath then yields the bare "Strandkeep.db"
    // and runLogFolder the bare "Logs/".
    if (base.empty()) return {};
    return base + "/Quenlow/Strandkeep/";
}

std::string cataloguePath() { return strandkeepDataFolder() + "Strandkeep.db"; }

std::string runLogFolder() { return strandkeepDataFolder() + "Logs/"; }

}  // namespace store
