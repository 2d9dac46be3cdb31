#include "surface/ControlState.h"
#include "card/ui/frmGetFolder.h"
#include "shell/StartUp.h"
#include "shell/tests/TestFolder.h"
#include "store/Clock.h"
#include "shell/ui/ControlVersions.h"
#include "screens/FormBase.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "store/testing/ScriptedUiPort.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmSetting.h"
#include "shell/ui/frmWelcome.h"
#include "screens/frmWorking.h"
#include "surface/Pld_MkEnl.h"
#include "common/testing/TestApp.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

struct SmallWindows : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    void SetUp() override { gsbResetGlobals(); }
    // The installed functions capture local variables of the test body by reference. They have to
    // go before another test could call them with those variables gone.
    void TearDown() override
    {
        mk::setPrinterProbe(nullptr);
        mk::setPrintDialogOpener(nullptr);
        mk::setVersionSourceFactory(nullptr);
        gsbCloseHelp();
    }
};

TEST_F(SmallWindows, CaptionsCarryScreenNumbersOnlyWithTheSwitch)
{
    for (bool number : {false, true}) {
        // Set before the three windows are built, so both forms of each caption are seen on new
        // windows.
        gfShowNumber = number;
        mk::frmWorking working;
        mk::frmAbout about;
        mk::frmWelcome welcome;
        EXPECT_EQ(working.windowTitle(), number ? QStringLiteral("20.動作中") : QStringLiteral("動作中"));
        EXPECT_EQ(about.windowTitle(), number ? QStringLiteral("16.ﾊﾞｰｼﾞｮﾝ情報") : QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報"));
        EXPECT_EQ(welcome.windowTitle(), number ? QStringLiteral("3.ようこそ") : QStringLiteral("ようこそ"));
    }
}

TEST_F(SmallWindows, ProgressWindowShowsCancelAndNumbersOnlyInDebugMode)
{
    // Built while debug mode is off and kept alive: switching gfDebug on later does not change
    // this window, so its height can serve as the measure for the second one.
    mk::frmWorking normal;
    normal.show();
    EXPECT_FALSE(normal.cmdCancel->isVisible());
    EXPECT_FALSE(normal.lblLength->isVisible());
    EXPECT_EQ(normal.lblCaution->text(), QStringLiteral("データが壊れる恐れがある為、カードを抜かないでください。"));
    gfDebug = true;
    mk::frmWorking debug;
    debug.show();
    EXPECT_TRUE(debug.cmdCancel->isVisible());
    EXPECT_TRUE(debug.lblMax->isVisible());
    EXPECT_GT(debug.height(), normal.height());
}

TEST_F(SmallWindows, ProgressCancelAsksAndSetsTheFlagOnYes)
{
    gfDebug = true;
    mk::frmWorking w;
    // The answers are used in order: the first click gets No and must leave gfCancel alone, the
    // second gets Yes. Two recorded messages prove that the question came both times.
    port.answers = {mk::vbNo, mk::vbYes};
    w.cmdCancel->click();
    EXPECT_FALSE(gfCancel);
    w.cmdCancel->click();
    EXPECT_TRUE(gfCancel);
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.shown[0].text, QStringLiteral("中止するとカードが壊れる恐れがあります。\n中止しますか？"));
    EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::Critical);
    EXPECT_TRUE(port.shown[0].systemModal);
}

TEST_F(SmallWindows, ProgressWindowCentresOnTheCardScreen)
{
    // The card screen stands at the origin, so half of the spare width and height is the whole
    // position. A window 300 wide would land at x = 250.
    QWidget card;
    card.resize(800, 600);
    mk::frmWorking w(nullptr, &card);
    w.centreOn(&card);
    EXPECT_EQ(w.x(), (800 - w.width()) / 2);
    EXPECT_EQ(w.y(), (600 - w.height()) / 2);
}

