// The main menu in its frame, offscreen: a whole day of project files across
// restarts and a killed run, the answer-mode switches and their refusals,
// the buttons, hints and the typed access code.
#include "shell/ui/frmMenu.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingState.h"
#include "shell/tests/TestFolder.h"
#include "screens/FormBase.h"
#include "shell/ui/frmMain.h"
#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using mk::test::DataFolder;
using mk::test::readAll;

namespace {

// Drives the real main menu in its frame on a scratch data folder, with the program's questions
// and file dialogs answered by the scripted port. SetUp leaves the menu unopened, so a test calls
// start() itself, after any change to the folder that the menu must read at start. Answers are
// queued before the action that asks, and port.shown gathers the boxes until a test clears it.
// What the menu does later, on timers or posted events, is awaited by running the event loop for
// at most three seconds.
template <typename F>
bool spinUntil(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last round of events still counts when the time
    // has just run out.
    return done();
}

struct MenuTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    DataFolder folder;
    std::unique_ptr<mk::frmMain> frame;
    // Belongs to the open frame: it is stale after end() or kill() until start() sets it again.
    mk::frmMenu* menu = nullptr;

    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        // A termination becomes an exception the test can see, instead of ending the whole test
        // process.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        // A fixed time makes the date bytes in a saved file's header predictable.
        mk::Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        mk::registerMainMenu();
    }
    void TearDown() override
    {
        // The frame goes first, while the clock, the database and the globals its screens use are
        // still in place.
        frame.reset();
        mk::Clock::setSystem();
        mk::setTerminator(nullptr);
        gsbCloseDataBase(gdbData);
        gsbResetGlobals();
    }

    // Also serves as a restart, after end() or kill(). A failed ASSERT in here leaves only this
    // function, not the test that called it.
    void start()
    {
        frame = std::make_unique<mk::frmMain>();
        frame->show();
        ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
        menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
        ASSERT_NE(menu, nullptr);
    }
    // The program ends from its End button.
    void end()
    {
        // The button's own closing work runs here and may ask about unsaved changes, so a test
        // with a changed set queues the answer first.
        menu->cmdMenu[mk::btnEnd]->click();
        frame.reset();
    }
    // The process is killed: nothing is cleaned up.
    void kill() { frame.reset(); }

    void trigger(const char* action) { menu->findChild<QAction*>(QString::fromLatin1(action))->trigger(); }
    // Empty when no box has been shown, so a text check then fails instead of reading from an
    // empty list.
    QString lastText() const { return port.shown.empty() ? QString() : port.shown.back().text; }
};

