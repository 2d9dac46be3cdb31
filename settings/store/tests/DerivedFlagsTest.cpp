/*
 * Checks the routines that derive status rows and the use, error and registration flags from the
 * settings tables. A test fills groups, steps, telephones and day steps through helpers, sets the
 * gf and gl globals, calls one gsbSet routine or a whole mk::recompute order, and reads back the
 * keys whose flag column is nonzero. Database and globals are shared state, so cases in a loop
 * must reset or overwrite what the previous case left. Some tests look at the writes themselves:
 * derived values must not raise gfDataChange, a repeated recompute must write nothing, and a
 * failing one must leave no trace.
 */
#include "store/DerivedFlags.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/tests/NewSetFixture.h"
#include "store/SettingData.h"
#include "store/tests/StateFixture.h"

#include <algorithm>
#include <QFile>

#include <sqlite3.h>

#include <functional>
#include <map>

namespace {

using mk::test::StateFixture;

const QString kTimeOut = QStringLiteral("時間切れ");
const QString kMisSelect = QStringLiteral("誤選択");

struct DerivedFlagsTest : StateFixture {
    // Status rows 211-226 that are 1 (all others must be 0).
    static std::vector<int> statusOn()
    {
        std::vector<int> on;
        for (int no = 211; no <= 226; ++no)
            if (settingValue(no) != 0)
                on.push_back(no);
        return on;
    }
    // Keys of the rows whose column is nonzero; names are our own constants.
    static std::vector<int> keysWith(const char* table, const char* key, const char* column)
    {
        std::vector<int> out;
        // SQL identifiers cannot be bound as parameters, so the names go in as text. Ordering by
        // the key lets the result be compared directly with expected lists written in ascending
        // order.
        sql::Statement st = gdbData.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> 0 ORDER BY %1")
                                                .arg(QLatin1String(key), QLatin1String(table), QLatin1String(column)));
        while (st.step())
            out.push_back(st.columnInt(0));
        return out;
    }
    static std::vector<int> groupsWith(const char* column) { return keysWith("tblGroup", "fldGroupNo", column); }
    static std::vector<int> messagesWith(const char* column) { return keysWith("tblMessage", "fldCh", column); }
    static std::vector<int> patternsWith(const char* column) { return keysWith("tblDayPattern", "fldNo", column); }
    static std::vector<int> telsInUse() { return keysWith("tblTelephone", "fldTelNo", "fldUse"); }
    // A selection group 1 that transfers on 1 and has both special choices.
    static void fullSelectionGroup()
    {
        setTel(1, QStringLiteral("201"), 1);
        setGroup(1, 11);
        addStep(1, QStringLiteral("1"), 1);
        addStep(1, kTimeOut, 1);
        addStep(1, kMisSelect, 1);
    }
    static void statusRecompute(bool twoStep, bool treeAnsOnly)
    {
        gfTwoStep = twoStep;
        gfTreeAnsOnly = treeAnsOnly;
        // Group flags are recomputed first and the status rows second, both under the two tree
        // switches set just above.
        gsbSetGroupStatus();
        gsbSetSettingStatus();
    }
};

using V = std::vector<int>;

