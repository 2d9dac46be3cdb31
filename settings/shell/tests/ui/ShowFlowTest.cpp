// The flow-chart screen offscreen: each mode opens with its caption, chart
// and panel; boxes reach the editors registered under their form names with
// the navigation arguments; the tree check boxes store and redraw; the
// debug strip; the blinking warning. MK_FLOW_SHOTS=<folder> also saves a
// picture of every chart there for a look by eye.
#include "shell/ui/frmShowFlow.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "common/testing/TestApp.h"
#include "common/testing/TestSupport.h"
#include "common/testing/WindowInput.h"
#include "shell/tests/TestFolder.h"
#include "screens/HtmlHelp.h"
#include "shell/ui/frmMain.h"
#include "shell/ui/frmMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

using mk::frmShowFlow;
using mk::test::DataFolder;

namespace {

// The form pointer belongs to the fixture: TearDown deletes whatever it still holds. A test that
// opens several forms in a row deletes each one and sets the pointer to null first, and a test
// whose form lives inside a main frame must do the same before that frame goes.
struct ShowFlowTest : ::testing::Test {
    static void SetUpTestSuite() { mk::test::ensureApp(); }
    mk::ScriptedUiPort port;
    DataFolder folder;
    QWidget opener;
    frmShowFlow* form = nullptr;
    QVariantList opened;
    QString openedForm;

    // The database is a new file in this test's own folder, so rows changed by one test do not
    // reach another. A failed creation is fatal here: gtest then skips the test body but still
    // runs TearDown, where form is null and deleting it does nothing.
    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        // A request to end the program becomes an exception, which gtest reports as a failure of
        // this test instead of losing the whole run.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        mk::setUiPort(&port);
        ASSERT_TRUE(gfnfCreateDataBase(folder.file(QStringLiteral("MKENL-PC.dat"))));
        // The opener stands in for the menu. Its window title is the text the back button's tool
        // tip is expected to name.
        opener.setObjectName(QStringLiteral("frmMenu"));
        opener.setWindowTitle(QStringLiteral("メインメニュー"));
    }
    void TearDown() override
    {
        // The form goes first, while the port and the globals it was opened with are still in
        // place.
        delete form;
        // The openers from registerEditors capture this fixture, so none may stay registered after
        // it is destroyed. The list has to name the same screens as registerEditors.
        for (const char* name : {"frmSetting", "frmGroupStep", "frmMessage", "frmSetTel", "frmCard"})
            mk::registerScreen(QString::fromLatin1(name), nullptr);
        gsbResetGlobals();
        mk::setUiPort(nullptr);
    }

    // Writes through a connection of its own, so it does not depend on gdbData being open. It only
    // updates: a number without a row changes nothing and gives no error. Call it before open(),
    // so that the form reads the new value when it draws.
    void setting(int no, int value)
    {
        sql::Database db;
        db.open(folder.file(QStringLiteral("MKENL-PC.dat")));
        db.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
    }
    // Reads through gdbData, the connection the program itself uses, and so needs it to be open.
    int stored(int no)
    {
        return int(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), no));
    }

    // Loads the form before showing it, in the order the form needs. The old pointer is simply
    // overwritten, so a second call in one test must come after the first form was deleted.
    void open(int mode)
    {
        form = new frmShowFlow;
        form->formLoad();
        form->msbShowForm(&opener, mode);
    }
    // Every editor a box can open, recording what it was asked.
    void registerEditors()
    {
        // The openers create no window, they only note the name and the arguments, so the chart
        // stays up after a click. Register them before open(): a box whose editor is unknown comes
        // up disabled. The local name hides the member of the same name and is captured by value,
        // because the loop variable is gone when a box is clicked.
        for (const char* name : {"frmSetting", "frmGroupStep", "frmMessage", "frmSetTel", "frmCard"}) {
            const QString form = QString::fromLatin1(name);
            mk::registerScreen(form, [this, form](QWidget*, const QVariantList& args) {
                openedForm = form;
                opened = args;
            });
        }
    }
    // Looks in the current form, so the pointer dies with that form and has to be fetched again
    // after each open().
    QPushButton* box(const char* name) { return form->button(QString::fromLatin1(name)); }
};

