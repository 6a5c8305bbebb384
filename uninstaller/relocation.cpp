#include "uninstaller/relocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace uninstaller {

bool isRelocatedCopy(const QString& ownPath) { return QFileInfo(ownPath).fileName() == kCopyName; }

QString copyToPrivateFolder(const QString& ownPath, QString& error) {
    QString base = qEnvironmentVariable("TMPDIR");
    if (!QDir::isAbsolutePath(base)) base = "/tmp";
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
