// The settings program as its users start it, with the card screen opened
// from the main menu once it shows: what the tests end from outside. Every
// question is answered with its default. Prints "card screen open" once the
// screen is there.
#include "shell/ui/ProgramStart.h"
#include "common/TerminationSignals.h"
#include "screens/FormBase.h"
#include "store/testing/ScriptedUiPort.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    mk::catchTerminationSignals();
    mk::setTerminationDeadline(5);
    mk::setHeldTerminationDeadline(120);
    QApplication app(argc, argv);
    mk::ScriptedUiPort port;
    mk::setUiPort(&port);
    QTimer menuShown;
    menuShown.setInterval(20);
    QObject::connect(&menuShown, &QTimer::timeout, [&menuShown] {
        if (!mk::mainMenu())
            return;
        menuShown.stop();
        const bool open = mk::openScreen(QStringLiteral("frmCard"), mk::mainMenu(), {1});
        std::printf(open ? "card screen open\n" : "card screen refused\n");
        std::fflush(stdout);
    });
    menuShown.start();
    return mk::runProgram(app, {});
}
