// The group and step editor offscreen: opened through the screen registry
// from the main menu and from a flow chart's place in each entry mode and
// tree shape, its caption and layout, typing and registering in the panel,
// and the return to its opener. (The real flow chart's boxes opening it are
// tested with the program's screens.)
#include "editors/ui/EditorScreens.h"
#include "editors/tests/ui/GroupStepFixture.h"
#include "store/ui/Fonts.h"
#include "screens/FormBase.h"
#include "editors/tests/ui/FormTestSupport.h"
#include "common/testing/TestApp.h"
#include "editors/ui/frmGroupStep.h"
#include "editors/ui/frmMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using mk::test::keyClicks;
using mk::test::Opener;
using mk::test::ProgramWindow;
using mk::test::saveShot;

// Adds a second opener next to the fixture's menu, standing in for the flow chart. As a member it
// lasts until after TearDown, so it outlives the editors that TearDown deletes and that may still
// refer to it.
struct GroupStepFormTest : mk::test::GroupStepFixture {
    std::unique_ptr<Opener> flow = std::make_unique<Opener>(QStringLiteral("frmShowFlow"));

    // Finds the screen among the top-level windows, so it works only while no ProgramWindow is
    // hosting screens. An editor that was closed but not yet destroyed can still be in that list,
    // hence the isUnloading test. Returns null if no live editor is found, so callers assert the
    // result.
    mk::frmGroupStep* open(QWidget* opener, int mode)
    {
        EXPECT_TRUE(mk::openScreen(QStringLiteral("frmGroupStep"), opener, {mode}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<mk::frmGroupStep*>(w); f && !f->isUnloading())
                return f;
        return nullptr;
    }
    // isVisibleTo asks whether the control would show if the form did, so the form's own state
    // does not matter. A name that is not found counts as not shown, so a misspelt name would
    // satisfy an EXPECT_FALSE.
    static bool shown(mk::frmGroupStep* f, const char* name)
    {
        auto* w = f->findChild<QWidget*>(QLatin1String(name));
        return w && w->isVisibleTo(f);
    }
    // Every visible control lies inside the screen and inside its parent.
    static void expectNothingCutOff(mk::frmGroupStep* f)
    {
        // Each control is compared with its direct parent only; as the parents are checked in the
        // same loop, the chain reaches up to the screen. Controls without an object name are
        // passed over.
        for (QWidget* w : f->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(f) || !w->parentWidget() || w->objectName().isEmpty())
                continue;
            const QRect inParent = w->parentWidget()->rect();
            EXPECT_TRUE(inParent.contains(w->geometry())) << w->objectName().toStdString();
        }
    }
};

TEST_F(GroupStepFormTest, OpensInEachModeFromTheMenuAndTheFlowChart)
{
    // Captions carry their "5-1." style number only with this flag on, and the expected texts
    // include it.
    gfShowNumber = true;
    struct Case {
        int mode;
        const char* caption;
        const char* panel;
        const char* delAll;
        int group;
    } cases[] = {
        {1, "5-1.選択転送　基本設定", "picAnsTrans", "選択転送の削除", 1},
        {2, "5-3.ツリー転送　基本設定", "picTree_1", "ツリー転送の削除", 101},
        {5, "5-6.工事試験設定", "picOperation", "工事試験の削除", 50},
    };
    for (Opener* opener : {menu.get(), flow.get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(opener->objectName().toStdString() + " " + std::to_string(c.mode));
            // The previous round left the opener hidden or disabled, and its record of returns
            // filled, so all of this is reset before the next opening.
            opener->show();
            opener->setEnabled(true);
            opener->backs.clear();
            mk::frmGroupStep* f = open(opener, c.mode);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->caption(), QString::fromUtf8(c.caption));
            EXPECT_TRUE(shown(f, c.panel));
            EXPECT_TRUE(shown(f, "sstGroupStep"));
            EXPECT_EQ(f->cmdDelAll->text(), QString::fromUtf8(c.delAll));
            EXPECT_EQ(f->selection().groupNo(), c.group);
            EXPECT_EQ(f->cmdBack->toolTip(), opener->caption() + QStringLiteral("へ戻ります。"));
            // Either hiding or disabling is enough, so the check fails only if the opener is both
            // visible and enabled.
            EXPECT_FALSE(opener->isVisible() && opener->isEnabled()) << "the opener steps aside";
            // The count of free numbers has no place in the installation test, mode 5.
            EXPECT_EQ(shown(f, "lblTelCount"), c.mode != 5);
            expectNothingCutOff(f);
            EXPECT_LE(f->width(), 1000) << "the screen fits a 1024 x 768 program window";
            // The selector bracket, in the installation test only: down from
            // the option onto the grid's top edge and along it from the
            // grid's corner, nothing beyond. The patterns and the tree show
            // no line above the grid.
            auto* down = f->findChild<QFrame*>(QStringLiteral("linSelectNo_0"));
            auto* along = f->findChild<QFrame*>(QStringLiteral("linSelectNo_1"));
            ASSERT_TRUE(down && along);
            EXPECT_EQ(down->isVisibleTo(f), c.mode == 5);
            EXPECT_EQ(along->isVisibleTo(f), c.mode == 5);
            if (c.mode == 5) {
                const QRect grid = f->sstGroupStep->geometry();
                EXPECT_EQ(down->geometry().top(), 0);
                // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the
                // first row below it. Equality means the line touches the grid with neither gap
                // nor overlap.
                EXPECT_EQ(down->geometry().bottom() + 1, grid.top());
                EXPECT_EQ(along->geometry().bottom() + 1, grid.top());
                EXPECT_EQ(along->geometry().left(), grid.left());
                EXPECT_EQ(along->geometry().right(), down->geometry().right());
            }
            saveShot(f, QStringLiteral("mode%1").arg(c.mode));
            f->cmdBack->click();
            ASSERT_EQ(opener->backs.size(), 1u);
            // Nothing was registered, so the editor sends 0 back, and exactly once.
            EXPECT_EQ(opener->backs[0], std::make_pair(QStringLiteral("frmGroupStep"), int16_t(0)));
        }
    }
}