TEST_F(DerivedFlagsTest, StatusRows)
{
    struct Case {
        const char* name;
        bool twoStep, treeAnsOnly;
        std::function<void()> setup;
        V on;
    };
    // Row 222 is on in every case, and 221 goes off only for the complete selection group, which
    // has a message, a transfer and both special choices. The destination type picks the transfer
    // row: for groups 1 and 2, type 1 gives 223 and type 4 gives 225; for tree groups, type 1
    // gives 224 and types 2 and 4 give 226. Row 211 needs the group's message, so the group 2
    // case, which has only a step, leaves it off.
    const std::vector<Case> cases = {
        {"nothing configured", true, false, [] {}, {221, 222}},
        {"selection group complete", true, false, fullSelectionGroup, {211, 222, 223}},
        {"selection group without time-out", true, false,
         [] {
             fullSelectionGroup();
             gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldSelectNo = ?1"), kTimeOut);
         },
         {211, 221, 222, 223}},
        {"selection group without mis-selection", true, false,
         [] {
             fullSelectionGroup();
             gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep WHERE fldSelectNo = ?1"), kMisSelect);
         },
         {211, 221, 222, 223}},
        {"selection group to a transfer line", true, false,
         [] {
             setTel(2, QStringLiteral("0312345678"), 4);
             addStep(2, QStringLiteral("1"), 2);
         },
         {221, 222, 225}},
        {"transfer-only number", true, false, [] { setTel(103, QStringLiteral("0399998888"), 0); },
         {215, 221, 222}},
        {"two levels: level-2 group transfers", true, false,
         [] {
             setTel(3, QStringLiteral("202"), 1);
             setGroup(101, 21);
             addStep(101, QStringLiteral("1"), 3);
         },
         {212, 214, 221, 222, 224}},
        {"two levels: level-3 group is not the last level", true, false,
         [] {
             setTel(3, QStringLiteral("202"), 1);
             // The same kind of setup counts for group 111 only when gfTwoStep is false: the flag
             // decides whether level 2 or level 3 is the last level.
             setGroup(111, 31);
             addStep(111, QStringLiteral("1"), 3);
         },
         {221, 222}},
        {"three levels: level-3 group transfers", false, false,
         [] {
             setTel(3, QStringLiteral("202"), 2);
             setGroup(111, 31);
             addStep(111, QStringLiteral("1"), 3);
         },
         {212, 214, 221, 222, 226}},
        {"last level answers only", true, false, [] { setGroup(105, 25, true); }, {212, 213, 221, 222}},
        {"all tree groups answer only: last level never transfers", true, true,
         [] {
             setTel(3, QStringLiteral("202"), 1);
             setGroup(101, 21);
             addStep(101, QStringLiteral("1"), 3);
         },
         {212, 221, 222}},
        {"all tree groups answer only: group 100 still counts", true, true,
         [] {
             setTel(3, QStringLiteral("202"), 1);
             setTel(4, QStringLiteral("0312345678"), 4);
             // With gfTreeAnsOnly set, the steps of group 100 still switch on 214, 224 and 226,
             // unlike those of group 101 in the case before. Its message does not switch on 212.
             setGroup(100, 20);
             addStep(100, QStringLiteral("1"), 3);
             addStep(100, QStringLiteral("2"), 4);
         },
         {214, 221, 222, 224, 226}},
        {"group 100 with a message but no destination", true, false, [] { setGroup(100, 20); }, {221, 222}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database, so steps, messages, answer-only marks and numbers go back
        // to empty first. A step left from the previous case would switch on rows the next one
        // does not expect.
        gdbData.exec(QStringLiteral("DELETE FROM tblGroupStep"));
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = 0, fldAnsOnly = 0"));
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '', fldTelType = 255 WHERE fldTelNo <= 50"));
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '' WHERE fldTelNo BETWEEN 101 AND 105"));
        // Rows 216-220 are never on, whatever they held.
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 7 WHERE fldSetType = 7"));
        c.setup();
        statusRecompute(c.twoStep, c.treeAnsOnly);
        EXPECT_EQ(statusOn(), c.on);
    }
    // Checked once after all cases: rewriting derived rows does not count as a change of the
    // settings.
    EXPECT_FALSE(gfDataChange);
}

TEST_F(DerivedFlagsTest, MessageUseFollowsTheStoredSwitches)
{
    setGroup(1, 11);
    setGroup(100, 20);
    setGroup(101, 21);
    setGroup(111, 31);
    // The last two arguments name messages, and the numbers differ for each group, so the expected
    // lists show whose steps were counted: 61 and 71 for group 1, 62 and 72 for 100, 63 and 73 for
    // 101, 64 and 74 for 111.
    addStep(1, QStringLiteral("1"), 1, 61, 71);
    addStep(100, QStringLiteral("1"), 1, 62, 72);
    addStep(101, QStringLiteral("1"), 1, 63, 73);
    addStep(111, QStringLiteral("1"), 1, 64, 74);
    setTel(101, QStringLiteral("0399998888"), 75);
    addDayStep(1, 9, 0, 3);  // answer-only with message 83
    // User choices of categories 1, 2 and 9 stay.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldCh IN (5, 84)"));
    // Stale derived values are cleared.
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldCh IN (12, 65, 76)"));

    struct Case {
        const char* name;
        int s202, s203, s132, s133, s204, s205;
        V use;
        V timer;
    };
    // With three levels, group 101 keeps its own message 21 in use but not its step messages 63
    // and 73, because the last level is now that of group 111 with 64 and 74. When the tree only
    // answers, 63 and 73 drop out while group 100 keeps 62 and 72. A value of 5 in row 203 counts
    // messages 21 and 31, but neither 20 nor the step messages. Schedule code 3 marks message 83
    // in fldUseTimer, not in fldUse.
    const std::vector<Case> cases = {
        {"everything off", 0, 0, 1, 0, 0, 0, {5, 84}, {}},
        {"selection transfer on", 1, 0, 1, 0, 0, 0, {5, 11, 61, 71, 84}, {}},
        {"tree off hides tree guidance still named by groups", 0, 0, 0, 0, 0, 0, {5, 84}, {}},
        {"two-level tree", 0, 1, 1, 1, 0, 0, {5, 20, 21, 62, 63, 72, 73, 84}, {}},
        {"three-level tree", 0, 1, 0, 2, 0, 0, {5, 20, 21, 31, 62, 64, 72, 74, 84}, {}},
        {"tree answering only", 0, 1, 1, 3, 0, 0, {5, 20, 21, 62, 72, 84}, {}},
        {"tree switch neither on nor off", 0, 5, 0, 0, 0, 0, {5, 21, 31, 84}, {}},
        {"transfer-only arrival guidance", 0, 0, 1, 0, 1, 0, {5, 75, 84}, {}},
        {"answer-only by the schedule", 0, 0, 1, 0, 0, 1, {5, 84}, {83}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSetting(202, c.s202);
        setSetting(203, c.s203);
        setSetting(132, c.s132);
        setSetting(133, c.s133);
        setSetting(204, c.s204);
        setSetting(205, c.s205);
        // The loop changes stored rows only and leaves the gf globals alone, so differences
        // between the cases come from tblSetting.
        gsbSetMessageUse();
        EXPECT_EQ(messagesWith("fldUse"), c.use);
        EXPECT_EQ(messagesWith("fldUseTimer"), c.timer);
    }
}

TEST_F(DerivedFlagsTest, MessageNecessityFollowsTheGlobals)
{
    auto range = [](int from, int to) {
        V v;
        for (int i = from; i <= to; ++i)
            v.push_back(i);
        return v;
    };
    auto join = [](std::initializer_list<V> parts) {
        V v;
        for (const auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        // Sorted because messagesWith returns its keys in ascending order.
        std::sort(v.begin(), v.end());
        return v;
    };
    struct Case {
        const char* name;
        bool trans, tree, treeAnsOnly, twoStep, transOnly, ansOnly;
        V necessary;
    };
    // No group or step is set up here: the switches alone mark whole ranges, so a three-level tree
    // needs all 41 messages from 20 to 60, and a two-level one stops at 30.
    const std::vector<Case> cases = {
        {"none", false, false, false, false, false, false, {}},
        {"selection", true, false, false, false, false, false, range(11, 15)},
        {"three-level tree", false, true, false, false, false, false, range(20, 60)},
        {"two-level tree leaves out level 3", false, true, true, true, false, false,
         join({range(20, 29), range(30, 30)})},
        {"transfer-only and answer-only", false, false, false, false, true, true,
         join({range(71, 79), range(81, 89)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfAnsTrans = c.trans;
        gfAnsTree = c.tree;
        gfTreeAnsOnly = c.treeAnsOnly;
        gfTwoStep = c.twoStep;
        gfTransOnly = c.transOnly;
        gfAnsOnly = c.ansOnly;
        // This is the routine that took fldUse from the stored rows; fldNecessary follows the
        // globals instead, so a caller has to have both up to date.
        gsbSetMessageUse();
        EXPECT_EQ(messagesWith("fldNecessary"), c.necessary);
    }
}

TEST_F(DerivedFlagsTest, GroupAndTelUseFollowTheSchedule)
{
    setTel(1, QStringLiteral("201"), 1);
    setTel(101, QStringLiteral("0399998888"), 75);
    setTel(201, QStringLiteral("300"), 1);
    addStep(3, QStringLiteral("1"), 1);
    addStep(50, QStringLiteral("1"), 201);
    // The step code carries its target: 16 + 3 means group 3, and 48 + 1 means transfer-only slot
    // 101.
    addDayStep(1, 8, 0, 19);   // group 3
    addDayStep(2, 8, 0, 34);   // tree
    addDayStep(3, 8, 0, 49);   // transfer-only 101
    // Every flag starts at 1, so the lists below also show that the routines clear flags and do
    // not just set them.
    gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldUse = 1"));
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldUse = 1"));

    gfTimer = false;
    gsbSetGroupUse();
    gsbSetTelUse();
    EXPECT_EQ(groupsWith("fldUse"), V{});
    // Slots 1 and 201 are in use although no group is: a group step that names the slot is enough.
    // Slot 101 is named only by a day step, so it has to wait for gfTimer.
    EXPECT_EQ(telsInUse(), (V{1, 201}));

    gfTimer = true;
    gsbSetGroupUse();
    gsbSetTelUse();
    EXPECT_EQ(groupsWith("fldUse"), (V{3, 100}));
    EXPECT_EQ(telsInUse(), (V{1, 101, 201}));
}

TEST_F(DerivedFlagsTest, GroupErrorsByAnswerLineAndTransferLine)
{
    // Destination kind k sits in slot k + 1; group k + 1 transfers to it.
    for (int k = 0; k <= 4; ++k) {
        setTel(k + 1, QStringLiteral("123"), k);
        addStep(k + 1, QStringLiteral("1"), k + 1);
    }
    struct Case {
        int ansLine, transLine;
        V errors;  // groups 1-5 in error
    };
    const Case cases[] = {
        {0, 11, {3, 4}},       // extension line: no network services
        {1, 11, {1, 2, 4}},    // call relay line
        {2, 11, {1, 2, 3}},    // twin line
        {3, 11, {1, 2, 3, 4}}, // outside line without services
        {7, 11, {}},           // unknown kind: no rule
        {7, 10, {5}},          // no transfer line
        {3, 10, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer line " << c.ansLine << ", transfer line " << c.transLine);
        glAnsLine = c.ansLine;
        glTransLine = c.transLine;
        gsbSetGroupStatus();
        EXPECT_EQ(groupsWith("fldError"), c.errors);
    }
    // The last case put all five groups in error, yet they are still sorted by the kind of their
    // destination: 0 and 1 internal, 2 call relay, 3 ISDN relay, 4 external. A step with a
    // destination is enough for fldRegist, even though no message was set here.
    EXPECT_EQ(groupsWith("fldSetInternal"), (V{1, 2}));
    EXPECT_EQ(groupsWith("fldSetCallRelay"), V{3});
    EXPECT_EQ(groupsWith("fldSetIsdnRelay"), V{4});
    EXPECT_EQ(groupsWith("fldSetExternal"), V{5});
    EXPECT_EQ(groupsWith("fldRegist"), (V{1, 2, 3, 4, 5}));
}

TEST_F(DerivedFlagsTest, GroupStatusOfChoicesEmptyNumbersAndTheTree)
{
    glAnsLine = 0;
    glTransLine = 11;
    setTel(1, QStringLiteral("201"), 1);
    setTel(2, {}, 1, QStringLiteral("番号なし"));
    addStep(1, kTimeOut, 1);
    addStep(1, kMisSelect, 0);     // no destination
    addStep(2, QStringLiteral("1"), 2);
    addStep(2, kMisSelect, 1);
    setTel(45, QStringLiteral("555"), 2);  // call relay on an extension line: error
    addStep(4, QStringLiteral("1"), 45);
    // Tree: level-3 group 123 answers only; level-3 group 135 transfers with an error.
    setGroup(123, 43, true);
    setTel(6, QStringLiteral("777"), 2);
    addStep(135, QStringLiteral("1"), 6);
    addStep(102, QStringLiteral("1"), 6);

    struct Case {
        const char* name;
        bool twoStep, treeAnsOnly;
        V regist, errors;
    };
    const std::vector<Case> cases = {
        {"three levels", false, false, {1, 2, 4, 102, 103, 135}, {2, 4, 135}},
        {"three levels answering only", false, true, {1, 2, 4, 102, 135}, {2, 4}},
        {"two levels", true, false, {1, 2, 4, 102, 135}, {2, 4, 102, 135}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfTwoStep = c.twoStep;
        gfTreeAnsOnly = c.treeAnsOnly;
        gsbSetGroupStatus();
        EXPECT_EQ(groupsWith("fldRegist"), c.regist);
        EXPECT_EQ(groupsWith("fldError"), c.errors);
        // The routine copies gfTreeAnsOnly into the fldAnsOnly column of group 100.
        EXPECT_EQ(groupFlag(100, "fldAnsOnly"), c.treeAnsOnly);
        EXPECT_EQ(groupsWith("fldNotSelect"), V{1});
        // Group 1 also has a mis-selection step, but with destination 0, so it does not count; the
        // one of group 2 leads to slot 1 and does.
        EXPECT_EQ(groupsWith("fldMissSelect"), V{2});
    }
}

TEST_F(DerivedFlagsTest, PatternUseByWeekHolidaysAndTheComingFiveYears)
{
    mk::Clock::setFixed(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    gdbData.exec(QStringLiteral("UPDATE tblBase SET fldPattern = fldWeek WHERE fldWeek IN (2, 3)"));
    // With the clock in 2025 the window is 2025 to 2029. Patterns 9 and 12 sit in the years just
    // outside it, and the entry with pattern 0 marks nothing.
    const struct {
        int year, pattern;
    } years[] = {{2024, 9}, {2025, 10}, {2029, 11}, {2030, 12}, {2027, 0}};
    for (const auto& y : years)
        gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, 1, 1, ?2, '')"), y.year, y.pattern);

    // The row with fldDay 0 holds the holiday choice: 8 puts pattern 8 in use, and 255 below takes
    // it out again.
    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8 WHERE fldDay = 0"));
    gsbSetPatternUse();
    EXPECT_EQ(patternsWith("fldUse"), (V{2, 3, 8, 10, 11}));

    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 255 WHERE fldDay = 0"));
    gsbSetPatternUse();
    EXPECT_EQ(patternsWith("fldUse"), (V{2, 3, 10, 11}));
    // A failed EXPECT does not leave the test, so the system clock comes back for later tests even
    // after a mismatch.
    mk::Clock::setSystem();
}

TEST_F(DerivedFlagsTest, TreeStepCodeFollowsTheLevels)
{
    addDayStep(1, 8, 0, 33);
    addDayStep(2, 8, 0, 34);
    auto modes = [] {
        V v;
        sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldStepMode FROM tblDayStep ORDER BY fldPatternNo"));
        while (st.step())
            v.push_back(st.columnInt(0));
        return v;
    };
    // Both tree codes are rewritten to the current shape, whichever was stored: 33 for two levels,
    // 34 for three.
    gfTwoStep = true;
    gsbSetPatternStatus();
    EXPECT_EQ(modes(), (V{33, 33}));
    gfTwoStep = false;
    gsbSetPatternStatus();
    EXPECT_EQ(modes(), (V{34, 34}));

    // Through the card write order, with the schedule on, group 100 is used.
    setSetting(132, 1);
    setSetting(206, 1);
    mk::recompute::beforeCardWrite();
    mk::recompute::beforeCardWrite();  // the status rows catch up with 132 at the second load
    // gfTwoStep was left false above, so getting 33 here shows that the order loads the globals
    // from the stored rows before it rewrites the steps.
    EXPECT_EQ(modes(), (V{33, 33}));
    EXPECT_TRUE(groupFlag(100, "fldUse"));
    EXPECT_FALSE(gfDataChange);
}

TEST_F(DerivedFlagsTest, PatternStepsWeeklyBaseAndErrors)
{
    setTel(101, QStringLiteral("0399998888"), 75);
    setGroup(2, 12);                  // a message but no destination: fine
    addDayStep(1, 8, 0, 17);          // group 1: neither configured nor with a message
    addDayStep(2, 8, 0, 18);          // group 2
    addDayStep(3, 8, 0, 49);          // transfer-only 101 has a number
    addDayStep(4, 8, 0, 50);          // 102 has none
    addDayStep(5, 8, 0, 1);           // message 81 (in use)
    addDayStep(6, 8, 0, 2);           // message 82 (not in use)
    addDayStep(9, 8, 0, 33);          // tree
    addDayStep(10, 8, 0, 0);          // stop
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1 WHERE fldCh = 81"));
    // Each weekday starts at pattern 9, so the base values checked at the end can come only from
    // the recompute.
    gdbData.exec(QStringLiteral("UPDATE tblBase SET fldPattern = 9"));

    struct Case {
        const char* name;
        bool trans, tree, transOnly, ansOnly;
        V errors;
    };
    // With all modes on, only a target that is not set up is an error: group 1, slot 102 and
    // message 82. With all modes off, each step that needs a mode fails too, which leaves only
    // pattern 10, the plain stop, without an error.
    const std::vector<Case> cases = {
        {"every mode on", true, true, true, true, {1, 4, 6}},
        {"every mode off", false, false, false, false, {1, 2, 3, 4, 5, 6, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gfAnsTrans = c.trans;
        gfAnsTree = c.tree;
        gfTransOnly = c.transOnly;
        gfAnsOnly = c.ansOnly;
        gsbSetPatternStatus();
        EXPECT_EQ(patternsWith("fldError"), c.errors);
        // fldStep says only that a pattern has steps, so patterns in error and the one with a
        // single stop step count as well.
        EXPECT_EQ(patternsWith("fldStep"), (V{1, 2, 3, 4, 5, 6, 9, 10}));
    }
    // Weekday 7 has no steps: its base is 0.
    const int expectedBase[] = {1, 2, 3, 4, 5, 6, 0};
    // A weekday's base becomes the pattern of its own number when that has steps, even one in
    // error such as pattern 1, 4 or 6.
    for (int w = 1; w <= 7; ++w)
        EXPECT_EQ(basePattern(w), expectedBase[w - 1]) << "weekday " << w;
}

TEST_F(DerivedFlagsTest, HolidayPatternsFromTheHoldingRow)
{
    auto holidays = [] {
        std::vector<std::pair<int, int>> v;
        sql::Statement st = gdbData.prepare(QStringLiteral(
            "SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY fldMonth"));
        while (st.step())
            v.emplace_back(st.columnInt(0), st.columnInt(1));
        return v;
    };
    using P = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        bool pattern8HasSteps;
        int holding, monday;
        P rows;
    };
    // The ordinary holiday rows take over the choices of the row with fldDay 0, but the holiday
    // choice rules the substitute one. If it is 255, both columns become 255 although 8 was held
    // for the substitute; if pattern 8 has no steps, both become 0.
    const std::vector<Case> cases = {
        {"holiday pattern with steps", true, 8, 8, {{8, 8}, {8, 8}}},
        {"substitute days not used", true, 8, 255, {{8, 255}, {8, 255}}},
        {"holiday pattern without steps stops, substitute follows", false, 8, 8, {{0, 0}, {0, 0}}},
        {"holiday pattern not used", false, 255, 8, {{255, 255}, {255, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gdbData.exec(QStringLiteral("DELETE FROM tblDayStep"));
        if (c.pattern8HasSteps)
            addDayStep(8, 9, 0, 1);
        gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = ?1, fldMonday = ?2 WHERE fldDay = 0"),
                     c.holding, c.monday);
        gsbSetPatternStatus();
        EXPECT_EQ(holidays(), c.rows);
    }
}

TEST_F(DerivedFlagsTest, MissingHoldingRowIsAddedUnused)
{
    gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay = 0"));
    gsbSetSyukujituPattern();
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldMonth, fldComment, fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0"));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 0);
    EXPECT_EQ(st.columnText(1), QStringLiteral("登録値保持用"));
    EXPECT_EQ(st.columnInt(2), 255);
    EXPECT_EQ(st.columnInt(3), 255);
    // A second row would mean the holding row had been inserted twice.
    EXPECT_FALSE(st.step());
    // The ordinary holidays take over the 255 of the new row within the same call.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldSyukujitu <> 255")), 0);
}

TEST_F(DerivedFlagsTest, HolidayChoicesMarkOnlyARealChange)
{
    auto holding = [] {
        sql::Statement st = gdbData.prepare(
            QStringLiteral("SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0"));
        EXPECT_TRUE(st.step());
        return std::pair{st.columnInt(0), st.columnInt(1)};
    };
    // The fixture holds 8 / 8 with pattern 8 unused, as a new set does:
    // the derived use flag follows without a change of the user's.
    gsbSetSyukujituUse(true, 0);
    EXPECT_FALSE(gfDataChange);
    EXPECT_TRUE(patternFlag(8, "fldUse"));
    gsbSetSyukujituUse(true, 8);
    EXPECT_FALSE(gfDataChange);

    gsbSetSyukujituUse(true, 0);  // 0 leaves the substitute choice alone
    EXPECT_FALSE(gfDataChange);

    // 255 differs from the held 8, so this is the first call that marks a change.
    gsbSetSyukujituUse(true, 255);
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(holding(), (std::pair{8, 255}));

    // The mark is still set from the call before; without this reset the next check would pass by
    // itself.
    gfDataChange = false;
    gsbSetSyukujituUse(false, 0);
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(holding(), (std::pair{255, 255}));
    EXPECT_FALSE(patternFlag(8, "fldUse"));
}

TEST_F(DerivedFlagsTest, ARecomputeThatFindsEverythingCurrentWritesNothing)
{
    // Every mode and the schedule are switched on, and groups, tree and day steps are filled
    // below, so that the recompute has many derived values it could needlessly rewrite.
    for (int no : {202, 203, 204, 205, 206})
        setSetting(no, 1);
    setSetting(132, 0);
    fullSelectionGroup();
    setTel(2, QStringLiteral("0312345678"), 4);
    setGroup(100, 20);
    addStep(100, QStringLiteral("1"), 2, 61, 71);
    setGroup(111, 31, true);
    addDayStep(1, 8, 0, 17);
    addDayStep(1, 12, 0, 33);
    addDayStep(8, 9, 0, 2);
    mk::recompute::beforeCardWrite();
    mk::recompute::beforeCardWrite();  // the status rows settle at the second load

    // SQLite counts an updated row even if its values stay the same, so an equal total means that
    // no row was written at all, not just that the contents match.
    const int before = sqlite3_total_changes(gdbData.handle());
    mk::recompute::beforeCardWrite();
    mk::recompute::calendarLoad();
    EXPECT_EQ(sqlite3_total_changes(gdbData.handle()), before);

    // A real change is still written.
    setGroup(2, 12);
    mk::recompute::beforeCardWrite();
    // setGroup writes to the database too, so the total has to rise by more than one to show that
    // the recompute wrote something.
    EXPECT_GT(sqlite3_total_changes(gdbData.handle()), before + 1);
    EXPECT_EQ(settingValue(221), 0);
    EXPECT_TRUE(messageFlag(12, "fldUse"));
}

TEST_F(DerivedFlagsTest, AFailingRecomputeLeavesNothingHalfDone)
{
    setTel(1, QStringLiteral("201"), 1);
    addStep(1, QStringLiteral("1"), 1);
    // Brings the flags up to date before the dump, so that a later difference can come only from a
    // run that failed.
    gsbSetGroupStatus();
    const QStringList before = dump();
    // Without the table, a statement that reads it throws partway through the routine, when the
    // write to group 100 has already been made and has to be undone.
    gdbData.exec(QStringLiteral("ALTER TABLE tblTelephone RENAME TO tblTelephoneGone"));
    gfTreeAnsOnly = true;  // would change group 100 in the routine's first statement
    EXPECT_THROW(gsbSetGroupStatus(), sql::Error);
    EXPECT_THROW(mk::recompute::groupEditorLoad(), sql::Error);
    // The name goes back before the second dump, so that only leftover writes could make the two
    // differ.
    gdbData.exec(QStringLiteral("ALTER TABLE tblTelephoneGone RENAME TO tblTelephone"));
    EXPECT_EQ(dump(), before);
}

} // namespace

namespace {

// The routines against a new working database made from the generated
// Master.dat: its schema and catalogue, not the small fixture's.
struct NewSettingsSetTest : mk::test::NewSetFixture {
    static qint64 settingValue(int no)
    {
        return gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), no);
    }
};

TEST_F(NewSettingsSetTest, EveryOrderRunsAndMarksNothingChanged)
{
    const std::vector<void (*)()> orders = {
        mk::recompute::beforeCardWrite,   mk::recompute::afterCardSettingsRead, mk::recompute::afterCardRead,
        mk::recompute::groupEditorLoad,   mk::recompute::groupEditorUnload,     mk::recompute::groupEditorChange,
        mk::recompute::telEditorLoad,     mk::recompute::telEditorDelete,       mk::recompute::patternEditorLoad,
        mk::recompute::patternEditorStore, mk::recompute::patternEditorShow,    mk::recompute::weeklyLoad,
        mk::recompute::weeklyAfterCopy,   mk::recompute::calendarLoad,          mk::recompute::calendarReturn,
        mk::recompute::messageListLoad,   mk::recompute::flowChartRedraw,
    };
    // The orders run one after another on the same database with no reset, so each one starts from
    // the state the one before it left. The checks come once, after the last.
    for (auto order : orders)
        order();
    EXPECT_FALSE(gfDataChange);
    EXPECT_EQ(settingValue(222), 1);
    for (int no = 216; no <= 220; ++no)
        EXPECT_EQ(settingValue(no), 0) << no;
    // The stored tree shape has to agree with the globals as the last order left them.
    EXPECT_EQ(settingValue(133), mk::treeShape(gfTreeAnsOnly, gfTwoStep, gfAnsTree));
    // Nothing is configured in a new set.
    EXPECT_EQ(settingValue(221), 1);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroup WHERE fldRegist <> 0")), 0);
    EXPECT_EQ(giTelCount, 0);
}

} // namespace
