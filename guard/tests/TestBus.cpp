/*
 * Supplies the guard tests with a QApplication and with a private D-Bus that carries a mock
 * logind. The application is made by a test environment that registers itself before main() runs.
 * LogindBus::start() brings up the daemon, then the mock on it, then a client connection with a
 * fixed name. inhibitors() finds that connection by its name, so it needs a start() that returned
 * an empty text.
 */
#include "guard/tests/TestBus.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace mk::test {

namespace {

// Keeps one QApplication alive from before the first test until after the last.
class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must outlive it; locals would be
        // gone when SetUp returns.
        static int argc = 1;
        static char name[] = "guard_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// The variable exists only so that the call runs during static initialisation. The test framework
// owns the environment and deletes it.
[[maybe_unused]] auto* const appEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

QString findPython()
{
    // The distribution's python holds python3-dbusmock, not a private one on PATH.
    for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        // The exit code is 0 only if the import works. An interpreter that cannot be started gives
        // a negative result and is passed over in the same way.
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) == 0)
            return python;
    }
    return {};
}

} // namespace

LogindBus::~LogindBus()
{
    // The mock is a client of the daemon, so it goes first. Either pointer is null if start() gave
    // up early.
    for (auto* p : {mock_.get(), daemon_.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            // This reaps a process that had to be killed; for one that has already finished it
            // returns at once.
            p->waitForFinished(1000);
        }
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("mk-test-logind"));
}

QString LogindBus::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    const QString python = findPython();
    if (python.isEmpty())
        return QStringLiteral("python3-dbusmock is not installed");

    const QString socket = dir_.path() + QStringLiteral("/bus");
    address_ = QStringLiteral("unix:path=") + socket;
    daemon_ = std::make_unique<QProcess>();
    daemon_->start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--address=") + address_});
    // A started process is not yet a listening one, so the socket file is awaited as well before
    // anything connects.
    if (!daemon_->waitForStarted(5000) || !waitFor([&] { return QFile::exists(socket); }))
        return QStringLiteral("dbus-daemon did not start");

    // The logind template lives on the system bus; here that is ours.
    mock_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The address is set for the mock alone; the test program's own environment stays as it is.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    mock_->setProcessEnvironment(env);
    mock_->start(python, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                          QStringLiteral("logind")});
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("mk-test-logind"));
    if (!bus.isConnected())
        return QStringLiteral("cannot connect to the private bus");
    // The mock needs time to load its template, and owning the logind name on the bus is the sign
    // that it can be called.
    const bool up = waitFor([&] {
        return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.login1")).value();
    });
    // Not a skip: the tools are there, so a failure here is a real one.
    EXPECT_TRUE(up) << "logind stand-in did not come up: " << mock_->readAllStandardError().toStdString();
    return {};
}

QStringList LogindBus::inhibitors()
{
    QDBusConnection bus(QStringLiteral("mk-test-logind"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
    QStringList out;
    // The failure is returned as an entry, so a call that went wrong cannot pass for an empty list
    // of inhibitors.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {QStringLiteral("error: ") + reply.errorMessage()};
    const QDBusArgument arg = reply.arguments().first().value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        arg.beginStructure();
        // The fields are read by position, so all six must be taken in this order even though why,
        // uid and pid are not used.
        arg >> what >> who >> why >> mode >> uid >> pid;
        arg.endStructure();
        // An entry with what "sleep", who "x" and mode "block" becomes "sleep|x|block".
        out << what + QLatin1Char('|') + who + QLatin1Char('|') + mode;
    }
    arg.endArray();
    return out;
}

} // namespace mk::test
