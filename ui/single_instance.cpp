/*
 * Keeps one windowed copy running per user and keeps it from running beside another owner of the
 * same catalogue. checkSingleInstance takes the catalogue lock file: the winner listens on a local
 * socket in a private runtime folder; a loser reads who holds the lock and then refuses, asks the
 * holder over the socket to show its window, or reports that it does not answer. refusalMessage
 * builds its text from the result_, holder_, lockPath_ and lockProblem_ that checkSingleInstance
 * records, so it only makes sense after that call. serveOne answers one-line requests on the
 * socket, and sendInstanceRequest is the matching client, retrying until its deadline.
 */
#include "ui/single_instance.h"

#include <sys/stat.h>
#include <cerrno>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

#include "store/catalogue_path.h"
#include "utility/qutility.h"

namespace ui {

namespace {

// File name of the socket, joined to the runtime folder by instanceSocketPath.
const QString kSocketName = QStringLiteral("Strandkeep");

// A folder this user owns and nobody else may enter.
bool privateFolder(const QByteArray& path) {
    // stat follows symbolic links, so a link to a private folder passes here; runtimeFolder
    // therefore checks its own folder again with lstat.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) return false;
    // No group or other bits may be set: 0700 passes, while 0750 or 0711 fail.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

QString runtimeFolder() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR, or one that fails the ownership check, falls through to
    // the data folder.
    if (!xdg.isEmpty() && xdg.startsWith('/') && privateFolder(xdg)) return QFile::decodeName(xdg);
    const std::string data = store::strandkeepDataFolder();
    if (data.empty()) return {};
    // The data folder is made first so that the mkdir below has a parent to create "runtime" in.
    utility::sharedUtility().createFolderPath(data, false);
    // Joined without a separator, so the data folder string must already end with one.
    const std::string folder = data + "runtime";
    // EEXIST is accepted: a folder left by an earlier run is reused, but only if it passes the
    // checks below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat info {};
    // A folder of ours with looser rights is tightened; anything else is not used.
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    // The check is made again after the chmod, so a folder that could not be tightened or is not
    // ours is refused.
    if (!privateFolder(QByteArray::fromStdString(folder))) return {};
    struct stat link {};
    // A symbolic link is refused even when its target passed privateFolder.
    if (::lstat(folder.c_str(), &link) != 0 || S_ISLNK(link.st_mode)) return {};
    return QFile::decodeName(QByteArray::fromStdString(folder));
}

// Compares only the first word: "strandkeep-cli daemon" gives "strandkeep-cli" and true; with no
// space, find returns npos and the whole string is compared.
bool namesCommandLine(const std::string& command) {
    const std::string first = command.substr(0, command.find(' '));
    return first == "strandkeep-cli";
}

}  // namespace

// Empty when runtimeFolder failed; listen and sendInstanceRequest both treat an empty path as
// having no socket.
QString instanceSocketPath() {
    const QString folder = runtimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kSocketName;
}

// As with the runtime folder, the data folder string must end with a separator.
QString catalogueLockPath() {
    const std::string data = store::strandkeepDataFolder();
    return data.empty() ? QString() : QFile::decodeName(QByteArray::fromStdString(data + "Strandkeep.lock"));
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

// server_ is a child of this object, so Qt deletes it; closing it here stops listening first.
SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

SingleInstance::Result SingleInstance::checkSingleInstance(int answerTimeoutMs) {
    lockPath_ = catalogueLockPath();
    bool busy = false;
    if (lockPath_.isEmpty()) {
        lockProblem_ = QStringLiteral("no home folder is known: set HOME or XDG_DATA_HOME");
        return result_ = Result::LockUnusable;
    }
    // The data folder must exist before the lock file can be created in it.
    utility::sharedUtility().createFolderPath(store::strandkeepDataFolder(), false);
    std::string problem;
    // A false result sets busy when another process holds the lock; otherwise the file itself
    // could not be used, and problem says why.
    if (lock_.tryAcquire(QFile::encodeName(lockPath_).toStdString(), busy, &problem)) {
        listen();
        return result_ = Result::First;
    }
    if (!busy) {
        lockProblem_ = QString::fromUtf8(problem.c_str());
        return result_ = Result::LockUnusable;
    }
    // The holder writes its name just after taking the lock; give it a moment.
    QDeadlineTimer named(500);
    // Polls every 50 ms for up to 500 ms until a pid is recorded; if none appears, holder_ stays
    // empty and refusalMessage names "another program".
    do {
        holder_ = platform::readLockHolder(QFile::encodeName(lockPath_).toStdString());
        if (holder_.pid != 0) break;
        QThread::msleep(50);
    } while (!named.hasExpired());
    if (namesCommandLine(holder_.command)) return result_ = Result::HeldByCommandLine;
    // Only a windowed copy that serves the socket answers "ok"; a holder with no socket, or a slow
    // one, gives OtherNotAnswering.
    if (sendInstanceRequest(instanceSocketPath(), "show", answerTimeoutMs)) return result_ = Result::OtherShown;
    return result_ = Result::OtherNotAnswering;
}

QString SingleInstance::refusalMessage() const {
    const QString who = holder_.command.empty() ? QStringLiteral("another program")
                                                : QString::fromUtf8(holder_.command.c_str());
    const QString process = holder_.pid > 0 ? QStringLiteral(" (process %1)").arg(holder_.pid) : QString();
    const QString stop = holder_.pid > 0 ? QStringLiteral("kill %1").arg(holder_.pid) : QStringLiteral("ending it");
    if (result_ == Result::LockUnusable)
        return QStringLiteral(
                   "Strandkeep cannot use its lock file:\n%1\n\n%2.\n\n"
                   "Without it Strandkeep cannot make sure that it runs only once, and two copies would run every "
                   "job twice. Remove the file or correct it, then start Strandkeep again.")
            .arg(lockPath_, lockProblem_.isEmpty() ? QStringLiteral("Unknown reason") : lockProblem_.left(1).toUpper() + lockProblem_.mid(1));
    if (result_ == Result::HeldByCommandLine)
        return QStringLiteral(
                   "The Strandkeep catalogue is in use by \"%1\"%2.\n\n"
                   "Strandkeep cannot start beside it: two schedulers on one catalogue would run every job twice. "
                   "Stop it first (with Ctrl+C in its terminal, by stopping the service that runs it, or with %3), "
                   "then start Strandkeep again.\n\nLock file: %4")
            .arg(who, process, stop, lockPath_);
    return QStringLiteral(
               "Strandkeep is already running as \"%1\"%2, but it does not answer.\n\n"
               "Close it or end it (for example with %3), then start Strandkeep again.\n\nLock file: %4")
        .arg(who, process, stop, lockPath_);
}

bool SingleInstance::listening() const { return server_ && server_->isListening(); }

void SingleInstance::listen() {
    const QString path = instanceSocketPath();
    if (path.isEmpty()) return;
    // We hold the lock, so a socket (or a stray file) of ours left there belongs to a copy that
    // has ended and is removed. Anything else at that path (another user's socket, a link, a
    // folder) is left alone, and this copy then does without its socket.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0) {
        // Only a socket or regular file owned by this user is removed; anything else makes this
        // copy go without a socket.
        if (!(S_ISSOCK(info.st_mode) || S_ISREG(info.st_mode)) || info.st_uid != ::getuid()) return;
        QLocalServer::removeServer(path);
    }
    server_ = new QLocalServer(this);
    // UserAccessOption restricts the socket to this user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure server_ stays set but is not listening, so listening() returns false.
    if (!server_->listen(path)) return;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serveOne);
}