TEST_F(SmallWindows, VersionWindowReadsTheControl)
{
    // Only the last part is padded, to three digits: 4 becomes 004, while 1 and 10 stay as they
    // are.
    EXPECT_EQ(mk::programVersionText(1, 10, 4), QStringLiteral("ﾊﾞｰｼﾞｮﾝ 1.10.004"));
    {
        mk::frmAbout about;  // no control built in: placeholders, no reader
        EXPECT_EQ(about.lblPLD_CPU->text(), QStringLiteral("CPU Ver.-.--"));
        EXPECT_EQ(about.lblFileVer->text(), QStringLiteral("ﾌｧｲﾙ 099"));
        EXPECT_FALSE(about.cmdSysInfo->isVisibleTo(&about));
    }
    // The window receives ownership of the source, so the source writes through pointers to the
    // test's own variables, which can still be read whatever happens to the object.
    struct Fake : mk::VersionSource {
        bool* enabled;
        bool* doze;
        void setEnabled(bool on) override { *enabled = on; }
        void setDozeward(bool on) override { *doze = on; }
        QString MyVersion() override { return QStringLiteral("1.02"); }
        QString PldCpuVersion() override { return QStringLiteral("-.--"); }
        QString DriverVersion() override { return QStringLiteral("2.0.1"); }
    };
    // Both start as true, so finding them false proves that the window really switched them off
    // and did not just leave them.
    bool enabled = true, doze = true;
    mk::setVersionSourceFactory([&] {
        auto f = std::make_unique<Fake>();
        f->enabled = &enabled;
        f->doze = &doze;
        return f;
    });
    gfDebug = true;
    mk::frmAbout about;
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(doze);
    EXPECT_EQ(about.lblActiveX->text(), QStringLiteral("Control Ver.1.02"));
    EXPECT_EQ(about.lblDriver->text(), QStringLiteral("Driver Ver.2.0.1"));
    EXPECT_TRUE(about.cmdSysInfo->isVisibleTo(&about));
    EXPECT_EQ(about.cmdOK->toolTip(), QStringLiteral("メニュー画面に戻ります。"));
}

TEST_F(SmallWindows, VersionWindowReadsTheEmulatedReaderThroughTheControl)
{
    QTemporaryDir dir;
    // The tool writes a card image with firmware 0123, which the window is expected to show as
    // 1.23. A result other than 0 from the tool ends the test here, as there would be nothing to
    // read.
    const QString image = dir.filePath(QStringLiteral("card.img"));
    ASSERT_EQ(QProcess::execute(QStringLiteral(PLDTOOL_BIN),
                                {QStringLiteral("create"), image, QStringLiteral("--firmware"), QStringLiteral("0123")}),
              0);
    // The order matters: the variable names the image before the control module is reset, so a
    // control started afterwards finds it.
    qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
    mk::resetControlModule();
    mk::useControlVersions();
    {
        // The frame and the window live in a block of their own and are gone before the control
        // beneath them is reset again.
        mk::frmMain frame;
        mk::frmAbout about(&frame);
        EXPECT_FALSE(about.imgIcon->pixmap().isNull());
        EXPECT_EQ(about.lblActiveX->text(), QStringLiteral("Control Ver.") + mk::Pld_MkEnl().MyVersion());
        EXPECT_FALSE(about.lblActiveX->text().contains(QStringLiteral("—")));
        EXPECT_EQ(about.lblPLD_CPU->text(), QStringLiteral("CPU Ver.1.23"));
        EXPECT_FALSE(about.lblDriver->text().contains(QStringLiteral("—")));
    }
    mk::setVersionSourceFactory(nullptr);
    // The image lies in a temporary folder that vanishes with this test. Variable and module are
    // therefore both put back, or a later test could still be pointed at it.
    qunsetenv("PLD740_CARD_IMAGE");
    mk::resetControlModule();
}

