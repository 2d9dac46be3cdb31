// Every screen of the program walked with input through the window, on an
// emulated card, with an empty and with a fully populated set, in normal,
// debug and service mode. A crash, a Qt warning, a screen that keeps control
// or a normal-mode control outside a 1024 x 768 program window fails it.
#include "shell/tests/walk/ScreenWalk.h"

#include "core/CardImage.h"
#include "store/Clock.h"
#include "surface/ControlState.h"
#include "store/Database.h"
#include "shell/ui/ProgramScreens.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "screens/HtmlHelp.h"
#include "surface/Pld_MkEnl.h"
#include "store/bench/PopulatedSet.h"
#include "store/ProjectFile.h"
#include "store/testing/ScriptedUiPort.h"
#include "common/testing/TestApp.h"
#include "shell/tests/TestFolder.h"
#include "common/testing/TestSupport.h"
#include "common/testing/WindowInput.h"
#include "card/ui/frmCard.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"
#include "print/ui/frmPrinter.h"
#include "shell/ui/frmSetting.h"
#include "shell/ui/frmShowFlow.h"
#include "shell/ui/frmWelcome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QMdiArea>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Questions answered yes, so every action goes all the way (scripted
// answers first); folder and file choosers answered with a scratch folder.
class WalkPort : public mk::ScriptedUiPort {
public:
    // The path is a copy taken at construction, so the fixture has to create its scratch folder
    // before it creates this port.
    explicit WalkPort(QString scratch) : m_scratch(std::move(scratch)) {}
    int messageBox(const mk::MsgBoxRequest& box) override
    {
        // A scripted answer, or `yes` turned off, hands the box to the base class. With neither,
        // the box is recorded here and answered at once: Yes for a yes/no box, OK for OK/Cancel,
        // and the box's own default button for any other set.
        if (!answers.empty() || !yes)
            return ScriptedUiPort::messageBox(box);
        shown.push_back(box);
        switch (box.buttons) {
        case mk::MsgButtons::YesNo: return mk::vbYes;
        case mk::MsgButtons::OkCancel: return mk::vbOK;
        default: return box.defaultButton;
        }
    }
    bool yes = true;
    QString folderName(const QString&, const QString&) override { return m_scratch; }
    QString saveFileName(const mk::FileDialogRequest& req) override
    {
        fileRequests.push_back(req);
        // Only the last part of the proposed name is kept, so a save lands in the scratch folder
        // whatever directory the program suggests. "a/b/set.x" becomes scratch/set.x; an empty
        // proposal, or one ending in a slash, becomes scratch/walk.
        const QString name = QFileInfo(req.fileName).fileName();
        return m_scratch + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("walk") : name);
    }

private:
    QString m_scratch;
};

// Tooltips come at once, so resting on each control is cheap.
class QuickTips : public QProxyStyle {
public:
    // Delays are in milliseconds. Every other hint goes to the wrapped style, so looks and sizes
    // stay as they would be without this class.
    int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 10;
        if (hint == SH_ToolTip_FallAsleepDelay)
            return 10;
        return QProxyStyle::styleHint(hint, opt, w, ret);
    }
};

enum class Mode { Normal, Debug, Service };

// One run of the walk. The name becomes the test's suffix, so it must be unique and hold only
// letters, digits and underscores.
struct Config {
    const char* name;
    bool populated;
    Mode mode;
};

// Form names gathered over all runs in this process; each walk adds its own and Coverage reads the
// union at the end. A static inside the function exists from the first call on, whichever caller
// comes first.
QSet<QString>& reachedEverywhere()
{
    static QSet<QString> s;
    return s;
}

// Copies the files directly inside the folder and does not descend into subfolders. A file already
// at the target is left as it is, since QFile::copy does not overwrite.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    const QDir src(from);
    for (const QFileInfo& f : src.entryInfoList(QDir::Files))
        QFile::copy(f.filePath(), to + QLatin1Char('/') + f.fileName());
}

