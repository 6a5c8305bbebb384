#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace installer {

// File writes and removals of the installer and the uninstaller. Both may run as root, where a
// name in a folder someone else can change would let that someone aim root's write or removal
// at a file of their choice. So every folder is reached from "/" one name at a time without
// following links, and every part of the way must belong to root or to us, and be writable by
// nobody else unless it is sticky as /tmp is. The folder a file is made in or removed from
// must be our own and writable by nobody else.

// An open folder; closes its descriptor when it goes.
class OpenFolder {
public:
    OpenFolder() = default;
    explicit OpenFolder(int fd) : fd_(fd) {}
    OpenFolder(OpenFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Opens the absolute folder by the rules above. With create, missing folders are made with
// mode 0755 and their paths appended to created (outermost first). Fails, with error naming
// the folder and the reason, on a link, a file, a part owned by another user or writable by
// others, or a folder that cannot be made; missing (when given) then says whether a part of
// the way does not exist.
OpenFolder openFolder(const QString& folder, bool create, QStringList* created, QString& error,
                      bool* missing = nullptr);

// Writes bytes as path: to a fresh temporary file beside it, opened with O_EXCL|O_NOFOLLOW,
// flushed to the disk, given mode, and renamed over the name, which may hold a file or a
// planted link (the link is replaced, never written through). False, with error, when the
// folder cannot be had or any step fails; the temporary file is then removed.
bool writeFileSafely(const QString& path, const QByteArray& bytes, mode_t mode, QStringList* createdFolders,
                     QString& error);

// Makes path a symbolic link to target, replacing what stands there (not a folder) by a rename.
bool writeLinkSafely(const QString& path, const QString& target, QStringList* createdFolders, QString& error);

// Reads a regular file without following a link at its name. False when it is missing, not a
// regular file, larger than limit or unreadable.
bool readFileSafely(const QString& path, QByteArray& bytes, qint64 limit = 16 * 1024 * 1024);

// What stands at a name, looked at through its open folder.
struct FileState {
    enum class Kind { Missing, File, Link, Other, Unreachable } kind = Kind::Missing;
    qint64 size = 0;
    QByteArray sha256;  // hex, regular files only
    QString linkTarget; // links only
};
FileState inspect(const QString& path);

// Removes the file or link at path through its open folder when it is still what expected
// says (a regular file of that size and SHA-256, or a link to that target). False, with
// error, when it differs or cannot be removed; a missing file counts as removed.
bool removeIfUnchanged(const QString& path, const FileState& expected, QString& error);

// Removes the folder when it is empty, through its open parent. False when it stays.
bool removeEmptyFolder(const QString& folder);

// SHA-256 of bytes in lower-case hex.
QByteArray sha256Hex(const QByteArray& bytes);

}  // namespace installer
