/*
 * Writes, reads, inspects and removes files by walking to their folder one path component at a
 * time. Each step uses openat with O_NOFOLLOW, checks the owner and write permissions of each
 * folder reached, and then acts relative to the final folder's descriptor. New files and links are
 * created under a random hidden name and renamed into place. inspect captures a file's kind, size
 * and SHA-256, and removeIfUnchanged deletes the file only when a fresh inspection matches that
 * capture. OpenFolder owns each descriptor and closes it.
 */
#include "installer/safe_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace installer {

namespace {

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray encoded(const QString& name) { return QFile::encodeName(name); }

// Whether a folder on the way may be trusted: ours or root's, and nobody else may rename what
// is in it (not writable by others, or sticky).
QString untrustedReason(const struct stat& info, bool last) {
    const uid_t self = ::geteuid();
    if (!S_ISDIR(info.st_mode)) return "it is not a folder";
    // The last folder, the one written into, must belong to the effective user and must not be
    // writable by group or others, even when sticky. Folders above it may also belong to root, and
    // a sticky world-writable folder such as /tmp passes.
    if (last) {
        if (info.st_uid != self) return "it belongs to another user";
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "others may write to it";
        return {};
    }
    if (info.st_uid != 0 && info.st_uid != self) return "it belongs to another user";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) return "others may write to it";
    return {};
}

// Splits an absolute path into its folder and its last name.
bool splitPath(const QString& path, QString& folder, QString& name) {
    if (!QDir::isAbsolutePath(path)) return false;
    // For example, "/opt/a/b/" cleans to "/opt/a/b", giving folder "/opt/a" and name "b". "/x"
    // gives folder "/". "/" gives an empty name and fails.
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    name = clean.mid(slash + 1);
    folder = slash == 0 ? QStringLiteral("/") : clean.left(slash);
    return !name.isEmpty() && name != ".." && name != ".";
}

QString temporaryName(const QString& name) {
    // The name starts with a dot and ends in a random 64-bit number written in base 36. Together
    // with O_EXCL at the call site, an existing entry with that name makes the call fail instead
    // of being reused.
    return "." + name + "." + QString::number(QRandomGenerator::system()->generate64(), 36);
}

// The result of fsync is not used; the rename before it has already taken effect.
void syncFolder(int fd) { ::fsync(fd); }

}  // namespace

// Closes any descriptor this object held before taking the other's, and leaves the other at -1 so
// its destructor closes nothing.
OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
}