TEST_F(SmallWindows, WelcomeButtonsOpenOnlyScreensThatExist)
{
    mk::registerSettingScreen();
    {
        mk::frmWelcome w;
        EXPECT_TRUE(w.cmdOperation_0->isEnabled());
        // Compared with hasScreen and not with a fixed value, so the check holds whether or not a
        // card screen is registered at this point.
        EXPECT_EQ(w.cmdOperation_1->isEnabled(), mk::hasScreen(QStringLiteral("frmCard")));
        EXPECT_TRUE(w.Label1->text().startsWith(QStringLiteral("このたびは「音声応答転送装置　ＭＫ－５８６ＥＮＬ」")));
        w.show();
        EXPECT_EQ(port.beeps, 1);
    }
    QString openedBy;
    QVariantList args;
    // Registered before the second window is built, which then has the button enabled. The opener
    // only notes who called and with what.
    mk::ScopedScreen card(QStringLiteral("frmCard"), [&](QWidget* opener, const QVariantList& a) {
        openedBy = opener->objectName();
        args = a;
    });
    mk::frmWelcome w;
    ASSERT_TRUE(w.cmdOperation_1->isEnabled());
    w.cmdOperation_1->click();
    EXPECT_EQ(openedBy, QStringLiteral("frmWelcome"));
    EXPECT_EQ(args, QVariantList{18});
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(SmallWindows, PrintEntryChecksThePrinterFirst)
{
    // The probe reads printer by reference, so the test can make a printer appear between two
    // calls, and probes tells whether it was asked at all.
    int probes = 0;
    bool printer = false;
    std::vector<std::pair<int, int>> dialogs;
    mk::setPrinterProbe([&] {
        ++probes;
        return printer;
    });
    mk::setPrintDialogOpener([&](int16_t m, int n) { dialogs.emplace_back(m, n); });

    gsbPrint(28, 5);  // nothing to print: not even the check
    EXPECT_EQ(probes, 0);
    EXPECT_TRUE(port.shown.empty());

    // Without a printer the user gets message 202 and the dialog must stay closed. Once there is
    // one, the same entry hands both its numbers on unchanged, here 12 and 101.
    gsbPrint(3, 0);
    EXPECT_EQ(port.numbers(), std::vector<int>{202});
    EXPECT_TRUE(dialogs.empty());

    printer = true;
    gsbPrint(12, 101);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0], std::make_pair(12, 101));
}

TEST_F(SmallWindows, HelpFromAModalWindowIsInFrontUsableAndFitsTheScreen)
{
    mk::setHelpFolder(QStringLiteral(MK_HELP_SOURCE_DIR));
    QWidget frame;
    frame.show();
    mk::frmWelcome welcome(&frame);
    // Turns null by itself if the help window is destroyed, so a later look at it cannot reach a
    // dead object.
    QPointer<QWidget> helpDuring;
    bool helpOnModal = false;
    // exec() does not return until the window closes, so the steps are queued beforehand and run
    // inside its event loop. The closing reject() is what lets the test go on.
    QTimer::singleShot(0, [&] {
        welcome.findChild<QPushButton*>(QStringLiteral("cmdHelp"))->click();
        helpDuring = mk::helpWindow();
        // A window of the modal one is the only kind it does not block.
        helpOnModal = helpDuring && helpDuring->parentWidget() == &welcome && helpDuring->isVisible();
        welcome.reject();
    });
    welcome.exec();
    EXPECT_TRUE(helpOnModal);
    // The welcome window has gone; the help stays, now the frame's.
    ASSERT_NE(mk::helpWindow(), nullptr);
    QWidget* help = mk::helpWindow();
    // The help was a child of the welcome window and would have been destroyed with it, so it must
    // have been given a new parent by now.
    EXPECT_EQ(help->parentWidget(), &frame);
    EXPECT_TRUE(help->isVisible());
    const QRect area = help->screen()->availableGeometry();
    // frameGeometry includes the title bar and borders, which also have to fit into the area the
    // desktop leaves free.
    EXPECT_TRUE(area.contains(help->frameGeometry())) << help->frameGeometry().bottom() << " " << area.bottom();

    // Back and forward over the pages seen, Escape closes.
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    auto* back = help->findChild<QPushButton*>(QStringLiteral("cmdBack"));
    auto* forward = help->findChild<QPushButton*>(QStringLiteral("cmdForward"));
    ASSERT_TRUE(browser && back && forward);
    const QString welcomePage = browser->toPlainText();
    // A second page is needed for a history. The pages are told apart by their text, so the two
    // have to differ before back and forward can prove anything.
    gsbShowHelp(&frame, 1);
    const QString contents = browser->toPlainText();
    ASSERT_NE(contents, welcomePage);
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(browser->toPlainText(), welcomePage);
    ASSERT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(browser->toPlainText(), contents);
    help->activateWindow();
    QTest::keyClick(help, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mk::helpWindow(), nullptr);
}