class ScreenWalkTest : public ::testing::TestWithParam<Config> {
protected:
    static void SetUpTestSuite()
    {
        mk::test::ensureApp();
        QApplication::setStyle(new QuickTips);
    }
    void SetUp() override
    {
        // Globals are reset before anything is assigned, so the paths and flags set from here on
        // are not undone by it. A failed ASSERT further down skips the test body but still runs
        // TearDown, which therefore has to cope with a half-finished setup and a null frame.
        gsbResetGlobals();
        gsAppPath = folder.path;
        // QFile::copy refuses to replace an existing file, so an old copy has to go first.
        QFile::remove(folder.file(QStringLiteral("CardInitial.dat")));
        QFile::copy(QStringLiteral(MK_SHARE_DIR "CardInitial.dat"), folder.file(QStringLiteral("CardInitial.dat")));
        copyTree(QStringLiteral(MK_SHARE_DIR "音声サンプル"), folder.file(QStringLiteral("音声サンプル")));
        // A request to end the program arrives as an exception, so the test process itself can
        // carry on.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        // A fixed moment gives the date screens the same contents on every run; the calendar tests
        // also take their argument from this clock.
        mk::Clock::setFixed(QDateTime(QDate(2025, 4, 1), QTime(10, 0, 0)));
        mk::setHelpFolder(QStringLiteral(MK_HELP_SOURCE_DIR));
        mk::frmCard::useStandbyGuard() = false;
        // The print dialog and its preview open as on a machine with a printer.
        mk::setPrinterProbe([] { return true; });

        image = folder.file(QStringLiteral("card.img"));
        // The order matters: the image file must exist before the variable names it, and the
        // control module is reset after the variable is set so that nothing held from an earlier
        // test is used. The formatting control lives in its own block and is gone before any
        // screen is opened.
        ASSERT_TRUE(pld::CardImage::create(image.toStdString(), 0x73, 0xFF, {}, 0x0123));
        qputenv("PLD740_CARD_IMAGE", QFile::encodeName(image));
        mk::resetControlModule();
        {
            mk::Pld_MkEnl control;
            ASSERT_EQ(control.Format(), 0);
        }

        mk::registerProgramScreens();
    }
    void TearDown() override
    {
        // The frame goes first, while the card image, clock and database its screens may use are
        // still in place. Objects handed to deleteLater are then flushed explicitly, because no
        // event loop follows that would delete them. What comes after undoes SetUp's process-wide
        // settings, which would otherwise leak into the next test.
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qunsetenv("PLD740_CARD_IMAGE");
        mk::resetControlModule();
        mk::frmCard::useStandbyGuard() = true;
        mk::setPrinterProbe(nullptr);
        mk::Clock::setSystem();
        mk::setTerminator(nullptr);
        gsbCloseDataBase(gdbData);
        gsbResetGlobals();
    }

    mk::test::DataFolder folder;
    // Must stay above `port`, whose initializer reads this path; members are built in declaration
    // order.
    QTemporaryDir scratch;
    WalkPort port{scratch.path()};
    mk::test::RuntimeDir runtime;
    QString image;
    std::unique_ptr<mk::frmMain> frame;
};

