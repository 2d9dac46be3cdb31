// The program as a whole: in-process start-up refusals, and the real
// executable started and ended with its own data folder.
#include "shell/ui/ProgramStart.h"

#include "store/AppPath.h"
#include "store/Database.h"
#include "store/DebugLog.h"
#include "shell/ui/frmMain.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "shell/StartUp.h"
#include "shell/tests/TestFolder.h"
#include "common/testing/TestApp.h"
#include "common/testing/TestSupport.h"
#include "guard/GuardProtocol.h"
#include "screens/FormBase.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <optional>

using mk::test::DataFolder;

namespace {

struct ProgramTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    DataFolder folder;
    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        folder.master("UPDATE tblOption SET fldOptionValue = '1' WHERE fldOptionItem = '初期モード'");
        qputenv("MK586ENL_HOME", folder.path.toUtf8());
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
    }
    void TearDown() override
    {
        mk::setTerminator(nullptr);
        gsbCloseDataBase(gdbData);
        qunsetenv("MK586ENL_HOME");
    }

    // Starts the program on the folder; returns once it holds its lock.
    std::unique_ptr<QProcess> start(const QStringList& args = {})
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MK586ENL_HOME", folder.path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(MK586ENL_BIN), args);
        EXPECT_TRUE(p->waitForStarted(5000));
        // Ready once the lock names this process (a killed copy's lock may
        // still lie there).
        const QByteArray pid = QByteArray::number(p->processId());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QFile lock(folder.file("MK586ENL.lock"));
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed() == pid)
                break;
            QThread::msleep(20);
        }
        return p;
    }

    void placeWorkingFiles()
    {
        folder.touch(mk::kWorkingDbName);
        for (const QString& n : mk::scratchFileNames())
            folder.touch(n);
        QDir(folder.path).mkpath("CardCopyTemp");
        folder.touch("CardCopyTemp/CardData.pld");
    }
};

TEST_F(ProgramTest, SecondCopyIsRefusedAndTouchesNothing)
{
    placeWorkingFiles();
    auto first = start();
    ASSERT_EQ(first->state(), QProcess::Running);

    EXPECT_EQ(mk::runProgram(*qApp), 1);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, QStringLiteral("このアプリケーションはすでに起動しています。"));
    EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::None);
    EXPECT_TRUE(QFile::exists(folder.file("Temp.dat")));

    first->kill();
    first->waitForFinished(5000);
}

TEST_F(ProgramTest, ADataFolderThatCannotBeMadeIsNamedNotTakenForASecondCopy)
{
    folder.touch("blocker");
    const QString wanted = folder.file("blocker/MK586ENL");
    qputenv("MK586ENL_HOME", wanted.toUtf8());
    EXPECT_EQ(mk::runProgram(*qApp), 2);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_TRUE(port.shown[0].text.contains(wanted)) << port.shown[0].text.toStdString();
    EXPECT_TRUE(port.shown[0].text.contains(QStringLiteral("を作成できません。")));
    EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::Critical);
}

// The installation is replaced whole by an update: the program keeps nothing there.
TEST_F(ProgramTest, ADataFolderInTheInstallationIsRefused)
{
    for (const QString& wanted : {mk::installShareDir(), mk::installShareDir() + "data/MK586ENL"}) {
        port.shown.clear();
        qputenv("MK586ENL_HOME", wanted.toUtf8());
        EXPECT_EQ(mk::runProgram(*qApp), 2);
        ASSERT_EQ(port.shown.size(), 1u);
        EXPECT_TRUE(port.shown[0].text.contains(QDir::cleanPath(wanted))) << port.shown[0].text.toStdString();
        EXPECT_TRUE(port.shown[0].text.contains(QStringLiteral("インストール先")));
        EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::Critical);
    }
    EXPECT_FALSE(QFileInfo::exists(mk::installShareDir() + "data"));
    EXPECT_FALSE(QFileInfo::exists(mk::installShareDir() + "MK586ENL.lock"));
}

