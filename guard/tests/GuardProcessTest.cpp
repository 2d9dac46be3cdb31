// The DozeGard program as a process: one per user, the end command, and the
// logind sleep inhibitor held only while it runs.
#include "guard/GuardProtocol.h"
#include "guard/tests/TestBus.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>

#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace mk;
using mk::test::waitFor;

namespace {

class GuardProcess : public ::testing::Test {
protected:
    // Kills guards that a failed test left running, while the test's runtime folder object still
    // exists.
    void TearDown() override
    {
        for (auto& p : started_) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    // The default bus address leads nowhere, so tests that are not about the inhibitor never block
    // sleep on the real system.
    QProcess* startGuard(const QString& systemBus = QStringLiteral("unix:path=/nonexistent/bus"),
                         const QByteArray& owner = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        // A null owner leaves the variable alone, while an empty but non-null one is still set.
        // The "empty" case further down needs that difference.
        if (!owner.isNull())
            env.insert(QString::fromLatin1(kGuardOwnerVariable), QString::fromLatin1(owner));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MK_DOZEGARD_PATH), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        started_.push_back(std::move(p));
        return started_.back().get();
    }

    // Connects for real and hangs up without sending, so the guard briefly sees a connection that
    // carries no command.
    static bool listening()
    {
        QLocalSocket probe;
        probe.connectToServer(guardSocketPath());
        return probe.waitForConnected(100);
    }

    QProcess* startOwnedGuard(const QByteArray& owner)
    {
        return startGuard(QStringLiteral("unix:path=/nonexistent/bus"), owner);
    }

    mk::test::RuntimeDir runtime_;
    std::vector<std::unique_ptr<QProcess>> started_;
};

// A process standing for the program that starts the guard.
struct Owner {
    QProcess process;
    Owner()
    {
        // The 60 seconds only have to outlast the test; the destructor kills the process earlier.
        process.start(QStringLiteral("sleep"), {QStringLiteral("60")});
        EXPECT_TRUE(process.waitForStarted(5000));
    }
    ~Owner()
    {
        process.kill();
        process.waitForFinished(5000);
    }
    // If the process is already gone this gives "0:0", which parseOwnerText() refuses because the
    // id must be above 0.
    QByteArray text() const { return ownerText(processIdentity(process.processId()).value_or(ProcessIdentity{})); }
};

} // namespace