TEST_P(ScreenWalkTest, EveryScreenThroughTheWindow)
{
    const Config cfg = GetParam();
    // Service mode sets both flags, debug mode only the first. They are set before the frame is
    // built, so its construction already sees the mode.
    gfDebug = cfg.mode != Mode::Normal;
    gfService = cfg.mode == Mode::Service;
    // Created before the frame so that warnings from building the first screens count too. It ends
    // with the test body, so warnings raised while TearDown destroys the frame are not collected.
    mk::test::WarningTrap warnings;
    QElapsedTimer clock;
    clock.start();

    frame = std::make_unique<mk::frmMain>();
    frame->resize(1024, 768);
    frame->show();
    // Input goes through the real window, so it must be exposed and active first; otherwise hover
    // and key events could go nowhere and the walk would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
    auto* menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
    ASSERT_NE(menu, nullptr);
    if (cfg.populated) {
        // The menu is already open when the work database is filled, and the database is closed
        // again before the walk begins. The empty runs skip this block and walk the set as opening
        // the menu left it.
        gsbOpenDataBase(gdbData, folder.file(mk::kWorkDbName));
        mk::bench::populate();
        gsbCloseDataBase(gdbData);
        mk::projectFiles().msbSetFileName(mk::kNewFileName);
    }

    mk::test::ScreenWalk::Options opt;
    opt.checkFits = cfg.mode == Mode::Normal;
    // The fine grid and the rests once; the other runs look for faults of state.
    const bool first = cfg.populated && cfg.mode == Mode::Normal;
    // On a 1024 x 768 window a step of 10 gives roughly 7,900 hover points and a step of 32 about
    // 770, so the five coarser runs cost about a tenth of the moves per screen.
    opt.gridStep = first ? 10 : 32;
    opt.restOnHints = first;
    mk::test::ScreenWalk walk(frame.get(), opt);
    // Pressing End would close the program in the middle of the walk; the button is pressed on its
    // own near the end of the test instead.
    walk.skip = [menu](QWidget* w) { return w == menu->cmdMenu[mk::btnEnd]; };
    walk.walkFront();
    EXPECT_EQ(walk.front(), menu);

    // The card screen as each of its openers opens it: every action chosen.
    for (int action : {1, 3, 4, 5, 6, 7, 9, 10, 12, 13, 15, 16, 18, 22}) {
        // A screen that fails to open ends the whole test, since the steps after it would act on
        // the menu instead.
        ASSERT_TRUE(mk::openScreen(QStringLiteral("frmCard"), menu, {action}));
        QCoreApplication::processEvents();
        mk::FormBase* card = walk.front();
        ASSERT_NE(card, nullptr) << "action " << action;
        walk.walkFront();
        // The walk may have left the card screen by itself. The pointer is merely compared here,
        // and used again only if that screen is still in front.
        if (walk.front() == card)
            walk.goBackFrom(card, QStringLiteral("frmCard action %1").arg(action));
        EXPECT_EQ(walk.front(), menu) << "action " << action;
    }

    // The welcome window of the first start.
    {
        // exec() does not return until the dialog closes, so the walk has to be told beforehand;
        // it then runs from inside the dialog's own event loop.
        walk.expectDialog();
        mk::frmWelcome welcome(frame.get());
        welcome.exec();
    }
    QCoreApplication::processEvents();
    for (int i = 0; i < 4 && walk.front() && walk.front() != menu; ++i)
        walk.walkFront(), walk.front()->unloadForm(), QCoreApplication::processEvents();
    EXPECT_EQ(walk.front(), menu);

    // The program ends from its End button.
    port.answers.clear();
    // The queue was emptied just before, so this is the next answer given. While it is waiting,
    // WalkPort leaves its standing Yes aside.
    port.answers.push_back(mk::vbNo);  // keep the changes? no
    mk::test::click(menu->cmdMenu[mk::btnEnd]);
    QCoreApplication::processEvents();
    // Ending the program hides the frame but does not destroy it, so it can still be asked;
    // TearDown deletes it.
    EXPECT_FALSE(frame->isVisible()) << "the End button does not end the program";

    // Results are reported together at the end with non-fatal failures, so one run lists every
    // fault. A failed ASSERT above returns before this point; the screens of that walk are then
    // not added, and Coverage may name them as well.
    for (const QString& s : walk.reached)
        reachedEverywhere().insert(s);
    for (const QString& f : walk.faults)
        ADD_FAILURE() << f.toStdString();
    for (const QString& w : mk::test::WarningTrap::caught())
        ADD_FAILURE() << "Qt warning: " << w.toStdString();

    {
        long moves = 0, presses = 0, keys = 0;
        std::printf("[ walk %s: %.1f s ]\n", cfg.name, clock.elapsed() / 1000.0);
        for (const auto& [screen, c] : walk.counts) {
            std::printf("  %-60s visits %3d moves %6d presses %4d keys %4d\n", screen.toUtf8().constData(), c.visits,
                        c.moves, c.presses, c.keys);
            moves += c.moves;
            presses += c.presses;
            keys += c.keys;
        }
        std::printf("  total moves %ld presses %ld keys %ld boxes %zu\n", moves, presses, keys, port.shown.size());
        // Being set is enough, even to an empty value. It lists each recorded box with the first
        // 40 characters of its text, which helps to see which questions a walk met.
        if (qEnvironmentVariableIsSet("MK_WALK_BOXES"))
            for (const auto& b : port.shown)
                std::printf("    box %d %s\n", b.number, b.text.left(40).toUtf8().constData());
    }
}

