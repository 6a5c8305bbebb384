#include "uninstaller/relocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace uninstaller {

bool isRelocatedCopy(const QString& ownPath) { return QFileInfo(ownPath).fileName() == kCopyName; }

namespace {

// The private folder's name could be swapped by whoever may rename entries of its parent, and
// the copy started from it runs with our rights (root's, for an installation for all users).
// So the parent must belong to us or to root, and if others may write to it, it must be sticky
// as /tmp is.
bool safeParent(const QString& folder, QString& reason) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        reason = "not a folder";
        return false;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        reason = "it belongs to another user";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
        reason = "others may rename what is in it";
        return false;
    }
    return true;
}

}  // namespace

QString copyToPrivateFolder(const QString& ownPath, QString& error) {
    QString base = qEnvironmentVariable("TMPDIR");
    if (!QDir::isAbsolutePath(base)) base = "/tmp";
    QString reason;
    if (!safeParent(base, reason)) {
        error = "Unable to use the temporary folder " + base + ": " + reason;
        return {};
    }
    QByteArray pattern = QFile::encodeName(QDir::cleanPath(base) + "/strandkeep-uninstall-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        error = "Unable to create a temporary folder in " + base + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    const QString folder = QFile::decodeName(pattern);
    const QString copy = folder + "/" + kCopyName;
    if (!QFile::copy(ownPath, copy) ||
        !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        error = "Unable to copy " + ownPath + " to " + copy;
        QFile::remove(copy);
        QDir().rmdir(folder);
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