TEST_F(GroupStepFormTest, TreeShapes)
{
    gfShowNumber = true;
    // The caption number is 2, plus 1 for two steps, plus 2 for answer-only throughout: both
    // together give 5-5. The entry frame is numbered one past the last tree level, so dropping
    // level 3 turns 4 into 3.
    struct Case {
        int twoStep, ansOnlyAll;
        const char* number;
        bool level3;
        const char* entry;
        int visibleRows;
    } cases[] = {
        {0, 0, "5-2.", true, "４．転送先", 10},
        {1, 0, "5-3.", false, "３．転送先", 10},
        {0, 1, "5-4.", true, "４．転送先", 1},
        {1, 1, "5-5.", false, "３．転送先", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The settings go in before the form opens, because the shape is taken from them on
        // opening. Each round therefore needs a new form.
        setting(132, c.twoStep);
        setting(131, c.ansOnlyAll);
        mk::frmGroupStep* f = open(flow.get(), 2);
        ASSERT_TRUE(f);
        EXPECT_TRUE(f->caption().startsWith(QString::fromUtf8(c.number)));
        EXPECT_EQ(shown(f, "picTree_2"), c.level3);
        EXPECT_EQ(f->fraSet[4]->title(), QString::fromUtf8(c.entry));
        // The answer-only box belongs to the last tree level, which is index 2 with two steps and
        // 3 otherwise. When everything is answer-only there is nothing to choose and both are
        // hidden.
        EXPECT_EQ(f->chkAnsOnly[2]->isVisibleTo(f), c.twoStep && !c.ansOnlyAll);
        EXPECT_EQ(f->chkAnsOnly[3]->isVisibleTo(f), !c.twoStep && !c.ansOnlyAll);
        int rows = 0;
        // Rows that do not apply are hidden, not removed, so rowCount() would not tell the shapes
        // apart.
        for (int r = 0; r < f->sstGroupStep->rowCount(); ++r)
            rows += f->sstGroupStep->isRowHidden(r) ? 0 : 1;
        EXPECT_EQ(rows, c.visibleRows);
        expectNothingCutOff(f);
        saveShot(f, QStringLiteral("tree%1%2").arg(c.twoStep).arg(c.ansOnlyAll));
        // Closing the form here keeps the next open() from finding this one.
        f->cmdBack->click();
    }
}

TEST_F(GroupStepFormTest, DebugModeShowsTheModeColumnAndSwitchesModes)
{
    // The normal width is measured first, as the yardstick for the wider debug form.
    mk::frmGroupStep* plain = open(flow.get(), 2);
    ASSERT_TRUE(plain);
    const int width = plain->width();
    plain->cmdBack->click();

    // The flag is set between two openings, so the second form is built with it.
    gfDebug = true;
    mk::frmGroupStep* f = open(flow.get(), 2);
    ASSERT_TRUE(f);
    EXPECT_GT(f->width(), width);
    EXPECT_TRUE(shown(f, "picAnsMode"));
    EXPECT_TRUE(shown(f, "lblGroupNo"));
    EXPECT_TRUE(f->chkAnsOnly[1]->isVisibleTo(f));
    EXPECT_FALSE(f->sstGroupStep->isColumnHidden(1)) << "the raw number column";
    expectNothingCutOff(f);
    saveShot(f, QStringLiteral("debug"));

    f->optAnsMode[0]->click();
    // The form was opened on the tree, mode 2; switching moves the selection to group 1, where the
    // patterns begin.
    EXPECT_EQ(f->selection().groupNo(), 1);
    EXPECT_TRUE(shown(f, "picAnsTrans"));
    EXPECT_FALSE(shown(f, "picTree_1"));

    // Through the installation test and back: its fixed, disabled guidance
    // lists do not stay behind.
    f->optAnsMode[2]->click();
    EXPECT_FALSE(f->cboMessage[7]->isEnabled());
    EXPECT_FALSE(f->cboMessage[8]->isEnabled());
    f->optAnsMode[0]->click();
    for (int i : {7, 8}) {
        EXPECT_TRUE(f->cboMessage[i]->isEnabled()) << i;
        // Being enabled is not enough: the installation test's fixed list must also have been
        // replaced by one that offers a choice.
        EXPECT_GT(f->cboMessage[i]->count(), 1) << i;
    }
    f->cmdBack->click();
}


TEST_F(GroupStepFormTest, FitsA1024By768ProgramWindowInEveryModeWithEveryListedColumnWhole)
{
    // The tree appears twice because its third level adds a panel that has to fit as well.
    struct Case {
        int mode;
        int twoStep;
    } cases[] = {{1, 1}, {2, 1}, {2, 0}, {5, 1}};
    for (const bool debug : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(debug ? "debug" : "normal") + " mode " + std::to_string(c.mode)
                         + (c.twoStep ? "" : ", three levels"));
            gfDebug = gfService = debug;
            setting(132, c.twoStep);
            // Must exist before openScreen so that the form lands inside its area. It is built
            // anew each round, and its destructor takes the screen host away again.
            ProgramWindow program;
            ASSERT_TRUE(mk::openScreen(QStringLiteral("frmGroupStep"), flow.get(), {c.mode}));
            // Hosted screens are not top-level windows, so the form is looked up inside the area
            // and not with open().
            auto* f = program.area->findChild<mk::frmGroupStep*>();
            ASSERT_TRUE(f);
            const QWidget* view = program.area->viewport();
            for (QWidget* w : f->findChildren<QWidget*>()) {
                if (!w->isVisibleTo(f) || w->objectName().isEmpty())
                    continue;
                // Control positions are relative to their parents; mapping them to the viewport
                // puts them all in the coordinates of the visible area.
                const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
                EXPECT_TRUE(view->rect().contains(r)) << w->objectName().toStdString() << " at " << r.x() << ","
                                                      << r.y() << " " << r.width() << "x" << r.height();
            }
            // Every listed column reads whole without scrolling; only the raw
            // columns of debug mode lie beyond the grid's edge.
            QTableWidget* grid = f->sstGroupStep;
            EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
            // Columns before cArrival are the listed ones. A hidden column has no width to check
            // and is skipped.
            for (int col = 0; col < mk::gs::StepGrid::cArrival; ++col) {
                if (grid->isColumnHidden(col))
                    continue;
                // The position is relative to the grid's viewport and the scroll bar is at 0, so
                // left edge plus width must not pass the viewport's width.
                EXPECT_LE(grid->columnViewportPosition(col) + grid->columnWidth(col), grid->viewport()->width())
                    << grid->horizontalHeaderItem(col)->text().toStdString();
            }
            // No raw column shows cut in half at the grid's edge.
            if (debug) {
                // The column has to start at or past the right edge, so that none of it is seen
                // until the grid is scrolled.
                EXPECT_GE(grid->columnViewportPosition(mk::gs::StepGrid::cTelType - 1), grid->viewport()->width());
            }
            if (!debug) {
                EXPECT_FALSE(grid->horizontalScrollBar()->isVisibleTo(f));
            }
            EXPECT_EQ(shown(f, "picAnsMode"), debug);
            saveShot(program.area, QStringLiteral("frame%1%2%3").arg(debug).arg(c.mode).arg(c.twoStep));
            // The form is closed while its program window still exists, before the round ends and
            // takes the window down.
            f->cmdBack->click();
        }
    }
}

