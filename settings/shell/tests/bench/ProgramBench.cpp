/*
 * Brings the whole program up inside a benchmark process and drives it through its window.
 * ProgramWorld::start() installs the port and globals, prepares the data folder and card image,
 * shows the frame with the main menu, then populates the database and has fillCard() write the
 * card from it. After that, perform() looks up each step's control in whatever front() returns, so
 * a step depends on the screen the step before it left in front. The destructor takes down the
 * frame first and the globals and port last.
 */
#include "shell/tests/bench/ProgramBench.h"

#include "card/CardImageWriter.h"
#include "card/ui/frmCard.h"
#include "common/testing/WindowInput.h"
#include "core/CardBlockFlags.h"
#include "core/CardImage.h"
#include "core/MessageFile.h"
#include "screens/FormBase.h"
#include "screens/HtmlHelp.h"
#include "shell/ui/ProgramScreens.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ProjectFile.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/bench/PopulatedSet.h"
#include "store/ui/Fonts.h"
#include "surface/ControlState.h"
#include "surface/Pld_MkEnl.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace mk::bench {
namespace {

void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Takes only the files directly in the folder; subfolders are not copied.
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
}

} // namespace

bool initBenchProcess(int* argc, char** argv)
{
    // Initialize removes the arguments it knows from argv, so whatever is left over after it is
    // unrecognised.
    benchmark::Initialize(argc, argv);
    if (benchmark::ReportUnrecognizedArguments(*argc, argv))
        return false;
    // Qt reads the platform when the application object is built, so this has to run before that.
    // A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on what it cannot do are not the program's.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
        if (msg.startsWith(QLatin1String("This plugin does not support")))
            return;
        std::fprintf(stderr, "%s%s\n", type >= QtWarningMsg ? "Qt warning: " : "", qPrintable(qFormatLogMessage(type, ctx, msg)));
    });
    return true;
}

int BenchPort::messageBox(const MsgBoxRequest& box)
{
    std::fprintf(stderr, "%s: a box was shown: %s\n", m_program, box.text.left(60).toUtf8().constData());
    return box.defaultButton;
}

bool fillCard(Pld_MkEnl& control, const QString& folder)
{
    const QString data = folder + QStringLiteral("full-card.dat");
    gsbSetMessageUse();
    QString why;
    if (pfnlMakeCardData(data, true, true, true, false, {}, &why) != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }
    pld::CardBlockFlags flags{};
    flags[pld::cbfDataVersion] = flags[pld::cbfRegist] = flags[pld::cbfLine] = 1;
    flags[pld::cbfSchedule] = gfTimer ? 1 : 2;
    flags[pld::cbfOperationSetting] = flags[pld::cbfOperationData] = 2;
    if (control.WriteCardData(data, flags.data(), true) != 0)
        return false;
    // One byte a sample at 8000 a second gives 480,000 bytes; the 95 channels together take
    // 45,600,000.
    constexpr std::uint32_t minute = 60 * 8000;  // mu-law bytes
    std::vector<std::uint8_t> voice(minute);
    for (short ch = 1; ch <= 95; ++ch) {
        // The channel number shifts the pattern, so no two channels carry the same bytes: channel
        // 1 starts 1, 8, 15 and channel 2 starts 2, 9, 16.
        for (std::uint32_t i = 0; i < minute; ++i)
            voice[i] = std::uint8_t(i * 7 + std::uint32_t(ch));
        if (control.writeMessageBytes(ch, pld::makeMessageWav(voice.data(), minute)) != 0)
            return false;
    }
    QByteArray program(131072, '\x5A');
    // Both marks replace seven bytes with seven, so the image keeps its 131072 bytes; the second
    // starts 256 bytes before the end.
    program.replace(3, 7, "MKTELCO");
    program.replace(130816, 7, "MK586EN");
    const QString firmware = folder + QStringLiteral("Firmware.bin");
    QFile fw(firmware);
    if (!fw.open(QIODevice::WriteOnly) || fw.write(program) != program.size())
        return false;
    // Closing flushes the buffered bytes before WriteMessage is given the file by its path.
    fw.close();
    return control.WriteMessage(96, firmware) == 0;
}

