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

namespace {

// What /proc tells of a live process.
struct ProcessStat {
    QByteArray name;
    quint64 started = 0;
};

std::optional<ProcessStat> readStat(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    // "<pid> (<name>) <state> <ppid> ...": the name may hold blanks and
    // brackets, so it ends at the last ')'.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.read(1024);
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= line.size())
        return std::nullopt;
    // From the state on: the start time is the 22nd field of the line.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return std::nullopt;
    // A zombie or a dead task has ended; it only waits to be reaped.
    const char state = fields[0].at(0);
    if (state == 'Z' || state == 'X' || state == 'x')
        return std::nullopt;
    bool ok = false;
    const quint64 started = fields[19].toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return ProcessStat{line.mid(open + 1, close - open - 1), started};
}

} // namespace

std::optional<ProcessIdentity> processIdentity(qint64 pid)
{
    const std::optional<ProcessStat> stat = readStat(pid);
    if (!stat)
        return std::nullopt;
    return ProcessIdentity{pid, stat->started};
}

bool processAlive(const ProcessIdentity& who) { return processIdentity(who.pid) == who; }

QByteArray ownerText(const ProcessIdentity& who)
{
    return QByteArray::number(who.pid) + ':' + QByteArray::number(who.started);
}

std::optional<ProcessIdentity> parseOwnerText(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    bool pidOk = false, startOk = false;
    const qint64 pid = text.first(colon).toLongLong(&pidOk);
    const quint64 started = text.sliced(colon + 1).toULongLong(&startOk);
    if (!pidOk || !startOk || pid <= 0)
        return std::nullopt;
    return ProcessIdentity{pid, started};
}

QByteArray guardOwnerMessage(const ProcessIdentity& who)
{
    return QByteArray(szOwnerCommand) + ' ' + ownerText(who) + '\0';
}

std::optional<ProcessIdentity> parseGuardOwnerCommand(QByteArrayView message)
{
    const QByteArrayView prefix(szOwnerCommand, sizeof szOwnerCommand - 1);
    if (message.size() <= prefix.size() + 1 || !message.startsWith(prefix) || message.at(prefix.size()) != ' ')
        return std::nullopt;
    return parseOwnerText(message.sliced(prefix.size() + 1));
}

bool offerGuardOwner(const ProcessIdentity& who, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(guardSocketPath());
    if (!socket.waitForConnected(int(qMax<qint64>(deadline.remainingTime(), 0))))
        return false;
    socket.write(guardOwnerMessage(who));
    while (socket.bytesAvailable() == 0) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 0))))
            return false;
    }
    char answer = 1;
    return socket.read(&answer, 1) == 1 && answer == '\0';
}

bool isGuardProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    // A guard run inside this process (the guard's own tests).
    if (pid == qint64(::getpid()))
        return true;
    const std::optional<ProcessStat> stat = readStat(pid);
    return stat && stat->name == QByteArray(kGuardProcessName);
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
