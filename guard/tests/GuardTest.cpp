// The end command and the guard's local server, in process.
#include "guard/EndServer.h"
#include "guard/Guard.h"
#include "guard/GuardProtocol.h"
#include "guard/tests/TestBus.h"

#include <QDBusConnection>
#include <QLocalServer>
#include <QLocalSocket>

#include <QFile>
#include <QProcess>

#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace mk;
using mk::test::waitFor;

namespace {

// One case of the table below: the name labels a failure, the bytes go out unchanged, and ends
// says whether the server must emit endRequested for them.
struct Message {
    const char* name;
    QByteArray bytes;
    bool ends;
};

// The + 1 takes in the terminating zero, so z("") is one zero byte and not an empty array. A plain
// QByteArray("...") leaves the zero off, which is what the "no zero" case relies on.
QByteArray z(const char* text) { return QByteArray(text, qstrlen(text) + 1); }

} // namespace

TEST(GuardEndCommand, OnlyTheExactTextWithItsZeroEnds)
{
    mk::test::RuntimeDir runtime;
    const Message cases[] = {
        {"exact", z("Dozeward Command AppEnd"), true},
        {"other case", z("dozeward command appEnd"), false},
        {"extra character", z("Dozeward Command AppEndX"), false},
        {"shorter", z("Dozeward Command AppEn"), false},
        {"leading blank", z(" Dozeward Command AppEnd"), false},
        {"no zero", QByteArray("Dozeward Command AppEnd"), false},
        {"empty", z(""), false},
        {"bytes after the zero are the next message", z("Dozeward Command AppEnd") + "xyz", true},
    };
    for (const Message& m : cases) {
        SCOPED_TRACE(m.name);
        // Each case gets its own server on the same path, so no bytes or connections carry over
        // from the case before.
        EndServer server;
        ASSERT_TRUE(server.listen(runtime.path() + "/end"));
        int ends = 0;
        QObject::connect(&server, &EndServer::endRequested, [&] { ++ends; });
        QLocalSocket client;
        client.connectToServer(runtime.path() + "/end");
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(m.bytes);
        client.flush();
        if (m.ends) {
            // The server lives on this thread, so it can read and emit only while waitFor runs the
            // event loop.
            EXPECT_TRUE(waitFor([&] { return ends == 1; }));
        } else {
            // A non-command is answered by closing the line, or stays pending
            // when its zero has not come; neither ends the guard.
            waitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 300);
            // The result of the wait above is ignored, because an unfinished message leaves the
            // client connected. The 100 ms after the abort give a late signal time to arrive
            // before the count is checked.
            client.abort();
            waitFor([] { return false; }, 100);
            EXPECT_EQ(ends, 0);
        }
    }
}