TEST_F(GroupStepFormTest, TheMessageEditorsReturnSelectsItsChannel)
{
    mk::frmGroupStep* f = open(flow.get(), 1);
    ASSERT_TRUE(f);
    // The button works only if it is enabled, and a click on a disabled one would do nothing, so
    // this is settled first.
    ASSERT_TRUE(f->cmdShowMessage[3]->isEnabled());
    f->cmdShowMessage[3]->click();
    mk::frmMessage* editor = nullptr;
    // The message editor is another top-level window, and one that is already closing is skipped
    // as in open().
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<mk::frmMessage*>(w); m && !m->isUnloading())
            editor = m;
    ASSERT_TRUE(editor) << "the message editor opened on the pattern guidance";
    // It starts on channel 11, so choosing 13 is a real change, and the list below can show 13
    // only if the return value was passed on.
    EXPECT_EQ(editor->currentChannel(), 11);
    editor->selectChannel(13);
    editor->cmdBack->click();
    EXPECT_EQ(f->cboMessage[3]->currentText(), QStringLiteral("ﾒｯｾｰｼﾞ 13ch"));
    f->cmdBack->click();
}

TEST_F(GroupStepFormTest, AnUnknownModeBeepsAndReturnsAtOnce)
{
    // Opening still reports success: the form is created, finds mode 3 unusable and goes straight
    // back with 0.
    EXPECT_TRUE(mk::openScreen(QStringLiteral("frmGroupStep"), flow.get(), {3}));
    EXPECT_EQ(ui.beeps, 1);
    ASSERT_EQ(flow->backs.size(), 1u);
    EXPECT_EQ(flow->backs[0].second, 0);
}

