#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "platform/user_lock.h"

class QLocalServer;

namespace ui {

// The path of the local socket the running copy listens on: "Strandkeep" in $XDG_RUNTIME_DIR
// when that folder belongs to this user and nobody else may enter it; otherwise in a private
// (0700) folder "runtime" beside the catalogue. Never a fixed name in a folder others can
// write. Empty when neither folder can be had.
QString instanceSocketPath();

// The per-user lock file that the owner of the catalogue holds (this program or
// strandkeep-cli): <data folder>/Strandkeep.lock. Empty when no user folder is known.
QString catalogueLockPath();

// Only one copy of the windows runs for a user, and never beside a strandkeep-cli daemon or
// command that owns the same catalogue: two schedulers would run every job twice. The first
// copy holds the catalogue lock for its whole life and listens on the local socket, where a
// later copy asks it to show its window ("show") and the installer asks it to end ("close").
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Result {
        First,              // this copy holds the lock and listens; go on starting
        OtherShown,         // another copy of the windows showed its window; exit with 0
        HeldByCommandLine,  // strandkeep-cli holds the catalogue; tell the user and exit
        OtherNotAnswering,  // another program holds the lock but does not answer; tell and exit
        LockUnusable,       // the lock file cannot be opened or is not the user's own; tell and exit
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or finds who holds it and acts as above. A lock file that cannot be
    // had ends the start: running without it could put a second scheduler on the catalogue.
    Result checkSingleInstance(int answerTimeoutMs = 2000);

    // The user's message for HeldByCommandLine, OtherNotAnswering (naming the holder) and
    // LockUnusable (naming the file and what is wrong with it).
    QString refusalMessage() const;
    const platform::LockHolder& holder() const { return holder_; }
    // Whether the local socket is listening (false when its folder could not be had, or
    // something that is not this user's socket stands at its path: that is never removed).
    bool listening() const;

signals:
    void showRequested();
    void closeRequested();

private:
    void listen();
    void serveOne();

    platform::UserLock lock_;
    platform::LockHolder holder_;
    QString lockPath_;
    QString lockProblem_;
    QLocalServer* server_ = nullptr;
    Result result_ = Result::First;
};

// Sends one request ("show" or "close") to the copy listening at the path; true when it
// answered within the time. Retries the connection while the other copy is still starting.
bool sendInstanceRequest(const QString& socketPath, const QByteArray& request, int timeoutMs);

}  // namespace ui
