/*
 * Carries out the installation. install() runs the steps in a fixed order, takes the bytes from
 * PayloadSource and writes each file through writeRecorded. writeRecorded writes the file safely
 * and merges its path, size and SHA-256 into record_, and folders created on the way are collected
 * in the same record. That record is handed to registerUninstall, so the uninstaller knows what
 * was written. Failures are appended to installLog_ instead of stopping the run, and only
 * extractResource also shows an error box. closed_, filled by the close request, decides whether
 * this user's copy is started again at the end.
 */
#include "installer/qinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "installer/desktop_entry.h"
#include "installer/safe_files.h"
#include "installer/uninstall_entry.h"

namespace installer {

namespace {

bool isProgram(const QString& fileName) {
    // These three payloads are written executable with mode 0755; every other extracted file gets
    // 0644.
    return fileName == "Strandkeep" || fileName == "uninstaller" || fileName == "strandkeep-cli";
}

QString withSeparator(QString folder) {
    // An empty folder stays empty instead of becoming "/", so extractResource later rejects it as
    // not a full path.
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

QString unableToCopyMessage(const QString& fileName) {
    return "Unable to copy \"" + fileName +
           "\"\nMake sure the file is not in use or that you have the necessary permissions.";
}

QInstall::QInstall(InstallPlaces places, PayloadSource payloads, CloseRunning closeRunningInstance,
                   StartProgram startProgram)
    : places_(std::move(places)), payloads_(std::move(payloads)),
      closeRunningInstance_(std::move(closeRunningInstance)), startProgram_(std::move(startProgram)) {}


bool QInstall::writeRecorded(const QString& path, const QByteArray& bytes, mode_t mode, QString& error) {
    // Folders that the write creates are appended to record_.folders. The file's entry is added
    // only after the write succeeds, and its path is stored cleaned, e.g. "/opt/x//y" as
    // "/opt/x/y".
    if (!writeFileSafely(path, bytes, mode, &record_.folders, error)) return false;
    record_.merge({{{QDir::cleanPath(path), bytes.size(), sha256Hex(bytes), {}}}, {}});
    return true;
}

bool QInstall::writeEntry(const QString& path, const QString& text, QString& error) {
    return writeRecorded(path, text.toUtf8(), 0644, error);
}

void QInstall::addLog(const QString& text) { installLog_ += text + "\n"; }

bool QInstall::extractResource(const QString& fileName, const QString& folder, const QString& resourceName,
                               InstallFeedback& feedback) {
    QByteArray bytes;
    QString error;
    bool written = false;
    // The checks run in order: missing resource, then relative folder, then the write itself. The
    // first failure puts its reason in error, and the later steps are skipped.
    if (!payloads_.read(resourceName, bytes)) error = "The installer carries no \"" + resourceName + "\".";
    else if (!QDir::isAbsolutePath(folder)) error = "The folder \"" + folder + "\" is not a full path.";
    else written = writeRecorded(folder + fileName, bytes, isProgram(fileName) ? 0755 : 0644, error);
    if (!written) {
        const QString message = unableToCopyMessage(fileName);
        addLog(message);
        addLog(error);
        // The error box joins the fixed message and the specific reason with a blank line.
        feedback.showError(message + "\n\n" + error);
    }
    return written;
}

bool QInstall::createShortcut(const QStringList& command, const QString& shortcutPath, const QString& workingFolder,
                              const QString& description) {
    QString error;
    // description is passed for both of applicationEntry's first two texts. A failure is reported
    // only through the return value and is not logged.
    return writeEntry(shortcutPath, applicationEntry(description, description, command, workingFolder), error);
}

void QInstall::createShortcuts(const QString& folder, InstallFeedback& feedback) {
    feedback.setStatus("Creating shortcut links");
    feedback.step();
    feedback.pump();
    const QString& links = places_.shortcutFolder;
    // Named after the product: a menu shows them beside other programs' entries.
    QString error;
    const QString main = applicationEntry("Strandkeep", "Strandkeep", {folder + "Strandkeep"}, folder, "Strandkeep");
    // Only the main entry's failure is logged. The results for the uninstall and manual entries
    // are not looked at, and the same error string is reused across the calls.
    if (!writeEntry(links + "Strandkeep.desktop", main, error)) {
        addLog("Unable to create shortcuts. Need admin privileges.");
        addLog(error);
    }
    writeEntry(links + "Strandkeep-Uninstall.desktop",
               applicationEntry("Strandkeep Uninstall", "Strandkeep Uninstall", {folder + "uninstaller"}, folder,
                                "Strandkeep Uninstall"),
               error);
    // A document is opened by the desktop's own viewer.
    createShortcut({"xdg-open", folder + "manual.pdf"}, links + "Strandkeep-Manual.desktop", folder,
                   "Strandkeep Manual");
}

void QInstall::installIconAndCommand(const QString& folder, bool outsideTheFolder, InstallFeedback& feedback) {
    QByteArray icon;
    QString error;
    // The icon is written only outside the install folder and only when a place for it is known.
    // When the resource itself is missing, error stays empty, so the log line carries no reason.
    if (outsideTheFolder && !places_.iconFile.isEmpty() &&
        (!payloads_.read("Icon", icon) || !writeRecorded(places_.iconFile, icon, 0644, error)))
        addLog("Unable to install the icon " + places_.iconFile + (error.isEmpty() ? QString() : ": " + error));
    // If strandkeep-cli cannot be written, the function stops here, so no link is made to a file
    // that is not there.
    if (!extractResource("strandkeep-cli", folder, "strandkeep-cli", feedback)) return;
    if (!outsideTheFolder || places_.commandLink.isEmpty()) return;
    const QString target = folder + "strandkeep-cli";
    // The link is recorded with size 0, no hash and its target, so the uninstall side can compare
    // it by where it points.
    if (writeLinkSafely(places_.commandLink, target, &record_.folders, error))
        record_.merge({{{places_.commandLink, 0, {}, target}}, {}});
    else
        addLog(error);
}

void QInstall::createAutostartEntry(const QString& folder) {
    // Scheduled backups only run while Strandkeep runs; without this entry they would stop
    // silently at the next reboot.
    QString entry =
        applicationEntry("Strandkeep", "Strandkeep", {folder + "Strandkeep", "--hidden"}, folder, "Strandkeep");
    QString error;
    // A failure here is only logged; the installation goes on.
    if (!writeEntry(places_.autostartFile, entry, error))
        addLog("Unable to create the autostart entry " + places_.autostartFile + ": " + error);
}

void QInstall::install(InstallOptions& options, InstallFeedback& feedback, QString& log) {
    feedback.setStatus("Checking to see if another instance of Strandkeep is running. Please wait ...");
    // Without a closer, closed_ keeps its defaults: nothing counts as closed, so there is no wait
    // and no restart.
    if (closeRunningInstance_) closed_ = closeRunningInstance_();
    if (closed_.any()) {
        feedback.step();
        feedback.setStatus("Shutting down Strandkeep. Please wait ...");
        // Gives the closing copies time to exit before their program file is replaced.
        feedback.waitSeconds(5);
    }

    // Written back into options, e.g. "/opt/app" becomes "/opt/app/", so folder + "Strandkeep"
    // gives "/opt/app/Strandkeep".
    options.installFolder = withSeparator(options.installFolder);
    const QString folder = options.installFolder;
    feedback.step();
    bool programWritten = false;

    if (options.installApplication) {
        feedback.setStatus("Installing Strandkeep");
        feedback.step();
        feedback.pump();
        // programWritten gates the restart at the end: a copy is started again only when its
        // program file was written in this run.
        programWritten = extractResource("Strandkeep", folder, "Strandkeep", feedback);
        feedback.step();
    }

    feedback.step();
    // The manual is extracted whether or not the application is.
    extractResource("manual.pdf", folder, "HelpFile", feedback);
    // In the advanced manual mode false is passed: strandkeep-cli is still written into the
    // folder, but no icon or command link goes outside it.
    if (options.installApplication) installIconAndCommand(folder, !options.advancedManualInstall, feedback);

    if (!options.noShortcuts) createShortcuts(folder, feedback);

    feedback.step();
    if (!options.advancedManualInstall && options.installApplication) createAutostartEntry(folder);

    if (!options.advancedManualInstall) {
        feedback.setStatus("Installing uninstall capabilities");
        extractResource("uninstaller", folder, "uninstaller", feedback);
        // The entry's own folder goes into the record too, so the uninstaller removes it.
        QString error;
        // With create set to true, missing folders of the settings file are made and added to
        // record_.folders before the record is registered.
        const OpenFolder entryFolder =
            openFolder(QFileInfo(places_.uninstallSettingsFile).absolutePath(), true, &record_.folders, error);
        // Either failure, opening the folder or registering, gives the same log line followed by
        // the reason.
        if (!entryFolder.isOpen() || !registerUninstall(places_.uninstallSettingsFile, folder, record_,
                                                        places_.systemWide, error)) {
            addLog("Unable to create Uninstall Menu. Need admin privileges.");
            addLog(error);
        }
    } else {
        extractResource("AdvancedManualInstall.ini", folder, "AdvancedManualInstall", feedback);
    }

    // Scheduled backups only run while Strandkeep runs: the copy closed for the installation
    // is started again. Other users' copies start again at their next login, through the
    // autostart entry; root cannot start a program in their sessions.
    if (closed_.own && programWritten && startProgram_) {
        // restarted_ stays false when no restart is tried.
        restarted_ = startProgram_(folder + "Strandkeep");
        if (!restarted_) addLog("Unable to start Strandkeep again: " + folder + "Strandkeep");
    }

    feedback.setStatus("Finalizing install. Please wait...");
    feedback.fill();
    // The log is copied out before the final one-second wait.
    log = installLog_;
    feedback.waitSeconds(1);
}

}  // namespace installer
