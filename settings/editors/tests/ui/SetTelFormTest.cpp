// The destination number editor offscreen: the transfer-only list typed
// into and registered, a used pool entry deleted with its steps, and the
// round trip from the group editor's 参照 button.
#include "editors/tests/EditorFixture.h"
#include "editors/ui/EditorScreens.h"
#include "store/ui/Fonts.h"
#include "screens/FormBase.h"
#include "editors/tests/ui/FormTestSupport.h"
#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"
#include "editors/ui/frmGroupStep.h"
#include "editors/ui/frmSetTel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using mk::vbYes;

using mk::test::drawnText;
using mk::test::expectLaidOutWithin;
using mk::test::keyClicks;
using mk::test::saveShot;

// Opens the number editor either directly or from the group editor, types and clicks in it, and
// checks the lists, the stored rows and the value handed back to the opener. The number passed to
// openScreen picks the list as well as the entry: entries from 1 are in sstTel[0], those from 101
// in sstTel[1]. When the group editor is the opener, it stays open behind and rereads its steps
// once the number editor closes, so tests close the number editor first. Both kinds of form are
// deleted in TearDown before the base fixture is torn down.
struct SetTelFormTest : mk::test::EditorFixture {
    static void SetUpTestSuite()
    {
        mk::test::ensureApp();
        mk::registerFontSubstitutions();
        mk::registerEditorScreens();
    }
    mk::test::Opener opener{QStringLiteral("frmShowFlow")};
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<mk::frmSetTel*>(w) || qobject_cast<mk::frmGroupStep*>(w))
                delete w;
        EditorFixture::TearDown();
    }
    // Gives the first open form of type F, or nullptr. Forms that are closing are skipped, because
    // they stay in the list of top-level widgets until their deferred delete.
    template <typename F>
    static F* find()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<F*>(w); f && !f->isUnloading())
                return f;
        return nullptr;
    }
};

TEST_F(SetTelFormTest, TransferOnlyNumberTypedAndRegistered)
{
    gfShowNumber = true;
    // Entry 103 is the third of the list that starts at 101, hence row 2 of sstTel[1].
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmSetTel"), &opener, {103}));
    auto* f = find<mk::frmSetTel>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->caption(), QStringLiteral("6-2.転送専用"));
    EXPECT_TRUE(f->sstTel[1]->isVisibleTo(f));
    EXPECT_EQ(f->sstTel[1]->currentRow(), 2);
    keyClicks(f->txtComment4, QStringLiteral("本社"));
    // Full-width input is turned into half-width capitals while typing, and it counts as valid: no
    // beep.
    keyClicks(f->txtTel4, QStringLiteral("ｐ１２３"));
    EXPECT_EQ(f->txtTel4->text(), QStringLiteral("P123"));
    EXPECT_EQ(ui.beeps, 0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it to run the form's handler.
    f->cboMessage8->setCurrentIndex(4);
    emit f->cboMessage8->activated(4);
    f->cmdSet[1]->click();
    EXPECT_EQ(telRow(103), QStringLiteral("本社|P123|74|2"));
    EXPECT_EQ(f->sstTel[1]->item(2, 3)->text().trimmed(), QStringLiteral("P123"));
    // Registering moves the selection from row 2 to row 3, and this decides the value handed back
    // on closing.
    EXPECT_EQ(f->sstTel[1]->currentRow(), 3) << "moved on to c4";
    f->chkGain->click();
    EXPECT_TRUE(f->cboTalkGain[1]->isVisibleTo(f));
    saveShot(f, QStringLiteral("settel_transonly"));
    f->cmdBack->click();
    ASSERT_EQ(opener.backs.size(), 1u);
    // Row 3 is the fourth entry of the transfer-only list. Such an entry goes back as a negative
    // number, here -4.
    EXPECT_EQ(opener.backs[0], std::make_pair(QStringLiteral("frmSetTel"), int16_t(-4)));
}