// Every screen opened and left by its back button, questions answered yes:
// a visit leaves the set as saved.
TEST_F(ScreenWalkTest, VisitingAScreenAndGoingBackChangesNothing)
{
    // This test runs once, outside the parameter sets, so it must not call GetParam(); the mode
    // flags stay as SetUp's reset left them.
    frame = std::make_unique<mk::frmMain>();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
    auto* menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
    ASSERT_NE(menu, nullptr);
    mk::projectFiles().msbSetFileName(mk::kNewFileName);
    // The starting point for the whole test: each road below must bring this flag back false.
    gfDataChange = false;
    mk::test::ScreenWalk::Options opt;
    opt.walkDialogs = false;   // the dialogs here are left as a user leaves them
    mk::test::ScreenWalk walk(frame.get(), opt);
    // Called once a road has been taken. It first makes sure that a screen really opened, since a
    // click without effect would otherwise pass as a visit that changed nothing. The flag is
    // cleared at the end so that one faulty road is not blamed on the next.
    auto backToMenu = [&](const QString& road) {
        QCoreApplication::processEvents();
        EXPECT_NE(walk.front(), menu) << road.toStdString() << " opened no screen";
        // The deepest road here is three screens below the menu (schedule, calendar, specific
        // days), so four steps are enough. The limit stops a screen that refuses to close from
        // looping forever.
        for (int i = 0; i < 4 && walk.front() && walk.front() != menu; ++i)
            walk.goBackFrom(walk.front(), road);
        EXPECT_EQ(walk.front(), menu) << road.toStdString();
        EXPECT_FALSE(gfDataChange) << road.toStdString() << " left the set unsaved";
        gfDataChange = false;
    };
    // The welcome window as the first start runs it, modal.
    for (int i = 0; i < 2; ++i) {
        auto welcome = std::make_unique<mk::frmWelcome>(frame.get());
        QPushButton* road = i == 0 ? welcome->cmdOperation_0 : welcome->cmdOperation_1;
        // The click is queued before exec() because exec() blocks; the dialog's event loop then
        // delivers it. With the button as context, the click is dropped if the button is destroyed
        // first.
        QTimer::singleShot(0, road, [road] { mk::test::click(road); });
        welcome->exec();
        // The dialog is destroyed before the check, so what backToMenu finds in front is the
        // screen its button opened.
        welcome.reset();
        backToMenu(QStringLiteral("welcome road %1").arg(i));
    }
    // The answer modes the new set's line settings allow and the schedule
    // turned on, and saved.
    for (int i = 1; i <= 4; ++i)
        mk::test::click(menu->chkAnsMode[static_cast<size_t>(i)]);
    mk::test::click(menu->chkTimer);
    QCoreApplication::processEvents();
    // The clicks above are changes to the set themselves. Clearing the flag here leaves only what
    // the visits do to be measured.
    gfDataChange = false;

    const struct {
        const char* name;
        // Index into the menu's buttons and, for values up to btnAnsOnly, also into its
        // answer-mode check boxes.
        int button;
    } buttons[] = {{"selection transfer", mk::btnAnsTrans}, {"tree", mk::btnAnsTree}, {"transfer only", mk::btnTransOnly},
                   {"answer only", mk::btnAnsOnly},         {"schedule", mk::btnTimer}, {"messages", mk::btnMessage},
                   {"card", mk::btnCard}};
    for (const auto& b : buttons) {
        // A mode that did not become checked is passed over without a failure: its button is not
        // expected to open a screen, and backToMenu would report that as a fault.
        if (b.button <= mk::btnAnsOnly && !menu->chkAnsMode[static_cast<size_t>(b.button)]->isChecked())
            continue;
        mk::test::click(menu->cmdMenu[static_cast<size_t>(b.button)]);
        backToMenu(QString::fromUtf8(b.name));
    }
    // The screens below those, opened as their openers open them.
    const struct {
        const char* name;
        int button;
        const char* form;
        QVariantList args;   // as the opener passes them
    } below[] = {
        {"selection groups", mk::btnAnsTrans, "frmGroupStep", {1}},
        {"selection destinations", mk::btnAnsTrans, "frmSetTel", {1}},
        {"transfer-only numbers", mk::btnTransOnly, "frmSetTel", {101}},
        {"answer-only message", mk::btnAnsOnly, "frmMessage", {4, 81}},
        {"weekday pattern", mk::btnTimer, "frmPattern", {1, QString()}},
        {"holiday pattern", mk::btnTimer, "frmPattern", {8, QString()}},
        {"calendar", mk::btnTimer, "frmSchedule", {QVariant::fromValue(mk::Clock::now())}},
    };
    for (const auto& b : below) {
        if (b.button <= mk::btnAnsOnly && !menu->chkAnsMode[static_cast<size_t>(b.button)]->isChecked())
            continue;
        // The parent screen is opened by a real click so that the form below gets the opener it
        // has in use. The weekday pattern, for example, sits on the schedule screen, and
        // backToMenu then leaves two screens.
        mk::test::click(menu->cmdMenu[static_cast<size_t>(b.button)]);
        QCoreApplication::processEvents();
        mk::FormBase* opener = walk.front();
        ASSERT_NE(opener, menu) << b.name;
        ASSERT_TRUE(mk::openScreen(QString::fromLatin1(b.form), opener, b.args)) << b.name;
        QCoreApplication::processEvents();
        backToMenu(QString::fromUtf8(b.name));
    }
    // A level further down: the specific days below the calendar, the
    // holidays below the holiday pattern.
    const struct {
        const char* middle;
        QVariantList middleArgs;
        const char* form;
        QVariantList args;
    } deeper[] = {
        {"frmSchedule", {QVariant::fromValue(mk::Clock::now())}, "frmYear", {0, -1, QString()}},
        {"frmPattern", {8, QString()}, "frmSyukujitu", {}},
    };
    for (const auto& d : deeper) {
        mk::test::click(menu->cmdMenu[mk::btnTimer]);
        QCoreApplication::processEvents();
        ASSERT_TRUE(mk::openScreen(QString::fromLatin1(d.middle), walk.front(), d.middleArgs)) << d.middle;
        QCoreApplication::processEvents();
        // The holidays are a modal dialog: left by its 戻る as soon as it shows.
        QTimer::singleShot(0, frame.get(), [] {
            // The timer is set for both entries. With no modal dialog up, as for the specific
            // days, it finds nothing and does nothing. For the holidays it closes the dialog, so
            // that openScreen can return and the pattern screen below is in front again.
            if (QWidget* dialog = QApplication::activeModalWidget())
                if (auto* back = dialog->findChild<QPushButton*>(QStringLiteral("cmdBack")))
                    mk::test::click(back);
        });
        ASSERT_TRUE(mk::openScreen(QString::fromLatin1(d.form), walk.front(), d.args)) << d.form;
        QCoreApplication::processEvents();
        backToMenu(QString::fromLatin1(d.form));
    }
    for (const Qt::Key k : {Qt::Key_L, Qt::Key_K, Qt::Key_F}) {
        // Closing screens and dialogs can move the activation elsewhere, and a shortcut works only
        // in the active window, so the frame is made active before each key.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        mk::test::key(frame.get(), k, Qt::ControlModifier);
        // Qt's codes for letter keys equal the capital letters, so Key_L prints as "Ctrl+L".
        backToMenu(QStringLiteral("menu shortcut Ctrl+%1").arg(QChar(k)));
    }
    for (const QString& f : walk.faults)
        ADD_FAILURE() << f.toStdString();
}

