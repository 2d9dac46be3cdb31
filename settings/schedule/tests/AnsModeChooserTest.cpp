/*
 * Checks how the answer-mode chooser translates between combo entries, table rows and stored step
 * modes, and which modes it accepts. The tests steer it through global option flags and through
 * rows in the fixture's database. The click, view and default tests need the flags alone; the list
 * test also writes groups, telephone numbers and messages before reading everything back through
 * psbReadAnsModeData.
 */
#include "schedule/AnsModeChooser.h"

#include "store/SettingState.h"
#include "store/tests/StateFixture.h"

namespace {

using namespace mk::ansmode;

// Starts each test with all five options on, so a test clears just those it examines. The base
// SetUp runs first, so whatever it does to the flags is overridden here.
class Chooser : public mk::test::StateFixture {
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        gfAnsTrans = gfAnsTree = gfTransOnly = gfAnsOnly = true;
        gfTwoStep = true;
    }
};

TEST_F(Chooser, ComboClicks)
{
    struct Case {
        int index;
        bool reading;
        bool flagOn;
        bool refused, setsMode;
        int mode;
    };
    // Entries 0-4 stand for modes 0, 17, 33, 49 and 1. While reading, an enabled entry sets no
    // mode, because the stored one must survive the display. A disabled entry is refused and sets
    // mode 0, even while reading (index 3 here).
    const Case cases[] = {
        {0, false, true, false, true, 0},   {1, false, true, false, true, 17},  {2, false, true, false, true, 33},
        {3, false, true, false, true, 49},  {4, false, true, false, true, 1},   {1, true, true, false, false, 0},
        {1, false, false, true, true, 0},   {3, true, false, true, true, 0},    {4, false, false, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " reading " << c.reading << " on " << c.flagOn);
        // gfAnsTree stays on throughout, which is why no row with the flags off uses index 2.
        gfAnsTrans = gfTransOnly = gfAnsOnly = c.flagOn;
        const ComboClick r = comboClick(c.index, c.reading);
        EXPECT_EQ(r.refused, c.refused);
        EXPECT_EQ(r.setsMode, c.setsMode);
        EXPECT_EQ(r.stepMode, c.mode);
    }
    gfAnsTrans = gfTransOnly = gfAnsOnly = true;
    // Without the two-step option, entry 2 means mode 34 instead of 33.
    gfTwoStep = false;
    EXPECT_EQ(comboClick(2, false).stepMode, 34);
    EXPECT_EQ(kindText(1), QStringLiteral("選択転送"));
}

