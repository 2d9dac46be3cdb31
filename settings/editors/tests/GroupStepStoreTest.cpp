/*
 * Exercises the store that turns a panel entry into table rows: a destination in tblTelephone, a
 * step in tblGroupStep, and the message and answer-only flag in tblGroup. Registering looks for an
 * equal destination, otherwise takes a free pool entry, asks before replacing a step, and sets two
 * change flags once something is stored. Deleting and clearing remove steps but leave pool
 * entries. The tests feed answers through ui.answers and read the numbers of the messages shown,
 * so both the question and its effect on the tables are checked.
 */
#include "editors/tests/EditorFixture.h"
#include "editors/GroupStepStore.h"
#include "store/Vocabulary.h"

#include <gtest/gtest.h>

namespace {

using namespace mk::gs;
using mk::vbNo;
using mk::vbYes;

struct GroupStepStoreTest : mk::test::EditorFixture {
    GroupStepStore store;
    // Puts tree and test last so that most calls can omit them; registerStep itself takes them
    // before the destination.
    RegisterResult reg(int g, int row, const TelData& t, int call = 0, int arrival = 0, bool tree = false,
                       bool test = false)
    {
        return store.registerStep(g, row, tree, test, t, call, arrival);
    }
};

TEST_F(GroupStepStoreTest, IdenticalDestinationsShareOnePoolEntry)
{
    const TelData office = tel(1, QStringLiteral("総務"), QStringLiteral("201"));
    RegisterResult a = reg(1, 1, office, 61, 71);
    ASSERT_TRUE(a.stored);
    EXPECT_EQ(a.step.TransNo, 1);
    EXPECT_EQ(giTelCount, 1);

    // Both flags are already set by the first register. Clearing this one shows that a step which
    // shares an entry still counts as a change.
    gfDataChange = false;
    RegisterResult b = reg(2, 3, office);
    ASSERT_TRUE(b.stored);
    EXPECT_EQ(b.step.TransNo, 1) << "the second step shares the first one's entry";
    EXPECT_EQ(50 - giTelCount, 49);
    EXPECT_EQ(gfniCountTelData(), 1);
    EXPECT_EQ(steps(1), QStringList{QStringLiteral("1:1:61:71")});
    EXPECT_EQ(steps(2), QStringList{QStringLiteral("3:1:0:0")});
    EXPECT_TRUE(gfDataChange && store.mfDataChange);

    // Differing only in the name takes a new entry.
    RegisterResult c = reg(2, 4, tel(1, QStringLiteral("経理"), QStringLiteral("201")));
    EXPECT_EQ(c.step.TransNo, 2);
}

TEST_F(GroupStepStoreTest, DeclinedOverwriteLeavesNoTrace)
{
    ASSERT_TRUE(reg(1, 1, tel(1, QStringLiteral("総務"), QStringLiteral("201"))).stored);
    // Both flags are cleared after the preparing register, or they could not show that the
    // declined one leaves them alone.
    gfDataChange = false;
    store.mfDataChange = false;
    // Entry 2 is the next free one, the entry the new destination would occupy.
    const QString before = telRow(2);

    ui.answers = {vbNo};
    RegisterResult r = reg(1, 1, tel(2, QStringLiteral("本社"), QStringLiteral("0312345678")));
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(ui.numbers(), std::vector<int>{3});
    // The entry's row, the count and the step must all be as before; a leftover entry would use up
    // one of the fifty places with no step pointing to it.
    EXPECT_EQ(telRow(2), before) << "the pool entry taken for the register is given back";
    EXPECT_EQ(giTelCount, 1);
    EXPECT_FALSE(gfDataChange);
    EXPECT_FALSE(store.mfDataChange);
    EXPECT_EQ(steps(1), QStringList{QStringLiteral("1:1:0:0")});

    ui.answers = {vbYes};
    ASSERT_TRUE(reg(1, 1, tel(2, QStringLiteral("本社"), QStringLiteral("0312345678"))).stored);
    EXPECT_EQ(steps(1), QStringList{QStringLiteral("1:2:0:0")});
    EXPECT_EQ(telRow(1), QStringLiteral("総務|201|1|0")) << "the replaced step's entry stays in the pool";
}

TEST_F(GroupStepStoreTest, RefusalsComeInOrderAndChangeNothing)
{
    for (int no = 1; no <= 50; ++no)
        setTel(no, 1, QStringLiteral("内線%1").arg(no), QString::number(100 + no));
    // setTel does not count, so the full pool has to be entered in giTelCount by hand.
    giTelCount = 50;
    struct Case {
        TelData tel;
        int refusal;
    } cases[] = {
        {tel(2, QStringLiteral("本社"), QString()), 101},
        {tel(2, QStringLiteral("本社"), QStringLiteral("PPP")), 102},
        {tel(1, QStringLiteral("新規"), QStringLiteral("PPP")), 104},   // pauses are fine for an extension
        {tel(2, QStringLiteral("本社"), QStringLiteral("0312345678")), 104},
    };
    // The pool is full in all four cases, yet an empty number gives 101 and a number of pauses
    // 102. The content is thus checked before the space, and 104 appears once the number itself is
    // acceptable.
    for (const Case& c : cases) {
        ui.shown.clear();
        gfDataChange = false;
        RegisterResult r = reg(1, 1, c.tel);
        EXPECT_FALSE(r.stored);
        EXPECT_EQ(r.refusal, c.refusal) << c.tel.Telephone.toStdString();
        EXPECT_EQ(ui.numbers(), std::vector<int>{c.refusal});
        EXPECT_FALSE(gfDataChange);
    }
    EXPECT_TRUE(steps(1).isEmpty());
    // An identical destination is still accepted with a full pool.
    RegisterResult same = reg(1, 1, tel(1, QStringLiteral("内線7"), QStringLiteral("107")));
    EXPECT_TRUE(same.stored);
    EXPECT_EQ(same.step.TransNo, 7);
}

TEST_F(GroupStepStoreTest, DisconnectRules)
{
    const TelData cut = tel(21, {}, {});
    // A dial row stores destination 0.
    ASSERT_TRUE(reg(1, 2, cut).stored);
    EXPECT_EQ(steps(1), QStringList{QStringLiteral("2:0:0:0")});
    // Mis-selection without a row: beep, nothing stored.
    EXPECT_FALSE(reg(1, kRowMisSelect, cut).stored);
    EXPECT_EQ(ui.beeps, 1);
    // With a row: asked, then the row goes.
    ASSERT_TRUE(reg(1, kRowTimeOut, tel(1, QStringLiteral("守衛"), QStringLiteral("9")), 69, 79).stored);
    ui.answers = {vbYes};
    ASSERT_TRUE(reg(1, kRowTimeOut, cut).stored);
    // The time-out step is gone and the dial's disconnect remains.
    EXPECT_EQ(steps(1), QStringList{QStringLiteral("2:0:0:0")});
}

TEST_F(GroupStepStoreTest, DisconnectStepsAreReadWithoutRowZero)
{
    addStep(1, QStringLiteral("2"), 0);
    addStep(1, QStringLiteral("3"), 7);  // entry 7 exists but is empty
    addStep(1, QStringLiteral("4"), 77); // no such entry: not listed
    // Destination 0 is a marker, not an entry to look up, so a disconnect must be listed even when
    // the table has no row 0.
    gdbData.exec(QStringLiteral("DELETE FROM tblTelephone WHERE fldTelNo = 0"));
    const auto rows = store.readSteps(1);
    // Three steps give two rows: 77 has no row in tblTelephone and is left out, while the empty
    // entry 7 is listed with kind 255. The disconnect is reported as kind 21.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].step.SelectNo, QStringLiteral("2"));
    EXPECT_EQ(rows[0].tel.TelType, 21);
    EXPECT_EQ(rows[1].step.TransNo, 7);
    EXPECT_EQ(rows[1].tel.TelType, 255);
}

TEST_F(GroupStepStoreTest, TreeTimeOutBelongsToGroup100)
{
    // The tree has one time-out step for every branch. Registered from group 114 it lands in group
    // 100, and it can be deleted from 131 just as well.
    ASSERT_TRUE(reg(114, kRowTimeOut, tel(1, QStringLiteral("守衛"), QStringLiteral("9")), 69, 79, true).stored);
    EXPECT_EQ(steps(100), QStringList{QStringLiteral("時間切れ:1:69:79")});
    EXPECT_TRUE(steps(114).isEmpty());
    ui.answers = {vbYes};
    EXPECT_TRUE(store.deleteStep(131, kRowTimeOut, true));
    EXPECT_TRUE(steps(100).isEmpty());
}

TEST_F(GroupStepStoreTest, InstallationTestStepsUseTheirOwnDestinations)
{
    RegisterResult r = reg(50, 1, tel(1, QStringLiteral("試験"), QStringLiteral("300")), 0, 94, false, true);
    ASSERT_TRUE(r.stored);
    // The destination number is 200 plus the row, so row 1 uses 201 and row 2 uses 202. There is
    // no search for an equal entry and the pool count stays 0.
    EXPECT_EQ(steps(50), QStringList{QStringLiteral("1:201:0:94")});
    EXPECT_EQ(telRow(201), QStringLiteral("試験|300|1|0"));
    EXPECT_EQ(gfniCountTelData(), 0) << "the pool is not used";
    ASSERT_TRUE(reg(50, 2, tel(1, QStringLiteral("試験2"), QStringLiteral("301")), 0, 94, false, true).stored);

    ui.answers = {vbYes};
    EXPECT_TRUE(store.deleteStep(50, 1, false));
    // Deleting empties this destination as well, to kind 255 with no text; a pool entry would have
    // been kept.
    EXPECT_EQ(telRow(201), QStringLiteral("||255|0"));

    // Delete-all resets the message to 93 and empties both destinations.
    setGroup(50, 0);
    EXPECT_TRUE(store.deleteAll(50));
    EXPECT_TRUE(steps(50).isEmpty());
    EXPECT_EQ(group(50), QStringLiteral("93/0"));
    EXPECT_EQ(telRow(202), QStringLiteral("||255|0"));
}

TEST_F(GroupStepStoreTest, DeletingAStepKeepsItsPoolEntry)
{
    ASSERT_TRUE(reg(1, 1, tel(1, QStringLiteral("総務"), QStringLiteral("201"))).stored);
    ui.answers = {vbNo};
    // Declining returns false, as does deleting a step that is not there; the second case beeps
    // instead of asking.
    EXPECT_FALSE(store.deleteStep(1, 1, false));
    ui.answers = {vbYes};
    EXPECT_TRUE(store.deleteStep(1, 1, false));
    EXPECT_TRUE(steps(1).isEmpty());
    EXPECT_EQ(gfniCountTelData(), 1);
    EXPECT_FALSE(store.deleteStep(1, 1, false));
    EXPECT_EQ(ui.beeps, 1);
}

TEST_F(GroupStepStoreTest, ClearingALevel2GroupCascadesInTheThreeLevelTree)
{
    setting(132, 0);  // three levels
    setTel(1, 1, QStringLiteral("総務"), QStringLiteral("201"));
    setGroup(101, 21);
    setGroup(112, 32);
    // Group 112 belongs to level-2 group 101, as 111-119 do, and 121 belongs to 102. The first
    // must go with 101 and the second must stay.
    addStep(112, QStringLiteral("1"), 1);
    addStep(121, QStringLiteral("1"), 1);

    ui.answers = {vbNo};
    // 101 has no steps of its own; the question comes from the step in 112. Declining leaves the
    // whole branch as it was.
    EXPECT_EQ(store.pfnvDelGroupData(101), std::optional<bool>(false));
    EXPECT_EQ(group(112), QStringLiteral("32/0"));

    ui.answers = {vbYes};
    EXPECT_EQ(store.pfnvDelGroupData(101), std::optional<bool>(true));
    // Two clears gave two questions, so a branch is asked about once and not again for its
    // children.
    ASSERT_EQ(ui.numbers(), (std::vector<int>{11, 11}));
    EXPECT_TRUE(ui.shown.back().text.startsWith(QStringLiteral("ツリー案内２－１には内容が登録されています。")));
    EXPECT_EQ(group(101), QStringLiteral("0/0"));
    EXPECT_EQ(group(112), QStringLiteral("0/0"));
    EXPECT_TRUE(steps(112).isEmpty());
    EXPECT_EQ(steps(121).size(), 1) << "another level-2 group's children stay";

    // Two levels: only the group itself.
    setting(132, 1);
    setGroup(102, 22);
    setGroup(121, 31);
    addStep(102, QStringLiteral("1"), 1);
    ui.answers = {vbYes};
    EXPECT_EQ(store.pfnvDelGroupData(102), std::optional<bool>(true));
    EXPECT_TRUE(steps(102).isEmpty());
    EXPECT_EQ(group(121), QStringLiteral("31/0"));
    EXPECT_EQ(steps(121).size(), 1);
}

// A message alone is cleared without a question, but it still counts as a change.
TEST_F(GroupStepStoreTest, ClearingAGroupWithoutStepsAsksNothing)
{
    setGroup(3, 13);
    EXPECT_EQ(store.pfnvDelGroupData(3), std::optional<bool>(true));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(group(3), QStringLiteral("0/0"));
    EXPECT_TRUE(store.mfDataChange);
}

TEST_F(GroupStepStoreTest, GroupDataWritesOnlyWhatChangedAndTheFlagOnlyOnTheLastLevel)
{
    EXPECT_TRUE(store.pfnfSetGroupData(1, 12, false));
    // The second call passes the values already stored, so it returns false and both flags stay
    // down.
    store.mfDataChange = gfDataChange = false;
    EXPECT_FALSE(store.pfnfSetGroupData(1, 12, false));
    EXPECT_FALSE(store.mfDataChange || gfDataChange);

    // The flag is kept for a group on the last level of the current tree, 101 with two levels and
    // 111 with three, and not when setting 131 makes the whole tree answer-only. The channel is
    // stored in every case.
    struct Case {
        int twoStep, ansOnlyAll, group;
        bool flagStored;
    } cases[] = {
        {1, 0, 101, true}, {0, 0, 101, false}, {0, 0, 111, true}, {1, 0, 111, false}, {1, 1, 101, false}, {0, 1, 111, false},
    };
    for (const Case& c : cases) {
        setting(132, c.twoStep);
        setting(131, c.ansOnlyAll);
        // Back to 0 before the call, so that an earlier case on the same group cannot supply the
        // expected 25.
        setGroup(c.group, 0);
        store.pfnfSetGroupData(c.group, 25, true);
        EXPECT_EQ(group(c.group), QStringLiteral("25/%1").arg(c.flagStored ? 1 : 0))
            << c.twoStep << c.ansOnlyAll << " " << c.group;
    }
}

TEST_F(GroupStepStoreTest, DeleteAllByFamily)
{
    setTel(1, 1, QStringLiteral("総務"), QStringLiteral("201"));
    // Patterns 1 and 3 are independent groups, while 100, 105 and 134 stand for the three levels
    // of one tree.
    for (int g : {1, 3, 100, 105, 134}) {
        addStep(g, QStringLiteral("1"), 1);
        setGroup(g, g == 100 ? 20 : 11, g == 105);
    }
    EXPECT_TRUE(store.deleteAll(3));
    EXPECT_TRUE(steps(3).isEmpty());
    EXPECT_EQ(group(3), QStringLiteral("0/0"));
    EXPECT_EQ(steps(1).size(), 1);

    // Any tree group stands for the whole tree: naming 134 also empties 100 and 105.
    EXPECT_TRUE(store.deleteAll(134));
    for (int g : {100, 105, 134})
        EXPECT_TRUE(steps(g).isEmpty()) << g;
    EXPECT_EQ(group(100), QStringLiteral("20/0")) << "the first level keeps its message";
    EXPECT_EQ(group(105), QStringLiteral("0/0"));
    EXPECT_EQ(gfniCountTelData(), 1) << "the pool is never cleared";
    // Group 0 belongs to no family and is refused.
    EXPECT_FALSE(store.deleteAll(0));
}

TEST_F(GroupStepStoreTest, GroupLabelsFollowTheTreeShape)
{
    setting(132, 0);
    setGroup(101, 21);
    setGroup(113, 33, true);
    auto labels = store.readGroups(101);
    // The group itself comes first and its children 111-119 follow, so index 3 is group 113.
    ASSERT_EQ(labels.size(), 10u) << "a level-2 group of the three-level tree reads its nine children";
    EXPECT_EQ(labels[0].text, QStringLiteral("21ch"));
    EXPECT_EQ(labels[3].group, 113);
    EXPECT_TRUE(labels[3].ansOnly && labels[3].registered);
    // Group 113 has both a message and the answer-only flag and is painted light cyan; group 111
    // has neither and keeps the button colour.
    EXPECT_EQ(labels[3].colour, kLightCyan);
    EXPECT_EQ(labels[1].colour, kButtonFace);

    setting(132, 1);
    EXPECT_EQ(store.readGroups(101).size(), 1u);
    // Group 0 asks for everything: five patterns, the test group, the first level, nine level-2
    // and 81 level-3 groups, 97 in total. The level-3 groups are included although the tree now
    // has two levels.
    EXPECT_EQ(store.readGroups(0).size(), 5u + 1 + 1 + 9 + 81);
    const auto top = store.readGroups(100);
    EXPECT_EQ(top[0].colour, kLightBlue);
    // Channel 20 comes with the new settings set; nothing in this test writes it.
    EXPECT_EQ(top[0].text, QStringLiteral("20ch"));
}

} // namespace
