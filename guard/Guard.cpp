/*
 * Runs the guard's life: start() takes the lock, opens the command server and asks for the sleep
 * inhibitor, and stop() undoes it all. The lock decides which process may own the socket, so it is
 * taken first and given back last. With an owner, a timer checks the list of owners and ownersGone
 * is emitted when it runs empty. Ending the program is left to whoever receives the signals.
 */
#include "guard/Guard.h"

#include <QDir>

#include <algorithm>

namespace mk {

const char* const kGuardWhy =
    "現在スタンバイモードにはできません。\n'PLD-740'を使用している場合は、終了してください。";

Guard::Guard(QObject* parent) : QObject(parent)
{
    connect(&server_, &EndServer::endRequested, this, &Guard::endRequested);
    connect(&server_, &EndServer::ownerOffered, this, &Guard::addOwner);
    ownerWatch_.setInterval(kOwnerCheckMs);
    connect(&ownerWatch_, &QTimer::timeout, this, &Guard::checkOwners);
}

Guard::~Guard() { stop(); }

Guard::Start Guard::start(const QDBusConnection& bus, std::optional<ProcessIdentity> owner)
{
    // An owner killed before its guard got here wants no guard.
    if (owner && !processAlive(*owner))
        return Start::OwnerGone;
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
    // The result is not looked at: without an inhibitor the guard still runs, and inhibitorError()
    // keeps the reason.
    inhibitor_.acquire(bus, QString::fromLatin1(szGuardTitle), QString::fromUtf8(kGuardWhy));
    if (owner) {
        owned_ = true;
        owners_ = {*owner};
        ownerWatch_.start();
    }
    return Start::Running;
}

void Guard::addOwner(const ProcessIdentity& owner)
{
    // A guard started by hand is the user's: no program's end ends it.
    if (!owned_ || std::find(owners_.begin(), owners_.end(), owner) != owners_.end())
        return;
    if (processAlive(owner))
        owners_.push_back(owner);
}

void Guard::checkOwners()
{
    if (!owned_ || owners_.empty())
        return;
    std::erase_if(owners_, [](const ProcessIdentity& owner) { return !processAlive(owner); });
    if (owners_.empty()) {
        // Stopping the timer keeps ownersGone from being emitted again on each tick.
        ownerWatch_.stop();
        emit ownersGone();
    }
}

void Guard::stop()
{
    // May be called repeatedly or after a half-finished start. The server closes before the lock
    // is released, so a successor cannot open its socket while ours is still up.
    ownerWatch_.stop();
    owned_ = false;
    owners_.clear();
    inhibitor_.release();
    server_.close();
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

} // namespace mk