// Without the detail toggle the panel cannot be edited: the list keeps the
// keyboard, and Enter deletes nothing.
TEST_F(SetTelFormTest, OpensWithTheKeyboardOnTheListNotOnDelete)
{
    // Gives entry 1 a number, so that an unwanted deletion would have something to remove.
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelType = 4, fldTelephone = '0312345678' WHERE fldTelNo = 1"));
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmSetTel"), &opener, {1}));
    auto* f = find<mk::frmSetTel>();
    ASSERT_NE(f, nullptr);
    // Key input and focusWidget() both need an active window.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_NE(focus->objectName(), QStringLiteral("cmdDelete_0"));
    // Emptied right before the key press, so that a message found afterwards comes from Enter. The
    // stored number is compared too, in case the deletion ran without asking.
    ui.shown.clear();
    mk::test::key(f, Qt::Key_Return);
    EXPECT_TRUE(ui.shown.empty()) << "Enter asked to delete";
    EXPECT_EQ(gdbData.scalarText(QStringLiteral("SELECT fldTelephone FROM tblTelephone WHERE fldTelNo = 1")),
              QStringLiteral("0312345678"));
}

TEST_F(SetTelFormTest, BadNumbersCloseAtOnce)
{
    // Neither number is an entry of a list. openScreen still returns true; the refusal shows in
    // the 0 that reaches the opener at once.
    for (int no : {0, 51}) {
        opener.backs.clear();
        ASSERT_TRUE(mk::openScreen(QStringLiteral("frmSetTel"), &opener, {no}));
        ASSERT_EQ(opener.backs.size(), 1u) << no;
        EXPECT_EQ(opener.backs[0].second, 0);
    }
}

TEST_F(SetTelFormTest, DeletingAUsedEntryFromTheGroupEditor)
{
    setTel(7, 1, QStringLiteral("総務"), QStringLiteral("201"));
    // Two steps share entry 7, so deleting the entry has to remove both and not just the first one
    // found.
    addStep(1, QStringLiteral("1"), 7);
    addStep(1, QStringLiteral("3"), 7);
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmGroupStep"), &opener, {1}));
    auto* gs = find<mk::frmGroupStep>();
    ASSERT_TRUE(gs);
    EXPECT_EQ(gs->sstGroupStep->item(2, 3)->text(), QStringLiteral("総務"));
    ASSERT_TRUE(gs->entry.cmdShowTel[0]->isEnabled());
    gs->entry.cmdShowTel[0]->click();  // on the first row's destination, 7
    auto* f = find<mk::frmSetTel>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->editor().row(), 7);
    EXPECT_FALSE(f->entry.txtComment[2]->isEnabled()) << "read-only without the detail toggle";
    saveShot(f, QStringLiteral("settel_list"));
    // The answer is queued before the click, because the question is asked and answered within it.
    ui.answers = {vbYes};
    f->cmdDelete[0]->click();
    EXPECT_EQ(ui.numbers(), std::vector<int>{12});
    EXPECT_TRUE(steps(1).isEmpty());
    // The same toggle that shows the talk gain also unlocks the entry fields.
    f->chkGain->click();
    EXPECT_TRUE(f->entry.txtComment[0]->isEnabled());
    saveShot(f, QStringLiteral("settel_detail"));
    f->cmdBack->click();
    EXPECT_EQ(gs->sstGroupStep->item(2, 3)->text(), QString()) << "the group editor reread its steps";
    // The step texts are gone, but the panel still holds pool number 7.
    EXPECT_EQ(gs->panel().telNo(), QStringLiteral("7"));
    gs->cmdBack->click();
}

