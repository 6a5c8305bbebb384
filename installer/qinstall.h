#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "installer/install_feedback.h"
#include "installer/install_options.h"
#include "installer/install_places.h"
#include "installer/payloads.h"

namespace installer {

// The installation steps: closes a running Strandkeep, writes the payload files, creates the
// menu entries and the autostart entry, registers the uninstaller, or in the advanced manual
// mode writes the settings sample instead. Problems are collected in a log that the finish
// page shows; no step is undone when a later one fails.
class QInstall {
public:
    // closeRunningInstance asks a running Strandkeep to close and says whether one was found.
    QInstall(InstallPlaces places, PayloadSource payloads, std::function<bool()> closeRunningInstance);

    // Runs every step in order. options.installFolder is completed with its trailing "/" before
    // any file is written and keeps that form. log receives the collected log at the end.
    void install(InstallOptions& options, InstallFeedback& feedback, QString& log);

    // Writes the named resource as folder + fileName: creates the folder, writes the bytes to
    // a temporary file beside the target and renames it over the target, so the target is
    // either the old file or the whole new one. Programs get mode 0755, documents 0644. On any
    // failure (resource missing, folder not creatable, file not writable) the message
    // "Unable to copy "NAME"" ... is logged and shown in an error box, and the result is false.
    bool extractResource(const QString& fileName, const QString& folder, const QString& resourceName,
                         InstallFeedback& feedback);

    // Writes a menu entry at shortcutPath that starts the command in workingFolder. False when
    // the entry's folder or file cannot be written.
    bool createShortcut(const QStringList& command, const QString& shortcutPath, const QString& workingFolder,
                        const QString& description);

    void addLog(const QString& text);
    const QString& installLog() const { return installLog_; }
    const InstallPlaces& places() const { return places_; }

private:
    void createShortcuts(const QString& folder, InstallFeedback& feedback);
    void createAutostartEntry(const QString& folder);

    InstallPlaces places_;
    PayloadSource payloads_;
    std::function<bool()> closeRunningInstance_;
    QString installLog_;
};

// The line break inside the message of a payload that could not be written.
QString unableToCopyMessage(const QString& fileName);

}  // namespace installer
