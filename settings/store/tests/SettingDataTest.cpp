/*
 * Checks how the settings rows of the working database become the program's globals, and how a
 * single value is written back. Most tests arrange rows through the fixture's helpers, call
 * gsbGetSettingData and compare the globals, or a row that the load itself rewrites, such as
 * setting 133. The writer gfnfSetSettingData has its own tests, because it changes a row and
 * raises gfDataChange but leaves the loaded globals alone. The last test runs without the fixture,
 * on a closed database.
 */
#include "store/SettingData.h"

#include "store/tests/StateFixture.h"

namespace {

using mk::test::StateFixture;
using SettingDataTest = StateFixture;

// Setting 203 decides whether there is a shape at all: while it is 0 the result is 0 whatever 131
// and 132 hold. With 203 on, 131 = 0 and 132 = 1 give shape 1, and 131 = 1 and 132 = 0 give shape
// 4.
TEST_F(SettingDataTest, TreeShapeFromTheEightCombinations)
{
    struct Case {
        int s131, s132, s203, shape;
    };
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0},
        {0, 1, 1, 1}, {0, 0, 1, 2}, {1, 1, 1, 3}, {1, 0, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s131 << c.s132 << c.s203);
        setSetting(131, c.s131);
        setSetting(132, c.s132);
        setSetting(203, c.s203);
        // 99 is none of the expected shapes, so a load that left row 133 alone would fail even in
        // the rounds that expect 0.
        setSetting(133, 99);
        gsbGetSettingData();
        EXPECT_EQ(settingValue(133), c.shape);
        EXPECT_EQ(mk::treeShape(c.s131, c.s132, c.s203), c.shape);
        EXPECT_EQ(gfTreeAnsOnly, c.s131 != 0);
        EXPECT_EQ(gfTwoStep, c.s132 != 0);
        EXPECT_EQ(gfAnsTree, c.s203 != 0);
    }
    // Every round rewrote row 133, yet storing this derived value must not count as a change of
    // the settings.
    EXPECT_FALSE(gfDataChange);
}

TEST_F(SettingDataTest, AnyNonZeroValueLoadsAsOn)
{
    struct Flag {
        int no;
        const bool* global;
    };
    const Flag flags[] = {{131, &gfTreeAnsOnly}, {132, &gfTwoStep}, {202, &gfAnsTrans}, {203, &gfAnsTree},
                          {204, &gfTransOnly},   {205, &gfAnsOnly}, {206, &gfTimer}};
    // -1 and 2 show that the test is against zero, not against 1. The 0 comes last, so it also
    // proves that flags raised by earlier rounds are cleared again.
    for (int value : {-1, 1, 2, 0}) {
        for (const auto& f : flags)
            setSetting(f.no, value);
        gsbGetSettingData();
        for (const auto& f : flags)
            EXPECT_EQ(*f.global, value != 0) << "setting " << f.no << " = " << value;
    }
}

TEST_F(SettingDataTest, LineKindsAndMissingRowsKeepTheResetValues)
{
    setSetting(1, 2);
    setSetting(3, 0);
    gsbGetSettingData();
    EXPECT_EQ(glAnsLine, 2);
    // Setting 3 is loaded with 10 added, so 0 gives 10 here and 1 gives 11 below, while setting 1
    // arrives unchanged.
    EXPECT_EQ(glTransLine, 10);

    setSetting(3, 1);
    gsbGetSettingData();
    EXPECT_EQ(glTransLine, 11);

    // Without their rows the globals must fall back to 0, 10 and false and not keep the 2 and 11
    // of the last load. gfAnsTrans is raised by hand so that its reset can be seen.
    gdbData.exec(QStringLiteral("DELETE FROM tblSetting WHERE fldSetNo IN (1, 3, 202)"));
    gfAnsTrans = true;
    gsbGetSettingData();
    EXPECT_EQ(glAnsLine, 0);
    EXPECT_EQ(glTransLine, 10);
    EXPECT_FALSE(gfAnsTrans);
}

TEST_F(SettingDataTest, TelCountTakesOnlyPoolSlots)
{
    // Slots 1 and 50 count. Slot 7 has a name but no number, and 101 and 201 have numbers but lie
    // outside the pool, which leaves 2.
    setTel(1, QStringLiteral("201"), 1);
    setTel(50, QStringLiteral("0312345678"), 4);
    setTel(7, {}, 1, QStringLiteral("名前だけ"));
    setTel(101, QStringLiteral("0311112222"), 75);
    setTel(201, QStringLiteral("300"), 1);
    gsbGetSettingData();
    EXPECT_EQ(giTelCount, 2);
}