TEST_F(SetTelFormTest, NumbersAreShownWholeInTheStepGridAndThePool)
{
    // Two numbers that differ only in the last digit, a short one, and the
    // longest each kind can hold: a busy pair of two 10-digit numbers, 20
    // characters as typed, and 20 digits with the dash before the last four.
    const struct {
        int kind;
        const char* stored;
        const char* shown;
    } cases[] = {
        {2, "0312345678", "031234-5678"},
        {2, "0312345679", "031234-5679"},
        {1, "201", "201"},
        {0, "03123456780312345679", "0312345678→0312345679"},
        {1, "0312345678901234*#12", "0312345678901234*#12"},
        {2, "03123456789012345678", "0312345678901234-5678"},
    };
    const int n = int(std::size(cases));
    // Entry i + 1 is used by step i + 1, so case i is found in row i of both the step grid and the
    // pool list.
    for (int i = 0; i < n; ++i) {
        setTel(i + 1, cases[i].kind, QStringLiteral("本社"), QString::fromLatin1(cases[i].stored));
        addStep(1, QString::number(i + 1), i + 1);
    }
    ASSERT_TRUE(mk::openScreen(QStringLiteral("frmGroupStep"), &opener, {1}));
    auto* gs = find<mk::frmGroupStep>();
    ASSERT_TRUE(gs);
    // Compares the text as drawn in the cell, so a number shortened to fit the column would fail
    // here even though the item holds it whole. The arrow is not Latin-1, hence fromUtf8.
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(drawnText(gs->sstGroupStep, r, 4), QString::fromUtf8(cases[r].shown)) << r;
    saveShot(gs, QStringLiteral("groupstep_numbers"));
    gs->entry.cmdShowTel[0]->click();
    auto* f = find<mk::frmSetTel>();
    ASSERT_TRUE(f);
    for (int r = 0; r < n; ++r)
        EXPECT_EQ(drawnText(f->sstTel[0], r, 4), QString::fromUtf8(cases[r].shown)) << r;
    saveShot(f, QStringLiteral("settel_numbers"));
    f->cmdBack->click();
    gs->cmdBack->click();
}

TEST_F(SetTelFormTest, DebugModeFitsTheProgramWindowWithItsStripAndRawColumns)
{
    gfDebug = gfService = true;
    // Both lists, with and without the talk-gain column.
    for (const int no : {1, 101}) {
        for (const bool detail : {false, true}) {
            SCOPED_TRACE(std::to_string(no) + (detail ? " detail" : ""));
            // A new program window for each pass. It must exist before the form is opened, since
            // the form is placed inside it.
            mk::test::ProgramWindow program;
            ASSERT_TRUE(mk::openScreen(QStringLiteral("frmSetTel"), &opener, {no}));
            // The form sits inside the program window's area here and is not a top-level widget,
            // so find() would miss it.
            auto* f = program.area->findChild<mk::frmSetTel*>();
            ASSERT_TRUE(f);
            // Clicks only when the box differs from the wanted state, because a click toggles
            // whatever state the form opened with.
            if (f->chkGain->isChecked() != detail)
                f->chkGain->click();
            expectLaidOutWithin(program.area->viewport(), f);
            EXPECT_FALSE(program.area->horizontalScrollBar()->isVisible()) << "the frame does not scroll";
            EXPECT_TRUE(f->findChild<QWidget*>(QStringLiteral("picTelMode"))->isVisibleTo(f));
            // The talk-gain caption grows in debug mode and is still shown whole.
            for (QLabel* l : f->lblTalkGain) {
                EXPECT_TRUE(l->text().endsWith(QStringLiteral("（大きい）")));
                // A label narrower than its size hint would cut the caption off.
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();
            }
            // The raw columns are reached by scrolling the list, not cut off.
            QTableWidget* t = f->sstTel[no > 100 ? 1 : 0];
            EXPECT_TRUE(t->horizontalScrollBar()->isVisibleTo(f));
            EXPECT_GT(t->horizontalScrollBar()->maximum(), 0);
            saveShot(program.area, QStringLiteral("settel_debug_%1_%2").arg(no).arg(detail));
            // Closes the form while the program window around it still exists; the window goes at
            // the end of the pass.
            f->cmdBack->click();
        }
    }
}

} // namespace
