/*
 * Drives the group selection together with a real store, grid and entry panel, and checks what the
 * user would see and what reaches the tables. A test opens a mode with load and then layout, sends
 * clicks, and compares the current group, visible rows, labels and combos. The recording store
 * adds the order in which groups were stored, which the tables alone cannot show. Settings 131 and
 * 132 shape the tree, so they are set before the selection is loaded.
 */
#include "editors/tests/EditorFixture.h"
#include "editors/GroupSelection.h"

#include <gtest/gtest.h>

namespace {

using namespace mk::gs;
using mk::vbNo;
using mk::vbYes;

// The real store, remembering which groups the selection stored.
struct RecordingStore : GroupStepStore {
    // Holds one entry per call, in call order, repeats included. The number is noted before the
    // real store runs, so a call that finds nothing to change is listed as well.
    std::vector<int> stored;
    bool pfnfSetGroupData(int g, int ch, bool ansOnly) override
    {
        stored.push_back(g);
        return GroupStepStore::pfnfSetGroupData(g, ch, ansOnly);
    }
};

struct GroupSelectionTest : mk::test::EditorFixture {
    RecordingStore store;
    StepGrid grid;
    EntryPanel panel{grid};
    // The selection takes the store, grid and panel declared above it, so it must stay the last of
    // the four.
    GroupSelection sel{store, grid, panel};