TEST_F(ProgramTest, FailedStartCheckEndsWithItsMessage)
{
    folder.master("UPDATE tblOption SET fldOptionValue = '098' WHERE fldOptionItem = 'バージョン'");
    EXPECT_EQ(mk::runProgram(*qApp), 2);
    // The message, then the offer of the installed template, declined.
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.shown[0].text, mk::startCheckMessage(mk::kStartWrongVersion));
    EXPECT_TRUE(port.shown[1].text.contains(QStringLiteral("インストール時のファイルに置き換えますか？")));
    EXPECT_EQ(folder.option("バージョン"), QStringLiteral("098"));
}

TEST_F(ProgramTest, NormalEndRemovesScratchFilesAndKillLeavesThem)
{
    placeWorkingFiles();
    auto p = start();
    ASSERT_EQ(p->state(), QProcess::Running);
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(5000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    for (const QString& n : mk::scratchFileNames())
        EXPECT_FALSE(QFile::exists(folder.file(n))) << n.toStdString();
    EXPECT_FALSE(QFile::exists(folder.file("CardCopyTemp")));
    // No screen of this run used the working database: it stays for the restore offer.
    EXPECT_TRUE(QFile::exists(folder.file(mk::kWorkingDbName)));

    placeWorkingFiles();
    p = start();
    p->kill();
    p->waitForFinished(5000);
    EXPECT_TRUE(QFile::exists(folder.file(mk::kWorkingDbName)));
    EXPECT_TRUE(QFile::exists(folder.file("Temp.dat")));
    EXPECT_TRUE(QFile::exists(folder.file("CardCopyTemp/CardData.pld")));

    // The lock of the killed copy does not keep the next one out. That copy
    // now waits in the restore offer for the database the kill left, so it
    // is killed in turn rather than asked to end.
    p = start();
    EXPECT_EQ(p->state(), QProcess::Running);
    QFile lock(folder.file("MK586ENL.lock"));
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(lock.readLine().trimmed(), QByteArray::number(p->processId()));
    p->kill();
    p->waitForFinished(5000);
}

TEST_F(ProgramTest, ATerminationSignalEndsTheProgramWhateverWindowIsOpen)
{
    const QString lockPath = folder.file("MK586ENL.lock");
    auto endBySignal = [](QProcess& p) {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        const bool ended = p.waitForFinished(8000);
        if (!ended) {
            p.kill();
            p.waitForFinished(5000);
        }
        return ended;
    };

    // The welcome window of a first start, over an unchanged new set: the
    // program ends as the menu's End would.
    folder.master("UPDATE tblOption SET fldOptionValue = '0' WHERE fldOptionItem = '初期モード'");
    auto p = start();
    QElapsedTimer t;
    t.start();
    while (folder.option("初期モード") != QStringLiteral("1") && t.elapsed() < 10000)
        QThread::msleep(20);
    QThread::msleep(500);
    ASSERT_EQ(p->state(), QProcess::Running);
    EXPECT_TRUE(endBySignal(*p));
    EXPECT_FALSE(QFile::exists(lockPath));
    EXPECT_FALSE(QFile::exists(folder.file(mk::kWorkingDbName)));

    // The restore offer for a working database a killed run left: it stays
    // for the next start.
    placeWorkingFiles();
    p = start();
    QThread::msleep(800);
    ASSERT_EQ(p->state(), QProcess::Running);
    EXPECT_TRUE(endBySignal(*p));
    EXPECT_FALSE(QFile::exists(lockPath));
    EXPECT_TRUE(QFile::exists(folder.file(mk::kWorkingDbName)));

    // A second copy's "already running" box ends alone and leaves the first
    // copy's lock alone.
    folder.touch(mk::kWorkingDbName);
    auto first = start();
    QThread::msleep(300);
    QProcess second;
    second.setProcessEnvironment(first->processEnvironment());
    second.start(QStringLiteral(MK586ENL_BIN), {});
    ASSERT_TRUE(second.waitForStarted(5000));
    QThread::msleep(800);
    EXPECT_TRUE(endBySignal(second));
    EXPECT_EQ(first->state(), QProcess::Running);
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    EXPECT_EQ(lock.readLine().trimmed(), QByteArray::number(first->processId()));
    EXPECT_TRUE(endBySignal(*first));
}

// The standby guard the card screen started goes with the program, however
// the program ends: a termination signal ends it on the way out, and a guard
// whose program was killed ends by itself.
TEST_F(ProgramTest, NoStandbyGuardOutlivesTheProgram)
{
    mk::test::RuntimeDir runtime;
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MK586ENL_HOME", folder.path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("PLD740_CARD_IMAGE", folder.file("no-card.img"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(CARD_SCREEN_PROGRAM_BIN), {});
        ASSERT_TRUE(p.waitForStarted(5000));
        QByteArray out;
        while (!out.contains('\n') && p.waitForReadyRead(20000))
            out += p.readAllStandardOutput();
        ASSERT_EQ(out, "card screen open\n") << p.readAllStandardError().toStdString();

        qint64 guard = 0;
        const QDeadlineTimer started(10000);
        while (!mk::guardLockHeld() && !started.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(QLockFile(mk::guardLockPath()).getLockInfo(&guard, nullptr, nullptr));
        ASSERT_TRUE(mk::isGuardProcess(guard)) << "the card screen started its guard";

        ::kill(pid_t(p.processId()), signal);
        ASSERT_TRUE(p.waitForFinished(10000));
        if (signal != SIGKILL) {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_FALSE(mk::isGuardProcess(guard)) << "ended before the program was";
        }
        const QDeadlineTimer gone(10000);
        while (mk::isGuardProcess(guard) && !gone.hasExpired())
            QThread::msleep(20);
        EXPECT_FALSE(mk::isGuardProcess(guard)) << "pid " << guard;
        EXPECT_FALSE(mk::guardLockHeld());
        if (mk::isGuardProcess(guard))
            ::kill(pid_t(guard), SIGKILL);
    }
}

TEST_F(ProgramTest, StartUpLoadsNeitherTheCardControlNorPrintingNorSound)
{
    // They are loaded when a card screen, a print dialog or a player first
    // needs them; the main menu needs none of them. Nor does it read an image
    // file, which would load every image format plugin.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MK586ENL_HOME", folder.path);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("MK586ENL_REPORT_FIRST_PAINT", "1");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MK586ENL_BIN), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    while (!out.contains('\n') && p.waitForReadyRead(20000))
        out += p.readAllStandardOutput();
    ASSERT_TRUE(out.startsWith("first-paint")) << out.toStdString();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Widgets.so"));
    for (const char* later : {"libPld_MkEnl.so", "libQt6Network.so", "libusb-1.0.so", "libmk_print_output.so",
                              "libQt6PrintSupport.so", "libmk_sound_output.so", "libQt6Multimedia.so",
                              "/imageformats/"})
        EXPECT_FALSE(mapped.contains(later)) << later;
    ::kill(pid_t(p.processId()), SIGTERM);
    EXPECT_TRUE(p.waitForFinished(10000));
}

} // namespace