// Three runs share one folder: the first saves a.mkp and ends properly, the second takes that file
// up and is killed, and the third finds the remains and restores them.
TEST_F(MenuTest, ProjectFilesAcrossRestartsAndAKilledRun)
{
    start();
    EXPECT_EQ(menu->lblFileName->text(), mk::kNewFileName);
    EXPECT_TRUE(frame->windowTitle().startsWith(mk::kNewFileName + QStringLiteral(" - ")));
    EXPECT_TRUE(port.shown.empty());

    QCheckBox* ansOnly = menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_4"));
    // Any change to the set will do here: it is what puts the asterisk after the caption of the
    // date, on a later pass of the event loop.
    ansOnly->click();
    EXPECT_TRUE(gfAnsOnly);
    EXPECT_TRUE(spinUntil([&] { return menu->lblDateTime->text() == QStringLiteral("更新日時*"); }));

    const QString a = folder.file("a.mkp");
    port.fileAnswers.push_back(a);
    trigger("mnuFileSaveAs");
    const QByteArray head = readAll(a).left(48);
    EXPECT_EQ(head.left(8), QByteArray("MKENL-PC"));
    EXPECT_EQ(head.mid(8, 4), QByteArray("DATA"));
    EXPECT_EQ(head.mid(12, 3), QByteArray("099"));
    // The fixed clock's 2024-05-06 07:08:09: the year as four bytes of one digit each, 02 00 02
    // 04, then 05 06 for the date and 07 08 09 for the time.
    EXPECT_EQ(head.mid(31, 9), QByteArray::fromHex("020002040506070809"));
    EXPECT_EQ(menu->lblFileName->text(), QStringLiteral("a"));
    EXPECT_TRUE(spinUntil([&] { return menu->lblDateTime->text() == QStringLiteral("更新日時"); }));
    end();
    EXPECT_EQ(folder.option(QStringLiteral("最後に開いたファイル")), a);
    // A proper end removes the working database. Its presence after the kill below is the
    // difference the third run meets.
    EXPECT_FALSE(QFile::exists(folder.file("MKENL-PC.dat")));

    // Both runs live in one process, so the globals are cleared by hand as a new process would
    // have them, and the folder is set again.
    gsbResetGlobals();
    gsAppPath = folder.path;
    // Master.dat is not written before the menu shows; once it shows, the
    // marker that tells a killed run is stored.
    const QByteArray master = readAll(folder.file("Master.dat"));
    start();
    EXPECT_TRUE(readAll(folder.file("Master.dat")) == master);
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(mk::projectFiles().currentTag(), a);
    EXPECT_TRUE(menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_4"))->isChecked());
    // The marker is the new-file name stored in place of the path of a.mkp, although that file is
    // still the current one.
    EXPECT_TRUE(spinUntil([&] { return folder.option(QStringLiteral("最後に開いたファイル")) == mk::kNewFileName; }));
    kill();
    EXPECT_TRUE(QFile::exists(folder.file("MKENL-PC.dat")));

    // Queued before start(), because the question about restoring comes up while the menu is
    // opening.
    port.answers = {mk::vbYes};
    start();
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_TRUE(lastText().contains(QStringLiteral("壊れたファイルを復元しますか？")));
    EXPECT_EQ(menu->lblFileName->text(), mk::kRestoredFileName);
    EXPECT_TRUE(spinUntil([&] { return menu->lblDateTime->text() == QStringLiteral("更新日時*"); }));

    // Refused files: the program goes on with the restored set.
    QByteArray stamped = readAll(a);
    // The replacement is eight bytes like the signature it covers, so the rest of the header keeps
    // its offsets.
    stamped.replace(0, 8, "ERROR!  ");
    // A good 48-byte header before a foreign body. The length 19 is given because the text starts
    // with a zero byte, where a plain C string would end: 4 bytes and the 15 of the name.
    const QByteArray foreign = readAll(a).left(48) + QByteArray("\0\1\0\0Standard Jet DB", 19).leftJustified(4096, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
        const char* code;
    } bad[] = {{"stamped.mkp", stamped, "(4)"}, {"garbage.mkp", QByteArray(5000, '\x7f'), "(4)"}, {"old.mkp", foreign, "(101)"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        folder.touch(b.name, b.bytes);
        // Set anew for each file: the restored set is still unsaved, so every opening asks about
        // it before the file is looked at.
        port.answers = {mk::vbNo};  // keep the changes? no: go on and open
        port.fileAnswers = {folder.file(b.name)};
        trigger("mnuFileOpen");
        EXPECT_TRUE(lastText().contains(QString::fromLatin1(b.code))) << lastText().toStdString();
        EXPECT_EQ(menu->lblFileName->text(), mk::kRestoredFileName);
        EXPECT_TRUE(menu->isEnabled());
        EXPECT_TRUE(menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_4"))->isChecked());
    }
    // The refusals above have left their boxes in the list; the count below is for the question at
    // the end alone.
    port.shown.clear();
    port.answers = {mk::vbNo};
    end();
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("復元されたファイルです。保存しますか？")));
    // The answer No leaves the restored set without a file, so no path is kept for the next start.
    EXPECT_EQ(folder.option(QStringLiteral("最後に開いたファイル")), mk::kNewFileName);
}

TEST_F(MenuTest, CancelledEndKeepsTheProgramRunning)
{
    start();
    menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_2"))->click();
    // Cancel stops the end itself: the working database must survive, since the running menu goes
    // on using it.
    port.answers = {mk::vbCancel};
    menu->cmdMenu[mk::btnEnd]->click();
    EXPECT_TRUE(menu->frameWindow()->isVisible());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(QFile::exists(folder.file("MKENL-PC.dat")));
}

TEST_F(MenuTest, AnswerModesFollowTheLineSettings)
{
    start();
    // No transfer line (setting 3 = 0), an answer line without service (1 = 3).
    gsbOpenDataBase(gdbData, folder.file("MKENL-PC.dat"));
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldSetNo = 3"));
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 3 WHERE fldSetNo IN (1, 2)"));
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldSetNo BETWEEN 202 AND 205"));
    gsbCloseDataBase(gdbData);
    port.shown.clear();
    // The menu does not notice a direct change in the database. Taking the file up again makes it
    // read the settings, here with all four modes off, so nothing is refused.
    mk::projectFiles().msbSetFileName(mk::kNewFileName);
    EXPECT_TRUE(port.shown.empty());

    QCheckBox* transOnly = menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_3"));
    QCheckBox* ansTrans = menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_1"));
    // The click does switch the box, but the refusal shows its message and takes the tick back, so
    // the box and the flag agree again.
    transOnly->click();
    EXPECT_EQ(port.numbers(), std::vector<int>{103});
    EXPECT_FALSE(transOnly->isChecked());
    ansTrans->click();
    // The list was not cleared in between, so the second refusal is added after the first.
    EXPECT_EQ(port.numbers(), (std::vector<int>{103, 107}));
    EXPECT_FALSE(ansTrans->isChecked());
    EXPECT_FALSE(gfAnsTrans || gfTransOnly);

    // No mode on: the schedule box and the message button are off.
    EXPECT_FALSE(menu->chkTimer->isEnabled());
    EXPECT_FALSE(menu->cmdMenu[mk::btnMessage]->isEnabled());
    EXPECT_FALSE(menu->cmdMenu[mk::btnTimer]->isEnabled());

    // A file that has a refused mode on loses it while it is taken up.
    gsbOpenDataBase(gdbData, folder.file("MKENL-PC.dat"));
    // Setting 202 is the mode behind gfAnsTrans and 205 the one behind gfAnsOnly: the first is
    // refused with 107 and the second stays on.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo IN (202, 205)"));
    gsbCloseDataBase(gdbData);
    port.shown.clear();
    mk::projectFiles().msbSetFileName(mk::kNewFileName);
    EXPECT_EQ(port.numbers(), std::vector<int>{107});
    EXPECT_FALSE(gfAnsTrans);
    EXPECT_TRUE(gfAnsOnly);
    EXPECT_TRUE(menu->chkTimer->isEnabled());

    // The schedule button wears its colour only while its box is on.
    const auto coloured = [this] {
        // An uncoloured button has the menu's own button colour, so the comparison needs no fixed
        // colour value.
        return menu->cmdMenu[mk::btnTimer]->palette().color(QPalette::Button) != menu->palette().color(QPalette::Button);
    };
    const bool was = menu->chkTimer->isChecked();
    EXPECT_EQ(coloured(), was);
    // Two clicks cover both states whatever the stored one is: from on, the rounds expect off and
    // then on.
    for (bool on : {!was, was}) {
        mk::test::click(menu->chkTimer);
        ASSERT_EQ(menu->chkTimer->isChecked(), on);
        EXPECT_EQ(coloured(), on);
    }
}

TEST_F(MenuTest, ButtonsOpenTheirScreensOnlyWhenBuiltIn)
{
    start();
    EXPECT_TRUE(menu->cmdMenu[mk::btnEnd]->isEnabled());
    // The expected state is asked for, not fixed, because it depends on whether that screen is
    // registered in this test program.
    EXPECT_EQ(menu->findChild<QAction*>(QStringLiteral("mnuOptionLine"))->isEnabled(),
              mk::hasScreen(QStringLiteral("frmSetting")));

    QVariantList got;
    // Registered before the mode is switched on, so the button has both a mode and a screen when
    // it is checked.
    mk::ScopedScreen flow(QStringLiteral("frmShowFlow"), [&](QWidget* opener, const QVariantList& args) {
        got = args;
        // Hides the menu's window as a real screen does; without it the return below would have
        // nothing to bring back.
        opener->parentWidget()->hide();
    });
    menu->findChild<QCheckBox*>(QStringLiteral("chkAnsMode_2"))->click();
    ASSERT_TRUE(menu->cmdMenu[mk::btnAnsTree]->isEnabled());
    menu->cmdMenu[mk::btnAnsTree]->click();
    // The single argument is the flow mode, 2 for this button.
    EXPECT_EQ(got, QVariantList{2});
    EXPECT_FALSE(menu->tmrNow->isActive());
    menu->msbBackForm(QStringLiteral("frmShowFlow"), 0);
    EXPECT_TRUE(menu->frameWindow()->isVisible());
    EXPECT_TRUE(menu->tmrNow->isActive());
}

TEST_F(MenuTest, MenuKeysWorkAfterADialogHasClosed)
{
    start();
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == frame.get(); }));

    // A box opened and closed from the menu, as every command's boxes are.
    QTimer::singleShot(50, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"), QMessageBox::Ok, frame.get());
        box.exec();
    }
    QApplication::setActiveWindow(frame.get());
    QCoreApplication::processEvents();
    // Wherever the focus went: the menu's window no longer holds it.
    if (QWidget* f = QApplication::focusWidget())
        f->clearFocus();

    int opened = 0;
    // An empty path, as a cancelled file dialog gives, lets the command run without opening a
    // file.
    port.fileAnswers = {QString()};
    // Counts the action itself, so the test sees whether the shortcut arrived, whatever the
    // command then does.
    QObject::connect(menu->findChild<QAction*>(QStringLiteral("mnuFileOpen")), &QAction::triggered, [&] { ++opened; });
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(spinUntil([&] { return menu->mnuFile->isVisible(); }));
    // An open popup takes the keyboard, so it has to be closed before the next shortcut is sent.
    menu->mnuFile->close();

    // Another screen in front: the keys are its own.
    menu->frameWindow()->hide();
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    menu->frameWindow()->show();
    // With the menu back in front the same key counts again, which shows that the silence before
    // came from the hidden window and not from a dead shortcut.
    QTest::keyClick(frame.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 2);
}

