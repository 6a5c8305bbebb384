#include "tests/installer/install_fixture.h"

#include <QFile>

namespace installer_testing {

installer::InstallPlaces sandboxPlaces(const std::string& root) {
    installer::InstallPlaces places;
    const QString base = QString::fromStdString(root);
    places.systemWide = true;
    places.defaultFolder = base + "/opt/Quenlow/Strandkeep/";
    places.shortcutFolder = base + "/share/applications/Quenlow/Strandkeep/";
    places.autostartFile = base + "/xdg/autostart/Strandkeep.desktop";
    places.uninstallSettingsFile = base + "/xdg/Quenlow/Uninstall.ini";
    return places;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace installer_testing