    void open(Mode m)
    {
        sel.load();
        sel.layout(m);
    }
    std::vector<int> visibleRows() const
    {
        std::vector<int> rows;
        for (int r = 1; r <= kRows; ++r)
            if (!grid.rowHidden(r))
                rows.push_back(r);
        return rows;
    }
};

TEST_F(GroupSelectionTest, OpeningEachModeAndTreeShape)
{
    // Row 10 is missing because the tree hides it; the nine dials and row 11 remain.
    const std::vector<int> dialsAndTimeOut{1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
    struct Case {
        Mode mode;
        int twoStep, ansOnlyAll;
        int group, guideA, guideB;
        std::vector<int> rows;
    } cases[] = {
        {Mode::AnsTrans, 1, 0, 1, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {Mode::Tree, 0, 0, 111, 1, 1, dialsAndTimeOut},
        {Mode::Tree, 1, 0, 101, 1, 0, dialsAndTimeOut},
        {Mode::Tree, 0, 1, 111, 1, 1, {11}},
        {Mode::Tree, 1, 1, 101, 1, 0, {11}},
        {Mode::Operation, 1, 0, 50, 0, 0, {1, 2}},
    };
    // Objects are made anew for every case, since laying out a second mode on the same selection
    // would store the group being left and spoil the check that opening stores nothing.
    for (const Case& c : cases) {
        setting(132, c.twoStep);
        setting(131, c.ansOnlyAll);
        RecordingStore s;
        StepGrid g;
        EntryPanel p{g};
        GroupSelection gs{s, g, p};
        gs.load();
        gs.layout(c.mode);
        SCOPED_TRACE(testing::Message() << int(c.mode) << " two " << c.twoStep << " all " << c.ansOnlyAll);
        // In the tree, the group number follows from the dials: 100 + A with two levels, and 100 +
        // 10 x A + B with three. Dials 1 and 1 give 111, and dial 1 alone gives 101, where
        // guideBNo is 0.
        EXPECT_EQ(gs.groupNo(), c.group);
        EXPECT_EQ(gs.guideANo(), c.guideA);
        EXPECT_EQ(gs.guideBNo(), c.guideB);
        std::vector<int> rows;
        for (int r = 1; r <= kRows; ++r)
            if (!g.rowHidden(r))
                rows.push_back(r);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(p.stepNo(), c.rows.front()) << "the first visible row is loaded into the panel";
        EXPECT_TRUE(s.stored.empty()) << "opening stores nothing";
    }
}

TEST_F(GroupSelectionTest, CaptionsByModeAndTreeShape)
{
    struct Case {
        Mode mode;
        bool twoStep, ansOnlyAll;
        const char* caption;
    } cases[] = {
        {Mode::AnsTrans, false, false, "5-1.選択転送　基本設定"},
        {Mode::Tree, false, false, "5-2.ツリー転送　基本設定"},
        {Mode::Tree, true, false, "5-3.ツリー転送　基本設定"},
        {Mode::Tree, false, true, "5-4.ツリー転送　基本設定"},
        {Mode::Tree, true, true, "5-5.ツリー転送　基本設定"},
        {Mode::Operation, false, false, "5-6.工事試験設定"},
    };
    // The tree's number starts at 5-2; two levels add 1 and answer-only for all adds 2, so both
    // together give 5-5. The shape is passed as arguments here, not taken from the settings. With
    // the second argument false the number is dropped and the title stays.
    for (const Case& c : cases)
        EXPECT_EQ(formCaption(c.mode, true, c.twoStep, c.ansOnlyAll), QString::fromUtf8(c.caption));
    EXPECT_EQ(formCaption(Mode::Tree, false, true, true), QStringLiteral("ツリー転送　基本設定"));
}

TEST_F(GroupSelectionTest, LeavingAGroupStoresIt)
{
    // Each row: the clicks after opening, the groups stored by the last
    // click, and the current group then.
    struct Case {
        // Click arguments count from 0, so optGuideAClick(4) is dial 5 and leads to group 105.
        // With three levels both groups on show are stored, in an order that depends on the level
        // clicked: 111 then 101 for a level-3 dial, 101 then 114 for a level-2 dial. Going back
        // stores the pair twice. Clicking the option already current, or leaving the installation
        // test, stores nothing.
        const char* name;
        Mode mode;
        int twoStep;
        std::function<void(GroupSelection&)> before, click;
        std::vector<int> stored;
        int current;
    } cases[] = {
        {"pattern to pattern", Mode::AnsTrans, 1, [](GroupSelection&) {},
         [](GroupSelection& s) { s.optAnsTransClick(2); }, {1}, 3},
        {"same pattern again", Mode::AnsTrans, 1, [](GroupSelection&) {},
         [](GroupSelection& s) { s.optAnsTransClick(0); }, {}, 1},
        {"two-level dial", Mode::Tree, 1, [](GroupSelection&) {}, [](GroupSelection& s) { s.optGuideAClick(4); },
         {101}, 105},
        {"level-1 option again", Mode::Tree, 1, [](GroupSelection&) {}, [](GroupSelection& s) { s.optTreeInfoClick(); },
         {}, 101},
        {"three-level: level-3 dial", Mode::Tree, 0, [](GroupSelection&) {},
         [](GroupSelection& s) { s.optGuideBClick(3); }, {111, 101}, 114},
        {"three-level: level-2 dial keeps level 3", Mode::Tree, 0, [](GroupSelection& s) { s.optGuideBClick(3); },
         [](GroupSelection& s) { s.optGuideAClick(2); }, {101, 114}, 134},
        {"installation test", Mode::Operation, 1, [](GroupSelection&) {},
         [](GroupSelection& s) { s.optOperationClick(); }, {}, 50},
        {"debug mode switch from the tree", Mode::Tree, 1, [](GroupSelection&) {},
         [](GroupSelection& s) { s.layout(Mode::AnsTrans); }, {101}, 1},
        {"back", Mode::Tree, 0, [](GroupSelection&) {}, [](GroupSelection& s) { s.storeForBack(); }, {101, 111, 111, 101}, 111},
        {"back from the test", Mode::Operation, 0, [](GroupSelection&) {}, [](GroupSelection& s) { s.storeForBack(); },
         {}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting(132, c.twoStep);
        RecordingStore s;
        StepGrid g;
        EntryPanel p{g};
        GroupSelection gs{s, g, p};
        gs.load();
        gs.layout(c.mode);
        c.before(gs);
        // Drops what the preparing clicks stored, so that the list holds the calls of the measured
        // click alone.
        s.stored.clear();
        c.click(gs);
        EXPECT_EQ(s.stored, c.stored);
        EXPECT_EQ(gs.groupNo(), c.current);
    }
}

TEST_F(GroupSelectionTest, ThreeLevelTreeStoresTheChannelsShownWhenLeaving)
{
    setting(132, 0);
    open(Mode::Tree);
    sel.optGuideBClick(3);          // level-2 dial 1, level-3 dial 4: group 114
    ASSERT_EQ(sel.groupNo(), 114);
    // Combo 5 belongs to the level-2 group and combo 6 to the level-3 group. Index 0 is OFF, and
    // the channel is 20 or 30 plus the index: index 3 is 23, index 5 is 35.
    sel.cboMessageClick(5, 3);      // 23ch for group 101
    sel.cboMessageClick(6, 5);      // 35ch for group 114
    EXPECT_EQ(group(114), QStringLiteral("0/0")) << "a combo choice is stored when the group is left";
    store.stored.clear();
    // Leaving must write both groups before the numbers change, or 23 and 35 would go to the wrong
    // groups or be lost.
    sel.optGuideAClick(2);          // level-2 dial 3
    EXPECT_EQ(store.stored, (std::vector<int>{101, 114}));
    EXPECT_EQ(group(101), QStringLiteral("23/0"));
    EXPECT_EQ(group(114), QStringLiteral("35/0"));
    // The level-3 dial stays at 4 while the level-2 dial becomes 3, which makes 100 + 30 + 4.
    EXPECT_EQ(sel.groupNo(), 134);
    EXPECT_EQ(sel.guideBNo(), 4);
    // The label of group 101 shows the channel just stored, whereas combo 6 now reads group 134,
    // which has none.
    EXPECT_EQ(sel.lblGuideA[0].text, QStringLiteral("23ch"));
    EXPECT_EQ(sel.lblGuideB[3].text, QStringLiteral("－")) << "level-3 labels now show group 131-139";
    EXPECT_EQ(sel.comboIndex(6), 0);
}

TEST_F(GroupSelectionTest, ReferenceOpensOnTheChosenChannelElseTheFirstOffered)
{
    setting(132, 0);
    open(Mode::Tree);
    EXPECT_EQ(sel.referenceChannel(5), 21) << "OFF: the first channel the combo offers";
    sel.cboMessageClick(5, 3);
    EXPECT_EQ(sel.referenceChannel(5), 23);
    sel.cboMessageClick(6, 5);
    EXPECT_EQ(sel.referenceChannel(6), 35);
    // Combo 10 has no OFF entry in front, so its one channel is the answer without any choice
    // having been made.
    EXPECT_EQ(sel.referenceChannel(10), 93) << "a combo of one channel";
}

TEST_F(GroupSelectionTest, OffClearsTheGroupOrPutsTheComboBack)
{
    // Three situations are prepared: pattern 1 has no message, pattern 2 has message 12 and a
    // step, and pattern 3 has message 13 without steps.
    setTel(1, 1, QStringLiteral("総務"), QStringLiteral("201"));
    setGroup(2, 12);
    addStep(2, QStringLiteral("1"), 1);
    setGroup(3, 13);  // message, no steps
    open(Mode::AnsTrans);

    // A pattern without a message: OFF asks nothing.
    sel.cboMessageClick(3, 0);
    EXPECT_TRUE(ui.shown.empty());

    sel.optAnsTransClick(1);
    // Channel 12 is index 2, as this combo's channels are 10 plus the index.
    EXPECT_EQ(sel.comboIndex(3), 2);
    ui.answers = {vbNo};
    sel.cboMessageClick(3, 0);
    EXPECT_EQ(ui.numbers(), std::vector<int>{11});
    EXPECT_EQ(sel.comboIndex(3), 2) << "declined: the combo returns to the group's channel";
    EXPECT_EQ(steps(2).size(), 1);

    // Accepting empties steps, message, label and grid together, so the screen does not go on
    // showing a deleted step.
    ui.answers = {vbYes};
    sel.cboMessageClick(3, 0);
    EXPECT_TRUE(steps(2).isEmpty());
    EXPECT_EQ(group(2), QStringLiteral("0/0"));
    EXPECT_EQ(sel.lblAnsTrans[1].text, QStringLiteral("－"));
    EXPECT_FALSE(grid.hasStep(1));

    // Earlier questions remain in ui.shown; without clearing it the check for no question would
    // fail on them.
    ui.shown.clear();
    sel.optAnsTransClick(2);
    sel.cboMessageClick(3, 0);
    EXPECT_TRUE(ui.shown.empty()) << "a message without steps is cleared without a question";
    EXPECT_EQ(group(3), QStringLiteral("0/0"));
}

TEST_F(GroupSelectionTest, AnswerOnlyBoxLaysTheGridOutAndStores)
{
    setting(132, 1);
    open(Mode::Tree);
    ASSERT_TRUE(sel.ansOnlyVisible(2));
    // The answer-only box is written at once, unlike a combo choice, which waits until the group
    // is left.
    sel.chkAnsOnlyClick(2, true);
    EXPECT_EQ(visibleRows(), std::vector<int>{11});
    // The loaded row must be a visible one: row 1 disappears with the box set, so the panel moves
    // to row 11, and returns to row 1 when the dials come back.
    EXPECT_EQ(sel.stepNo(), 11);
    EXPECT_EQ(group(101), QStringLiteral("0/1"));
    sel.chkAnsOnlyClick(2, false);
    EXPECT_EQ(visibleRows(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}));
    EXPECT_EQ(sel.stepNo(), 1);

    // The group reader sets the box without storing.
    setGroup(103, 23, true);
    store.stored.clear();
    // Index 2 is dial 3, group 103. The store list holds just 101, the group left, which shows
    // that reading the flag of 103 caused no write.
    sel.optGuideAClick(2);
    EXPECT_TRUE(sel.ansOnlyChecked(2));
    EXPECT_EQ(visibleRows(), std::vector<int>{11});
    EXPECT_EQ(store.stored, std::vector<int>{101});
}

TEST_F(GroupSelectionTest, RegisterMovesToTheNextVisibleRow)
{
    setting(132, 1);
    open(Mode::Tree);
    for (int r : {1, 9}) {
        // The row is chosen first, since registering takes the row from the panel. Numbers 201 and
        // 209 differ, so the two steps take pool entries 1 and 2.
        sel.gridRowClick(r);
        panel.optKindClick(1);
        panel.comment[2] = QStringLiteral("総務");
        panel.tel[2] = QString::number(200 + r);
        sel.cmdSetClick();
    }
    EXPECT_EQ(steps(101), (QStringList{QStringLiteral("1:1:0:0"), QStringLiteral("9:2:0:0")}));
    // Row 11 is visible, but the move does not jump over the hidden row 10 to reach it.
    EXPECT_EQ(sel.stepNo(), 9) << "row 10 is hidden in the tree: the row stays";
    EXPECT_TRUE(grid.hasStep(9));
    EXPECT_EQ(grid.text(9, StepGrid::cNumber).trimmed(), QStringLiteral("209"));

    sel.gridRowClick(1);
    ui.answers = {vbYes};
    sel.cmdDeleteClick();
    EXPECT_FALSE(grid.hasStep(1));
    EXPECT_EQ(steps(101).size(), 1);
}

TEST_F(GroupSelectionTest, DeleteAllOfTheTree)
{
    setting(132, 0);
    setTel(1, 1, QStringLiteral("総務"), QStringLiteral("201"));
    // The time-out step is kept under group 100, yet it appears in row 11 while group 111 is
    // shown. Deleting everything therefore has to empty both groups.
    addStep(100, QStringLiteral("時間切れ"), 1);
    addStep(111, QStringLiteral("1"), 1);
    setGroup(101, 21);
    setGroup(111, 31);
    open(Mode::Tree);
    ASSERT_TRUE(grid.hasStep(1));
    ui.answers = {vbNo};
    sel.cmdDelAllClick();
    EXPECT_EQ(steps(111).size(), 1);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("ツリー転送の登録内容をすべて削除します。\nよろしいですか？"));
    ui.answers = {vbYes};
    sel.cmdDelAllClick();
    EXPECT_TRUE(steps(100).isEmpty() && steps(111).isEmpty());
    EXPECT_FALSE(grid.hasStep(1));
    EXPECT_FALSE(grid.hasStep(11));
    EXPECT_EQ(sel.lblGuideA[0].text, QStringLiteral("－"));
    // The first level keeps message 20 and the destination stays in the pool; 101 and 111 lose
    // their messages and steps.
    EXPECT_EQ(group(100), QStringLiteral("20/0"));
    EXPECT_EQ(sel.comboIndex(5), 0);
    EXPECT_EQ(gfniCountTelData(), 1);
}

TEST_F(GroupSelectionTest, ReturnsFromTheOtherEditors)
{
    open(Mode::AnsTrans);
    // The channel is looked up in the combo: 14 is index 4, and 40 is not found, so the choice
    // stays.
    sel.messageReturn(3, 14);
    EXPECT_EQ(sel.comboIndex(3), 4);
    sel.messageReturn(3, 40);  // not offered: unchanged
    EXPECT_EQ(sel.comboIndex(3), 4);

    // A destination deleted in the destination editor takes its step along.
    setTel(5, 1, QStringLiteral("総務"), QStringLiteral("201"));
    addStep(1, QStringLiteral("2"), 5);
    // A negative number tells that destination 5 was changed. The selection then reads the steps
    // again, which is how the step added directly to the table gets into the grid.
    sel.telReturn(-5);
    EXPECT_TRUE(grid.hasStep(2));
    // Takes the step away in the table alone; the grid notices at the next telReturn. The panel
    // still receives destination 5, ready to be registered again.
    gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep"));
    sel.telReturn(-5);
    EXPECT_FALSE(grid.hasStep(2));
    EXPECT_EQ(panel.telNo(), QStringLiteral("5"));
    EXPECT_EQ(panel.comment[2], QStringLiteral("総務"));
}

} // namespace
