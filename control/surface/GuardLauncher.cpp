#include "surface/GuardLauncher.h"

#include "guard/GuardProtocol.h"
#include "surface/ControlState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <dlfcn.h>

namespace mk {

namespace {

// The guard this module launched last; it may not have taken its lock yet
// when the end comes, so the end waits for it too.
qint64 launchedGuard = 0;

} // namespace

QString guardProgramPath()
{
    Dl_info info{};
    QString libDir;
    if (::dladdr(reinterpret_cast<void*>(&guardProgramPath), &info) && info.dli_fname)
        libDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    else
        libDir = QDir::currentPath();
    return QDir::cleanPath(libDir + QStringLiteral("/../bin/DozeGard"));
}

void startStandbyGuard()
{
    // The outcome is not the caller's concern: without a guard the card
    // work still runs, the machine may only sleep. The guard gets no share
    // of the host's terminal or pipes. It is told this process as its
    // owner, so that it ends by itself should this process be killed.
    QProcess guard;
    guard.setProgram(guardProgramPath());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (const std::optional<ProcessIdentity> self = processIdentity(QCoreApplication::applicationPid()))
        env.insert(QString::fromLatin1(kGuardOwnerVariable), QString::fromLatin1(ownerText(*self)));
    guard.setProcessEnvironment(env);
    guard.setStandardInputFile(QProcess::nullDevice());
    guard.setStandardOutputFile(QProcess::nullDevice());
    guard.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (guard.startDetached(&pid))
        launchedGuard = pid;
}

void endStandbyGuard()
{
    const QDeadlineTimer deadline(3000);
    for (;;) {
        endGuard(std::chrono::milliseconds(qMax<qint64>(deadline.remainingTime(), 0)));
        if (!isGuardProcess(launchedGuard) && !guardLockHeld())
            break;
        if (deadline.hasExpired())
            break;  // bounded: a guard that will not go is left
        QThread::msleep(20);
    }
    launchedGuard = 0;
}

void endStandbyGuardOnExit()
{
    if (controlModule().guardWanted > 0)
        endStandbyGuard();
}

} // namespace mk
