#include "installer/running_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringList>
#include <unistd.h>

namespace installer {

namespace {

QStringList socketCandidates() {
    QStringList paths;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime)) paths << runtime + "/Strandkeep";
    if (::geteuid() == 0) {
        for (const QString& user : QDir("/run/user").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (!paths.contains("/run/user/" + user + "/Strandkeep")) paths << "/run/user/" + user + "/Strandkeep";
    }
    return paths;
}

bool askToClose(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000)) return false;
    socket.write("close\n");
    const bool sent = socket.waitForBytesWritten(1000);
    socket.waitForReadyRead(1000);
    return sent;
}

}  // namespace

bool closeRunningInstance() {
    bool found = false;
    for (const QString& path : socketCandidates())
        if (QFileInfo::exists(path) && askToClose(path)) found = true;
    return found;
}

}  // namespace installer