TEST_F(SmallWindows, EveryTopicTheScreensUseHasAPage)
{
    // The numbers run from 1 to 37 without 3 and 4.
    const int topics[] = {1, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                          21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37};
    mk::setHelpFolder(QStringLiteral(MK_HELP_SOURCE_DIR));
    for (int t : topics)
        EXPECT_TRUE(QFile::exists(mk::helpPagePath(t))) << t;

    gsbShowHelp(nullptr, 32);
    auto* browser = mk::helpWindow()->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("ようこそ")));
    // A number without a page must not fail or leave the old page standing: the window shows a
    // text that names the number.
    gsbShowHelp(nullptr, 999);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("999")));
    gsbCloseHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mk::helpWindow(), nullptr);
}

// A test's stand-ins and what a start recorded are gone after a reset, as a
// new run finds them.
TEST_F(SmallWindows, AResetPutsEveryProgramWideValueBack)
{
    mk::test::DataFolder folder;
    const QString installHelp = mk::helpFolder();
    // Gives the inode number of Master.dat, or 0 if the file is missing. Replacing a file by a new
    // one changes the number even when name and content stay the same, which is how compacting
    // becomes visible.
    auto masterFile = [&folder] {
        struct stat st {};
        return ::stat(QFile::encodeName(folder.file(QStringLiteral("Master.dat"))).constData(), &st) == 0 ? st.st_ino
                                                                                                         : ino_t(0);
    };
    // One value each: change alters it as a test or a start would, and atStart tells by behaviour
    // or by reading whether it is as a new run has it.
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> atStart;
    };
    const Case cases[] = {
        {"help folder", [] { mk::setHelpFolder(QStringLiteral("/elsewhere")); },
         [&] { return mk::helpFolder() == installHelp; }},
        {"printer probe", [] { mk::setPrinterProbe([] { return true; }); },
         [&] {
             // The case is asked twice and messages add up, so the list is emptied first.
             // Otherwise a 202 from before would spoil the comparison.
             port.shown.clear();
             gsbPrint(3, 0);
             return port.numbers() == std::vector<int>{202};
         }},
        {"print dialog", [] { mk::setPrintDialogOpener([](int16_t, int) {}); }, [] { return !mk::hasPrintDialog(); }},
        {"free space probe", [] { mk::setFreeSpaceProbe([](const QString&) { return 1.0; }); },
         [&] { return mk::runStartChecks(folder.path).group == 0; }},
        {"clock", [] { mk::Clock::setFixed(QDateTime(QDate(2001, 2, 3), QTime(4, 5))); },
         [] { return mk::Clock::now().date() != QDate(2001, 2, 3); }},
        {"folder name input", [] { mk::frmGetFolder::nameInput() = nullptr; },
         [] { return static_cast<bool>(mk::frmGetFolder::nameInput()); }},
        // Without the start's record of Master.dat the end compacts it.
        {"Master.dat at the start",
         [&] {
             gsAppPath = folder.path;
             ASSERT_TRUE(mk::psbStartCheck({}));
         },
         [&] {
             // The path is set again because a reset has run since change, and the number must be
             // taken before the clean-up that may replace the file.
             gsAppPath = folder.path;
             const ino_t before = masterFile();
             mk::exitCleanUp(false);
             return masterFile() != before;
         }},
    };
    for (const Case& c : cases) {
        c.change();
        // Shows first that the change took effect; without this a case that alters nothing would
        // pass. The second reset then clears what atStart itself may have set, such as gsAppPath,
        // before the next case.
        EXPECT_FALSE(c.atStart()) << c.name;
        gsbResetGlobals();
        EXPECT_TRUE(c.atStart()) << c.name;
        gsbResetGlobals();
    }
}

} // namespace
