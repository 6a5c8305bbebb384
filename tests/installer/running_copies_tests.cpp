/*
 * Checks how the sockets of running copies are found and when one may be asked to close. FakeCopy
 * serves a QLocalServer on its own thread as a running copy and counts the "close" requests it
 * receives. copySockets is tested for discovery below a runtime base and for the current user.
 * socketRefusal is tested for its reasons. askToClose is tested for sending nothing unless both
 * the socket's owner and its listener match the expected user.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/running_instance.h"
#include "tests/common/test_support.h"

using namespace installer;

namespace {

// A stand-in for a running Strandkeep: listens at path on a thread of its own and records
// each request it receives, answering "ok".
class FakeCopy {
public:
    // Busy-waits until the thread is listening, so a test's first connection cannot race the
    // listen call.
    explicit FakeCopy(const QString& path) : path_(path) {
        thread_ = QThread::create([this] { serve(); });
        thread_->start();
        while (!ready_) QThread::msleep(5);
    }
    // serve() checks stop_ between 20 ms waits, so the destructor returns once the current wait or
    // request ends.
    ~FakeCopy() {
        stop_ = true;
        thread_->wait();
        delete thread_;
    }
    int requests() const { return requests_; }

private:
    void serve() {
        QLocalServer server;
        // Removes a stale socket file at the path so listen can succeed.
        QLocalServer::removeServer(path_);
        server.listen(path_);
        ready_ = true;
        while (!stop_) {
            if (!server.waitForNewConnection(20)) continue;
            QLocalSocket* socket = server.nextPendingConnection();
            // Only a line reading "close" is counted and answered; anything else is disconnected
            // without a reply.
            if (socket->waitForReadyRead(1000) && socket->readLine().trimmed() == "close") {
                ++requests_;
                socket->write("ok\n");
                socket->waitForBytesWritten(1000);
            }
            socket->disconnectFromServer();
            delete socket;
        }
    }
    QString path_;
    QThread* thread_ = nullptr;
    // Atomic because the test thread and the server thread read and write them.
    std::atomic<bool> ready_{false}, stop_{false};
    std::atomic<int> requests_{0};
};

QString runtimeBase(const char* hint) { return QString::fromStdString(testing_support::freshFolder(hint)); }

}  // namespace

TEST(RunningCopies, RootFindsEveryUsersSocketUnderTheirRuntimeFolderOnly) {
    const QString base = runtimeBase("run-user");
    // Only plain numeric names without a leading zero count as users: "abc" and "0100" are
    // skipped, as is the link "2000".
    for (const char* name : {"1000", "65534", "0", "abc", "0100"}) QDir().mkpath(base + "/" + name);
    ASSERT_TRUE(QFile::link(base + "/1000", base + "/2000"));  // a link is no user's folder
    QList<CopySocket> sockets = copySockets(true, base);
    // Sorted by owner so the checks do not depend on the order in which folders were read.
    std::sort(sockets.begin(), sockets.end(), [](const CopySocket& a, const CopySocket& b) { return a.owner < b.owner; });
    ASSERT_EQ(sockets.size(), 3);
    EXPECT_EQ(sockets[0].path, base + "/0/Strandkeep");
    EXPECT_EQ(sockets[0].owner, 0u);
    EXPECT_EQ(sockets[1].path, base + "/1000/Strandkeep");
    EXPECT_EQ(sockets[1].owner, 1000u);
    EXPECT_EQ(sockets[2].owner, 65534u);
}

TEST(RunningCopies, OnlyASocketOfThatUserWithAListenerOfThatUserIsAskedToClose) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the socket another owner";
    const QString folder = runtimeBase("sockets");
    const QString path = folder + "/Strandkeep";
    FakeCopy copy(path);

    // The right owner: asked, and it answers.
    EXPECT_EQ(socketRefusal({path, 0}), "");
    // Sends a real request, which the FakeCopy counts.
    EXPECT_TRUE(askToClose({path, 0}));
    EXPECT_EQ(copy.requests(), 1);

    // The socket is root's, not the user's whose folder it stands in: nothing is sent.
    EXPECT_EQ(socketRefusal({path, 65534}), "it belongs to another user");
    EXPECT_FALSE(askToClose({path, 65534}));
    EXPECT_EQ(copy.requests(), 1);

    // A link that user planted to root's socket.
    const QString planted = folder + "/planted";
    ASSERT_TRUE(QFile::link(path, planted));
    // lchown changes the owner of the link itself, not of the socket it points to.
    ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
    // The path is examined without following the link, so a link is refused as "not a socket".
    EXPECT_EQ(socketRefusal({planted, 65534}), "it is not a socket");
    EXPECT_FALSE(askToClose({planted, 65534}));
    EXPECT_EQ(copy.requests(), 1);

    // The socket file handed to the user while root's program listens on it: its peer
    // credentials give it away.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    EXPECT_EQ(socketRefusal({path, 65534}), "");
    EXPECT_FALSE(askToClose({path, 65534}));
    EXPECT_EQ(copy.requests(), 1);

    // A plain file and nothing at all.
    testing_support::writeFile((folder + "/file").toStdString(), "x");
    EXPECT_EQ(socketRefusal({folder + "/file", 0}), "it is not a socket");
    EXPECT_EQ(socketRefusal({folder + "/none", 0}), "there is nothing");
}

// For an ordinary user, copySockets(false) gives two paths: the runtime folder plus the program
// name, and a fixed path below the data home.
TEST(RunningCopies, AUsersOwnSocketsAreFoundWithoutMakingAnyFolder) {
    const QString base = runtimeBase("own");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(base + "/run"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    const QList<CopySocket> sockets = copySockets(false);
    // Restored right after the call, before any assertion can end the test early.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("XDG_DATA_HOME", savedData);
    ASSERT_EQ(sockets.size(), 2);
    EXPECT_EQ(sockets[0].path, base + "/run/Strandkeep");
    EXPECT_EQ(sockets[1].path, base + "/data/Quenlow/Strandkeep/runtime/Strandkeep");
    for (const CopySocket& socket : sockets) EXPECT_EQ(socket.owner, ::getuid());
    // Finding the paths must not create them: the base stays empty.
    EXPECT_TRUE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}