TEST_F(ShowFlowTest, EachModeOpensWithItsCaptionChartAndPanel)
{
    struct Case {
        int mode;
        bool numbers;
        const char* caption;
        int chart;
    };
    // Modes 1 to 5 show the chart one below their number: mode 5 shows chart 4. Modes 7 and 0 both
    // show chart 1 but under the general caption. The number in front appears only while
    // gfShowNumber is on, as in "4-3." for mode 3 and "4." for mode 7.
    const Case cases[] = {
        {1, true, "4-1.選択転送", 0}, {2, false, "ツリー転送", 1},   {3, true, "4-3.転送専用", 2},
        {4, false, "応答専用", 3},    {5, true, "4-5.工事試験", 4}, {7, true, "4.動作フロー", 1},
        {0, false, "動作フロー", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        gfShowNumber = c.numbers;
        open(c.mode);
        EXPECT_EQ(form->caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->shownChart(), c.chart);
        // Checks the hidden ones as well, so a chart or panel left over beside the right one fails
        // too.
        for (int i = 0; i < mk::flow::kCharts; ++i) {
            EXPECT_EQ(form->picFlow[size_t(i)]->isVisible(), i == c.chart);
            EXPECT_EQ(form->fraBase[size_t(i)]->isVisible(), i == c.chart);
        }
        // The warning and its timer belong to chart 4 alone; on the other charts the timer must
        // not run unseen.
        EXPECT_EQ(form->lblHintOperation->isVisible(), c.chart == 4);
        EXPECT_EQ(form->tmrBlink->isActive(), c.chart == 4);
        EXPECT_EQ(form->cmdBack->toolTip(), QStringLiteral("メインメニューへ戻ります。"));
        // The hint frame sits under the panel; the buttons end at its right edge.
        QGroupBox* panel = form->fraBase[size_t(c.chart)];
        // QRect::bottom() is the last row inside the rectangle, so 1 leads to the first row below
        // it and 8 is the gap. A panel at y 10 with height 100 has its bottom at 109 and the hint
        // frame at 118.
        EXPECT_EQ(form->fraHint->y(), panel->geometry().bottom() + 1 + 8);
        EXPECT_EQ(form->cmdBack->geometry().right(), panel->geometry().right());
        delete form;
        form = nullptr;
    }
}

TEST_F(ShowFlowTest, TransferOnlyPanelFitsItsOneStep)
{
    open(3);
    QGroupBox* panel = form->fraBase[2];
    // The sizes are in units of 15 to a pixel: 360 + 615 + 240 = 1215, which gives a height of 81
    // pixels.
    EXPECT_EQ(panel->height(), (360 + 615 + 240) / 15);
    // isVisibleTo asks whether the box would show once the panel does, so a box hidden on purpose
    // is told apart from one whose parents are not on screen.
    EXPECT_TRUE(box("cmdTransOnly_0")->isVisibleTo(panel));
    EXPECT_FALSE(box("cmdMessageC_0")->isVisibleTo(panel));
}

TEST_F(ShowFlowTest, DebugStripWidensTheFormBy96Pixels)
{
    open(1);
    // The width without the strip is the base for both later checks. The form is then built anew,
    // with gfDebug set beforehand, because the flag has to be on when the form is laid out.
    const int plain = form->width();
    EXPECT_FALSE(form->picAnsMode->isVisibleTo(form));
    delete form;
    form = nullptr;
    gfDebug = true;
    open(1);
    EXPECT_EQ(form->width(), plain + 96);
    EXPECT_TRUE(form->picAnsMode->isVisibleTo(form));
    // Switching on the strip: chart 4 blinks, leaving it stops the blinking.
    form->optAnsMode[4]->click();
    EXPECT_TRUE(form->tmrBlink->isActive());
    EXPECT_EQ(form->lblAnsMode->text(), QStringLiteral("4"));
    // Chart 4 is narrower than chart 0 by 9375 - 8175 = 1200 units, or 80 pixels. With the 96 of
    // the strip the form ends up 16 pixels wider than the plain one.
    EXPECT_EQ(form->width(), plain + 96 - (9375 - 8175) / 15);
    form->optAnsMode[0]->click();
    EXPECT_FALSE(form->tmrBlink->isActive());
    EXPECT_FALSE(form->lblHintOperation->isVisible());
}

TEST_F(ShowFlowTest, WarningAlternatesRedTextAndRedBlock)
{
    open(5);
    const QString first = form->lblHintOperation->styleSheet();
    EXPECT_TRUE(first.startsWith(QStringLiteral("color: #ff0000")));
    // Fires the timer by hand. QTimer::timeout is a private signal that outside code cannot emit,
    // but the meta-object can invoke it, and the direct connection runs the handler before the
    // next line, with no waiting for the interval. Two firings must lead back to exactly the first
    // style.
    QMetaObject::invokeMethod(form->tmrBlink, "timeout", Qt::DirectConnection);
    EXPECT_TRUE(form->lblHintOperation->styleSheet().contains(QStringLiteral("background-color: #ff0000")));
    QMetaObject::invokeMethod(form->tmrBlink, "timeout", Qt::DirectConnection);
    EXPECT_EQ(form->lblHintOperation->styleSheet(), first);
}

TEST_F(ShowFlowTest, BoxesOpenTheirEditorsWithTheNavigationArguments)
{
    // Service mode and all the editors are set up before the first form opens, as some boxes on
    // chart 4 would otherwise be disabled and the click would do nothing.
    gfService = true;
    registerEditors();
    struct Case {
        int mode;
        const char* button;
        const char* form;
        QVariantList args;
    };
    // The arguments cannot be read off the button's name or the mode. frmMessage gets the mode
    // first, but frmSetting gets 2 from mode 1 and 3 from mode 2, and in mode 5 either 1 or 5. The
    // second value often equals the suffix, as with cmdSetting_102, yet cmdMessageA_0 passes 1 and
    // cmdAnsOnly_1 passes 81.
    const Case cases[] = {
        {1, "cmdSetting_102", "frmSetting", {2, 102}},
        {1, "cmdAnsTrans_1", "frmGroupStep", {1}},
        {1, "cmdSettingA_0", "frmSetting", {2, 0}},
        {1, "cmdMessageA_0", "frmMessage", {1, 1}},
        {1, "cmdMessageA_61", "frmMessage", {1, 61}},
        {2, "cmdSetting_123", "frmSetting", {3, 123}},
        {2, "cmdAnsTree_3", "frmGroupStep", {2}},
        {2, "cmdMessageB_71", "frmMessage", {2, 71}},
        {3, "cmdTransOnly_1", "frmSetTel", {101}},
        {3, "cmdMessageC_71", "frmMessage", {3, 71}},
        {4, "cmdAnsOnly_1", "frmMessage", {4, 81}},
        {4, "cmdSettingD_0", "frmSetting", {4, 0}},
        {4, "cmdMessageD_2", "frmMessage", {4, 2}},
        {5, "cmdSetLine_1", "frmSetting", {1, 0}},
        {5, "cmdSetting_156", "frmSetting", {5, 156}},
        {5, "cmdOperation_1", "frmGroupStep", {5}},
        {5, "cmdMessageE_93", "frmGroupStep", {5}},
        {5, "cmdCard", "frmCard", {15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        open(c.mode);
        // Cleared for each case, so that a box which opens nothing fails instead of passing on the
        // name left by the case before.
        openedForm.clear();
        QPushButton* b = box(c.button);
        // Fatal, since the next lines use the pointer. The form left behind on this early return
        // is deleted by TearDown.
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled());
        b->click();
        EXPECT_EQ(openedForm, QString::fromLatin1(c.form));
        EXPECT_EQ(opened, c.args);
        delete form;
        form = nullptr;
    }
}

TEST_F(ShowFlowTest, BoxesOfUnbuiltEditorsAndTestSettingsOutsideServiceStayDisabled)
{
    // Only frmSetting has an opener here. That separates the two reasons for a disabled box:
    // cmdOperation_1 lacks its editor, while cmdSetting_151 has one and is still held back outside
    // service mode. cmdSetting_153 is not even shown.
    mk::ScopedScreen setting(QStringLiteral("frmSetting"), [](QWidget*, const QVariantList&) {});
    open(5);
    EXPECT_FALSE(box("cmdOperation_1")->isEnabled());  // no group editor yet
    EXPECT_TRUE(box("cmdSetLine_1")->isEnabled());
    EXPECT_FALSE(box("cmdSetting_151")->isEnabled());  // service mode only
    EXPECT_FALSE(box("cmdSetting_153")->isVisibleTo(form->picFlow[4]));
}

TEST_F(ShowFlowTest, InstallationTestStepRefusesWithoutATransferLine)
{
    registerEditors();
    // These two values together make the state without a transfer line. They are stored before the
    // form opens.
    setting(1, 3);
    setting(3, 0);
    open(5);
    box("cmdOperation_0")->click();
    EXPECT_TRUE(openedForm.isEmpty());
    // The comparison covers the whole list, so 107 must have been shown once and no other message
    // with it.
    ASSERT_EQ(port.numbers(), std::vector<int>{107});
    EXPECT_TRUE(port.shown.back().text.contains(QStringLiteral("次の手順に進んでください。")));
    // The refusal concerns that one step: another box on the same chart still opens the group
    // editor under the same settings.
    box("cmdMessageE_94")->click();
    EXPECT_EQ(openedForm, QStringLiteral("frmGroupStep"));
}

TEST_F(ShowFlowTest, NoTransferLineForcesTheAllAnswerOnlyTreeAndKeepsItTicked)
{
    setting(1, 3);
    setting(3, 0);
    open(2);
    // Nothing has been clicked yet. Opening the tree is enough to store 131 as 1 and to mark the
    // data as changed.
    EXPECT_EQ(stored(131), 1);
    EXPECT_TRUE(gfDataChange);
    EXPECT_TRUE(form->chkAnsOnly->isChecked());
    // The chart description keeps its places in units of 15 to a pixel, so (5880, 2880) puts the
    // button at pixel (392, 192).
    EXPECT_EQ(form->view().box(QStringLiteral("cmdMessageB"), 7).place, QPoint(5880, 2880));
    EXPECT_EQ(box("cmdMessageB_7")->pos(), QPoint(5880 / 15, 2880 / 15));
    // The click takes the tick away first and the form then puts it back. A single 107 in the list
    // shows that restoring the tick does not set off a second refusal.
    form->chkAnsOnly->click();
    EXPECT_TRUE(form->chkAnsOnly->isChecked());
    EXPECT_EQ(port.numbers(), std::vector<int>{107});
    EXPECT_EQ(stored(131), 1);
}

TEST_F(ShowFlowTest, TreeCheckBoxesStoreAndRedraw)
{
    open(2);
    // The new database starts with two levels, where cmdAnsTree_3 is hidden. Clearing the box
    // stores 0 in setting 132, brings in the third level and its picture, and a second click has
    // to undo all of it.
    ASSERT_TRUE(form->chkTwoStep->isChecked());
    EXPECT_FALSE(box("cmdAnsTree_3")->isVisibleTo(form->picFlow[1]));
    form->chkTwoStep->click();
    EXPECT_EQ(stored(132), 0);
    EXPECT_FALSE(gfTwoStep);
    EXPECT_TRUE(box("cmdAnsTree_3")->isVisibleTo(form->picFlow[1]));
    EXPECT_TRUE(form->view().shows(QStringLiteral("imgThreeStepB")));
    form->chkTwoStep->click();
    EXPECT_EQ(stored(132), 1);
    EXPECT_FALSE(box("cmdAnsTree_3")->isVisibleTo(form->picFlow[1]));

    form->chkAnsOnly->click();
    EXPECT_EQ(stored(131), 1);
    // The same button has two places: pixel (392, 192) in the all-answer-only tree and (312, 328)
    // in the ordinary one, so its position shows which tree was drawn.
    EXPECT_EQ(box("cmdMessageB_7")->pos(), QPoint(5880 / 15, 2880 / 15));
    form->chkAnsOnly->click();
    EXPECT_EQ(stored(131), 0);
    EXPECT_EQ(box("cmdMessageB_7")->pos(), QPoint(4680 / 15, 4920 / 15));
}

TEST_F(ShowFlowTest, HintsFollowTheMouseAndReturnRedrawsTheShownChart)
{
    open(1);
    // Sends the move straight to the widget, so the result depends neither on where the real
    // pointer is nor on the widget's mouse tracking.
    auto hover = [](QWidget* w) {
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    };
    hover(box("cmdAnsTrans_1"));
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("パターンの選択、応答するメッセージなどを設定します。"));
    // Moving onto the bare chart leaves the last box's hint standing. The default text is expected
    // back only over cmdAnsTrans_0.
    hover(form->picFlow[0]);
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("パターンの選択、応答するメッセージなどを設定します。"));
    hover(box("cmdSettingA_0"));
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("パターンの選択、応答するメッセージなどを設定します。"));
    hover(box("cmdAnsTrans_0"));
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("マウスがある項目の説明を表示します。"));
    // A disabled box (no editor yet) still explains itself.
    hover(box("cmdSetting_101"));
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("呼出音がこの回数鳴ったら応答します。"));

    // Changes the table without the form knowing; msbBackForm, the call made when an editor
    // returns, has to read it again. The ampersand is doubled on the button because Qt takes a
    // single one as the mark of a shortcut key.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldName = '新しい&挨拶', fldComment = '<b>太字</b>' "
                                "WHERE fldCh = 1"));
    form->msbBackForm(QStringLiteral("frmMessage"), 5);
    EXPECT_EQ(box("cmdMessageA_1")->text(), QStringLiteral("1ch 新しい&&挨拶"));  // shown as one "&"
    // Texts from the file are shown as they are, never as markup.
    hover(box("cmdMessageA_1"));
    EXPECT_EQ(form->lblHint->text(), QStringLiteral("<b>太字</b>"));
    EXPECT_EQ(form->lblHint->textFormat(), Qt::PlainText);
}

