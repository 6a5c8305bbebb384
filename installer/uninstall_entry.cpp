/*
 * Keeps the uninstall group of an INI settings file. Every change goes through editSettingsFile.
 * It checks (and makes) the file's folder with openFolder, copies the old file into a private
 * scratch folder, and lets QSettings edit only that copy. The result is then written back by
 * writeFileSafely or, when no key is left, the file is unlinked through its open folder.
 * registerUninstall reads the record already in the group and merges the new one into it before
 * rewriting the group, so repeated installations add up their files and folders. The readers hand
 * the file to QSettings only after refusing a link at its name.
 */
#include "installer/uninstall_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <unistd.h>

#include "installer/install_places.h"
#include "installer/safe_files.h"

namespace installer {

namespace {

// QSettings writes by name, which root must not do in a folder others could change. So the
// file is edited in a private folder made inside its own (checked) folder, and the result is
// put in place by writeFileSafely. emptied says whether nothing was left, in which case the
// file is removed instead.
bool editSettingsFile(const QString& settingsFile, const std::function<void(QSettings&)>& edit, mode_t mode,
                      QString& error, QStringList* createdFolders) {
    const QString folder = QFileInfo(settingsFile).absolutePath();
    {
        // The descriptor closes at the end of this block. Opening it here only checks the way and
        // makes missing folders, so the scratch folder below is made in a folder that passed the
        // checks.
        const OpenFolder checked = openFolder(folder, true, createdFolders, error);
        if (!checked.isOpen()) return false;
    }
    // QTemporaryDir fills in the trailing XXXXXX and removes the folder with all it holds when
    // scratch goes out of scope, which happens on every return below.
    QTemporaryDir scratch(folder + "/.Uninstall-edit-XXXXXX");
    if (!scratch.isValid()) {
        error = "Unable to create a temporary folder in " + folder + ": " + scratch.errorString();
        return false;
    }
    const QString copy = scratch.filePath("Uninstall.ini");
    QByteArray old;
    // When the file cannot be read safely (missing, a link, not a regular file, or over the 16 MiB
    // limit), no copy is made and QSettings starts from an empty file, so no earlier entry is
    // merged.
    if (readFileSafely(settingsFile, old)) {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size() || !file.flush()) {
            error = "Unable to copy " + settingsFile + ": " + file.errorString();
            return false;
        }
    }
    bool empty = false;
    {
        QSettings settings(copy, QSettings::IniFormat);
        edit(settings);
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            error = "Unable to write the settings of " + settingsFile;
            return false;
        }
        // allKeys covers every group, so the result counts as empty only when no group is left, as
        // when removeUninstallEntry runs on a file that held only this group.
        empty = settings.allKeys().isEmpty();
    }
    if (empty) {
        QString name = QFileInfo(settingsFile).fileName();
        const OpenFolder parent = openFolder(folder, false, nullptr, error);
        if (!parent.isOpen()) return false;
        // The unlink is made relative to the checked folder's descriptor, not by a path looked up
        // again. ENOENT counts as success because the edit may have started from no file at all.
        if (::unlinkat(parent.fd(), QFile::encodeName(name).constData(), 0) != 0 && errno != ENOENT) {
            error = "Unable to remove " + settingsFile;
            return false;
        }
        return true;
    }
    QByteArray bytes;
    // The edited copy is read back as bytes so writeFileSafely can put it in place by a temporary
    // file and a rename, with the given mode.
    if (!readFileSafely(copy, bytes)) {
        error = "Unable to read back " + copy;
        return false;
    }
    return writeFileSafely(settingsFile, bytes, mode, createdFolders, error);
}

// Reads from whatever group is current. Entries without a Path are dropped. The hash is
// lower-cased to match sha256Hex output. A link entry has no Size, so its size reads as 0.
InstallRecord readRecord(QSettings& settings) {
    InstallRecord record;
    const int count = settings.beginReadArray("Files");
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        RecordedFile file;
        file.path = settings.value("Path").toString();
        file.size = settings.value("Size").toLongLong();
        file.sha256 = settings.value("SHA256").toString().toLatin1().toLower();
        file.linkTarget = settings.value("Link").toString();
        if (!file.path.isEmpty()) record.files << file;
    }
    settings.endArray();
    record.folders = settings.value("Folders").toStringList();
    return record;
}

