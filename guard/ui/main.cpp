// DozeGard: keeps this user's machine from sleeping while the card
// reader/writer is in use, until it is told to end.
#include "guard/Guard.h"
#include "guard/GuardProtocol.h"
#include "guard/ui/GuardTray.h"
#include "common/TerminationSignals.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFont>
#include <QSystemTrayIcon>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

bool haveDisplay()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The owner the control names when it starts the guard; taken out of the
// environment so that it goes no further.
bool takeOwner(std::optional<mk::ProcessIdentity>& owner)
{
    if (!qEnvironmentVariableIsSet(mk::kGuardOwnerVariable))
        return true;
    owner = mk::parseOwnerText(qgetenv(mk::kGuardOwnerVariable));
    qunsetenv(mk::kGuardOwnerVariable);
    return owner.has_value();
}

} // namespace

int main(int argc, char** argv)
{
    // Without any display the guard still works, only without its icon.
    const bool display = haveDisplay();
    std::unique_ptr<QCoreApplication> app;
    if (display) {
        auto* gui = new QApplication(argc, argv);
        gui->setQuitOnLastWindowClosed(false);
        QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
        app.reset(gui);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("DozeGard"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1.0"));

    mk::Guard guard;
    auto end = [&] {
        guard.stop();
        QCoreApplication::exit(0);
    };
    // A logout's SIGTERM ends the guard the same clean way.
    if (mk::catchTerminationSignals())
        mk::onTerminationSignal(app.get(), end);

    std::optional<mk::ProcessIdentity> owner;
    if (!takeOwner(owner)) {
        std::fprintf(stderr, "DozeGard: %s is not <pid>:<start time>\n", mk::kGuardOwnerVariable);
        return 1;
    }
    // A copy started while a guard runs hands its owner over and ends. A
    // guard that is starting or ending does not answer yet: try again until
    // this copy gets the lock or the running guard has the owner.
    const QDeadlineTimer deadline(5000);
    for (;;) {
        const mk::Guard::Start started = guard.start(QDBusConnection::systemBus(), owner);
        if (started == mk::Guard::Start::Running)
            break;
        if (started == mk::Guard::Start::OwnerGone)
            return 0;
        if (started == mk::Guard::Start::Failed) {
            std::fprintf(stderr, "DozeGard: cannot take %s\n", qPrintable(mk::guardSocketPath()));
            return 1;
        }
        if (!owner || mk::offerGuardOwner(*owner, 1000) || deadline.hasExpired())
            return 0;  // the running copy is left as it is
        QThread::msleep(50);
    }
    if (!guard.inhibiting())
        std::fprintf(stderr, "DozeGard: running without a sleep inhibitor (%s)\n",
                     qPrintable(guard.inhibitorError()));

    QObject::connect(&guard, &mk::Guard::endRequested, app.get(), end, Qt::QueuedConnection);
    QObject::connect(&guard, &mk::Guard::ownersGone, app.get(), end, Qt::QueuedConnection);

    std::unique_ptr<mk::GuardTray> tray;
    if (display && QSystemTrayIcon::isSystemTrayAvailable()) {
        tray = std::make_unique<mk::GuardTray>();
        QObject::connect(tray.get(), &mk::GuardTray::endRequested, app.get(), end, Qt::QueuedConnection);
        tray->show();
    }

    app->exec();
    tray.reset();
    guard.stop();
    return 0;
}
