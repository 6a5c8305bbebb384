/*
 * Helpers for installer tests: install places that mirror the system-wide layout but point into a
 * test folder, and small readers and converters.
 */
#include "tests/installer/install_fixture.h"

#include <QFile>
#include <sys/stat.h>

namespace installer_testing {

// Every place is built from root, so an install never writes outside the sandbox.
installer::InstallPlaces sandboxPlaces(const std::string& root) {
    installer::InstallPlaces places;
    const QString base = QString::fromStdString(root);
    // The installer writes only in folders nobody else may change; a fresh test folder is
    // open to all.
    ::chmod(root.c_str(), 0755);
    places.systemWide = true;
    places.defaultFolder = base + "/opt/Quenlow/Strandkeep/";
    places.shortcutFolder = base + "/share/applications/Quenlow/Strandkeep/";
    places.autostartFile = base + "/xdg/autostart/Strandkeep.desktop";
    places.uninstallSettingsFile = base + "/xdg/Quenlow/Uninstall.ini";
    places.iconFile = base + "/share/icons/hicolor/scalable/apps/strandkeep.svg";
    places.commandLink = base + "/bin/strandkeep-cli";
    return places;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, so tests cannot tell it from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace installer_testing