TEST_F(MenuTest, OneWindowMenuAtATime)
{
    start();
    auto windowMenus = [&] {
        int n = 0;
        for (QMenuBar* bar : frame->findChildren<QMenuBar*>()) {
            // Hidden bars can hold the same entry, and only what the user sees counts.
            if (!bar->isVisible())
                continue;
            for (QAction* a : bar->actions())
                n += a->text() == QStringLiteral("ｳｨﾝﾄﾞｳ(&W)");
        }
        return n;
    };
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(menu->frameWindow()));
    EXPECT_EQ(windowMenus(), 1);
    EXPECT_FALSE(frame->menuBar()->isVisible());

    // A screen without a menu bar of its own in front: the frame's menu shows.
    auto* plain = frame->addScreen(new QWidget);
    plain->show();
    frame->mdiArea()->setActiveSubWindow(plain);
    EXPECT_TRUE(frame->menuBar()->isVisible());
    frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(menu->frameWindow()));
    EXPECT_EQ(windowMenus(), 1);
}

namespace {

// A protocol screen without a menu bar of its own.
class PlainScreen : public mk::FormBase {
public:
    PlainScreen()
        : FormBase(QStringLiteral("frmPlain"))
    {
        setFixedSize(300, 200);
        cmdBack = new QPushButton(QStringLiteral("戻る"), this);
        connect(cmdBack, &QPushButton::clicked, this, [this] { unloadForm(); });
    }
    void msbShowForm(QWidget* objForm)
    {
        // The opener given here is the screen that comes back when unloadForm() runs.
        beginShow(objForm);
        endShow(cmdBack);
    }
    QPushButton* cmdBack;
};

// Where a window stands in the frame at the moment it appears.
struct ShowProbe : QObject {
    explicit ShowProbe(QWidget* frame) : frame(frame) {}
    QWidget* frame;
    // A list, because a window can appear more than once: the first entry is where it opened and
    // the last is its latest return.
    std::vector<QPoint> shown;
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        // The filter sees the event before the widget does, so the position is taken before any
        // later layout can move it. Returning false lets the event go on.
        if (ev->type() == QEvent::Show)
            shown.push_back(static_cast<QWidget*>(o)->mapTo(frame, QPoint()));
        return false;
    }
};

} // namespace

