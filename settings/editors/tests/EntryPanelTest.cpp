/*
 * Checks the destination rules as plain functions first, then the entry panel that applies them.
 * The rule tests run on tables of input and expected result and need no database. The panel tests
 * share one grid: a step is written into the grid, setStepNo loads its row, and the panel's public
 * state (kind, tab, boxes, guidance lists, focus) is compared. Order matters in them, because the
 * kind chosen on one row can carry over to the next.
 */
#include "editors/DestinationRules.h"
#include "editors/tests/EditorFixture.h"
#include "editors/EntryPanel.h"

#include <gtest/gtest.h>

namespace {

using namespace mk::gs;
namespace dest = mk::dest;

// The answering line decides kinds 0-3: value 0 allows kinds 0 and 1, 1 allows kind 2, 2 allows
// kind 3, and 3 allows none of them. Kind 4 depends on the transfer line alone: 10 rules it out,
// 11 to 13 allow it. The first tab is 1 when the lowest allowed kind is 2 or more, and 0 when
// nothing is allowed.
TEST(DestinationRulesTest, AllowedKindsByLines)
{
    struct Case {
        int ansLine, transLine;
        std::array<bool, 5> kinds;
        int firstTab;
    } cases[] = {
        {0, 11, {true, true, false, false, true}, 0},
        {1, 10, {false, false, true, false, false}, 1},
        {2, 13, {false, false, false, true, true}, 1},
        {3, 10, {false, false, false, false, false}, 0},
        {3, 12, {false, false, false, false, true}, 1},
    };
    for (const Case& c : cases) {
        const auto a = dest::allowedKinds(c.ansLine, c.transLine);
        EXPECT_EQ(a.kind, c.kinds) << c.ansLine << "/" << c.transLine;
        EXPECT_EQ(a.firstTab, c.firstTab) << c.ansLine << "/" << c.transLine;
    }
}

TEST(DestinationRulesTest, BoxFilters)
{
    struct Case {
        const char* typed;
        const char* kept;
        bool beep;
    } numbers[] = {
        {"ｐ１２３", "P123", false}, {"12-34", "1234", true}, {"＊＃p9", "*#P9", false}, {"0120", "0120", false},
    };
    // Full-width characters and a small p are converted silently; a beep means a character was
    // dropped, as the hyphen of "12-34" is.
    for (const Case& c : numbers) {
        const auto f = dest::filterNumber(QString::fromUtf8(c.typed));
        EXPECT_EQ(f.text, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(f.beep, c.beep) << c.typed;
    }
    struct NameCase {
        const char* typed;
        int box;
        const char* kept;
        bool beep;
    } names[] = {
        {"ABCDEFGHIJK", 0, "ABCDEFGHIJ", true},
        {"ABCDEFGHI総", 0, "ABCDEFGHI", true},   // the double-byte character is dropped whole
        {"ABCDEFGHIJK", 1, "ABCDEFGHIJ", true},  // the busy pair's second half has the same limit
        {"ABCDEFGHIJ", 1, "ABCDEFGHIJ", false},
        {"総務部ＡＢＣＤＥＦＧ", 2, "総務部ＡＢＣＤＥＦＧ", false},
        {"営業😀課", 3, "営業課", true},          // Shift-JIS cannot hold it
        {"①番", 3, "①番", false},
    };
    // Boxes 0 and 1 hold ten Shift-JIS bytes: nine letters and one double-byte character would
    // make eleven, so that character goes. Box 2 takes ten double-byte characters, twenty bytes,
    // without a beep.
    for (const NameCase& c : names) {
        const auto f = dest::filterName(QString::fromUtf8(c.typed), c.box);
        EXPECT_EQ(f.text, QString::fromUtf8(c.kept)) << c.typed;
        EXPECT_EQ(f.beep, c.beep) << c.typed;
    }
}

TEST(DestinationRulesTest, PackingAndChecks)
{
    dest::PanelText p;
    p.comment[0] = QStringLiteral("ABC");
    p.comment[1] = QStringLiteral("DEF");
    p.tel[0] = QStringLiteral("100");
    p.tel[1] = QStringLiteral("200");
    // Kind 0 packs two entries into one field, the first padded to ten columns, so DEF starts at
    // the eleventh. The gain of 3 passed in is stored as 0 for this kind.
    TelData t = dest::buildDestination(0, p, 3);
    EXPECT_EQ(t.Comment, QStringLiteral("ABC       DEF"));
    EXPECT_EQ(t.Telephone, QStringLiteral("100       200"));
    EXPECT_EQ(t.TalkGain, 0);
    p.tel[1].clear();
    p.comment[1].clear();
    // Half a pair is no number: with the second box empty the packed number is empty too, although
    // box 0 still holds 100. That is why the check answers 101.
    t = dest::buildDestination(0, p, 0);
    EXPECT_EQ(t.Telephone, QString());
    EXPECT_EQ(t.Comment, QStringLiteral("ABC"));
    EXPECT_EQ(dest::checkDestination(t), 101);

    // Kinds 2 and 4 read box 3 and kind 1 reads box 2. A number of pauses alone is refused with
    // 102 for kind 4 but accepted for kind 1; one digit between the pauses is enough for kind 2.
    p.tel[3] = QStringLiteral("PPP");
    EXPECT_EQ(dest::checkDestination(dest::buildDestination(4, p, 1)), 102);
    EXPECT_EQ(dest::buildDestination(4, p, 1).TalkGain, 1);
    p.tel[2] = QStringLiteral("PPP");
    EXPECT_EQ(dest::checkDestination(dest::buildDestination(1, p, 1)), 0);
    p.tel[3] = QStringLiteral("P1P");
    EXPECT_EQ(dest::checkDestination(dest::buildDestination(2, p, 1)), 0);
}

struct EntryPanelTest : mk::test::EditorFixture {
    StepGrid grid;
    // The panel is built on the grid, so the grid must be declared first.
    EntryPanel panel{grid};
    void SetUp() override
    {
        EditorFixture::SetUp();
        grid.setup();
        grid.fill(1, {});
        panel.setAllowedKinds(dest::allowedKinds(0, 11));
    }
    void putStep(int row, int trans, int kind, const QString& name, const QString& number, int call, int arrival)
    {
        // Destination 0 stands for a disconnect, so the table row is written just for a real
        // number, while the grid gets the step in both cases.
        TelData t{std::uint8_t(trans), name, number, std::uint8_t(kind), 0};
        if (trans)
            setTel(trans, kind, name, number);
        grid.writeStep(row, StoredStep{StepData{1, selectTextOfRow(row), trans, call, arrival}, t}, true);
    }
};

TEST_F(EntryPanelTest, RowsWithoutAStep)
{
    // Row 11 without a step opens on disconnect, kind 21, with guidance off and a call list of its
    // own; a dial row cannot choose the disconnect tab and offers eight call entries.
    panel.setStepNo(11);
    EXPECT_TRUE(panel.kindChecked(21));
    EXPECT_EQ(panel.currentTab(), 2);
    EXPECT_FALSE(panel.guidanceEnabled);
    EXPECT_EQ(panel.callList, (QStringList{QStringLiteral("OFF"), QStringLiteral("ﾒｯｾｰｼﾞ 69ch")}));
    EXPECT_EQ(panel.callIndex, 0);
    EXPECT_EQ(panel.focus, QStringLiteral("cmdSet"));

    panel.setStepNo(1);
    EXPECT_FALSE(panel.tabEnabled(2));
    EXPECT_TRUE(panel.kindChecked(0)) << "the first allowed kind";
    EXPECT_TRUE(panel.guidanceEnabled);
    EXPECT_EQ(panel.callList.size(), 8);
    EXPECT_EQ(panel.arrivalList.last(), QStringLiteral("ﾒｯｾｰｼﾞ 77ch"));

    panel.optKindClick(1);
    panel.setStepNo(2);
    EXPECT_TRUE(panel.kindChecked(1)) << "between two dial rows the kind stays";
    EXPECT_EQ(panel.focus, QStringLiteral("txtComment_2"));
}

TEST_F(EntryPanelTest, RowsWithAStep)
{
    // Call channel 64 is not in row 11's list, which holds OFF and 69, so the panel shows 69
    // there. The same 64 on dial row 2 is offered and is shown as stored.
    putStep(11, 3, 1, QStringLiteral("守衛"), QStringLiteral("9"), 64, 79);
    putStep(2, 4, 0, QStringLiteral("ABC       DEF"), QStringLiteral("100       200"), 64, 0);
    putStep(3, 0, 21, {}, {}, 0, 0);
    panel.setStepNo(11);
    EXPECT_TRUE(panel.kindChecked(1));
    EXPECT_EQ(panel.comment[2], QStringLiteral("守衛"));
    EXPECT_EQ(panel.callList.value(panel.callIndex), QStringLiteral("ﾒｯｾｰｼﾞ 69ch"));
    EXPECT_EQ(panel.arrivalList.value(panel.arrivalIndex), QStringLiteral("ﾒｯｾｰｼﾞ 79ch"));

    panel.setStepNo(2);
    EXPECT_TRUE(panel.kindChecked(0));
    EXPECT_EQ(panel.comment[0], QStringLiteral("ABC"));
    EXPECT_EQ(panel.tel[1], QStringLiteral("200"));
    EXPECT_EQ(panel.callList.value(panel.callIndex), QStringLiteral("ﾒｯｾｰｼﾞ 64ch"));
    EXPECT_EQ(panel.arrivalIndex, 0);
    panel.optKindClick(1);
    EXPECT_TRUE(panel.comment[2].isEmpty()) << "the row load emptied the other boxes";

    // A dial disconnect loads like a row without a step.
    panel.setStepNo(3);
    // Kind 1 is the choice just made on row 2; the stored kind 21 does not replace it.
    EXPECT_TRUE(panel.kindChecked(1));
    EXPECT_TRUE(panel.comment[0].isEmpty());
    EXPECT_EQ(panel.callIndex, 0);
}

TEST_F(EntryPanelTest, KindsAndTabs)
{
    panel.setAllowedKinds(dest::allowedKinds(3, 11));  // only the transfer line
    panel.setStepNo(1);
    EXPECT_TRUE(panel.kindChecked(4));
    EXPECT_EQ(panel.currentTab(), 1);

    panel.setAllowedKinds(dest::allowedKinds(1, 11));
    panel.optKindClick(3);  // not allowed
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(panel.kindChecked(2));
    panel.optKindClick(4);
    // Kinds 2 and 4 share tab 1, so clicking the tab already open still moves the choice from 4
    // back to 2.
    panel.tabClick(1);
    EXPECT_TRUE(panel.kindChecked(2)) << "the tab's first allowed kind";

    // The lists are compared after a row load in test mode, where the arrival list shrinks to
    // channel 94 and has no OFF entry.
    panel.setTestMode(true);
    panel.setStepNo(2);
    EXPECT_EQ(panel.arrivalList, QStringList{QStringLiteral("ﾒｯｾｰｼﾞ 94ch")});
    EXPECT_FALSE(panel.guidanceEnabled);
    EXPECT_EQ(panel.arrivalChannel(), 94);
}

TEST_F(EntryPanelTest, TypingBeepsOnlyWhenSomethingIsRefused)
{
    // The beep count runs on through the test: converting to half width adds nothing, the eleventh
    // letter makes it 1 and the character outside Shift-JIS makes it 2.
    EXPECT_EQ(panel.numberChanged(3, QStringLiteral("ｐ１２３")), QStringLiteral("P123"));
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_EQ(panel.nameChanged(0, QStringLiteral("ABCDEFGHIJK")), QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(panel.nameChanged(3, QStringLiteral("総務\U0001F600")), QStringLiteral("総務"));
    EXPECT_EQ(ui.beeps, 2);
}

} // namespace
