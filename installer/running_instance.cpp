#include "installer/running_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <unistd.h>

#include "ui/single_instance.h"

namespace installer {

namespace {

QStringList socketCandidates() {
    QStringList paths;
    const QString own = ui::instanceSocketPath();
    if (!own.isEmpty()) paths << own;
    // Root replaces the program every user runs; each user's copy listens in that user's
    // runtime folder.
    if (::geteuid() == 0) {
        for (const QString& user : QDir("/run/user").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = "/run/user/" + user + "/Strandkeep";
            if (!paths.contains(path)) paths << path;
        }
    }
    return paths;
}

}  // namespace

bool closeRunningInstance() {
    bool found = false;
    for (const QString& path : socketCandidates())
        if (QFileInfo::exists(path) && ui::sendInstanceRequest(path, "close", 1000)) found = true;
    return found;
}

}  // namespace installer
