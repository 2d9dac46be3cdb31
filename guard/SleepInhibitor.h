#pragma once
// A logind "sleep" block inhibitor: suspend is refused while the file
// descriptor logind hands out stays open.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

namespace mk {

class SleepInhibitor {
public:
    SleepInhibitor() = default;
    ~SleepInhibitor() { release(); }
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Asks logind on `bus` (normally the system bus; DBUS_SYSTEM_BUS_ADDRESS
    // points it elsewhere) for the inhibitor. False, with lastError(), when
    // there is no bus or no logind; the guard then runs without it.
    bool acquire(const QDBusConnection& bus, const QString& who, const QString& why);
    void release();
    bool held() const { return fd_.isValid(); }
    QString lastError() const { return error_; }

private:
    QDBusUnixFileDescriptor fd_;
    QString error_;
};

} // namespace mk