TEST_F(ShowFlowTest, MainMenuButtonsOpenTheScreenAndBackReturnsToTheMenu)
{
    mk::registerMainMenu();
    mk::registerShowFlow();
    auto frame = std::make_unique<mk::frmMain>();
    frame->show();
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
    auto* menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
    ASSERT_NE(menu, nullptr);
    menu->chkAnsMode[2]->click();
    ASSERT_TRUE(menu->cmdMenu[mk::btnAnsTree]->isEnabled());
    menu->cmdMenu[mk::btnAnsTree]->click();

    // The flow form is a child of the frame here and is not stored in the fixture's pointer, so
    // TearDown does not delete it a second time.
    auto* flow = frame->findChild<frmShowFlow*>();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->caption(), QStringLiteral("ツリー転送"));
    EXPECT_EQ(flow->shownChart(), 1);
    EXPECT_TRUE(flow->frameWindow()->isVisible());
    EXPECT_FALSE(menu->frameWindow()->isVisible());
    EXPECT_EQ(flow->frameWindow()->pos(), QPoint(0, 0));
    if (const QByteArray dir = qgetenv("MK_FLOW_SHOTS"); !dir.isEmpty())
        frame->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/frame.png"));

    flow->cmdBack->click();
    // The form is deleted later, not during its own click handler. No event loop runs in the test,
    // so the pending deletion has to be carried out by hand before the search for the form can
    // come back empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->findChild<frmShowFlow*>(), nullptr);
    EXPECT_TRUE(menu->frameWindow()->isVisible());
    EXPECT_FALSE(gdbData.isOpen());  // the menu closes the database on the return
    // Neither screen is in TearDown's list, so both registrations are taken back here, before
    // other tests look them up.
    mk::registerScreen(QStringLiteral("frmShowFlow"), nullptr);
    mk::registerScreen(QStringLiteral("frmMenu"), nullptr);
}