// Values are read only from a regular file, never through a link at its name.
bool readableSettings(const QString& settingsFile) {
    // isFile follows links, so it is the isSymLink test that rejects a link pointing at a regular
    // file.
    return QFileInfo(settingsFile).isFile() && !QFileInfo(settingsFile).isSymLink();
}

}  // namespace

// Each incoming file overwrites every entry of the same path and is appended only when none
// matched; for example, {a, b} merged with {b', c} gives {a, b', c}. Folders already listed keep
// their place and new ones go at the end, so outermost-first order holds when it holds in both
// lists.
void InstallRecord::merge(const InstallRecord& other) {
    for (const RecordedFile& file : other.files) {
        bool replaced = false;
        for (RecordedFile& mine : files)
            if (mine.path == file.path) {
                mine = file;
                replaced = true;
            }
        if (!replaced) files << file;
    }
    for (const QString& folder : other.folders)
        if (!folders.contains(folder)) folders << folder;
}

bool registerUninstall(const QString& settingsFile, const QString& folder, const InstallRecord& record,
                       bool readableByAll, QString& error, QStringList* createdFolders) {
    return editSettingsFile(
        settingsFile,
        [&](QSettings& settings) {
            settings.beginGroup(kUninstallGroup);
            // This runs on the copied file, so readRecord sees the entry an earlier installation
            // left, before it is cleared below.
            InstallRecord merged = readRecord(settings);
            merged.merge(record);
            // An empty key removes every key of the current group only; other groups of the file
            // stay.
            settings.remove("");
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
            // A link stores only Link, and a regular file only Size and SHA256, so on reading,
            // isLink tells them apart by whether Link is empty.
            settings.beginWriteArray("Files", static_cast<int>(merged.files.size()));
            for (int i = 0; i < merged.files.size(); ++i) {
                settings.setArrayIndex(i);
                const RecordedFile& file = merged.files[i];
                settings.setValue("Path", file.path);
                if (file.isLink()) {
                    settings.setValue("Link", file.linkTarget);
                } else {
                    settings.setValue("Size", file.size);
                    settings.setValue("SHA256", QString::fromLatin1(file.sha256));
                }
            }
            settings.endArray();
            if (!merged.folders.isEmpty()) settings.setValue("Folders", merged.folders);
            settings.endGroup();
        },
        readableByAll ? 0644 : 0600, error, createdFolders);
}

// Registers with an empty record, readable by all, and drops the error text; a record already in
// the entry is still kept by the merge.
bool registerUninstall(const QString& settingsFile, const QString& folder) {
    QString error;
    return registerUninstall(settingsFile, folder, {}, true, error);
}

QString readInstallLocation(const QString& settingsFile) {
    if (!readableSettings(settingsFile)) return {};
    QSettings settings(settingsFile, QSettings::IniFormat);
    // The key "group/InstallLocation" names the same value registerUninstall writes inside
    // beginGroup.
    return settings.value(QString(kUninstallGroup) + "/InstallLocation").toString();
}

InstallRecord readInstallRecord(const QString& settingsFile) {
    if (!readableSettings(settingsFile)) return {};
    QSettings settings(settingsFile, QSettings::IniFormat);
    settings.beginGroup(kUninstallGroup);
    return readRecord(settings);
}

bool removeUninstallEntry(const QString& settingsFile) {
    // exists follows links, so a dangling link at the name fails it. The isSymLink test sends such
    // a name on to editSettingsFile instead of reporting it as already removed.
    if (!QFileInfo::exists(settingsFile) && !QFileInfo(settingsFile).isSymLink()) return true;
    QString error;
    struct stat info {};
    mode_t mode = 0600;
    // The file's own permission bits are kept, masked to 0644 at most: 0664 becomes 0644 and 0600
    // stays 0600. A link or a failing lstat leaves the default 0600.
    if (::lstat(QFile::encodeName(settingsFile).constData(), &info) == 0 && S_ISREG(info.st_mode))
        mode = info.st_mode & 0644;
    return editSettingsFile(settingsFile, [](QSettings& settings) { settings.remove(kUninstallGroup); }, mode, error,
                            nullptr);
}

}  // namespace installer
