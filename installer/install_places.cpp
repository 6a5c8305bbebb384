#include "installer/install_places.h"

#include <QDir>
#include <unistd.h>

namespace installer {

namespace {

QString environmentFolder(const char* name) {
    const QString value = qEnvironmentVariable(name);
    // The base-directory rules ignore relative values.
    return QDir::isAbsolutePath(value) ? value : QString();
}

// The first absolute folder of a colon-separated list such as XDG_DATA_DIRS, or the fallback.
QString firstListedFolder(const char* name, const QString& fallback) {
    for (const QString& folder : qEnvironmentVariable(name).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) return folder;
    return fallback;
}

QString withSeparator(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

InstallPlaces InstallPlaces::forUser(unsigned effectiveUserId) {
    InstallPlaces places;
    places.systemWide = effectiveUserId == 0;
    if (places.systemWide) {
        const QString data = withSeparator(firstListedFolder("XDG_DATA_DIRS", "/usr/local/share"));
        const QString config = withSeparator(firstListedFolder("XDG_CONFIG_DIRS", "/etc/xdg"));
        places.defaultFolder = "/opt/Quenlow/Strandkeep/";
        places.shortcutFolder = data + "applications/Quenlow/Strandkeep/";
        places.autostartFile = config + "autostart/Strandkeep.desktop";
        places.uninstallSettingsFile = config + "Quenlow/Uninstall.ini";
        return places;
    }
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
    return places;
}

InstallPlaces InstallPlaces::current() { return forUser(static_cast<unsigned>(geteuid())); }

}  // namespace installer