OpenFolder openFolder(const QString& folder, bool create, QStringList* created, QString& error, bool* missing) {
    if (missing) *missing = false;
    if (!QDir::isAbsolutePath(folder)) {
        error = "Unable to use the folder " + folder + ": it is not a full path";
        return {};
    }
    // Components come from the cleaned path, so "." entries and repeated slashes are gone. A ".."
    // still present after cleaning is refused below.
    const QStringList names = QDir::cleanPath(folder).split(u'/', Qt::SkipEmptyParts);
    OpenFolder current(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QString reached = "/";
    // The loop runs names.size()+1 times. Each pass checks the folder reached so far; the extra
    // last pass applies the stricter rule to the final folder and opens nothing further. For
    // example, "/opt/a" checks "/", "/opt", then "/opt/a" as the last folder.
    for (qsizetype i = 0; i <= names.size(); ++i) {
        // errno here comes from the open or openat call that produced current.
        if (!current.isOpen()) {
            error = "Unable to open the folder " + reached + ": " + reasonOf(errno);
            return {};
        }
        struct stat info {};
        if (::fstat(current.fd(), &info) != 0) {
            error = "Unable to look at the folder " + reached + ": " + reasonOf(errno);
            return {};
        }
        const QString distrust = untrustedReason(info, i == names.size());
        if (!distrust.isEmpty()) {
            error = "Unable to use the folder " + reached + ": " + distrust;
            return {};
        }
        if (i == names.size()) break;
        const QString& name = names[i];
        if (name == "..") {
            error = "Unable to use the folder " + folder + ": it climbs up with \"..\"";
            return {};
        }
        reached = reached == "/" ? "/" + name : reached + "/" + name;
        const QByteArray raw = encoded(name);
        // O_NOFOLLOW makes a link in place of a folder fail with ELOOP or ENOTDIR instead of being
        // followed.
        int next = ::openat(current.fd(), raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means something appeared between the two calls. The second openat then
            // decides whether that entry is a usable folder.
            if (::mkdirat(current.fd(), raw.constData(), 0755) != 0 && errno != EEXIST) {
                error = "Unable to create the folder " + reached + ": " + reasonOf(errno);
                return {};
            }
            // Whatever the umask, the program folders are readable by every user.
            next = ::openat(current.fd(), raw.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next >= 0) {
                ::fchmod(next, 0755);
                // created lists the folders in the order they were made, outermost first.
                if (created) created->append(reached);
            }
        }
        if (next < 0) {
            const int cause = errno;
            // missing is set only when the failing component does not exist. This lets inspect and
            // removeIfUnchanged treat an absent folder like an absent file.
            if (missing) *missing = cause == ENOENT;
            error = "Unable to open the folder " + reached + ": " +
                    (cause == ELOOP || cause == ENOTDIR ? QStringLiteral("it is a link or not a folder")
                                                        : reasonOf(cause));
            return {};
        }
        // The move assignment closes the previous folder's descriptor, so only one is held at a
        // time.
        current = OpenFolder(next);
    }
    return current;
}

namespace {

// The folder a new file at path goes into, made where missing, and the file's name.
OpenFolder openParentFolder(const QString& path, QStringList* createdFolders, QString& folderPath, QString& name,
                            QString& error) {
    // Fails before touching the file system when path is relative or its last component is empty,
    // "." or "..".
    if (!splitPath(path, folderPath, name)) {
        error = "Unable to write " + path + ": not a full file path";
        return {};
    }
    return openFolder(folderPath, true, createdFolders, error);
}

}  // namespace

bool writeFileSafely(const QString& path, const QByteArray& bytes, mode_t mode, QStringList* createdFolders,
                     QString& error) {
    QString folderPath, name;
    const OpenFolder folder = openParentFolder(path, createdFolders, folderPath, name, error);
    if (!folder.isOpen()) return false;
    const QByteArray temporary = encoded(temporaryName(name));
    // Mode 0600 keeps the partial file private until fchmod sets the final mode just before the
    // rename. O_EXCL with O_NOFOLLOW refuses any existing entry or link of that name.
    const int fd = ::openat(folder.fd(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    if (fd < 0) {
        error = "Unable to create a temporary file in " + folderPath + ": " + reasonOf(errno);
        return false;
    }
    bool ok = true;
    // Loops until every byte is written and retries on EINTR. A write of zero bytes counts as
    // failure, so the loop cannot spin.
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) ok = false;
        else done += written;
    }
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // The errno of a write, fchmod or fsync failure is saved before close can change it.
    const int cause = errno;
    // close runs whatever happened before it, so the descriptor is released on every path.
    ok = ::close(fd) == 0 && ok;
    // renameat within one folder replaces the target in one step, so a reader sees either the old
    // file or the whole new one.
    if (ok && ::renameat(folder.fd(), temporary.constData(), folder.fd(), encoded(name).constData()) == 0) {
        syncFolder(folder.fd());
        return true;
    }
    error = "Unable to write " + path + ": " + reasonOf(ok ? errno : cause);
    ::unlinkat(folder.fd(), temporary.constData(), 0);
    return false;
}

bool writeLinkSafely(const QString& path, const QString& target, QStringList* createdFolders, QString& error) {
    QString folderPath, name;
    const OpenFolder folder = openParentFolder(path, createdFolders, folderPath, name, error);
    if (!folder.isOpen()) return false;
    const QByteArray temporary = encoded(temporaryName(name));
    // The link is made under a temporary name and renamed over path, so an existing file or link
    // there is replaced in one step. The target is stored as given.
    if (::symlinkat(encoded(target).constData(), folder.fd(), temporary.constData()) != 0) {
        error = "Unable to create the link " + path + ": " + reasonOf(errno);
        return false;
    }
    if (::renameat(folder.fd(), temporary.constData(), folder.fd(), encoded(name).constData()) != 0) {
        error = "Unable to create the link " + path + ": " + reasonOf(errno);
        ::unlinkat(folder.fd(), temporary.constData(), 0);
        return false;
    }
    return true;
}

bool readFileSafely(const QString& path, QByteArray& bytes, qint64 limit) {
    // O_NONBLOCK keeps open from waiting on a FIFO, which the S_ISREG check then refuses.
    // O_NOFOLLOW refuses a link.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // The size is checked once from fstat and again while reading, since the file can grow in
    // between. bytes is cleared even when the first checks fail.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    bytes.clear();
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(buffer, got);
        // For example, with a limit of 10, reading an 11th byte makes the result false.
        if (bytes.size() > limit) ok = false;
    }
    ::close(fd);
    return ok;
}

