#include "guard/GuardProtocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/types.h>
#include <unistd.h>

namespace mk {

QString guardRuntimeDir()
{
    // Qt creates and checks a 0700 fallback when XDG_RUNTIME_DIR is unset.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString guardSocketPath()
{
    return guardRuntimeDir() + QLatin1Char('/') + QLatin1String(szGuardTitle);
}

QString guardLockPath()
{
    return guardSocketPath() + QLatin1String(".lock");
}

QByteArray guardEndMessage()
{
    return QByteArray(szEndCommand, sizeof szEndCommand);  // with the zero
}

bool isGuardEndCommand(QByteArrayView message)
{
    return message == QByteArrayView(szEndCommand, sizeof szEndCommand - 1);
}

bool isGuardProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    // A guard run inside this process (the guard's own tests).
    if (pid == qint64(::getpid()))
        return true;
    // "<pid> (<name>) <state> ...": the name may hold blanks and brackets,
    // so it ends at the last ')'.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(512);
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    // A zombie or a dead task has ended; it only waits to be reaped.
    if (state == 'Z' || state == 'X' || state == 'x')
        return false;
    return line.mid(open + 1, close - open - 1) == QByteArray(kGuardProcessName);
}

bool guardLockHeld()
{
    QLockFile lock(guardLockPath());
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    // A lock left by a process that has gone is stale, not a guard; so is
    // one whose process id another program now uses.
    return isGuardProcess(pid);
}

int endGuard(std::chrono::milliseconds budget)
{
    const QDeadlineTimer deadline(budget.count());
    const QString path = guardSocketPath();
    int delivered = 0;
    // Bounded: a guard that does not go within the budget is left alone.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(200)) {
            socket.write(guardEndMessage());
            if (socket.waitForBytesWritten(200))
                ++delivered;
            // The guard closes the connection as it ends.
            const qint64 left = deadline.remainingTime();
            socket.waitForDisconnected(int(qMin<qint64>(left < 0 ? 0 : left, 1000)));
            socket.abort();
            continue;
        }
        // Nobody listens: done, unless a guard still holds the lock (starting
        // up, or ending right now).
        if (!guardLockHeld())
            break;
        QThread::msleep(20);
    }
    return delivered;
}

} // namespace mk