TEST_F(Chooser, StepModeViews)
{
    struct Case {
        int mode;
        int combo;
        Frame frame;
        int row;
        bool comment;
    };
    // The row is the mode's offset within its kind: 21 - 16 = 5, 53 - 48 = 5, and 9 stays 9. Modes
    // 0, 33 and 34 have no table, hence row 0. 255 and 40 belong to no kind and give combo index
    // -1, but are not refused.
    const Case cases[] = {
        {0, 0, Frame::None, 0, false},      {17, 1, Frame::Selection, 1, true}, {21, 1, Frame::Selection, 5, true},
        {33, 2, Frame::None, 0, false},     {34, 2, Frame::None, 0, false},     {49, 3, Frame::TransOnly, 1, false},
        {53, 3, Frame::TransOnly, 5, false}, {1, 4, Frame::Message, 1, true},   {9, 4, Frame::Message, 9, true},
        {255, -1, Frame::None, 0, false},   {40, -1, Frame::None, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const ModeView v = viewOf(c.mode);
        EXPECT_FALSE(v.refused);
        EXPECT_EQ(v.comboIndex, c.combo);
        EXPECT_EQ(v.frame, c.frame);
        EXPECT_EQ(v.row, c.row);
        EXPECT_EQ(v.showComment, c.comment);
        // Where there is a table, its row must lead back to the same mode.
        if (c.frame != Frame::None) {
            EXPECT_EQ(modeOfRow(c.frame, c.row), c.mode);
        }
    }
    // A stored mode whose option has been switched off is refused, and the combo falls back to
    // entry 0.
    gfAnsTree = false;
    const ModeView off = viewOf(33);
    EXPECT_TRUE(off.refused);
    EXPECT_EQ(off.comboIndex, 0);
}

TEST_F(Chooser, FirstEnabledKindIsThePageDefault)
{
    // The flags stay cleared from step to step, so the expected modes trace the priority order 17,
    // 33 or 34, 49, 1, and finally 0. gfTwoStep merely chooses between 33 and 34.
    EXPECT_EQ(firstEnabledMode(), 17);
    gfAnsTrans = false;
    EXPECT_EQ(firstEnabledMode(), 33);
    gfTwoStep = false;
    EXPECT_EQ(firstEnabledMode(), 34);
    gfAnsTree = false;
    EXPECT_EQ(firstEnabledMode(), 49);
    gfTransOnly = false;
    EXPECT_EQ(firstEnabledMode(), 1);
    gfAnsOnly = false;
    EXPECT_EQ(firstEnabledMode(), 0);
}

TEST_F(Chooser, ListsAndValidity)
{
    setGroup(1, 11);                             // guidance only
    addStep(2, QStringLiteral("1"), 3);          // two destinations, no guidance
    addStep(2, QStringLiteral("2"), 4);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = 'ようこそ' WHERE fldCh = 11"));
    setTel(101, QStringLiteral("0312345678"), 71, QStringLiteral("本社"));
    setTel(102, QStringLiteral("   "), 72);
    gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldUse = 1, fldName = '休日', fldComment = '本日は休業' "
                                "WHERE fldCh = 81"));

    const Lists l = psbReadAnsModeData();
    ASSERT_EQ(l.groups.size(), 5u);
    ASSERT_EQ(l.transOnly.size(), 5u);
    ASSERT_EQ(l.messages.size(), 9u);
    EXPECT_EQ(l.groups[0].col1, QStringLiteral("A1"));
    EXPECT_EQ(l.groups[0].col2, QStringLiteral("ﾒｯｾｰｼﾞ 11ch\n転送先 なし"));
    EXPECT_EQ(l.groups[0].col3, QStringLiteral("ようこそ"));
    EXPECT_EQ(l.groups[1].col2, QStringLiteral("－\n転送先 ２ヶ所"));
    EXPECT_EQ(l.groups[3].col2, QStringLiteral("－\n転送先 なし"));
    EXPECT_EQ(l.transOnly[0].col1, QStringLiteral("c1"));
    // The two ends are compared, the name line and the number with its hyphen before the last four
    // digits; the text between them is left open.
    EXPECT_TRUE(l.transOnly[0].col2.startsWith(QStringLiteral("本社\n")));
    EXPECT_TRUE(l.transOnly[0].col2.endsWith(QStringLiteral("031234-5678")));
    EXPECT_EQ(l.messages[0].col1, QStringLiteral("d1"));
    EXPECT_EQ(l.messages[0].col2, QStringLiteral("休日 81ch"));
    EXPECT_EQ(l.messages[0].col3, QStringLiteral("○"));
    EXPECT_EQ(l.messages[0].col4, QStringLiteral("本日は休業"));

    // The table is indexed by mode number. Group 1 is mode 17 and is valid through its guidance
    // alone; group 2 is 18 and is valid through its steps alone. Telephone 102 is mode 50: its
    // number consists of blanks, which counts as none.
    const auto valid = [&](int m) { return l.valid[static_cast<size_t>(m)]; };
    EXPECT_TRUE(valid(17));
    EXPECT_TRUE(valid(18));
    EXPECT_FALSE(valid(20));  // neither steps nor guidance
    EXPECT_TRUE(valid(33));
    EXPECT_TRUE(valid(49));
    EXPECT_FALSE(valid(50));  // blank number
    EXPECT_TRUE(valid(1));
    EXPECT_FALSE(valid(2));
    EXPECT_FALSE(valid(0));

    // The database rows are unchanged here, so the options alone must make all modes invalid.
    gfAnsTrans = gfAnsTree = gfTransOnly = gfAnsOnly = false;
    const Lists off = psbReadAnsModeData();
    for (int m = 0; m < mk::daystep::kModeCount; ++m)
        EXPECT_FALSE(off.valid[static_cast<size_t>(m)]) << m;
}

} // namespace
