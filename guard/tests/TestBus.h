#pragma once
// Helpers of the guard tests: the application object, waiting on the event
// loop, a temporary runtime folder, and a private bus with a logind stand-in.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace mk::test {

// Spins the event loop until `done` holds or `ms` pass; returns `done()`.
bool waitFor(const std::function<bool()>& done, int ms = 10000);

// Points XDG_RUNTIME_DIR of this process (and of the children it starts) at
// a fresh 0700 folder for the life of the object.
class RuntimeDir {
public:
    RuntimeDir();
    ~RuntimeDir();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool hadOld_;
};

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
