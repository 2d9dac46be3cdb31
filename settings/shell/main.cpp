// Entry of the settings program.
#include "shell/ui/ProgramStart.h"
#include "store/ui/QtUiPort.h"
#include "common/TerminationSignals.h"
#include "store/ui/Translations.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>

#include <thread>

int main(int argc, char* argv[])
{
    // The program answers the end signals once it runs; until then they
    // wait. One that is never answered still ends the process.
    mk::catchTerminationSignals();
    mk::setTerminationDeadline(5);
    // A command to the card is let finish first: a long message on a real
    // reader takes well under this.
    mk::setHeldTerminationDeadline(120);
    // The font configuration (some fifty files to parse) is read beside
    // the connection to the display: the frame's first layout needs it.
    std::thread fontConfig([] { FcInit(); });
    QApplication app(argc, argv);
    fontConfig.join();
    QApplication::setApplicationName(QStringLiteral("MK586ENL"));
    QGuiApplication::setDesktopFileName(QStringLiteral(MK_APP_ID));
    mk::installJapaneseTranslations(app);
    mk::QtUiPort port;
    mk::setUiPort(&port);
    return mk::runProgram(app);
}
