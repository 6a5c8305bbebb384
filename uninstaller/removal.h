#pragma once

#include <QString>

#include "installer/install_places.h"

namespace uninstaller {

// What the installer left on the machine, as its uninstall entry records it.
struct Installation {
    installer::InstallPlaces places;
    bool recorded = false;   // an uninstall entry with an "InstallLocation" exists
    QString installLocation; // the recorded folder, as read
    // Not recorded for this user, but for all users: only root can remove that installation.
    bool installedForAllUsers = false;
    // Whether the recorded folder may be removed from: absolute, not the root folder. An
    // entry naming anything else removes nothing at all.
    bool usable() const;
};

// Reads the uninstall entry of the given places. For an ordinary user's places without an
// entry, the entry of machinePlaces tells whether Strandkeep was installed for all users.
Installation findInstallation(const installer::InstallPlaces& places, const installer::InstallPlaces& machinePlaces);
Installation findInstallation(const installer::InstallPlaces& places);

// What the removal shows while it works.
class RemovalFeedback {
public:
    virtual ~RemovalFeedback() = default;
    virtual void setStatus(const QString& text) = 0;
    // Sets the bar to the number of steps done, out of kRemovalSteps.
    virtual void setProgress(int stepsDone) = 0;
    virtual void pump() = 0;
};

inline constexpr int kRemovalSteps = 4;

// Removes exactly what the installer wrote: the three program files, the three menu entries,
// its own autostart entry and the uninstall entry; each folder only when it is empty
// afterwards. Failed deletions are not reported. Nothing else is touched: not the
// catalogue, the run logs or the settings, nor files a user put beside the program.
void removeInstallation(const Installation& installation, RemovalFeedback& feedback);

}  // namespace uninstaller
