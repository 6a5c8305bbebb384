#include "installer/uninstall_entry.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "installer/install_places.h"

namespace installer {

bool registerUninstall(const QString& settingsFile, const QString& folder) {
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(kUninstallGroup);
    settings.setValue("DisplayIcon", folder + "Strandkeep");
    settings.setValue("InstallLocation", folder);
    settings.setValue("DisplayName", "Strandkeep");
    settings.setValue("DisplayVersion", kProductVersion);
    settings.setValue("Publisher", "Quenlow LLC");
    // Without quotation marks, as the original entry: it names the program, not a command line.
    settings.setValue("UninstallString", folder + "uninstaller");
    settings.setValue("URLInfoAbout", kMakerAddress);
    settings.setValue("NoModify", 1);
    settings.setValue("NoRepair", 1);
    settings.endGroup();
    settings.sync();
    // QSettings keeps values in memory when it cannot write; only the file tells the truth.
    return settings.status() == QSettings::NoError && QFileInfo(settingsFile).isFile();
}

QString readInstallLocation(const QString& settingsFile) {
    if (!QFileInfo(settingsFile).isFile()) return {};
    QSettings settings(settingsFile, QSettings::IniFormat);
    return settings.value(QString(kUninstallGroup) + "/InstallLocation").toString();
}

bool removeUninstallEntry(const QString& settingsFile) {
    if (!QFileInfo::exists(settingsFile)) return true;
    bool empty = false;
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.remove(kUninstallGroup);
        settings.sync();
        if (settings.status() != QSettings::NoError) return false;
        empty = settings.allKeys().isEmpty();
    }
    if (empty) return QFile::remove(settingsFile);
    return true;
}

}  // namespace installer
