#pragma once

#include <QString>

namespace installer {

// Where an installation puts its files, menu entries, autostart entry and uninstall entry.
// Started as root the installer writes to the places every user sees; started as an ordinary
// user, where writing there would only fail, it writes to that user's own places. The
// uninstaller finds the same places by the same rule. Root's places are fixed: under sudo -E
// or su without "-" the environment is the caller's, and following its XDG_* or HOME would let
// the caller choose where root writes and what root's uninstaller reads.
struct InstallPlaces {
    bool systemWide = false;
    QString defaultFolder;         // "/opt/Quenlow/Strandkeep/" or "~/.local/opt/Quenlow/Strandkeep/"
    QString shortcutFolder;        // ".../applications/Quenlow/Strandkeep/"
    QString autostartFile;         // ".../autostart/Strandkeep.desktop"
    QString uninstallSettingsFile; // the settings file that holds the "Uninstall/Strandkeep" group
    QString iconFile;              // the application icon in the hicolor theme
    QString commandLink;           // a link to strandkeep-cli on the PATH; empty when none is made

    // The places for a program running with that effective user id (0 means root). An ordinary
    // user's are read from HOME and the XDG_* variables at the time of the call; root's never
    // are. Every folder ends in "/".
    static InstallPlaces forUser(unsigned effectiveUserId);
    // The places for the running process (its effective user id).
    static InstallPlaces current();
};

// The group of the uninstall entry inside the settings file, and its value names.
inline constexpr const char* kUninstallGroup = "Uninstall/Strandkeep";
inline constexpr const char* kProductVersion = "1.0.0.9";

}  // namespace installer