TEST_F(MenuTest, AScreenStaysWhereItAppearedWhileTheFramesMenuChanges)
{
    start();
    QTest::qWait(20);
    ASSERT_FALSE(frame->menuBar()->isVisible());

    auto* screen = new PlainScreen;
    ShowProbe opened(frame.get());
    // In place before the screen is shown, or its first appearance would be missed.
    screen->installEventFilter(&opened);
    screen->msbShowForm(menu);
    // Time for the frame's menu bar to appear, which takes height from the area and could push the
    // screen down.
    QTest::qWait(50);
    EXPECT_TRUE(frame->menuBar()->isVisible()) << "the screen has no Window menu of its own";
    ASSERT_FALSE(opened.shown.empty());
    EXPECT_EQ(opened.shown.front(), screen->mapTo(frame.get(), QPoint()));

    ShowProbe back(frame.get());
    menu->installEventFilter(&back);
    screen->cmdBack->click();
    QTest::qWait(50);
    EXPECT_FALSE(frame->menuBar()->isVisible());
    ASSERT_FALSE(back.shown.empty());
    EXPECT_EQ(back.shown.back(), menu->mapTo(frame.get(), QPoint()));
    menu->removeEventFilter(&back);
}

TEST_F(MenuTest, LayoutHintBoxGestureAreaAndCentring)
{
    start();
    // The service gesture's place: 480, 480 twips, 1695 x 615 twips.
    EXPECT_EQ(menu->lblHidden->geometry(), QRect(32, 32, 113, 41));

    // The hint box over the date and time hides them.
    menu->lblHint->clear();
    menu->picHint->move(menu->lblToday->geometry().topLeft() - QPoint(20, 4));
    menu->picHint->show();
    // Grabbed from the common parent, so the picture has the box and the date label as they lie
    // over each other.
    const QImage shot = menu->picHint->parentWidget()->grab().toImage();
    // The overlap of the two, less two pixels along the box's edge to keep its border out of the
    // count.
    const QRect inside = menu->picHint->geometry().adjusted(2, 2, -2, -2) & menu->lblToday->geometry();
    ASSERT_FALSE(inside.isEmpty());
    const QRgb fill = shot.pixel(inside.topLeft());
    int other = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            other += shot.pixel(x, y) != fill;
    EXPECT_EQ(other, 0) << "the date shows through the hint box";
    // An even surface alone could also be the bare panel; the colour shows that it is the hint
    // box.
    EXPECT_EQ(QColor(fill), menu->palette().color(QPalette::ToolTipBase));

    // Maximised after the menu was placed: it is centred again.
    frame->resize(1400, 1000);
    QWidget* win = menu->frameWindow();
    QWidget* area = win->parentWidget();
    EXPECT_TRUE(spinUntil([&] { return area->width() > 1200; }));
    QCoreApplication::processEvents();
    // Whole-number halves: an area of 1400 and a window of 801 leave 599, so x is 299.
    EXPECT_EQ(win->x(), (area->width() - win->width()) / 2);
    EXPECT_EQ(win->y(), (area->height() - win->height()) / 2);
}

