#include "uninstaller/relocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace uninstaller {

bool isRelocatedCopy(const QString& ownPath) { return QFileInfo(ownPath).fileName() == kCopyName; }

namespace {

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The private folder's name could be swapped by whoever may rename entries of its parent, and
// the copy started from it runs with our rights (root's, for an installation for all users).
// So the parent must belong to us or to root, and if others may write to it, it must be sticky
// as /tmp is.
QString unsafeParent(const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return "it belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0)
        return "others may rename what is in it";
    return {};
}

// Closes a descriptor when it goes.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

QString temporaryBase() {
    // Root's environment may be the caller's (sudo -E): its TMPDIR would be theirs.
    if (::geteuid() == 0) return QStringLiteral("/tmp");
    const QString base = qEnvironmentVariable("TMPDIR");
    return QDir::isAbsolutePath(base) ? base : QStringLiteral("/tmp");
}

QString copyToPrivateFolder(const QString& ownPath, QString& error, const QString& base) {
    // Everything below goes through descriptors: the parent as opened and checked, the
    // folder made in it, the copy made in that folder, the program read from what runs.
    Descriptor parent{::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    struct stat st {};
    if (parent.fd < 0 || ::fstat(parent.fd, &st) != 0) {
        error = "Unable to use the temporary folder " + base + ": not a folder";
        return {};
    }
    const QString unsafe = unsafeParent(st);
    if (!unsafe.isEmpty()) {
        error = "Unable to use the temporary folder " + base + ": " + unsafe;
        return {};
    }
    QString name;
    for (int attempt = 0; attempt < 100 && name.isEmpty(); ++attempt) {
        const QString candidate = "strandkeep-uninstall-" +
                                  QString::number(QRandomGenerator::system()->generate64(), 36).right(8);
        if (::mkdirat(parent.fd, QFile::encodeName(candidate).constData(), 0700) == 0) name = candidate;
        else if (errno != EEXIST) break;
    }
    if (name.isEmpty()) {
        error = "Unable to create a temporary folder in " + base + ": " + reasonOf(errno);
        return {};
    }
    const QString folder = QDir::cleanPath(base) + "/" + name;
    const QString copy = folder + "/" + kCopyName;
    Descriptor own{
        ::openat(parent.fd, QFile::encodeName(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat made {};
    const bool ours = own.fd >= 0 && ::fstat(own.fd, &made) == 0 && made.st_uid == ::geteuid() &&
                      (made.st_mode & 0777) == 0700;
    Descriptor source{::open(QFile::encodeName(ownPath).constData(), O_RDONLY | O_CLOEXEC)};
    Descriptor target{ours ? ::openat(own.fd, kCopyName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)
                           : -1};
    bool copied = source.fd >= 0 && target.fd >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t got = ::read(source.fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t written = ::write(target.fd, buffer + done, static_cast<size_t>(got - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) copied = false;
            else done += written;
        }
    }
    copied = copied && ::fchmod(target.fd, 0700) == 0 && ::fsync(target.fd) == 0;
    if (target.fd >= 0) {
        copied = ::close(target.fd) == 0 && copied;
        target.fd = -1;
    }
    if (!copied) {
        error = "Unable to copy " + ownPath + " to " + copy;
        if (own.fd >= 0) ::unlinkat(own.fd, kCopyName, 0);
        ::unlinkat(parent.fd, QFile::encodeName(name).constData(), AT_REMOVEDIR);
        return {};
    }
    return copy;
}

bool startCopy(const QString& copyPath) {
    return QProcess::startDetached(copyPath, {}, QFileInfo(copyPath).absolutePath());
}

void removeOwnCopy(const QString& ownPath) {
    if (!isRelocatedCopy(ownPath)) return;
    // POSIX lets a running program's file be unlinked; the process keeps its open image.
    ::unlink(QFile::encodeName(ownPath).constData());
    ::rmdir(QFile::encodeName(QFileInfo(ownPath).absolutePath()).constData());
}

}  // namespace uninstaller
