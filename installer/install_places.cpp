/*
 * Works out where an installation puts its files for a given effective user. Root gets a fixed set
 * of system paths, and the function returns before any environment variable is read. Any other
 * user gets paths built from HOME and the XDG data and config variables. current() passes in the
 * process's effective user id.
 */
#include "installer/install_places.h"

#include <QDir>
#include <unistd.h>

namespace installer {

namespace {

// Returns the variable only when it holds an absolute path. An unset, empty or relative value
// gives an empty string, and forUser then falls back to the default under HOME.
QString environmentFolder(const char* name) {
    const QString value = qEnvironmentVariable(name);
    // The base-directory rules ignore relative values.
    return QDir::isAbsolutePath(value) ? value : QString();
}

QString withSeparator(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

InstallPlaces InstallPlaces::forUser(unsigned effectiveUserId) {
    InstallPlaces places;
    // Only uid 0 counts as system-wide. The early return in this branch keeps root away from every
    // environment read that follows.
    places.systemWide = effectiveUserId == 0;
    if (places.systemWide) {
        places.defaultFolder = "/opt/Quenlow/Strandkeep/";
        places.shortcutFolder = "/usr/local/share/applications/Quenlow/Strandkeep/";
        places.autostartFile = "/etc/xdg/autostart/Strandkeep.desktop";
        places.uninstallSettingsFile = "/etc/xdg/Quenlow/Uninstall.ini";
        places.iconFile = "/usr/local/share/icons/hicolor/scalable/apps/strandkeep.svg";
        places.commandLink = "/usr/local/bin/strandkeep-cli";
        return places;
    }
    // HOME falls back to QDir::homePath() only when it is unset. For example, HOME=/home/u with
    // neither XDG variable set gives home "/home/u/", data "/home/u/.local/share/" and config
    // "/home/u/.config/".
    const QString home = withSeparator(qEnvironmentVariable("HOME", QDir::homePath()));
    QString data = environmentFolder("XDG_DATA_HOME");
    data = data.isEmpty() ? home + ".local/share/" : withSeparator(data);
    QString config = environmentFolder("XDG_CONFIG_HOME");
    config = config.isEmpty() ? home + ".config/" : withSeparator(config);
    places.defaultFolder = home + ".local/opt/Quenlow/Strandkeep/";
    places.shortcutFolder = data + "applications/Quenlow/Strandkeep/";
    places.autostartFile = config + "autostart/Strandkeep.desktop";
    // The same file QSettings would use for organisation "Quenlow", application "Uninstall",
    // user scope, INI format: kept apart from the application's own Strandkeep.ini.
    places.uninstallSettingsFile = config + "Quenlow/Uninstall.ini";
    // commandLink stays empty for an ordinary user, so installIconAndCommand makes no command link
    // for them.
    places.iconFile = data + "icons/hicolor/scalable/apps/strandkeep.svg";
    return places;
}

InstallPlaces InstallPlaces::current() { return forUser(static_cast<unsigned>(geteuid())); }

}  // namespace installer
