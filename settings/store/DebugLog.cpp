#include "store/DebugLog.h"

#include "store/Clock.h"
#include "store/Globals.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace mk {

QString logFilePath()
{
    QString folder = gsAppPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("MK586ENL.log");
}

} // namespace mk

void gsbWriteLog(const QString& sText)
{
    if (!gfDebug || gsAppPath.isEmpty())
        return;
    const QByteArray line =
        (mk::Clock::now().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss ")) + sText + QLatin1Char('\n')).toUtf8();
    // One unbuffered append per line: nothing is held back that a fatal end
    // (_Exit) could lose, and lines of a crash stay whole.
    const QByteArray path = QFile::encodeName(mk::logFilePath());
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    ::close(fd);
}
