#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/types.h>

namespace installer {

// Asking running copies of Strandkeep to close before their program file is replaced or
// removed. Each copy listens on a local socket in its user's runtime folder. Root asks every
// user's copy, since the program being replaced is theirs too, but a user owns the name of that
// socket: a link or a socket of someone else's standing there would make root talk to another
// program. So a socket is used only when lstat shows a socket owned by that user, and the
// listening process must be that user's too (its peer credentials), or nothing is sent.

// What the close requests found.
struct ClosedCopies {
    bool own = false;     // the copy of the user the installer runs as
    int otherUsers = 0;   // copies of other users
    bool any() const { return own || otherUsers > 0; }
};

// One socket to try and the user it must belong to.
struct CopySocket {
    QString path;
    uid_t owner = 0;
};

// The sockets to try: for root, "Strandkeep" in every /run/user/UID folder (usersRuntime,
// for tests) whose name is a number, never anything in a user's home; for an ordinary user,
// their own socket only.
QList<CopySocket> copySockets(bool asRoot, const QString& usersRuntime = QStringLiteral("/run/user"));

// Why a socket is refused, or empty when it may be used.
QString socketRefusal(const CopySocket& socket);

// Sends "close" to the copy at socket after the checks above; true when it answered "ok".
bool askToClose(const CopySocket& socket, int timeoutMs = 1000);

// Asks every copy found through copySockets for the running process.
ClosedCopies closeRunningCopies();

// Starts the installed program again in the notification area, detached. False when it
// cannot start.
bool startProgramHidden(const QString& program);

}  // namespace installer