TEST_F(GuardProcess, SecondStartExitsAtOnceAndTheEndCommandEndsTheFirst)
{
    QProcess* first = startGuard();
    // The first guard must hold the lock before the second starts, or either of them could win.
    // Listening proves it, since the lock is taken before the socket opens.
    ASSERT_TRUE(waitFor(listening)) << first->readAllStandardError().toStdString();

    QProcess* second = startGuard();
    ASSERT_TRUE(second->waitForFinished(5000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    // Finding another guard counts as success, so the exit code is 0.
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // One command is delivered; endGuard() then waits for the connection to close and stops once
    // nobody listens and the lock is free.
    EXPECT_EQ(endGuard(), 1);
    ASSERT_TRUE(first->waitForFinished(5000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_FALSE(guardLockHeld());
    EXPECT_FALSE(listening());
}

TEST_F(GuardProcess, TerminateSignalEndsItCleanly)
{
    QProcess* guard = startGuard();
    ASSERT_TRUE(waitFor(listening));
    guard->terminate();
    ASSERT_TRUE(guard->waitForFinished(5000));
    // terminate() sends SIGTERM. An unhandled signal would show as a crash exit, so NormalExit
    // proves that the guard caught it and left by its own path.
    EXPECT_EQ(guard->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(guard->exitCode(), 0);
    EXPECT_FALSE(guardLockHeld());
}

TEST_F(GuardProcess, HoldsTheSleepInhibitorWhileItRunsAndReleasesItAfter)
{
    mk::test::LogindBus bus;
    if (const QString missing = bus.start(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    // Starting from an empty list makes sure that the entry seen later is this guard's.
    ASSERT_TRUE(bus.inhibitors().isEmpty());

    QProcess* guard = startGuard(bus.address());
    const QStringList held = {QStringLiteral("sleep|Dozeward for PLD-740|block")};
    // Listening would not be enough to wait for, because the guard asks for the inhibitor only
    // after its socket is open.
    EXPECT_TRUE(waitFor([&] { return bus.inhibitors() == held; }))
        << bus.inhibitors().join(',').toStdString() << guard->readAllStandardError().toStdString();

    EXPECT_EQ(endGuard(), 1);
    ASSERT_TRUE(guard->waitForFinished(5000));
    // The bus side notices the closed descriptor a little after the process has ended, so the list
    // is polled.
    EXPECT_TRUE(waitFor([&] { return bus.inhibitors().isEmpty(); }))
        << bus.inhibitors().join(',').toStdString();
}

TEST_F(GuardProcess, EndGuardWaitsForAGuardThatIsStillStarting)
{
    // The control may end the guard right after starting it.
    QProcess* guard = startGuard();
    // The lock is taken before the socket opens, so endGuard() may find nobody listening yet. It
    // must then keep trying because the lock is held, rather than return and leave the guard
    // running. The number delivered is not checked, as the test is about the guard ending.
    waitFor([] { return guardLockHeld(); }, 5000);
    endGuard();
    ASSERT_TRUE(guard->waitForFinished(5000));
    EXPECT_EQ(guard->exitCode(), 0);
}

TEST_F(GuardProcess, OnlyALiveGuardCountsAsTheLocksHolder)
{
    // A running guard counts.
    QProcess* guard = startGuard();
    ASSERT_TRUE(waitFor([] { return guardLockHeld(); }, 5000));
    EXPECT_TRUE(isGuardProcess(guard->processId()));
    endGuard();
    ASSERT_TRUE(guard->waitForFinished(5000));

    // A child that has ended but is not reaped yet is a zombie.
    // It carries the guard's name, so only its state can tell it apart.
    const pid_t zombie = ::fork();
    // The child calls _exit so that it runs none of the test program's exit handlers and flushes
    // none of its copied buffers.
    if (zombie == 0) {
        ::prctl(PR_SET_NAME, kGuardProcessName, 0, 0, 0);
        ::_exit(0);
    }
    ASSERT_GT(zombie, 0);
    // The fork returns before the child has renamed itself and ended. Waiting for both the name
    // and state Z in /proc ensures that the check below meets a real zombie.
    ASSERT_TRUE(waitFor([&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(zombie));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains("(DozeGard) Z ");
    }, 5000));
    // Another program under a lock's process id (a reused id).
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(5000));

    // The zombie has the right name but the wrong state, and the sleeping process is alive under
    // the wrong name. Each fails a different part of isGuardProcess(). The zombie is reaped only
    // after the loop, since reaping it would free its id.
    for (const qint64 pid : {qint64(zombie), other.processId()}) {
        SCOPED_TRACE(pid);
        EXPECT_FALSE(isGuardProcess(pid));
        QFile lock(guardLockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // These are the lines QLockFile keeps in its file: process id, application name and host
        // name. Writing them by hand makes getLockInfo() report an id of our choice.
        lock.write(QByteArray::number(pid) + "\nDozeGard\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        // So ending finds no guard to wait for.
        EXPECT_FALSE(guardLockHeld());
        // With no listener and no lock holder the loop stops on its first round, so nothing is
        // delivered.
        EXPECT_EQ(endGuard(std::chrono::milliseconds(3000)), 0);
    }
    ::waitpid(zombie, nullptr, 0);
    other.kill();
    other.waitForFinished(2000);
}

TEST_F(GuardProcess, EndsByItselfOnceItsOwnerIsKilled)
{
    // The guard watches the process itself, so it must not matter whether the owner was asked to
    // end or killed outright.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        Owner owner;
        QProcess* guard = startOwnedGuard(owner.text());
        ASSERT_TRUE(waitFor(listening)) << guard->readAllStandardError().toStdString();
        ::kill(pid_t(owner.process.processId()), signal);
        // Waiting here also reaps the owner. The guard would not need that, as it counts a zombie
        // as ended.
        ASSERT_TRUE(owner.process.waitForFinished(5000));
        // Owners are checked every 500 ms, so 10 seconds leaves ample room on a slow machine.
        ASSERT_TRUE(guard->waitForFinished(10000)) << "the guard outlives its owner";
        EXPECT_EQ(guard->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(guard->exitCode(), 0);
        EXPECT_FALSE(guardLockHeld());
    }
}

TEST_F(GuardProcess, AStartForAnOwnerThatIsGoneOrUnreadableGuardsNothing)
{
    Owner ended;
    // The text must be taken while the process lives, because its start time cannot be read
    // afterwards.
    const QByteArray endedText = ended.text();
    ended.process.kill();
    ASSERT_TRUE(ended.process.waitForFinished(5000));
    Owner live;
    const std::optional<ProcessIdentity> id = processIdentity(live.process.processId());
    ASSERT_TRUE(id);
    struct Case {
        const char* name;
        QByteArray owner;
        int exitCode;
    };
    // An owner that is well formed but gone is a normal end with code 0; text that names no owner
    // is an error with code 1. Adding 1 to the start time of a live process imitates a reused id:
    // the id exists, but the identities differ. "12x" fails because it has no colon.
    const Case cases[] = {
        {"ended", endedText, 0},
        {"id reused by another process", ownerText({id->pid, id->started + 1}), 0},
        {"not an owner", "12x", 1},
        {"empty", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess* guard = startOwnedGuard(c.owner);
        ASSERT_TRUE(guard->waitForFinished(10000));
        EXPECT_EQ(guard->exitCode(), c.exitCode);
        // None of these starts may leave a lock behind, or a later start would meet it.
        EXPECT_FALSE(guardLockHeld());
    }
}
