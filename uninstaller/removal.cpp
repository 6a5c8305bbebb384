#include "uninstaller/removal.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "installer/desktop_entry.h"
#include "installer/uninstall_entry.h"

namespace uninstaller {

namespace {

// Unlinks a file or a link (never what a link points at); a folder standing at the name stays.
void removeFile(const QString& path) { ::unlink(QFile::encodeName(path).constData()); }

// Removes the folder only when it is empty.
void removeEmptyFolder(const QString& path) { ::rmdir(QFile::encodeName(path).constData()); }

// The installer's folders sit below a "Quenlow" folder it made; that one goes too once empty.
void removeEmptyFolderAndMaker(const QString& folder) {
    removeEmptyFolder(folder);
    const QString parent = QFileInfo(QDir::cleanPath(folder)).absolutePath();
    if (QFileInfo(parent).fileName() == "Quenlow") removeEmptyFolder(parent);
}

bool writtenByInstaller(const QString& entryPath) {
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.trimmed() == installer::kInstallerMarker) return true;
    return false;
}

}  // namespace

bool Installation::usable() const {
    const QString clean = QDir::cleanPath(installLocation);
    return recorded && QDir::isAbsolutePath(installLocation) && clean != "/";
}

Installation findInstallation(const installer::InstallPlaces& places, const installer::InstallPlaces& machinePlaces) {
    Installation installation;
    installation.places = places;
    installation.installLocation = installer::readInstallLocation(places.uninstallSettingsFile);
    installation.recorded = !installation.installLocation.isEmpty();
    if (!installation.recorded && !places.systemWide)
        installation.installedForAllUsers =
            !installer::readInstallLocation(machinePlaces.uninstallSettingsFile).isEmpty();
    return installation;
}

Installation findInstallation(const installer::InstallPlaces& places) {
    return findInstallation(places, installer::InstallPlaces::forUser(0));
}

void removeInstallation(const Installation& installation, RemovalFeedback& feedback) {
    if (!installation.usable()) {
        feedback.setStatus("Nothing to remove.");
        feedback.setProgress(kRemovalSteps);
        return;
    }
    QString folder = installation.installLocation;
    if (!folder.endsWith(u'/')) folder += u'/';

    feedback.setStatus("Removing program files");
    feedback.pump();
    for (const char* name : {"Strandkeep", "manual.pdf", "uninstaller"}) removeFile(folder + name);
    removeEmptyFolderAndMaker(folder);
    feedback.setProgress(1);

    feedback.setStatus("Removing shortcut links");
    feedback.pump();
    const QString& links = installation.places.shortcutFolder;
    for (const char* name : {"Strandkeep.desktop", "Uninstall.desktop", "Help File.desktop"}) removeFile(links + name);
    removeEmptyFolderAndMaker(links);
    feedback.setProgress(2);

    feedback.setStatus("Removing the autostart entry");
    feedback.pump();
    if (writtenByInstaller(installation.places.autostartFile)) removeFile(installation.places.autostartFile);
    feedback.setProgress(3);

    feedback.setStatus("Removing uninstall capabilities");
    feedback.pump();
    installer::removeUninstallEntry(installation.places.uninstallSettingsFile);
    removeEmptyFolder(QFileInfo(installation.places.uninstallSettingsFile).absolutePath());
    feedback.setStatus("Uninstall is complete.");
    feedback.setProgress(kRemovalSteps);
}

}  // namespace uninstaller
