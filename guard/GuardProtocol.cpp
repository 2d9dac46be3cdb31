#include "GuardProtocol.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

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

bool guardLockHeld()
{
    QLockFile lock(guardLockPath());
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    // A lock left by a process that has gone is stale, not a guard.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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
