#pragma once

#include <QString>
#include <QStringList>

#include "installer/install_places.h"
#include "installer/uninstall_entry.h"

namespace uninstaller {

// What the installer left on the machine, as its uninstall entry records it.
struct Installation {
    installer::InstallPlaces places;
    bool recorded = false;   // an uninstall entry with an "InstallLocation" exists
    QString installLocation; // the recorded folder, as read
    installer::InstallRecord record;  // the files and folders the installer wrote
    // Not recorded for this user, but for all users: only root can remove that installation.
    bool installedForAllUsers = false;
    // Whether the recorded folder may be removed from: absolute, not the root folder, and the
    // record agrees with it (see recordProblem). An entry naming anything else removes nothing
    // at all.
    bool usable() const;
    // Why the record cannot be trusted, or empty: a recorded file outside the install location
    // and this installation's own places (menu folder, autostart entry, icon, command link), a
    // path that is not clean and full, or a record that is missing.
    QString recordProblem() const;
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

// Removes exactly what the installer recorded and what still is as it was written (same size
// and SHA-256, or a link to the same place), through open folders that only root or we can
// change; the folders the installer made, the install location and the menu folder when
// empty afterwards; and the uninstall entry. Nothing else is touched: not the catalogue, the
// run logs or the settings, nor files a user put beside the program or changed. Returns one
// line for each recorded file that was kept, with the reason.
QStringList removeInstallation(const Installation& installation, RemovalFeedback& feedback);

}  // namespace uninstaller
