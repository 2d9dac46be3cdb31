/*
 * Asks logind over D-Bus for a block on sleep and keeps the descriptor it returns, which is the
 * block itself. Each early return of acquire() leaves no inhibitor held and a reason in error_.
 * Only success clears that text, so release() does not erase an earlier error.
 */
#include "guard/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QVariant>

namespace mk {

bool SleepInhibitor::acquire(const QDBusConnection& bus, const QString& who, const QString& why)
{
    // A repeated call gives up the old inhibitor first, even if the new request then fails.
    release();
    if (!bus.isConnected()) {
        error_ = QStringLiteral("no system bus");
        return false;
    }
    // The inhibitor comes as a file descriptor, so a bus that cannot carry one is useless here.
    if (!(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing)) {
        error_ = QStringLiteral("the bus cannot pass file descriptors");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who << why << QStringLiteral("block");
    // The calling thread waits for the answer, at most 5 seconds.
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid()) {
        error_ = reply.error().message();
        return false;
    }
    // The stored copy keeps the descriptor open after the reply object is gone.
    fd_ = reply.value();
    if (!fd_.isValid()) {
        error_ = QStringLiteral("logind returned no descriptor");
        return false;
    }
    error_.clear();
    return true;
}

void SleepInhibitor::release()
{
    // Closing our copy of the descriptor drops the inhibitor.
    fd_ = QDBusUnixFileDescriptor();
}

} // namespace mk
