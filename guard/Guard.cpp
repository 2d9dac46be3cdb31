#include "guard/Guard.h"

#include "guard/GuardProtocol.h"

#include <QDir>

namespace mk {

const char* const kGuardWhy =
    "現在スタンバイモードにはできません。\n'PLD-740'を使用している場合は、終了してください。";

Guard::Guard(QObject* parent) : QObject(parent)
{
    connect(&server_, &EndServer::endRequested, this, &Guard::endRequested);
}

Guard::~Guard() { stop(); }

Guard::Start Guard::start(const QDBusConnection& bus)
{
    QDir().mkpath(guardRuntimeDir());
    lock_ = std::make_unique<QLockFile>(guardLockPath());
    // A guard that crashed leaves a stale lock; QLockFile sees its pid gone.
    if (!lock_->tryLock(0)) {
        const bool other = lock_->error() == QLockFile::LockFailedError;
        lock_.reset();
        return other ? Start::AlreadyRunning : Start::Failed;
    }
    if (!server_.listen(guardSocketPath())) {
        stop();
        return Start::Failed;
    }
    inhibitor_.acquire(bus, QString::fromLatin1(szGuardTitle), QString::fromUtf8(kGuardWhy));
    return Start::Running;
}

void Guard::stop()
{
    inhibitor_.release();
    server_.close();
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

} // namespace mk