// Enter and keypad Enter press the focused button on the menu and the chart,
// as Space does; on a check box Enter chooses nothing.
TEST_F(ShowFlowTest, EnterPressesTheFocusedButtonOnTheMenuAndTheChart)
{
    mk::registerMainMenu();
    mk::registerShowFlow();
    registerEditors();
    auto frame = std::make_unique<mk::frmMain>();
    frame->show();
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmMenu"), frame.get()));
    auto* menu = qobject_cast<mk::frmMenu*>(mk::mainMenu());
    ASSERT_NE(menu, nullptr);
    // Key presses follow the focus, and QApplication::focusWidget() is only meaningful in an
    // active window, so the test waits until the frame has become active.
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(mk::test::waitFor([&] { return QApplication::activeWindow() == frame.get(); }));

    QCheckBox* tree = menu->chkAnsMode[2];
    tree->setFocus();
    // The tick at the start depends on the stored data. Enter must leave it as it was; Space is
    // pressed only if the box is still empty, since on a ticked box it would switch the mode off
    // and disable the tree button.
    const bool ticked = tree->isChecked();
    mk::test::key(frame.get(), Qt::Key_Return);
    EXPECT_EQ(tree->isChecked(), ticked);
    if (!ticked)
        mk::test::key(frame.get(), Qt::Key_Space);
    ASSERT_TRUE(menu->cmdMenu[mk::btnAnsTree]->isEnabled());
    // One Tab has to lead from the check box straight to its button, which makes the tab order
    // part of the check.
    mk::test::key(frame.get(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), menu->cmdMenu[mk::btnAnsTree]);
    mk::test::key(frame.get(), Qt::Key_Return);

    auto* flow = frame->findChild<frmShowFlow*>();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->caption(), QStringLiteral("ツリー転送"));
    QPushButton* group = flow->button(QStringLiteral("cmdAnsTree_1"));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->isVisible());
    group->setFocus();
    // The keypad key is Key_Enter with the keypad modifier, a different code from Key_Return, so
    // both are tried.
    mk::test::key(frame.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(openedForm, QStringLiteral("frmGroupStep"));
    EXPECT_EQ(opened, QVariantList{2});

    flow->cmdBack->setFocus();
    mk::test::key(frame.get(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame->findChild<frmShowFlow*>(), nullptr);
    EXPECT_TRUE(menu->frameWindow()->isVisible());
    mk::registerScreen(QStringLiteral("frmShowFlow"), nullptr);
    mk::registerScreen(QStringLiteral("frmMenu"), nullptr);
}

TEST_F(ShowFlowTest, TheDebugStripStaysAtTheRightEdgeOnEveryChartSwitch)
{
    gfDebug = true;
    mk::registerShowFlow();
    auto frame = std::make_unique<mk::frmMain>();
    frame->resize(1280, 1024);
    frame->show();
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmShowFlow"), &opener, {1}));
    // The frame owns this form. The fixture's pointer only borrows it, and it is handed back by
    // the delete at the end of the test.
    form = frame->findChild<frmShowFlow*>();
    ASSERT_NE(form, nullptr);
    QWidget* sub = form->frameWindow();
    // Inside a main frame the form sits in a window of its own. The geometry checks below compare
    // the two and would mean nothing if they were the same widget.
    ASSERT_NE(sub, form);

    // Narrow and wide charts in turn, each chosen on the strip as the user clicks it.
    for (int chart : {4, 1, 2, 0, 3, 4, 0}) {
        SCOPED_TRACE(chart);
        QPushButton* option = form->optAnsMode[size_t(chart)];
        // The click goes to the frame's native window at the option's mapped centre, and Qt finds
        // the widget under it. An option that has slid out of place or under another widget is
        // therefore missed, which calling click() on it would not show.
        QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, {}, option->mapTo(frame.get(), option->rect().center()));
        QTest::qWait(10);
        ASSERT_EQ(form->shownChart(), chart);
        const char* captions[] = {"選択転送", "ツリー転送", "転送専用", "応答専用", "工事試験"};
        EXPECT_EQ(form->caption(), QString::fromUtf8(captions[chart])) << "the caption names the chart shown";
        // The screen fills its window: no band of the frame's background beside it.
        EXPECT_EQ(form->geometry(), sub->contentsRect()) << "form " << form->width() << " in " << sub->width();
        EXPECT_EQ(form->picAnsMode->geometry().right(), form->rect().right());
        // What the screen shows there is the strip, not the frame's background.
        const QImage shown = frame->screen()->grabWindow(frame->winId()).toImage();
        const QPoint low = form->picAnsMode->mapTo(frame.get(), QPoint(form->picAnsMode->width() / 2,
                                                                       form->picAnsMode->height() - 20));
        EXPECT_EQ(QColor(shown.pixel(low)), QColor(0xE0, 0xE0, 0xE0));
        // Every option of the strip is there to be clicked.
        for (QPushButton* o : form->optAnsMode) {
            // childAt gives the topmost child at that point, so an option that is covered or cut
            // off fails here.
            const QPoint at = o->mapTo(frame.get(), o->rect().center());
            EXPECT_EQ(frame->childAt(at), o) << o->objectName().toStdString();
        }
    }
    // The strip's charts are options: Enter on one switches nothing.
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(mk::test::waitFor([&] { return QApplication::activeWindow() == frame.get(); }));
    const int shown = form->shownChart();
    // Has to be an option other than the chart shown. The round ends on chart 0, so this is option
    // 1.
    QPushButton* other = form->optAnsMode[size_t(shown == 1 ? 2 : 1)];
    other->setFocus(Qt::TabFocusReason);
    mk::test::key(frame.get(), Qt::Key_Return);
    EXPECT_EQ(form->shownChart(), shown) << "Enter switched the chart";
    EXPECT_FALSE(other->isChecked());
    // Done while the frame is alive: the form leaves its parent's list, and neither the frame nor
    // TearDown deletes it again.
    delete form;
    form = nullptr;
    mk::registerScreen(QStringLiteral("frmShowFlow"), nullptr);
}

