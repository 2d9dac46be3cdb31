/*
 * Drives the telephone list editor without its window: a test fills the tables, loads the editor,
 * enters a number, changes fields and calls the button handlers. Results are checked in the
 * editor's lists and in the stored rows, with questions and beeps recorded by the fixture's ui
 * object. One object serves two lists, the pool (mode 0) and the transfer-only numbers (mode 1),
 * and the entry number picks the list and the row. load() has to come before enter(), and table
 * rows must be in place before load().
 */
#include "editors/tests/EditorFixture.h"
#include "editors/TelEditor.h"
#include "store/Vocabulary.h"

#include <gtest/gtest.h>

namespace {

using mk::tel::TelEditor;
using mk::tel::TelList;
using mk::vbYes;

struct TelEditorTest : mk::test::EditorFixture {
    TelEditor ed;
    // Set up the tables before calling this. A failed ASSERT here leaves only open(), not the test
    // that called it.
    void open(int no)
    {
        ed.load();
        ASSERT_TRUE(ed.enter(no));
    }
};

TEST_F(TelEditorTest, EntryNumbers)
{
    ed.load();
    // The values lie just outside the two ranges, 1 to 50 for the pool and 101 to 105 for
    // transfer-only numbers.
    for (int bad : {0, 51, 100, 106, 201})
        EXPECT_FALSE(ed.enter(bad)) << bad;
    ASSERT_TRUE(ed.enter(103));
    EXPECT_EQ(ed.telMode(), 1);
    EXPECT_EQ(ed.row(), 3);
    EXPECT_EQ(ed.shownList().text(3, TelList::cNo), QStringLiteral("c3"));
    ASSERT_TRUE(ed.enter(7));
    EXPECT_EQ(ed.telMode(), 0);
    EXPECT_EQ(ed.row(), 7);
    EXPECT_FALSE(ed.detail());
    EXPECT_EQ(ed.backValue(), 7);
}

TEST_F(TelEditorTest, TransferOnlyRegisterMovesOnAndStoresTheChannelAsKind)
{
    open(102);
    ed.comment4 = QStringLiteral("本社");
    ed.tel4 = QStringLiteral("P123");
    // Index 3 is stored as kind 73, the channel itself.
    ed.arrivalIndex = 3;  // 73ch
    ed.cmdSetClick();
    EXPECT_EQ(telRow(102), QStringLiteral("本社|P123|73|2"));
    EXPECT_EQ(ed.row(), 3);
    EXPECT_EQ(ed.list(1).text(2, TelList::c5), QStringLiteral("73ch"));
    // The change was made in row 2, but the editor has moved on to row 3, so the value is -3. The
    // sign tells the opener that something changed.
    EXPECT_EQ(ed.backValue(), -3) << "negated after a change, whatever row is current";

    ed.setRow(5);
    // A number of nothing but P is refused with message 102, an empty one with 101.
    ed.tel4 = QStringLiteral("PPP");
    ed.cmdSetClick();
    ed.tel4.clear();
    ed.cmdSetClick();
    EXPECT_EQ(ui.numbers(), (std::vector<int>{102, 101}));
    ed.tel4 = QStringLiteral("0312345678");
    ed.cmdSetClick();
    EXPECT_EQ(ed.row(), 5) << "the last row stays";
}

TEST_F(TelEditorTest, DeletingAPoolEntryTakesItsStepsAlong)
{
    setTel(7, 1, QStringLiteral("総務"), QStringLiteral("201"));
    addStep(1, QStringLiteral("1"), 7);
    addStep(103, QStringLiteral("4"), 7);
    // This step points at another entry, so it must outlive the deletion.
    addStep(2, QStringLiteral("1"), 8);
    open(7);
    EXPECT_EQ(ed.list(0).text(7, TelList::cUse), QStringLiteral("○"));
    ui.answers = {vbYes};
    ed.cmdDeleteClick();
    EXPECT_EQ(ui.numbers(), std::vector<int>{12});
    EXPECT_TRUE(steps(1).isEmpty());
    EXPECT_TRUE(steps(103).isEmpty());
    EXPECT_EQ(steps(2).size(), 1);
    // An emptied entry keeps its row, with kind 255 and gain 0.
    EXPECT_EQ(telRow(7), QStringLiteral("||255|0"));
    EXPECT_TRUE(ed.list(0).text(7, TelList::cUse).isEmpty());
    EXPECT_EQ(ed.backValue(), -7);
}

TEST_F(TelEditorTest, DeletingAUsedTransferOnlyNumberKeepsItsMark)
{
    // These settings and the day step together put number 102 in use; the assertion after open()
    // confirms it before the deletion relies on it.
    setting(206, 1);
    setting(204, 1);
    gdbData.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (1, 9, 0, 50)"));
    setTel(102, 72, QStringLiteral("本社"), QStringLiteral("0312345678"), 2);
    open(102);
    ASSERT_EQ(ed.list(1).text(2, TelList::cUse), QStringLiteral("○"));
    ui.answers = {vbYes};
    ed.cmdDeleteClick();
    EXPECT_EQ(ui.numbers(), std::vector<int>{2});
    // The day step stays, so the mark does too, and the missing number is shown in red.
    EXPECT_EQ(ed.list(1).text(2, TelList::cUse), QStringLiteral("○"));
    EXPECT_EQ(ed.list(1).colour(2, TelList::c4), mk::gs::kLightRed);
}

TEST_F(TelEditorTest, ListMarksAndRowLoads)
{
    setting(1, 0);  // answer line: extension
    setTel(3, 2, QStringLiteral("支店"), QStringLiteral("0612345678"));
    setTel(4, 4, QStringLiteral("外線"), QStringLiteral("0312345678"), 3);
    open(3);
    EXPECT_EQ(ed.list(0).colour(3, TelList::c3), mk::gs::kLightRed) << "kind 2 does not suit an extension line";
    EXPECT_EQ(ed.list(0).colour(4, TelList::c3), mk::gs::kLightRed) << "transfer line 未接続";
    EXPECT_EQ(ed.list(0).text(4, TelList::cGain), QStringLiteral("最大"));
    EXPECT_GE(ui.beeps, 1);
    EXPECT_TRUE(ed.panel.kindChecked(0)) << "the first allowed kind instead";
    EXPECT_EQ(ed.panel.comment[3], QStringLiteral("支店"));
    EXPECT_EQ(ed.focus, QStringLiteral("sstTel_0")) << "read-only without the detail toggle: the list, never 削除";
}

TEST_F(TelEditorTest, AGainNotOfferedFallsBackToTheDefault)
{
    setTel(101, 71, QStringLiteral("本社"), QStringLiteral("0312345678"), 3);
    open(101);
    EXPECT_EQ(ui.beeps, 1);
    // The stored gain 3 is replaced by 2 in the panel with one beep. The table gets the new value
    // only when the entry is registered.
    EXPECT_EQ(ed.gain[1], 2);
    EXPECT_EQ(ed.arrivalIndex, 1);
    ui.answers = {vbYes};
    ed.cmdSetClick();
    EXPECT_EQ(telRow(101), QStringLiteral("本社|0312345678|71|2"));
}

TEST_F(TelEditorTest, MessageListReturn)
{
    open(101);
    // Channel 73 selects index 3; 78 and 12 are not taken and leave it there; 0 clears the choice.
    // The order matters, since each case starts from the index the last one left.
    struct Case {
        int channel, index;
    } cases[] = {{73, 3}, {78, 3}, {12, 3}, {0, 0}};
    for (const Case& c : cases) {
        ed.messageReturn(c.channel);
        EXPECT_EQ(ed.arrivalIndex, c.index) << c.channel;
    }
    // With nothing chosen, the first arrival channel is offered.
    EXPECT_EQ(ed.messageChannel(), 71);
}

} // namespace