namespace {

FileState inspectAt(int folderFd, const QByteArray& name) {
    FileState state;
    struct stat info {};
    // ENOENT gives Missing; any other stat failure, such as a permission error, gives Unreachable.
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        state.kind = errno == ENOENT ? FileState::Kind::Missing : FileState::Kind::Unreachable;
        return state;
    }
    if (S_ISLNK(info.st_mode)) {
        // readlinkat adds no terminator and returns at most the buffer size, so a target longer
        // than 4096 bytes is cut at 4096.
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlinkat(folderFd, name.constData(), target.data(), target.size());
        if (length < 0) {
            state.kind = FileState::Kind::Unreachable;
            return state;
        }
        state.kind = FileState::Kind::Link;
        state.linkTarget = QFile::decodeName(target.left(length));
        return state;
    }
    if (!S_ISREG(info.st_mode)) {
        state.kind = FileState::Kind::Other;
        return state;
    }
    // The file is opened by name after fstatat, so its device and inode are compared to make sure
    // the bytes hashed belong to the entry that was examined.
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat opened {};
    if (fd < 0 || ::fstat(fd, &opened) != 0 || opened.st_ino != info.st_ino || opened.st_dev != info.st_dev) {
        if (fd >= 0) ::close(fd);
        state.kind = FileState::Kind::Unreachable;
        return state;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    qint64 total = 0;
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            state.kind = FileState::Kind::Unreachable;
            return state;
        }
        if (got == 0) break;
        hash.addData(QByteArrayView(buffer, got));
        total += got;
    }
    ::close(fd);
    state.kind = FileState::Kind::File;
    state.size = total;
    // Lowercase hex, the same form sha256Hex produces, which is the form removeIfUnchanged
    // compares against.
    state.sha256 = hash.result().toHex();
    return state;
}

}  // namespace

FileState inspect(const QString& path) {
    QString folderPath, name;
    FileState state;
    if (!splitPath(path, folderPath, name)) {
        state.kind = FileState::Kind::Unreachable;
        return state;
    }
    QString error;
    bool missing = false;
    // No folders are created. A missing folder on the way makes the file Missing; any other
    // refusal makes it Unreachable.
    const OpenFolder folder = openFolder(folderPath, false, nullptr, error, &missing);
    if (!folder.isOpen()) {
        state.kind = missing ? FileState::Kind::Missing : FileState::Kind::Unreachable;
        return state;
    }
    return inspectAt(folder.fd(), encoded(name));
}

bool removeIfUnchanged(const QString& path, const FileState& expected, QString& error) {
    QString folderPath, name;
    if (!splitPath(path, folderPath, name)) {
        error = path + ": not a full file path";
        return false;
    }
    bool missing = false;
    const OpenFolder folder = openFolder(folderPath, false, nullptr, error, &missing);
    // A missing folder counts as success with nothing removed. Any other refusal fails with
    // openFolder's error.
    if (!folder.isOpen()) return missing;
    const QByteArray raw = encoded(name);
    const FileState now = inspectAt(folder.fd(), raw);
    // A file that is already gone counts as removed.
    if (now.kind == FileState::Kind::Missing) return true;
    // Links match on their target alone and files on size and hash. The expected hash is
    // lowercased to match inspectAt's form, and Other or Unreachable never match.
    const bool same = now.kind == expected.kind &&
                      (now.kind == FileState::Kind::Link
                           ? now.linkTarget == expected.linkTarget
                           : now.kind == FileState::Kind::File && now.size == expected.size &&
                                 now.sha256 == expected.sha256.toLower());
    if (!same) {
        error = path + ": changed since it was installed";
        return false;
    }
    // Without AT_REMOVEDIR, unlinkat removes the file or the link itself, never a link's target.
    if (::unlinkat(folder.fd(), raw.constData(), 0) != 0) {
        error = path + ": " + reasonOf(errno);
        return false;
    }
    return true;
}

bool removeEmptyFolder(const QString& folderPath) {
    QString parentPath, name;
    if (!splitPath(folderPath, parentPath, name)) return false;
    QString error;
    const OpenFolder parent = openFolder(parentPath, false, nullptr, error);
    if (!parent.isOpen()) return false;
    // AT_REMOVEDIR fails on a folder that is not empty, so only empty folders are removed.
    return ::unlinkat(parent.fd(), encoded(name).constData(), AT_REMOVEDIR) == 0;
}

QByteArray sha256Hex(const QByteArray& bytes) {
    // Lowercase hex of the SHA-256 digest, the form recorded for each written file.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace installer