bool ProgramWorld::start()
{
    setUiPort(&port);
    registerFontSubstitutions();
    gsbResetGlobals();
    gsAppPath = folder.path;
    // QFile::copy does not overwrite, and the DataFolder constructor has already put a
    // CardInitial.dat here, so that one must go first.
    QFile::remove(folder.file(QStringLiteral("CardInitial.dat")));
    QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/CardInitial.dat"), folder.file(QStringLiteral("CardInitial.dat")));
    copyTree(QStringLiteral(MK_BUILD_SHARE_DIR "/音声サンプル"), folder.file(QStringLiteral("音声サンプル")));
    setTerminator([] { std::abort(); });
    setHelpFolder(QStringLiteral(MK_HELP_SOURCE_DIR));
    // The guard is a process of its own; the screen does not wait for it.
    frmCard::useStandbyGuard() = false;

    // A 64 MB card, room for a minute on every channel.
    const QString image = folder.file(QStringLiteral("card.img"));
    if (!pld::CardImage::create(image.toStdString(), 0x76, 0xFF, {}, 0x0123))
        return false;
    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
    resetControlModule();

    registerProgramScreens();

    frame = std::make_unique<frmMain>();
    frame->resize(1280, 960);
    frame->show();
    if (!QTest::qWaitForWindowExposed(frame.get()))
        return false;
    frame->activateWindow();
    (void)QTest::qWaitForWindowActive(frame.get(), 2000);
    if (!openScreen(QStringLiteral("frmMenu"), frame.get()))
        return false;
    menu = qobject_cast<frmMenu*>(mainMenu());
    if (!menu)
        return false;
    // The set has to be populated and read into the globals before fillCard() uses them. If the
    // card fails, start() returns with the database still open and the destructor closes it.
    gsbOpenDataBase(gdbData, folder.file(kWorkDbName));
    populate();
    gsbGetSettingData();
    {
        Pld_MkEnl control;
        control.setAutoRead(false);
        if (control.Format() != 0 || !fillCard(control, folder.path)) {
            std::fprintf(stderr, "%s: the full card could not be written\n", program);
            return false;
        }
    }
    gsbCloseDataBase(gdbData);
    projectFiles().msbSetFileName(kNewFileName);
    return true;
}

// The frame goes first, and its deferred deletes are run, while the globals and the port are still
// in place for the screens being destroyed. The port is a member that dies after this body, so the
// program's pointer to it is cleared here.
ProgramWorld::~ProgramWorld()
{
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    qunsetenv("PLD740_CARD_IMAGE");
    resetControlModule();
    setTerminator(nullptr);
    gsbCloseDataBase(gdbData);
    gsbResetGlobals();
    setUiPort(nullptr);
}

FormBase* ProgramWorld::front() const
{
    const auto subs = frame->mdiArea()->subWindowList(QMdiArea::StackingOrder);
    // StackingOrder lists the topmost window last, so the search runs backwards. A screen that is
    // already unloading is passed over in favour of the one beneath it.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (!(*it)->isVisible() || (*it)->isMinimized())
            continue;
        if (auto* f = qobject_cast<FormBase*>((*it)->widget()); f && !f->isUnloading())
            return f;
    }
    return nullptr;
}

QWidget* usableChild(QWidget* in, const QString& name)
{
    QWidget* w = in ? in->findChild<QWidget*>(name) : nullptr;
    return w && w->isVisible() && w->isEnabled() ? w : nullptr;
}

bool perform(const ProgramWorld& world, const Step& s)
{
    if (s.control.isEmpty()) {
        // The key goes to the frame's window and not to a chosen widget, so Qt delivers it by
        // focus and shortcut. True here means only that it was sent.
        QTest::keyClick(world.frame->windowHandle(), s.key.key(), s.key.keyboardModifiers());
        return true;
    }
    QWidget* w = usableChild(world.front(), s.control);
    if (!w)
        return false;
    test::click(w);
    return true;
}

} // namespace mk::bench