namespace {

// Runs the program in this process until its frame has shown, then ends it
// from outside as the session would.
int runAndEnd(const QStringList& args)
{
    QTimer::singleShot(0, [] {
        if (mk::mainFrame())
            mk::mainFrame()->close();
    });
    return mk::runProgram(*qApp, args);
}

TEST_F(ProgramTest, DebugSwitchAsksAndNeverReachesTheLog)
{
    port.answers = {mk::vbNo};
    EXPECT_EQ(runAndEnd({QStringLiteral("/ovbjnwa-iedxs"), QStringLiteral("/number"), QStringLiteral("/WELCOME")}), 0);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, QStringLiteral("デバッグモードです。\nデバッグモードを解除しますか？"));
    EXPECT_TRUE(gfDebug);
    EXPECT_TRUE(gfService);
    EXPECT_TRUE(gfShowNumber);
    EXPECT_EQ(folder.option("初期モード"), QStringLiteral("1"));  // no welcome in debug mode
    QFile log(mk::logFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("プログラムスタート")));
    EXPECT_FALSE(text.contains(QStringLiteral("ovbjnwa")));

    gsbResetGlobals();
    port.shown.clear();
    port.answers = {mk::vbYes};
    EXPECT_EQ(runAndEnd({QStringLiteral("/ovbjnwa-iedxs")}), 0);
    EXPECT_FALSE(gfDebug);
    EXPECT_FALSE(gfService);
    EXPECT_FALSE(gfShowNumber);
}

