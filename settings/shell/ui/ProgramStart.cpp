#include "shell/ui/ProgramStart.h"

#include "store/AppPath.h"
#include "store/Background.h"
#include "shell/ui/ControlVersions.h"
#include "shell/ui/FirstPaint.h"
#include "shell/ui/ProgramScreens.h"
#include "shell/ui/ProgramStyle.h"
#include "store/DebugLog.h"
#include "store/InstanceLock.h"
#include "screens/FormBase.h"
#include "store/ui/Fonts.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/PlainBox.h"
#include "print/PageSinks.h"
#include "store/ProjectFile.h"
#include "shell/StartUp.h"
#include "common/TerminationSignals.h"
#include "surface/loader/PldControl.h"
#include "store/UiPort.h"
#include "store/ui/WindowHelpers.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "shell/ui/frmWelcome.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>

namespace mk {
namespace {

// A termination request from the session or the system (logout, shutdown,
// kill) ends the program at once, whatever window or question is open, and
// asks nothing: nobody may be there to answer. Unsaved changes stay in the
// working database, which the next start offers to restore; an unchanged set
// ends as the main menu's End would. A copy without the lock touches nothing.
[[noreturn]] void endOnTermination(InstanceLock& lock)
{
    // A document being drawn for a printer never reaches it: its file goes.
    print::removeOpenJobFiles();
    if (lock.isLocked()) {
        gsbWriteLog(QStringLiteral("終了要求により終了"));
        closeOnTermination();
        lock.unlock();
    }
    // The standby guard of an open card screen ends as leaving the screen
    // would end it; the user's data goes first.
    endPldStandbyGuard();
    std::fflush(nullptr);
    std::_Exit(0);
}

// The data folder could not be created (made false) or written.
QString dataFolderProblem(const QString& folder, bool made)
{
    const QString where = QStringLiteral("データフォルダ\n'") + QDir::toNativeSeparators(folder) + QStringLiteral("'\n");
    if (!made)
        return where + QStringLiteral("を作成できません。\n"
                                      "同じ名前のファイルがないか、親フォルダに書き込めるかを確認してください。");
    return where + QStringLiteral("に書き込めません。\nフォルダの書き込み権限と、ドライブが読み取り専用でないかを確認してください。");
}

// For the start-up benchmark (MK586ENL_REPORT_FIRST_PAINT set): once the
// main menu has painted for the first time, its line on stdout.
void reportFirstPaint(QWidget* menu)
{
    if (!qEnvironmentVariableIsSet("MK586ENL_REPORT_FIRST_PAINT"))
        return;
    auto* report = new AfterFirstPaint(printFirstPaintLine);
    report->setParent(menu);
    menu->installEventFilter(report);
}

// Runs the events until the main menu has painted once, the frame has ended,
// or two seconds went by without a paint (a frame nobody can see).
void waitForFirstPaint(QWidget* menu, frmMain& frame)
{
    if (!menu)
        return;
    QEventLoop loop;
    AfterFirstPaint watch([&loop] { loop.quit(); });
    menu->installEventFilter(&watch);
    // Installed last, so it is asked first: its line goes out before the loop ends.
    reportFirstPaint(menu);
    QObject::connect(&frame, &frmMain::unloaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    loop.exec();
    menu->removeEventFilter(&watch);
}

} // namespace

void closeOnTermination()
{
    // Edits a screen keeps back until it is left are stored as leaving would.
    writeEveryPendingEdit();
    if (mainMenu() && !gfDataChange && !projectFiles().busy()) {
        projectFiles().psbSetLastFile();
        exitCleanUp(true);
    } else {
        exitCleanUp(false);
    }
}

int runProgram(QApplication& app) { return runProgram(app, QCoreApplication::arguments().mid(1)); }

int runProgram(QApplication& app, const QStringList& args)
{
    // On every way out, also those that never reach the exit clean-up, the
    // work beside ends before the application goes.
    struct WaitAtEnd {
        ~WaitAtEnd() { waitForBackgroundWork(); }
    } waitAtEnd;
    QApplication::setStyle(createProgramStyle());
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    registerFontSubstitutions();
    useControlVersions();

    ui().setBusy(true);
    ui().processEvents();

    // One copy per data folder. A lock left by a killed copy is taken over.
    const QString folder = dataFolderPath();
    // The installation is replaced whole by an update: nothing of the
    // user's may live in it.
    if (insideInstallation(folder)) {
        ui().setBusy(false);
        ui().messageBox(plainBox(QStringLiteral("データフォルダ\n'") + QDir::toNativeSeparators(folder)
                                     + QStringLiteral("'\nはこのアプリケーションのインストール先にあります。\n"
                                                      "MK586ENL_HOME にインストール先の外のフォルダを指定してください。"),
                                 MsgIcon::Critical));
        return 2;
    }
    const bool made = QDir().mkpath(folder);
    InstanceLock lock(folder + QStringLiteral("MK586ENL.lock"));
    QObject signalContext;
    onTerminationSignal(&signalContext, [&lock] { endOnTermination(lock); }, [] {
        gsbWriteLog(QStringLiteral("終了要求: カードへの書き込みの区切りまで最長%1秒待ちます").arg(heldTerminationDeadline()));
    });
    const InstanceLock::Result locked = made ? lock.tryLock() : InstanceLock::Result::Failed;
    if (locked != InstanceLock::Result::Taken) {
        ui().setBusy(false);
        if (locked == InstanceLock::Result::HeldByAnother) {
            ui().messageBox(plainBox(QStringLiteral("このアプリケーションはすでに起動しています。"), MsgIcon::None));
            return 1;
        }
        ui().messageBox(plainBox(dataFolderProblem(folder, made), MsgIcon::Critical));
        return 2;
    }

    // The print job files of a copy that was killed mid-print; those of a
    // copy still running stay.
    print::removeLeftJobFiles();

    // While the frame is built, a worker makes a first start's synced copies
    // of Master.dat and CardInitial.dat and reads what the start needs of
    // Master.dat: the checks, the debug switch and the main menu's texts.
    auto readMaster = [seed = templatesMissing(folder), share = installShareDir(), folder] {
        if (seed)
            seedTemplates(share, folder);
        return readAtStart(folder);
    };
    StartReads reads;
    const BackgroundTask reading = runInBackground([&reads, readMaster] { reads = readMaster(); });
    // The accessibility bridge opens the session bus when the first window
    // shows and waits for it: opened now, the wait passes beside the start.
    runInBackground([] { QDBusConnection::sessionBus(); });

    frmMain frame;
    // The frame has drawn the icon; the other windows take the same one.
    QApplication::setWindowIcon(frame.windowIcon());
    bool ended = false;
    QObject::connect(&frame, &frmMain::unloaded, &app, [&ended] {
        ended = true;
        QCoreApplication::quit();
    });
    // The frame is ended from the main menu; its close box only asks.
    gfnlSetSysMenu(&frame, smClose, false);
    // The font database is read now, beside the worker: the frame's first
    // layout needs it.
    QFontMetrics(frame.font()).height();

    reading.wait();
    // What the worker freed goes back to the system, not kept for a
    // thread that has ended.
    malloc_trim(0);
    initAppPath({}, SampleSeeding::Later);

    // The debug switch's text is an option of Master.dat; it is never logged.
    const Switches sw = parseSwitches(args.join(QLatin1Char(' ')), reads.debugSwitch);
    gfDebug = gfService = sw.debug;
    gfShowNumber = sw.number;

    if (!psbStartCheck(installShareDir() + QStringLiteral("Master.dat"), reads.check)) {
        ui().setBusy(false);
        return 2;
    }

    ui().setBusy(false);
    frame.setWindowTitle(kAppTitle);
    // Not painted yet: its first paint comes with the main menu in it.
    frame.showMaximized();
    if (ended)
        return 0;

    setHelpFolder(installShareDir() + QStringLiteral("help/"));

    if (gfDebug) {
        const int a = ui().messageBox(plainBox(QStringLiteral("デバッグモードです。\nデバッグモードを解除しますか？"),
                                               MsgIcon::Question, MsgButtons::YesNo, vbYes));
        if (a == vbYes)
            gfDebug = gfService = false;
    }

    registerProgramScreens();
    // After failed checks Master.dat may have been replaced: the menu then
    // reads its texts itself.
    QVariantList menuReads;
    if (reads.check.group == kStartPassed && reads.menu)
        menuReads = {QVariant::fromValue(*reads.menu)};
    openScreen(QStringLiteral("frmMenu"), &frame, menuReads);
    waitForFirstPaint(mainMenu(), frame);
    // A first start copies the sample voices now, while the menu is on
    // screen and before the user can act.
    finishSampleSeeding();
    if (!ended) {
        frame.drawWholeIcon();
        QApplication::setWindowIcon(frame.windowIcon());
    }

    // The welcome window comes over the painted main menu.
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