TEST_F(SettingDataTest, LoadingTwiceChangesNothingAndNeverMarksAChange)
{
    setSetting(203, 1);
    setSetting(132, 0);
    setGroup(1, 11);
    gsbGetSettingData();
    // The reference is taken after one load, not before it, since that load stores derived values:
    // here 203 on with 131 and 132 off turns row 133 from 0 into 2.
    const QStringList first = dump();
    gsbGetSettingData();
    EXPECT_EQ(dump(), first);
    EXPECT_FALSE(gfDataChange);
    // The hourglass goes on and comes off again on every load.
    EXPECT_EQ(ui.busyChanges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SettingDataTest, StatusRowsReachTheTreeGlobals)
{
    setSetting(203, 1);
    setGroup(101, 21, true);  // a last-level group of a two-level tree that only answers
    // The status rows see the tree's levels as the previous load left them,
    // so they catch up with setting 132 at the next load.
    gsbGetSettingData();
    EXPECT_TRUE(gfTwoStep);
    EXPECT_FALSE(gfTreeAnsOnlyUsed);
    gsbGetSettingData();
    EXPECT_TRUE(gfTreeAnsOnlyUsed);
    EXPECT_FALSE(gfTreeTransUsed);
}

TEST_F(SettingDataTest, WriterStoresOnlyARealChange)
{
    SetData d;
    d.SetNo = 202;
    d.Value = 0;
    // Row 202 already holds 0 in a new fixture, so false here means that there was nothing to
    // store, not that the call failed.
    EXPECT_FALSE(gfnfSetSettingData(d));
    EXPECT_FALSE(gfDataChange);

    d.Value = 1;
    EXPECT_TRUE(gfnfSetSettingData(d));
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(settingValue(202), 1);

    // The writer does not reload the globals.
    EXPECT_FALSE(gfAnsTrans);

    // Lowered by hand to separate this call from the last one: the row now holds 1, so writing 1
    // again must leave the flag down.
    gfDataChange = false;
    EXPECT_FALSE(gfnfSetSettingData(d));
    EXPECT_FALSE(gfDataChange);
}

TEST_F(SettingDataTest, WriterOnAMissingRowIsFatal)
{
    gfDebug = true;
    SetData d;
    d.SetNo = 77;
    d.Value = 1;
    // The fixture's terminator throws ProgramTerminated, which lets the test go on and look at
    // what was shown before the end: a general message, then one that names setting 77 and the
    // routine.
    EXPECT_THROW(gfnfSetSettingData(d), mk::ProgramTerminated);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("内部エラーが発生しました。"));
    EXPECT_TRUE(ui.shown[1].text.contains(QStringLiteral("設定の登録項目（77）がない（gfnfSetSettingData）")));
    EXPECT_FALSE(gfDataChange);
}

TEST_F(SettingDataTest, RecordFromARow)
{
    // The negative numbers would expose a lost sign. fldSelect1 and fldSelect5 fill the two ends
    // of Select, so index 0 is column 1 and index 4 is column 5, and the untouched fldSelect2 is
    // NULL and reads as empty.
    gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldKind = '回線', fldItem = '応答回線', fldValue = -5, "
                                "fldInputMode = 2, fldMin = -10, fldMax = 300, fldShowStr = '[*]秒', "
                                "fldSelect1 = 'あ', fldSelect5 = 'お' WHERE fldSetNo = 1"));
    sql::Statement st = gdbData.prepare(QStringLiteral("SELECT * FROM tblSetting WHERE fldSetNo = 1"));
    ASSERT_TRUE(st.step());
    const SetData d = mk::setDataFromRow(st);
    EXPECT_EQ(d.SetType, 1);
    EXPECT_EQ(d.SetNo, 1);
    EXPECT_EQ(d.Kind, QStringLiteral("回線"));
    EXPECT_EQ(d.Item, QStringLiteral("応答回線"));
    EXPECT_EQ(d.Value, -5);
    EXPECT_EQ(d.InputMode, 2);
    EXPECT_EQ(d.Min, -10);
    EXPECT_EQ(d.Max, 300);
    EXPECT_EQ(d.ShowStr, QStringLiteral("[*]秒"));
    EXPECT_EQ(d.Select[0], QStringLiteral("あ"));
    EXPECT_EQ(d.Select[1], QString());
    EXPECT_EQ(d.Select[4], QStringLiteral("お"));
}

} // namespace

namespace {

TEST(SettingDataClosed, ARoutineOnAClosedDatabaseReportsInsteadOfCrashing)
{
    mk::ScriptedUiPort ui;
    // The reset leaves gdbData closed, so the load throws. The busy list must still end with
    // false, as the hourglass has to come off when an exception leaves the routine.
    gsbResetGlobals();
    EXPECT_THROW(gsbGetSettingData(), sql::Error);
    EXPECT_EQ(ui.busyChanges, (std::vector<bool>{true, false}));
}

} // namespace