TEST_F(ProgramTest, DebugSwitchFromMasterOptionsOnly)
{
    folder.master("UPDATE tblOption SET fldOptionValue = '' WHERE fldOptionItem = 'デバッグ起動スイッチ'");
    EXPECT_EQ(runAndEnd({QStringLiteral("/ovbjnwa-iedxs")}), 0);
    EXPECT_FALSE(gfDebug);
    EXPECT_TRUE(port.shown.empty());
}

} // namespace

namespace {

// Notes each paint of the frame or anything in it: whether the main menu was
// in it then and usable; and how many paints came before the welcome window
// of a first start showed. Ends the program once the menu has painted (and
// the welcome window, if one came, has shown).
class PaintLog : public QObject {
public:
    struct Paint {
        bool menuShown = false, menuEnabled = false;
    };
    std::vector<Paint> paints;
    std::optional<size_t> paintsBeforeWelcome;
    bool waitForWelcome = false;

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (ev->type() == QEvent::Show && w && w->objectName() == QStringLiteral("frmWelcome")) {
            paintsBeforeWelcome = paints.size();
            QTimer::singleShot(0, w, [w] { w->close(); });
            end();
        }
        if (ev->type() != QEvent::Paint || !w || !mk::mainFrame() || w->window() != mk::mainFrame())
            return false;
        mk::FormBase* menu = mk::mainMenu();
        const bool shown = menu && menu->isVisible();
        paints.push_back({shown, menu && menu->isEnabled()});
        if (shown && !waitForWelcome)
            end();
        return false;
    }

private:
    void end()
    {
        if (m_ending)
            return;
        m_ending = true;
        QTimer::singleShot(0, [] { mk::mainFrame()->close(); });
    }
    bool m_ending = false;
};

TEST_F(ProgramTest, TheFramesFirstPaintIsTheUsableMainMenu)
{
    // Nothing is painted twice on the way: no empty frame, no menu greyed
    // while the set is made. Every pump of the program really pumps here.
    // On a first start the welcome window comes after that paint.
    struct PumpingPort : mk::ScriptedUiPort {
        void processEvents() override { QCoreApplication::processEvents(); }
    } pumping;
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first ? "first start" : "later start");
        if (first)
            folder.master("UPDATE tblOption SET fldOptionValue = '0' WHERE fldOptionItem = '初期モード'");
        PaintLog log;
        log.waitForWelcome = first;
        qApp->installEventFilter(&log);
        EXPECT_EQ(mk::runProgram(*qApp, {}), 0);
        qApp->removeEventFilter(&log);
        ASSERT_FALSE(log.paints.empty());
        EXPECT_TRUE(log.paints.front().menuShown);
        EXPECT_TRUE(log.paints.front().menuEnabled);
        if (first) {
            ASSERT_TRUE(log.paintsBeforeWelcome.has_value());
            EXPECT_GE(*log.paintsBeforeWelcome, 1u);
        } else {
            EXPECT_FALSE(log.paintsBeforeWelcome.has_value());
        }
        gsbResetGlobals();
    }
}

} // namespace
