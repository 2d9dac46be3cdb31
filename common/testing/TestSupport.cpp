/*
 * Polls a condition while running the event loop, and swaps XDG_RUNTIME_DIR for the life of an
 * object, then puts back the earlier value or its absence.
 */
#include "common/testing/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace mk::test {

bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        // Tested after the condition, so even with ms at 0 the condition is asked once.
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

RuntimeDir::RuntimeDir()
    : old_(qgetenv("XDG_RUNTIME_DIR")), hadOld_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
{
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
}

RuntimeDir::~RuntimeDir()
{
    if (hadOld_)
        qputenv("XDG_RUNTIME_DIR", old_);
    else
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace mk::test