TEST_F(MenuTest, HintsShowForDisabledButtonsToo)
{
    // Written before start(), so the menu finds this text when it loads its hints.
    folder.master(QStringLiteral("UPDATE tblSetting SET fldHint = 'タイマーの説明' WHERE fldSetNo = 206"));
    start();
    QPushButton* timer = menu->cmdMenu[mk::btnTimer];
    // The point of the test: Qt does not let a disabled button handle mouse moves, so the hint has
    // to come about another way.
    ASSERT_FALSE(timer->isEnabled());
    mk::test::hover(timer, QPoint(5, 5));
    EXPECT_TRUE(menu->tmrHint->isActive());
    EXPECT_EQ(menu->lblHint->text(), QStringLiteral("タイマーの説明"));
    EXPECT_EQ(menu->hintIndex(), mk::btnTimer);
    // The box appears only after the hint timer's delay, while the text is set at once.
    EXPECT_TRUE(spinUntil([&] { return menu->picHint->isVisible(); }));
}

// The pointer as the window system moves it: over the mode buttons, the
// answer-mode boxes and the empty panel, where the moves reach the form.
TEST_F(MenuTest, PointerOverTheWholeMenuThroughTheWindow)
{
    start();
    QWidget* body = menu->picHint->parentWidget();
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        mk::test::hover(menu->chkAnsMode[static_cast<size_t>(i)]);
        mk::test::hover(menu->cmdMenu[static_cast<size_t>(i)]);
        EXPECT_EQ(menu->hintIndex(), i);
        EXPECT_TRUE(menu->tmrHint->isActive());
        mk::test::hover(body, QPoint(10, 300 + i));
        EXPECT_FALSE(menu->tmrHint->isActive()) << "the empty panel stops the hint";
    }
    mk::test::hover(menu->chkTimer);
    // A sweep in steps of six pixels over every kind of place in the menu. It has no result of its
    // own to compare: the menu must simply come through it.
    for (int y = 0; y < menu->height(); y += 6)
        for (int x = 0; x < menu->width(); x += 6)
            mk::test::hover(menu, QPoint(x, y));
    EXPECT_TRUE(menu->isVisible());
}

