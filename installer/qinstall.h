#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "installer/install_feedback.h"
#include "installer/install_options.h"
#include "installer/install_places.h"
#include "installer/payloads.h"
#include "installer/running_instance.h"
#include "installer/uninstall_entry.h"

namespace installer {

// The installation steps: closes a running Strandkeep, writes the payload files, creates the
// menu entries and the autostart entry, registers the uninstaller with a record of every file
// written, or in the advanced manual mode writes the settings sample instead, and starts the
// closed copy of this user again. Problems are collected in a log that the finish page shows;
// no step is undone when a later one fails. Every file goes through writeFileSafely.
class QInstall {
public:
    // closeRunningInstance asks running copies of Strandkeep to close and says whose answered;
    // startProgram starts the installed program again in the notification area.
    using CloseRunning = std::function<ClosedCopies()>;
    using StartProgram = std::function<bool(const QString& program)>;
    QInstall(InstallPlaces places, PayloadSource payloads, CloseRunning closeRunningInstance,
             StartProgram startProgram = {});

    // Runs every step in order. options.installFolder is completed with its trailing "/" before
    // any file is written and keeps that form. log receives the collected log at the end.
    void install(InstallOptions& options, InstallFeedback& feedback, QString& log);

    // Writes the named resource as folder + fileName: creates the folder, writes the bytes to
    // a temporary file beside the target and renames it over the target, so the target is
    // either the old file or the whole new one. Programs get mode 0755, documents 0644. On any
    // failure (resource missing, folder not creatable or not safe, file not writable) the
    // message "Unable to copy "NAME"" ... and the reason are logged and shown in an error box,
    // and the result is false.
    bool extractResource(const QString& fileName, const QString& folder, const QString& resourceName,
                         InstallFeedback& feedback);

    // Writes a menu entry at shortcutPath that starts the command in workingFolder. False when
    // the entry's folder or file cannot be written.
    bool createShortcut(const QStringList& command, const QString& shortcutPath, const QString& workingFolder,
                        const QString& description);

    void addLog(const QString& text);
    const QString& installLog() const { return installLog_; }
    const InstallPlaces& places() const { return places_; }
    const InstallRecord& record() const { return record_; }
    // What the close requests found, and whether this user's copy was started again.
    const ClosedCopies& closedCopies() const { return closed_; }
    bool restarted() const { return restarted_; }

private:
    void createShortcuts(const QString& folder, InstallFeedback& feedback);
    void createAutostartEntry(const QString& folder);
    // strandkeep-cli beside the program; outside the folder the icon and the command link.
    void installIconAndCommand(const QString& folder, bool outsideTheFolder, InstallFeedback& feedback);
    // Writes and records one file; false with error.
    bool writeRecorded(const QString& path, const QByteArray& bytes, mode_t mode, QString& error);
    bool writeEntry(const QString& path, const QString& text, QString& error);

    InstallPlaces places_;
    PayloadSource payloads_;
    CloseRunning closeRunningInstance_;
    StartProgram startProgram_;
    QString installLog_;
    InstallRecord record_;
    ClosedCopies closed_;
    bool restarted_ = false;
};

// The line break inside the message of a payload that could not be written.
QString unableToCopyMessage(const QString& fileName);

}  // namespace installer