TEST(GuardEndCommand, ATextSplitOverSeveralWritesStillEnds)
{
    mk::test::RuntimeDir runtime;
    EndServer server;
    ASSERT_TRUE(server.listen(guardSocketPath()));
    int ends = 0;
    QObject::connect(&server, &EndServer::endRequested, [&] { ++ends; });
    QLocalSocket client;
    client.connectToServer(guardSocketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    const QByteArray message = guardEndMessage();
    client.write(message.left(10));
    client.flush();
    // The pause lets the server read the first ten bytes on their own. Without it both writes
    // could reach it in one read, and nothing would be tested about joining the parts.
    waitFor([] { return false; }, 50);
    EXPECT_EQ(ends, 0);
    client.write(message.mid(10));
    client.flush();
    EXPECT_TRUE(waitFor([&] { return ends == 1; }));
}

namespace {

// Connects to the end socket and sends the end command from a child
// process running as `uid`; returns when the child has gone.
void sendEndAs(uid_t uid, const QString& path)
{
    // Both byte arrays are built before the fork, so the child needs nothing but system calls.
    const QByteArray name = QFile::encodeName(path);
    const QByteArray message = guardEndMessage();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less leaves room for the ending zero, which the zero-filled addr already supplies
    // behind the copied name.
    ASSERT_LT(size_t(name.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user id is no longer root's, setgid would be
        // refused. The child leaves by _exit so that it does not run the exit handlers it
        // inherited from the test program, and the codes 2, 3 and 4 tell which step failed.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(3);
        if (::write(fd, message.constData(), size_t(message.size())) != message.size())
            ::_exit(4);
        // Stay connected long enough for the server to read the command.
        ::usleep(300 * 1000);
        ::_exit(0);
    }
    int status = 0;
    // The server reads on this thread: keep its events running meanwhile.
    waitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child could not deliver its message";
}

} // namespace

TEST(GuardEndCommand, OnlyTheGuardsOwnUserCanEndIt)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    mk::test::RuntimeDir runtime;
    const QString path = runtime.path() + "/end";
    EndServer server;
    ASSERT_TRUE(server.listen(path));
    int ends = 0;
    QObject::connect(&server, &EndServer::endRequested, [&] { ++ends; });
    // Open the folder and the socket to everyone, so the user check alone decides.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0755), 0);
    // Connecting needs search permission on the folder and write permission on the socket. The
    // socket's mode can be changed only after listen() has created it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);

    sendEndAs(65534, path);
    waitFor([] { return false; }, 200);
    // sendEndAs has checked that the child delivered its message, so a count of zero means the
    // server ignored the command, not that it never came.
    EXPECT_EQ(ends, 0);

    // The same helper under the server's own user is the counter-check: the message and the path
    // work, and only the user id made the difference.
    sendEndAs(::getuid(), path);
    EXPECT_TRUE(waitFor([&] { return ends == 1; }));
}

TEST(GuardEndCommand, AFloodOfIdleConnectionsNeitherStarvesNorSilencesTheServer)
{
    mk::test::RuntimeDir runtime;
    EndServer server;
    ASSERT_TRUE(server.listen(guardSocketPath()));
    int ends = 0;
    QObject::connect(&server, &EndServer::endRequested, [&] { ++ends; });

    // Many idle connections of the same user: only a few are held.
    std::vector<std::unique_ptr<QLocalSocket>> flood;
    // The sockets stay in the vector until the test ends, so none of these connections is closed
    // from the client's side.
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<QLocalSocket>());
        flood.back()->connectToServer(guardSocketPath());
    }
    // This waits for the limit to be reached, and the next 100 ms would show a count that climbs
    // past it.
    waitFor([&] { return server.connectionCount() == EndServer::kMaxConnections; }, 1000);
    waitFor([] { return false; }, 100);
    EXPECT_LE(server.connectionCount(), EndServer::kMaxConnections);

    auto sendEnd = [&] {
        QLocalSocket client;
        client.connectToServer(guardSocketPath());
        if (!client.waitForConnected(2000))
            return false;
        client.write(guardEndMessage());
        client.flush();
        // The client stays open during this wait, so the command is not cut off by a disconnect.
        // The test is for ends > 0, so ends must be set back to 0 before the helper is used again.
        return waitFor([&] { return ends > 0; }, 2000);
    };
    EXPECT_TRUE(sendEnd());

    // Idle connections time out.
    ends = 0;
    // The flood's sockets are still open here, so the count can reach zero only if the server
    // drops them itself. The extra 2000 ms are slack for a slow machine.
    EXPECT_TRUE(waitFor([&] { return server.connectionCount() == 0; }, EndServer::kConnectionTimeoutMs + 2000));

    // A server that closed itself listens again.
    server.findChild<QLocalServer*>()->close();
    // Seeing the server closed first proves that the listening found below is a new start and not
    // the old one.
    ASSERT_FALSE(server.isListening());
    EXPECT_TRUE(waitFor([&] { return server.isListening(); }, 2000));
    EXPECT_TRUE(sendEnd());
}

TEST(GuardInstance, ASecondGuardInTheSameRuntimeFolderIsRefused)
{
    mk::test::RuntimeDir runtime;
    // No connection was ever opened under this name, so the object is a disconnected bus and the
    // guard finds no logind on it.
    const QDBusConnection noBus(QStringLiteral("mk-no-bus"));
    Guard first;
    ASSERT_EQ(first.start(noBus), Guard::Start::Running);
    EXPECT_FALSE(first.inhibiting());  // no logind here: it runs without
    EXPECT_TRUE(guardLockHeld());
    Guard second;
    EXPECT_EQ(second.start(noBus), Guard::Start::AlreadyRunning);

    // The end command reaches the first; once it stops, the folder is free.
    int ends = 0;
    QObject::connect(&first, &Guard::endRequested, [&] { ++ends; });
    // The queued call runs stop() from the event loop, after the emission of endRequested has
    // returned. The program's main() connects its own end handler in the same way.
    QObject::connect(&first, &Guard::endRequested, &first, [&] { first.stop(); }, Qt::QueuedConnection);
    QLocalSocket client;
    client.connectToServer(guardSocketPath());
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write(guardEndMessage());
    // The lock is checked along with the signal because stop() comes one turn of the event loop
    // later.
    EXPECT_TRUE(waitFor([&] { return ends == 1 && !guardLockHeld(); }));
    // The object that was refused above can be started again once the lock is free.
    EXPECT_EQ(second.start(noBus), Guard::Start::Running);
}