// Renders every chart (and the screen in debug mode) for a look by eye.
TEST_F(ShowFlowTest, ChartsRender)
{
    const QByteArray dir = qgetenv("MK_FLOW_SHOTS");
    for (int mode = 1; mode <= 5; ++mode) {
        open(mode);
        const QImage img = form->grab().toImage();
        EXPECT_EQ(img.width(), form->width());
        // The green road is drawn on every chart.
        bool green = false;
        // The road is looked for in the chart's own picture, so green elsewhere on the form cannot
        // pass for it. The search stops at the first pixel of exactly this colour.
        const QImage chart = form->picFlow[size_t(mode - 1)]->grab().toImage();
        for (int y = 0; y < chart.height() && !green; ++y)
            for (int x = 0; x < chart.width() && !green; ++x)
                green = chart.pixelColor(x, y) == QColor(0, 160, 0);
        EXPECT_TRUE(green) << mode;
        if (!dir.isEmpty())
            img.save(QString::fromLocal8Bit(dir) + QStringLiteral("/chart%1.png").arg(mode));
        delete form;
        form = nullptr;
    }
    // What follows only saves pictures and checks nothing, so without a folder there is no reason
    // to go on.
    if (dir.isEmpty())
        return;
    // The three-level all-answer-only tree, and the strip of debug mode.
    setting(131, 1);
    setting(132, 0);
    open(2);
    form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/tree3-ansonly.png"));
    delete form;
    form = nullptr;
    // Setting 132 is still 0 from above, so this picture has three levels without the
    // all-answer-only layout.
    setting(131, 0);
    open(2);
    form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/tree3.png"));
    delete form;
    form = nullptr;
    // Chart 0 with every route in effect and the hold tone switched off.
    {
        sql::Database db;
        db.open(folder.file(QStringLiteral("MKENL-PC.dat")));
        db.exec(QStringLiteral("UPDATE tblGroup SET fldRegist = 1, fldNotSelect = 1, fldMissSelect = 1, "
                               "fldSetInternal = 1, fldSetExternal = 1 WHERE fldGroupNo = 1"));
        db.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh IN (5, 10)"));
    }
    open(1);
    form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/solid1.png"));
    delete form;
    form = nullptr;
    // Set last, because both flags would change every picture before this one. The last form is
    // left to TearDown.
    gfDebug = gfService = true;
    open(5);
    form->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/debug5.png"));
}

TEST_F(ShowFlowTest, HelpShowsTheTopicOfTheShownChart)
{
    mk::setHelpFolder(QStringLiteral(MK_HELP_SOURCE_DIR));
    gfDebug = true;
    open(3);
    // Gives the file name of the page now in the help window, or an empty text if the window has
    // no browser.
    auto page = [] {
        auto* browser = mk::helpWindow()->findChild<QTextBrowser*>(QStringLiteral("txtHelp"));
        return browser ? browser->source().fileName() : QString();
    };
    form->cmdHelp->click();
    EXPECT_EQ(page(), QStringLiteral("11.html"));
    // The form was opened in mode 3, but the topic has to follow the chart chosen on the strip:
    // 11.html for chart 2, then 23.html for chart 4.
    form->optAnsMode[4]->click();
    form->cmdHelp->click();
    EXPECT_EQ(page(), QStringLiteral("23.html"));
    gsbCloseHelp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