// A hint on show goes as soon as the pointer leaves its button, whether for
// the empty panel or for another button.
TEST_F(MenuTest, AShownHintGoesWhenThePointerLeavesItsButton)
{
    start();
    QWidget* body = menu->picHint->parentWidget();
    QPushButton* next = menu->cmdMenu[2];
    const std::pair<QWidget*, QPoint> ways[] = {{body, QPoint(10, 301)}, {next, QPoint(5, 5)}};
    for (const auto& [to, at] : ways) {
        SCOPED_TRACE(to->objectName().toStdString());
        mk::test::hover(menu->cmdMenu[1], QPoint(5, 5));
        ASSERT_TRUE(spinUntil([&] { return menu->picHint->isVisible(); }));
        // Checked at once, without running the event loop on purpose: over the other button a new
        // hint is due after the delay, and waiting could confuse it with the old one.
        mk::test::hover(to, at);
        EXPECT_FALSE(menu->picHint->isVisible()) << "the hint stays after the pointer left its button";
        // Back to the empty panel, so no hint of the second button is still pending when the next
        // round starts.
        mk::test::hover(body, QPoint(10, 301));
    }
}

// A stand-in screen with the protocol, as the flow chart opens and closes.
class StandIn : public mk::FormBase {
public:
    StandIn() : FormBase(QStringLiteral("frmShowFlow")) { back = new QPushButton(QStringLiteral("戻る"), this); }
    void open(QWidget* opener)
    {
        beginShow(opener);
        endShow(back);
    }
    QPushButton* back;
};

TEST_F(MenuTest, KeyboardGoesInTheScreensOrderAndComesBackToTheOpener)
{
    StandIn* flow = nullptr;
    mk::ScopedScreen opener(QStringLiteral("frmShowFlow"), [&](QWidget* objForm, const QVariantList&) {
        flow = new StandIn;
        flow->open(objForm);
    });
    // These do nothing when opened. They are registered so that their buttons can be enabled and
    // take part in the tab order.
    mk::ScopedScreen others[] = {{QStringLiteral("frmPatternCopy"), [](QWidget*, const QVariantList&) {}},
                                 {QStringLiteral("frmMessage"), [](QWidget*, const QVariantList&) {}},
                                 {QStringLiteral("frmCard"), [](QWidget*, const QVariantList&) {}}};
    start();
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == frame.get(); }));
    menu->chkAnsMode[4]->setChecked(true);
    ASSERT_TRUE(menu->cmdMenu[mk::btnAnsOnly]->isEnabled());

    // Down the left column, each box before its button, then the right one.
    const char* const order[] = {"chkAnsMode_1", "cmdMenu_1", "chkAnsMode_2", "cmdMenu_2", "chkAnsMode_3",
                                 "cmdMenu_3",    "chkAnsMode_4", "cmdMenu_4", "chkTimer",  "cmdMenu_5",
                                 "cmdMenu_7",    "cmdMenu_6",    "cmdMenu_0"};
    std::string expected, got;
    // Tab passes over disabled controls, so the expected order is built from those enabled at this
    // moment.
    for (const char* name : order)
        if (menu->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled())
            expected += std::string(name) + " ";
    menu->chkAnsMode[1]->setFocus();
    got = "chkAnsMode_1 ";
    // Twelve presses for the thirteen names. With some disabled the focus goes round and meets the
    // first ones again, so a name already noted is not added twice. The blank after each name
    // keeps one from matching the start of a longer one.
    for (size_t i = 1; i < std::size(order); ++i) {
        mk::test::key(frame.get(), Qt::Key_Tab);
        if (QWidget* f = QApplication::focusWidget(); f && got.find(f->objectName().toStdString() + " ") == std::string::npos)
            got += f->objectName().toStdString() + " ";
    }
    EXPECT_EQ(got, expected);

    // Opened by the keyboard from a mode button; the focus is back on it after.
    menu->cmdMenu[mk::btnAnsOnly]->setFocus();
    mk::test::key(frame.get(), Qt::Key_Space);
    ASSERT_NE(flow, nullptr);
    EXPECT_FALSE(menu->frameWindow()->isVisible());
    flow->unloadForm();
    // The return may finish in posted events, so these run before the focus is looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu->frameWindow()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), menu->cmdMenu[mk::btnAnsOnly]);
}