TEST(GuardInstance, EndingWhenNoGuardRunsDeliversNothingAndReturnsAtOnce)
{
    mk::test::RuntimeDir runtime;
    EXPECT_FALSE(guardLockHeld());
    EXPECT_EQ(endGuard(), 0);
}

namespace {

// A process standing for a program that owns the guard.
struct OwnerProcess {
    QProcess process;
    OwnerProcess()
    {
        // The 60 seconds outlast the test, yet the process ends by itself if the test program dies
        // first.
        process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        EXPECT_TRUE(process.waitForStarted(5000));
    }
    ~OwnerProcess()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // Take this while the process runs: QProcess reports a process id of 0 once it has finished.
    ProcessIdentity id() const { return processIdentity(process.processId()).value_or(ProcessIdentity{}); }
    void kill()
    {
        process.kill();
        // Waiting also reaps the child. A killed but unreaped process would keep its entry in the
        // process table and could still be found by its id.
        EXPECT_TRUE(process.waitForFinished(5000));
    }
};

// Hands `owner` over as a copy of the guard would, while this thread keeps
// the server's events running.
bool offer(const ProcessIdentity& owner)
{
    // offerGuardOwner waits for an answer that the server gives on this thread, so it runs on
    // another one; called directly, it would block the very events it waits for.
    auto taken = std::async(std::launch::async, [owner] { return offerGuardOwner(owner, 3000); });
    // A wait of zero seconds only polls the future. The 5000 ms limit is longer than the 3000 ms
    // given to the offer.
    waitFor([&] { return taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000);
    return taken.get();
}

} // namespace

TEST(GuardOwners, AnOwnedGuardEndsOnlyOnceEveryOwnerHasGone)
{
    mk::test::RuntimeDir runtime;
    const QDBusConnection noBus(QStringLiteral("mk-no-bus"));
    OwnerProcess first, second;
    Guard guard;
    int gone = 0;
    QObject::connect(&guard, &Guard::ownersGone, [&] { ++gone; });
    ASSERT_EQ(guard.start(noBus, first.id()), Guard::Start::Running);
    ASSERT_TRUE(offer(second.id())) << "another program's copy hands its owner over";
    ASSERT_TRUE(offer(second.id()));
    // Three owners were named, first once and second twice, and they count as 2.
    EXPECT_EQ(guard.ownerCount(), 2) << "each owner once";

    first.kill();
    // Calling checkOwners() directly keeps the test free of timing. The count goes from 2 to 1
    // here without a signal, and ownersGone comes when the last owner is gone.
    guard.checkOwners();
    EXPECT_EQ(gone, 0) << "the second program still uses the card";
    EXPECT_EQ(guard.ownerCount(), 1);

    second.kill();
    guard.checkOwners();
    EXPECT_EQ(gone, 1);
}

TEST(GuardOwners, AGuardStartedByHandTakesNoOwner)
{
    mk::test::RuntimeDir runtime;
    const QDBusConnection noBus(QStringLiteral("mk-no-bus"));
    OwnerProcess program;
    Guard guard;
    int gone = 0;
    QObject::connect(&guard, &Guard::ownersGone, [&] { ++gone; });
    ASSERT_EQ(guard.start(noBus), Guard::Start::Running);
    // The offer is accepted although the guard does not keep the owner: the copy gets its answer,
    // while the count stays 0 and the program's end changes nothing.
    ASSERT_TRUE(offer(program.id()));
    program.kill();
    guard.checkOwners();
    EXPECT_EQ(gone, 0);
    EXPECT_EQ(guard.ownerCount(), 0);
}

TEST(GuardOwners, AnOwnerThatHasGoneWantsNoGuard)
{
    mk::test::RuntimeDir runtime;
    const QDBusConnection noBus(QStringLiteral("mk-no-bus"));
    OwnerProcess live, ended;
    // The identity is read before the kill, since it cannot be had afterwards.
    const ProcessIdentity endedId = ended.id();
    ended.kill();
    const ProcessIdentity liveId = live.id();
    // Its id now taken by another process: the start time tells them apart.
    const ProcessIdentity reused{liveId.pid, liveId.started + 1};
    for (const ProcessIdentity& owner : {endedId, reused}) {
        SCOPED_TRACE(owner.pid);
        Guard guard;
        EXPECT_EQ(guard.start(noBus, owner), Guard::Start::OwnerGone);
        // A refused start must leave the lock free, so that another guard can take the folder.
        EXPECT_FALSE(guardLockHeld());
    }
}
