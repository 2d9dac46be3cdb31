#include "ProgramStart.h"

#include "AppPath.h"
#include "DebugLog.h"
#include "FormBase.h"
#include "Fonts.h"
#include "Globals.h"
#include "HtmlHelp.h"
#include "PlainBox.h"
#include "StartUp.h"
#include "UiPort.h"
#include "WindowHelpers.h"
#include "frmMain.h"
#include "frmMenu.h"
#include "frmWelcome.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mk {
namespace {

int g_signalFd[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd[0], &c, 1);
}

// A termination request from the session or the system (logout, shutdown,
// kill) reaches the frame as an outside close request, which its rules may
// refuse. Signals are caught from the start and wait in the socket until
// the frame listens.
void catchSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0)
        return;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

void listenForTermination(frmMain& frame)
{
    if (g_signalFd[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFd[1], QSocketNotifier::Read, &frame);
    QObject::connect(notifier, &QSocketNotifier::activated, &frame, [&frame] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalFd[1], &c, 1);
        frame.close();
    });
}

} // namespace

void catchTerminationSignals()
{
    if (g_signalFd[0] < 0)
        catchSignals();
}

int runProgram(QApplication& app) { return runProgram(app, QCoreApplication::arguments().mid(1)); }

int runProgram(QApplication& app, const QStringList& args)
{
    registerFontSubstitutions();
    frmMain frame;
    bool ended = false;
    QObject::connect(&frame, &frmMain::unloaded, &app, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    // The frame is ended from the main menu; its close box only asks.
    gfnlSetSysMenu(&frame, smClose, false);

    ui().setBusy(true);
    ui().processEvents();

    // One copy per data folder. A lock left by a killed copy is taken over.
    const QString folder = dataFolderPath();
    QDir().mkpath(folder);
    QLockFile lock(folder + QStringLiteral("MK586ENL.lock"));
    if (!lock.tryLock(0)) {
        ui().setBusy(false);
        ui().messageBox(plainBox(QStringLiteral("このアプリケーションはすでに起動しています。"), MsgIcon::None));
        return 1;
    }

    // From here an outside end request closes the frame by its rules.
    listenForTermination(frame);
    initAppPath();

    // The debug switch's text is an option of Master.dat; it is never logged.
    const Switches sw = parseSwitches(args.join(QLatin1Char(' ')), readDebugSwitch(gsAppPath + QStringLiteral("Master.dat")));
    gfDebug = gfService = sw.debug;
    gfShowNumber = sw.number;

    if (!psbStartCheck()) {
        ui().setBusy(false);
        return 2;
    }

    ui().setBusy(false);
    frame.setWindowTitle(kAppTitle);
    frame.showMaximized();
    ui().processEvents();
    if (ended)
        return 0;

    setHelpFolder(installShareDir() + QStringLiteral("help/"));

    if (gfDebug) {
        const int a = ui().messageBox(plainBox(QStringLiteral("デバッグモードです。\nデバッグモードを解除しますか？"),
                                               MsgIcon::Question, MsgButtons::YesNo, vbYes));
        if (a == vbYes)
            gfDebug = gfService = false;
    }

    registerMainMenu();
    openScreen(QStringLiteral("frmMenu"), &frame);

    if (!ended && psbShowWelcome(sw.welcome)) {
        frmWelcome welcome(&frame);
        welcome.exec();
    }
    gsbWriteLog(QStringLiteral("プログラムスタート"));
    gsbWriteLog(QStringLiteral("メインメニュー表示終了"));
    if (ended)
        return 0;
    return app.exec();
}

} // namespace mk
