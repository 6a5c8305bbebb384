/*
 * Reads a named file from one resource folder, matching the name without regard to case by listing
 * the folder and comparing each entry.
 */
#include "installer/payloads.h"

#include <QDir>
#include <QFile>

namespace installer {

PayloadSource::PayloadSource(QString resourceFolder) : folder_(std::move(resourceFolder)) {
    // The trailing "/" lets read join the folder and an entry name directly.
    if (!folder_.endsWith(u'/')) folder_ += u'/';
}

bool PayloadSource::read(const QString& resourceName, QByteArray& bytes) const {
    const QStringList names = QDir(folder_).entryList(QDir::Files);
    for (const QString& name : names) {
        // The first matching entry is read. If reading it fails, false is returned without trying
        // later entries.
        if (name.compare(resourceName, Qt::CaseInsensitive) != 0) continue;
        QFile file(folder_ + name);
        if (!file.open(QIODevice::ReadOnly)) return false;
        bytes = file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    return false;
}

}  // namespace installer