// Every work area's button shows its focus inside its face, in a colour
// that stands out from the face, whatever colour the face has; the style's
// own mark (the tint of the outline) is lost on the coloured ones.
TEST_F(MenuTest, EveryFocusedButtonShowsAMarkInsideItsFace)
{
    mk::ScopedScreen others[] = {{QStringLiteral("frmShowFlow"), [](QWidget*, const QVariantList&) {}},
                                 {QStringLiteral("frmPatternCopy"), [](QWidget*, const QVariantList&) {}},
                                 {QStringLiteral("frmMessage"), [](QWidget*, const QVariantList&) {}},
                                 {QStringLiteral("frmCard"), [](QWidget*, const QVariantList&) {}}};
    start();
    // The mode and the schedule box enable the buttons that depend on them; a disabled button
    // could not take the focus.
    menu->chkAnsMode[4]->setChecked(true);
    menu->chkTimer->setChecked(true);
    frame->activateWindow();
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == frame.get(); }));
    for (int i : {mk::btnAnsOnly, mk::btnTimer, mk::btnMessage, mk::btnCard, mk::btnEnd}) {
        SCOPED_TRACE(i);
        QPushButton* b = menu->cmdMenu[static_cast<size_t>(i)];
        ASSERT_TRUE(b->isEnabled());
        // Moves the focus off the button first, so the plain picture is free of the mark, also
        // after an earlier round.
        menu->chkTimer->setFocus(Qt::TabFocusReason);
        const QImage plain = b->grab().toImage();
        b->setFocus(Qt::TabFocusReason);
        const QImage focused = b->grab().toImage();
        // Inside the outline only, by a clear step in colour.
        int marked = 0;
        // The outer three pixels are left out: a change in the outline alone must not pass.
        for (int y = 3; y < plain.height() - 3; ++y)
            for (int x = 3; x < plain.width() - 3; ++x) {
                const QColor a = plain.pixelColor(x, y), c = focused.pixelColor(x, y);
                // The three channel differences are added up: 60, 60 and 40 give 160 and count,
                // while 50 each give exactly 150 and do not.
                marked += std::abs(a.red() - c.red()) + std::abs(a.green() - c.green()) + std::abs(a.blue() - c.blue()) > 150;
            }
        // A quarter of the button's outline length: a button of 100 by 40 needs more than 70
        // marked pixels.
        EXPECT_GT(marked, 2 * (b->width() + b->height()) / 4);
    }
}

TEST_F(MenuTest, TypedCodeOnTheEndButtonOffersDebugMode)
{
    start();
    auto type = [&](const QString& s) {
        for (QChar c : s) {
            // Key number 0 with only a text: the characters are taken from the event's text, and
            // sending it straight to the button needs no focus.
            QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(menu->cmdMenu[mk::btnEnd], &k);
        }
    };
    // One wrong character in front is enough to keep the question away, even though the rest is
    // right.
    type(QStringLiteral("xTBJLWFP-Qniuy"));
    EXPECT_TRUE(port.shown.empty());
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Backspace clears what was typed so far, so the code can be entered from its start.
    QCoreApplication::sendEvent(menu->cmdMenu[mk::btnEnd], &back);
    port.answers = {mk::vbYes};
    type(QStringLiteral("TBJLWFP-Qniuy"));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_TRUE(gfDebug);
    // The code switches on debug mode alone; the service flag stays off and the label keeps its
    // normal text.
    EXPECT_FALSE(gfService);
    EXPECT_TRUE(menu->fraOpenFile->isVisible());
    EXPECT_EQ(menu->lblService->text(), QStringLiteral("Normal"));
}

} // namespace