// The last argument turns each name into the test's suffix, as in
// EveryScreenThroughTheWindow/populated_normal, so that a single run can be picked with a filter.
// Only populated_normal gets the fine grid and the rests on hints.
INSTANTIATE_TEST_SUITE_P(Sets, ScreenWalkTest,
                         ::testing::Values(Config{"populated_normal", true, Mode::Normal},
                                           Config{"empty_normal", false, Mode::Normal},
                                           Config{"populated_debug", true, Mode::Debug},
                                           Config{"empty_debug", false, Mode::Debug},
                                           Config{"populated_service", true, Mode::Service},
                                           Config{"empty_service", false, Mode::Service}),
                         [](const ::testing::TestParamInfo<Config>& i) { return std::string(i.param.name); });

// After the walks: every screen built into the program was reached.
class Coverage : public ::testing::Environment {
public:
    // A global environment is torn down after the last test, when every run has added its screens.
    // A failure raised here still fails the program.
    void TearDown() override
    {
        if (reachedEverywhere().isEmpty())
            return;  // the walks were filtered out
        // The union of the runs has to cover the list, not each run alone. Filtering down to one
        // configuration still checks the full list, so screens that only other runs reach are then
        // reported.
        for (const QString& s : mk::registeredScreens())
            EXPECT_TRUE(reachedEverywhere().contains(s)) << s.toStdString() << " was never reached by the walk";
    }
};
// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the object and deletes it.
const auto* g_coverage = ::testing::AddGlobalTestEnvironment(new Coverage);

} // namespace
