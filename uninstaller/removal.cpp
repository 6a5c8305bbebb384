/*
 * Checks an uninstall record against the install location and the installation's own places, then
 * removes what it records in four reported steps. findInstallation reads the entry; usable() and
 * recordProblem() gate removeInstallation, which touches nothing when the record fails them. A
 * recorded file goes only when removeIfUnchanged finds it as recorded; otherwise its error line is
 * kept and returned. Folders go last, each only when empty.
 */
#include "uninstaller/removal.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "installer/safe_files.h"
#include "installer/uninstall_entry.h"

namespace uninstaller {

namespace {

// Prefix tests need the trailing "/": "/opt/sk" becomes "/opt/sk/", which "/opt/skx/a" does not
// start with.
QString withSeparator(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// A path equal to its cleaned form holds no ".", ".." or doubled "/", so "/opt/sk/../etc/x" cannot
// pass a prefix test on "/opt/sk/".
bool isCleanFullPath(const QString& path) { return QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path; }

// Directly inside folder (which ends in "/").
bool directlyIn(const QString& path, const QString& folder) {
    // With folder "/opt/sk/": "/opt/sk/a" is directly in it; "/opt/sk/lib/a" holds another "/" and
    // "/opt/sk/" has no name after the folder, so neither is.
    return path.startsWith(folder) && !path.mid(folder.size()).contains(u'/') && path.size() > folder.size();
}

// The places a recorded file of this installation may be at, besides the install location.
bool inOwnPlaces(const QString& path, const installer::InstallPlaces& places) {
    // The icon and command link places are compared only when set, so an unset place matches no
    // path.
    return directlyIn(path, places.shortcutFolder) || path == places.autostartFile ||
           (!places.iconFile.isEmpty() && path == places.iconFile) ||
           (!places.commandLink.isEmpty() && path == places.commandLink);
}

// Builds what removeIfUnchanged compares the file on disk against: a link by its target, anything
// else by size and SHA-256.
installer::FileState expectedState(const installer::RecordedFile& file) {
    installer::FileState state;
    if (file.isLink()) {
        state.kind = installer::FileState::Kind::Link;
        state.linkTarget = file.linkTarget;
    } else {
        state.kind = installer::FileState::Kind::File;
        state.size = file.size;
        state.sha256 = file.sha256;
    }
    return state;
}

}  // namespace

// Returns the first problem found, files before folders; an empty text means the record may be
// used.
QString Installation::recordProblem() const {
    if (record.files.isEmpty()) return "The uninstall entry holds no record of the installed files.";
    const QString location = withSeparator(QDir::cleanPath(installLocation));
    for (const installer::RecordedFile& file : record.files) {
        if (!isCleanFullPath(file.path)) return "The record names \"" + file.path + "\", which is not a full path.";
        if (!directlyIn(file.path, location) && !inOwnPlaces(file.path, places))
            return "The record names \"" + file.path + "\", which is not in the install location \"" +
                   installLocation + "\".";
    }
    for (const QString& folder : record.folders) {
        // "/" is refused because withSeparator leaves it as "/", a prefix of every own path.
        if (!isCleanFullPath(folder) || folder == "/")
            return "The record names the folder \"" + folder + "\", which is not a full path.";
        // A folder the installer made lies on the way to something it wrote.
        const QString prefix = withSeparator(folder);
        // A folder passes when some own place starts with it plus "/": folder "/opt" passes for
        // the location "/opt/sk/".
        const QStringList ownPaths = {location, places.shortcutFolder, places.autostartFile, places.iconFile,
                                      places.commandLink, places.uninstallSettingsFile};
        if (std::none_of(ownPaths.begin(), ownPaths.end(),
                         [&](const QString& path) { return !path.isEmpty() && path.startsWith(prefix); }))
            return "The record names the folder \"" + folder + "\", which holds nothing the installation wrote.";
    }
    return {};
}

bool Installation::usable() const {
    const QString clean = QDir::cleanPath(installLocation);
    // The cleaned location is compared, so "/opt/.." counts as the root folder and is refused.
    return recorded && QDir::isAbsolutePath(installLocation) && clean != "/" && recordProblem().isEmpty();
}

Installation findInstallation(const installer::InstallPlaces& places, const installer::InstallPlaces& machinePlaces) {
    Installation installation;
    installation.places = places;
    installation.installLocation = installer::readInstallLocation(places.uninstallSettingsFile);
    // An empty install location means no entry, and then no record is read.
    installation.recorded = !installation.installLocation.isEmpty();
    if (installation.recorded) installation.record = installer::readInstallRecord(places.uninstallSettingsFile);
    // Only an ordinary user's places without an entry look at the machine's entry, which sets
    // installedForAllUsers.
    if (!installation.recorded && !places.systemWide)
        installation.installedForAllUsers =
            !installer::readInstallLocation(machinePlaces.uninstallSettingsFile).isEmpty();
    return installation;
}

Installation findInstallation(const installer::InstallPlaces& places) {
    return findInstallation(places, installer::InstallPlaces::forUser(0));
}

// Each step sets its status and pumps before working, so the window shows it while files go;
// progress runs from 1 to kRemovalSteps.
QStringList removeInstallation(const Installation& installation, RemovalFeedback& feedback) {
    QStringList kept;
    if (!installation.usable()) {
        feedback.setStatus("Nothing to remove.");
        feedback.setProgress(kRemovalSteps);
        return kept;
    }
    const QString folder = withSeparator(QDir::cleanPath(installation.installLocation));
    const installer::InstallPlaces& places = installation.places;
    // Walks the whole record once per step with a filter; the third filter takes what the first
    // two left.
    auto removeRecorded = [&](auto belongs) {
        for (const installer::RecordedFile& file : installation.record.files) {
            if (!belongs(file.path)) continue;
            QString error;
            if (!installer::removeIfUnchanged(file.path, expectedState(file), error)) kept << error;
        }
    };

    feedback.setStatus("Removing program files");
    feedback.pump();
    removeRecorded([&](const QString& path) { return directlyIn(path, folder); });
    // The location goes after its files and only when empty, so a file a user put beside the
    // program keeps it.
    installer::removeEmptyFolder(QDir::cleanPath(folder));
    feedback.setProgress(1);

    feedback.setStatus("Removing shortcut links");
    feedback.pump();
    removeRecorded([&](const QString& path) { return directlyIn(path, places.shortcutFolder); });
    installer::removeEmptyFolder(QDir::cleanPath(places.shortcutFolder));
    feedback.setProgress(2);

    feedback.setStatus("Removing the autostart entry");
    feedback.pump();
    // The autostart entry, the icon and the command link.
    removeRecorded(
        [&](const QString& path) { return !directlyIn(path, folder) && !directlyIn(path, places.shortcutFolder); });
    feedback.setProgress(3);

    feedback.setStatus("Removing uninstall capabilities");
    feedback.pump();
    // A failed entry removal becomes a kept line like a kept file.
    if (!installer::removeUninstallEntry(places.uninstallSettingsFile))
        kept << places.uninstallSettingsFile + ": the uninstall entry could not be removed";
    // The folders the installer made, innermost first, each only when empty.
    QStringList folders = installation.record.folders;
    // Longest first puts "/a/b/c" before "/a/b", so an inner folder is gone before its parent is
    // tried.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& made : folders) installer::removeEmptyFolder(made);
    feedback.setStatus(kept.isEmpty() ? "Uninstall is complete." : "Uninstall is complete; some files were kept.");
    feedback.setProgress(kRemovalSteps);
    return kept;
}

}  // namespace uninstaller
