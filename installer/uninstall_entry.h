#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace installer {

// The uninstall entry: the group "Uninstall/Strandkeep" of a settings file (INI format), with
// the value names the uninstallers of the original system read, and the record of what the
// installation wrote, which is all the uninstaller will ever remove.

// One file or link the installer wrote.
struct RecordedFile {
    QString path;        // full path
    qint64 size = 0;     // regular files
    QByteArray sha256;   // regular files, lower-case hex
    QString linkTarget;  // links: what the link names; empty for regular files
    bool isLink() const { return !linkTarget.isEmpty(); }
};

struct InstallRecord {
    QList<RecordedFile> files;
    QStringList folders;  // folders the installer made, outermost first
    // Adds or replaces the entry of the same path; adds folders not yet listed.
    void merge(const InstallRecord& other);
};

// Writes the entry for an installation in folder (ending in "/"), keeping other groups of the
// file. The values are written in this order: DisplayIcon, InstallLocation, DisplayName,
// DisplayVersion, Publisher, UninstallString, URLInfoAbout, NoModify, NoRepair, then the record
// (merged with one an earlier installation left in the entry). The file is written through a
// temporary file and a rename in a folder of our own (see safe_files.h), mode 0644 for an
// installation for all users and 0600 otherwise. False, with error, when it cannot be written.
bool registerUninstall(const QString& settingsFile, const QString& folder, const InstallRecord& record,
                       bool readableByAll, QString& error, QStringList* createdFolders = nullptr);
bool registerUninstall(const QString& settingsFile, const QString& folder);

// The recorded "InstallLocation", or an empty text when the file, the group or the value is
// missing. A link at the file's name is not followed.
QString readInstallLocation(const QString& settingsFile);

// The recorded files and folders; empty when there is no record.
InstallRecord readInstallRecord(const QString& settingsFile);

// Removes the whole group; the file itself is removed when nothing else is left in it. False
// when the file exists and could not be rewritten.
bool removeUninstallEntry(const QString& settingsFile);

inline constexpr const char* kMakerAddress = "https://quenlow.example/strandkeep/";

}  // namespace installer