void SingleInstance::serveOne() {
    // Drains every pending connection, since one newConnection signal can stand for several
    // clients.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Waits for a whole line; more than 64 bytes without a newline aborts the connection,
            // so buffering stays bounded.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64) socket->abort();
                return;
            }
            const QByteArray request = socket->readLine(64).trimmed();
            if (request == "show") {
                // The reply is flushed before the signal is emitted, so the client gets "ok" even
                // if a slot ends the application.
                socket->write("ok\n");
                socket->flush();
                emit showRequested();
            } else if (request == "close") {
                socket->write("ok\n");
                socket->flush();
                emit closeRequested();
            } else {
                socket->write("unknown\n");
                socket->flush();
            }
            // One request per connection; the disconnected connection above then deletes the
            // socket.
            socket->disconnectFromServer();
        });
    }
}

bool sendInstanceRequest(const QString& socketPath, const QByteArray& request, int timeoutMs) {
    if (socketPath.isEmpty()) return false;
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // Each attempt waits between 1 and 250 ms: the lower bound keeps an expiring deadline from
        // passing 0 or -1, and waitFor treats -1 as waiting forever.
        if (socket.waitForConnected(static_cast<int>(std::min<qint64>(250, std::max<qint64>(1, deadline.remainingTime()))))) {
            socket.write(request + '\n');
            socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
            // Keeps waiting until a whole line has arrived, the deadline passes, or nothing more
            // comes.
            while (!socket.canReadLine() && !deadline.hasExpired())
                if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
            // Any other reply ("unknown", or none at all) falls through to another attempt while
            // time remains.
            if (socket.canReadLine() && socket.readLine().trimmed() == "ok") return true;
        }
        if (deadline.hasExpired()) return false;
        // 100 ms between attempts, so a copy that is still starting gets time to listen.
        QThread::msleep(100);
    }
}

}  // namespace ui
