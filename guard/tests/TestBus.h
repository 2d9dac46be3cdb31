#pragma once
// Helpers of the guard tests: the application object, waiting on the event
// loop, a temporary runtime folder, and a private bus with a logind stand-in.
#include "common/testing/TestSupport.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace mk::test {

// A dbus-daemon of our own with python3-dbusmock's logind template on it.
class LogindBus {
public:
    ~LogindBus();
    // Empty when it runs; else why it could not (tool missing).
    QString start();
    QString address() const { return address_; }
    // (what, who, mode) of each inhibitor the stand-in holds.
    QStringList inhibitors();

private:
    QTemporaryDir dir_;
    QString address_;
    std::unique_ptr<QProcess> daemon_, mock_;
};

} // namespace mk::test
