// DozeGard: keeps this user's machine from sleeping while the card
// reader/writer is in use, until it is told to end.
#include "guard/Guard.h"
#include "guard/GuardProtocol.h"
#include "guard/ui/GuardTray.h"
#include "common/TerminationSignals.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFont>
#include <QSystemTrayIcon>

#include <cstdio>
#include <memory>

namespace {

bool haveDisplay()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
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

    switch (guard.start(QDBusConnection::systemBus())) {
    case mk::Guard::Start::AlreadyRunning:
        return 0;  // the running copy is left as it is
    case mk::Guard::Start::Failed:
        std::fprintf(stderr, "DozeGard: cannot take %s\n", qPrintable(mk::guardSocketPath()));
        return 1;
    case mk::Guard::Start::Running:
        break;
    }
    if (!guard.inhibiting())
        std::fprintf(stderr, "DozeGard: running without a sleep inhibitor (%s)\n",
                     qPrintable(guard.inhibitorError()));

    QObject::connect(&guard, &mk::Guard::endRequested, app.get(), end, Qt::QueuedConnection);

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