TEST_F(GroupStepFormTest, TypingAndRegisteringAStep)
{
    mk::frmGroupStep* f = open(menu.get(), 1);
    ASSERT_TRUE(f);
    // Choosing this kind brings up the fields with index 2, which the typing below needs to be
    // visible.
    f->entry.optKind[1]->click();
    ASSERT_TRUE(f->entry.txtComment[2]->isVisibleTo(f));
    keyClicks(f->entry.txtComment[2], QStringLiteral("総務"));
    // Full-width input is turned into narrow capitals as it is typed, one character at a time,
    // without a beep. The x that follows is refused with one beep and the text stays as it was.
    keyClicks(f->entry.txtTel[2], QStringLiteral("ｐ１２３"));
    EXPECT_EQ(f->entry.txtTel[2]->text(), QStringLiteral("P123"));
    EXPECT_EQ(ui.beeps, 0);
    keyClicks(f->entry.txtTel[2], QStringLiteral("x"));
    EXPECT_EQ(f->entry.txtTel[2]->text(), QStringLiteral("P123"));
    EXPECT_EQ(ui.beeps, 1);
    f->cboMessage[7]->setCurrentIndex(2);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it itself to make the form take the choice.
    emit f->cboMessage[7]->activated(2);
    f->cmdSet->click();
    EXPECT_EQ(steps(1), QStringList{QStringLiteral("1:1:62:0")});
    EXPECT_EQ(f->sstGroupStep->item(0, 3)->text(), QStringLiteral("総務"));
    EXPECT_EQ(f->selection().stepNo(), 2) << "the next row is current";
    // Registering put the typed number into the pool of 50, so 49 are left.
    EXPECT_EQ(f->lblTelCount->text(), QStringLiteral("49"));
    saveShot(f, QStringLiteral("registered"));

    // The disconnect tab belongs to the mis-selection and time-out rows.
    EXPECT_FALSE(f->entry.tabTel->isTabEnabled(2));
    f->sstGroupStep->setCurrentCell(10, 0);
    // As with the list above, setCurrentCell moves the cell without a click signal, so the click
    // is emitted by hand.
    emit f->sstGroupStep->cellClicked(10, 0);
    EXPECT_TRUE(f->entry.tabTel->isTabEnabled(2));
    // The row comes with its disconnect kind already chosen, and guidance list 7, used for the
    // step above, is switched off.
    EXPECT_TRUE(f->entry.optKind[21]->isChecked());
    EXPECT_FALSE(f->cboMessage[7]->isEnabled());
    f->cmdBack->click();
}

} // namespace
