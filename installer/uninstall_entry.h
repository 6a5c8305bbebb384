#pragma once

#include <QString>

namespace installer {

// The uninstall entry: the group "Uninstall/Strandkeep" of a settings file (INI format), with
// the value names the uninstallers of the original system read.

// Writes the entry for an installation in folder (ending in "/"). The values are written in
// this order: DisplayIcon, InstallLocation, DisplayName, DisplayVersion, Publisher,
// UninstallString, URLInfoAbout, NoModify, NoRepair. False when the settings file cannot be
// written (its folder is not writable, for example).
bool registerUninstall(const QString& settingsFile, const QString& folder);

// The recorded "InstallLocation", or an empty text when the file, the group or the value is
// missing.
QString readInstallLocation(const QString& settingsFile);

// Removes the whole group; the file itself is removed when nothing else is left in it. False
// when the file exists and could not be rewritten.
bool removeUninstallEntry(const QString& settingsFile);

inline constexpr const char* kMakerAddress = "https://quenlow.example/strandkeep/";

}  // namespace installer
