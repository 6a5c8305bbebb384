/*
 * Finds the local sockets where running copies listen, checks each socket's owner and sends
 * "close" over it. closeRunningCopies ties these steps together and counts whose copies answered
 * "ok". For root the candidate sockets come from the numeric folders under the runtime root; for
 * anyone else they come from XDG_RUNTIME_DIR and the data folder. startProgramHidden starts a
 * program again, detached.
 */
#include "installer/running_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/catalogue_path.h"

namespace installer {

QList<CopySocket> copySockets(bool asRoot, const QString& usersRuntime) {
    QList<CopySocket> sockets;
    if (!asRoot) {
        // The two places a running copy of this user listens (see ui::instanceSocketPath), looked
        // at without making the fallback folder, which would only leave a data folder behind.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // A relative or unset XDG_RUNTIME_DIR is skipped.
        if (runtime.startsWith('/')) sockets << CopySocket{QFile::decodeName(runtime) + "/Strandkeep", ::getuid()};
        const std::string data = store::strandkeepDataFolder();
        if (!data.empty())
            sockets << CopySocket{QFile::decodeName(QByteArray::fromStdString(data)) + "runtime/Strandkeep", ::getuid()};
        return sockets;
    }
    // Never in a home: under sudo -E the environment names the caller's folders.
    for (const QString& name : QDir(usersRuntime).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        bool number = false;
        const uint uid = name.toUInt(&number);
        // The round trip rejects names such as "0100", which toUInt reads as 100 but which do not
        // spell that uid.
        if (!number || QString::number(uid) != name) continue;
        sockets << CopySocket{usersRuntime + "/" + name + "/Strandkeep", static_cast<uid_t>(uid)};
    }
    return sockets;
}

QString socketRefusal(const CopySocket& socket) {
    struct stat info {};
    // lstat does not follow links, so a link at the path is refused as not a socket.
    if (::lstat(QFile::encodeName(socket.path).constData(), &info) != 0) return "there is nothing";
    if (!S_ISSOCK(info.st_mode)) return "it is not a socket";
    if (info.st_uid != socket.owner) return "it belongs to another user";
    return {};
}

bool askToClose(const CopySocket& socket, int timeoutMs) {
    if (!socketRefusal(socket).isEmpty()) return false;
    QLocalSocket connection;
    connection.connectToServer(socket.path);
    if (!connection.waitForConnected(timeoutMs)) return false;
    // The name may have been swapped since lstat; the listener's own credentials cannot be.
    struct ucred peer {};
    socklen_t length = sizeof peer;
    // SO_PEERCRED gives the uid of the listening process. Any mismatch aborts the connection
    // before anything is written.
    if (::getsockopt(static_cast<int>(connection.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
        peer.uid != socket.owner) {
        connection.abort();
        return false;
    }
    connection.write("close\n");
    // One deadline covers the whole wait for a reply line, so several partial reads cannot stretch
    // the wait past timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    connection.waitForBytesWritten(timeoutMs);
    while (!connection.canReadLine() && !deadline.hasExpired())
        if (!connection.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
    return connection.canReadLine() && connection.readLine().trimmed() == "ok";
}

ClosedCopies closeRunningCopies() {
    ClosedCopies closed;
    const bool root = ::geteuid() == 0;
    for (const CopySocket& socket : copySockets(root)) {
        if (!askToClose(socket)) continue;
        // Ownership is compared with the real uid from getuid, while root is detected by the
        // effective uid.
        if (socket.owner == ::getuid()) closed.own = true;
        else ++closed.otherUsers;
    }
    return closed;
}

bool startProgramHidden(const QString& program) {
    // The program starts with its own folder as the working folder.
    return QProcess::startDetached(program, {QStringLiteral("--hidden")}, QFileInfo(program).absolutePath());
}

}  // namespace installer
