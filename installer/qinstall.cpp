#include "installer/qinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

#include "installer/desktop_entry.h"
#include "installer/uninstall_entry.h"

namespace installer {

namespace {

bool isProgram(const QString& fileName) { return fileName == "Strandkeep" || fileName == "uninstaller"; }

QString withSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder;
}

// Writes bytes to a fresh temporary file in the target's folder and renames it over the
// target. A failure at any point removes the temporary file and leaves the target as it was.
bool replaceFile(const QString& target, const QByteArray& bytes, bool program) {
    const QFileInfo info(target);
    QTemporaryFile temporary(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    temporary.setAutoRemove(true);
    if (!temporary.open()) return false;
    if (temporary.write(bytes) != bytes.size() || !temporary.flush()) return false;
    if (::fsync(temporary.handle()) != 0) return false;
    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions runnable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!temporary.setPermissions(program ? readable | runnable : readable)) return false;
    temporary.close();
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    temporary.setAutoRemove(false);
    return true;
}

}  // namespace

QString unableToCopyMessage(const QString& fileName) {
    return "Unable to copy \"" + fileName +
           "\"\nMake sure the file is not in use or that you have the necessary permissions.";
}

QInstall::QInstall(InstallPlaces places, PayloadSource payloads, std::function<bool()> closeRunningInstance)
    : places_(std::move(places)), payloads_(std::move(payloads)),
      closeRunningInstance_(std::move(closeRunningInstance)) {}

void QInstall::addLog(const QString& text) { installLog_ += text + "\n"; }

bool QInstall::extractResource(const QString& fileName, const QString& folder, const QString& resourceName,
                               InstallFeedback& feedback) {
    QByteArray bytes;
    const bool written = payloads_.read(resourceName, bytes) && !folder.isEmpty() && QDir().mkpath(folder) &&
                         replaceFile(folder + fileName, bytes, isProgram(fileName));
    if (!written) {
        const QString message = unableToCopyMessage(fileName);
        addLog(message);
        feedback.showError(message);
    }
    return written;
}

bool QInstall::createShortcut(const QStringList& command, const QString& shortcutPath, const QString& workingFolder,
                              const QString& description) {
    return writeEntryFile(shortcutPath, applicationEntry(description, description, command, workingFolder));
}

void QInstall::createShortcuts(const QString& folder, InstallFeedback& feedback) {
    feedback.setStatus("Creating shortcut links");
    feedback.step();
    feedback.pump();
    const QString& links = places_.shortcutFolder;
    if (!createShortcut({folder + "Strandkeep"}, links + "Strandkeep.desktop", folder, "Strandkeep"))
        addLog("Unable to create shortcuts. Need admin privileges.");
    createShortcut({folder + "uninstaller"}, links + "Uninstall.desktop", folder, "Uninstall");
    // A document is opened by the desktop's own viewer.
    createShortcut({"xdg-open", folder + "manual.pdf"}, links + "Help File.desktop", folder, "Help File");
}

void QInstall::createAutostartEntry(const QString& folder) {
    // Scheduled backups only run while Strandkeep runs; without this entry they would stop
    // silently at the next reboot.
    QString entry = applicationEntry("Strandkeep", "Strandkeep", {folder + "Strandkeep", "--hidden"}, folder);
    if (!writeEntryFile(places_.autostartFile, entry))
        addLog("Unable to create the autostart entry " + places_.autostartFile);
}

void QInstall::install(InstallOptions& options, InstallFeedback& feedback, QString& log) {
    feedback.setStatus("Checking to see if another instance of Strandkeep is running. Please wait ...");
    if (closeRunningInstance_ && closeRunningInstance_()) {
        feedback.step();
        feedback.setStatus("Shutting down Strandkeep. Please wait ...");
        feedback.waitSeconds(5);
    }

    options.installFolder = withSeparator(options.installFolder);
    const QString folder = options.installFolder;
    feedback.step();

    if (options.installApplication) {
        feedback.setStatus("Installing Strandkeep");
        feedback.step();
        feedback.pump();
        extractResource("Strandkeep", folder, "Strandkeep", feedback);
        feedback.step();
    }

    feedback.step();
    extractResource("manual.pdf", folder, "HelpFile", feedback);

    if (!options.noShortcuts) createShortcuts(folder, feedback);

    feedback.step();
    if (!options.advancedManualInstall && options.installApplication) createAutostartEntry(folder);

    if (!options.advancedManualInstall) {
        feedback.setStatus("Installing uninstall capabilities");
        extractResource("uninstaller", folder, "uninstaller", feedback);
        if (!registerUninstall(places_.uninstallSettingsFile, folder))
            addLog("Unable to create Uninstall Menu. Need admin privileges.");
    } else {
        extractResource("AdvancedManualInstall.ini", folder, "AdvancedManualInstall", feedback);
    }

    feedback.setStatus("Finalizing install. Please wait...");
    feedback.fill();
    log = installLog_;
    feedback.waitSeconds(1);
}

}  // namespace installer
