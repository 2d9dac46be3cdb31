// The settings editor's grid without a display: building it from a
// catalogue, filling and saving values, the marks of the line matrix, the
// rows each tab lists and the entry by setting type.
#include "shell/SettingGrid.h"

#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingState.h"
#include "store/Sqlite.h"
#include "store/Vocabulary.h"

#include <gtest/gtest.h>

namespace {

using mk::SettingGrid;

// A small catalogue: two line parameters and one service parameter, then
// tree rows around the order limits and the two answer-only rows.
sql::Database fixture()
{
    sql::Database db;
    db.open(QStringLiteral(":memory:"), sql::Database::Mode::Create);
    db.exec(QStringLiteral(
        "CREATE TABLE tblSetting (fldSetType INTEGER, fldSetNo INTEGER, fldOrder INTEGER, fldKind TEXT DEFAULT '',"
        " fldItem TEXT DEFAULT '', fldValue INTEGER DEFAULT 0, fldInputMode INTEGER DEFAULT 0, fldHint TEXT DEFAULT '',"
        " fldShowStr TEXT DEFAULT '', fldSelect1 TEXT DEFAULT '', fldSelect2 TEXT DEFAULT '', fldSelect3 TEXT DEFAULT '',"
        " fldSelect4 TEXT DEFAULT '', fldSelect5 TEXT DEFAULT '', fldMin INTEGER DEFAULT 0, fldMax INTEGER DEFAULT 0);"
        "INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldKind, fldItem, fldValue, fldInputMode, fldShowStr,"
        " fldSelect1, fldSelect2, fldMin, fldMax) VALUES"
        " (1, 1, 1, '回線種別', '応答回線１', 0, 1, '', '内線', '外線', 0, 1),"
        " (1, 2, 1, '', '', 0, 1, '', '内線', '外線', 0, 1),"
        " (1, 3, 1, '', '転送回線', 1, 1, '', '未接続', '外線', 0, 1),"
        " (1, 4, 2, '時間', '応答回線１', 100, 4, '[*]ms', '', '', 50, 200),"
        " (1, 5, 2, '', '応答回線２', 100, 4, '[*]ms', '', '', 50, 200),"
        " (1, 6, 2, '', '', 100, 4, '[*]ms', '', '', 50, 200),"
        " (1, 7, 101, 'レベル', '応答回線１', 1, 1, '', '低', '高', 0, 1),"
        " (1, 8, 101, '', '応答回線２', 1, 1, '', '低', '高', 0, 1),"
        " (1, 9, 101, '', '転送回線', 1, 1, '', '低', '高', 0, 1),"
        " (3, 121, 1, '応答', '着信ベル回数', 2, 2, '[*]回', '', '', 1, 9),"
        " (3, 129, 8, '応答専用', 'ポーズ', 2000, 0, '[*/1000]秒', '', '', 1000, 10000),"
        " (3, 130, 9, '', '繰り返し', 2, 2, '[*]回', '', '', 1, 5),"
        " (3, 122, 99, '', '九十九', 0, 1, '', 'しない', 'する', 0, 1),"
        " (3, 123, 100, '', '百', 0, 1, '', 'しない', 'する', 0, 1),"
        " (3, 124, 101, '', '百一', 0, 1, '', 'しない', 'する', 0, 1),"
        " (3, 131, 0, '', '一覧外', 0, 1, '', 'しない', 'する', 0, 1)"));
    return db;
}

// Gives each test its own in-memory catalogue and a grid already built and filled from it. The
// globals are process-wide, so they are reset before and after a test; otherwise gfService or
// gfDebug set in one test would leak into the next.
struct SettingGridTest : ::testing::Test {
    mk::ScriptedUiPort port;
    sql::Database db = fixture();
    SettingGrid grid;
    void SetUp() override
    {
        gsbResetGlobals();
        // build makes the rows and fill then reads values into them, so the order matters.
        grid.build(db);
        grid.fill(db);
    }
    void TearDown() override { gsbResetGlobals(); }
    std::vector<int> setNos() const
    {
        std::vector<int> v;
        for (int i = 1; i <= grid.rowCount(); ++i)
            v.push_back(grid.row(i).setNo);
        return v;
    }
    std::vector<int> listed(const mk::TabListing& t) const
    {
        // rowListed counts from 0 and grid rows from 1, hence the i - 1.
        std::vector<int> v;
        for (int i = 1; i <= grid.rowCount(); ++i)
            if (t.rowListed[static_cast<size_t>(i - 1)])
                v.push_back(grid.row(i).setNo);
        return v;
    }
};

TEST_F(SettingGridTest, BuildsRowsInCatalogueOrderWithTheirMarks)
{
    // Order 0 never appears; lines first, then by order within a type.
    EXPECT_EQ(setNos(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 121, 129, 130, 122, 123, 124}));
    EXPECT_EQ(grid.matrixRowCount(), 3);
    EXPECT_EQ(grid.matrixMark(1, 1), mk::CellMark::Normal);
    EXPECT_EQ(grid.matrixMark(1, 2), mk::CellMark::Grey);   // answer line 2 follows line 1
    EXPECT_EQ(grid.matrixMark(2, 3), mk::CellMark::Black);  // the transfer line has no such parameter
    EXPECT_EQ(grid.matrixText(2, 1), QStringLiteral("１００ｍｓ"));

    // The colour changes between orders 100 and 101. Listing has another limit: a tree row of
    // order 100 already needs the service view.
    const int r100 = grid.findSetNo(123), r101 = grid.findSetNo(124);
    EXPECT_FALSE(grid.row(r100).serviceColour());
    EXPECT_TRUE(grid.row(r101).serviceColour());
    EXPECT_TRUE(grid.row(grid.findSetNo(121)).separator());
    EXPECT_FALSE(grid.row(grid.findSetNo(122)).separator());
    EXPECT_FALSE(grid.row(1).separator());  // line rows carry no rule
}

TEST_F(SettingGridTest, EditingAnswerLineOneCarriesLineTwoAndSavesBoth)
{
    SetData rec = grid.record(1, 1);
    rec.Value = 1;
    const std::vector<int> written = grid.showValue(1, 1, rec);
    EXPECT_EQ(written, (std::vector<int>{1, 2}));
    EXPECT_EQ(grid.matrixText(1, 1), QStringLiteral("外線"));
    EXPECT_EQ(grid.matrixText(1, 2), QStringLiteral("外線"));

    // Another line cell writes only its own row.
    SetData t = grid.record(4, 5);
    t.Value = 150;
    // showValue takes the list row of the group's first line, 4, and the line, 2, which leads to
    // row 5. matrixText counts matrix rows instead, where the same group is row 2.
    EXPECT_EQ(grid.showValue(4, 2, t), (std::vector<int>{5}));
    EXPECT_EQ(grid.row(5).show, QStringLiteral("１５０ｍｓ"));

    grid.saveAll(db);
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 1")), 1);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 2")), 1);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 5")), 150);
    // A row the grid does not list is never written.
    db.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 7 WHERE fldSetNo = 131"));
    // The stored value was moved from 0 to 7 first, so a stale 0 written by this save would show.
    grid.saveAll(db);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 131")), 7);
}

TEST_F(SettingGridTest, AMissingWorkingRowIsAnInternalFault)
{
    db.exec(QStringLiteral("DELETE FROM tblSetting WHERE fldSetNo = 7"));
    // FAIL returns from the test when no exception comes; a fault of another type passes the
    // handler and fails the test too.
    try {
        grid.fill(db);
        FAIL() << "no fault";
    } catch (const mk::GridFault& f) {
        EXPECT_EQ(f.text, QStringLiteral("sbReadSettingData() tblSetting 7 がない！"));
    }
    // The edit comes before the save so that a partial write could be seen: row 1 lies ahead of
    // the missing row 7, and its stored value must still be 0 afterwards.
    SetData rec = grid.record(1, 1);
    rec.Value = 1;
    grid.showValue(1, 1, rec);
    try {
        grid.saveAll(db);
        FAIL() << "no fault";
    } catch (const mk::GridFault& f) {
        EXPECT_EQ(f.text, QStringLiteral("設定の登録項目（7）がない（psbSetAllSettingData）"));
    }
    // The failed save changed nothing.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 1")), 0);
}

TEST_F(SettingGridTest, TabsListTheirRowsByOrderServiceViewAndTreeUse)
{
    struct Case {
        const char* name;
        int tab;
        bool service, treeAnsOnly;
        std::vector<int> rows;
        int first, twips;
    };
    // Tab 0 names a matrix row by its first line: 1, 4 or 7. Its base of 780 already covers the
    // first listed row, so two rows give 780 + 315 = 1095. Tabs 1 and 3 start at 270 and add 315
    // for each row, so two rows give 900. The tree tab starts at grid row 10 because nine line
    // rows come before it.
    const Case cases[] = {
        {"line", 0, false, false, {1, 4}, 1, 780 + 315},
        {"line service", 0, true, false, {1, 4, 7}, 1, 780 + 2 * 315},
        {"tree", 3, false, false, {121, 122}, 10, 270 + 2 * 315},
        {"tree answer-only", 3, false, true, {121, 129, 130, 122}, 10, 270 + 4 * 315},
        {"tree service", 3, true, false, {121, 122, 123, 124}, 10, 270 + 4 * 315},
        {"empty tab", 1, true, true, {}, 0, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mk::TabListing t = mk::listTab(grid, c.tab, c.service, c.treeAnsOnly);
        EXPECT_EQ(listed(t), c.rows);
        EXPECT_EQ(t.firstRow, c.first);
        EXPECT_EQ(t.gridHeightTwips, c.twips);
    }
    const mk::TabListing line = mk::listTab(grid, 0, false, false);
    // Heights are indexed from 0, so index 3 is list row 4, the start of the second matrix row.
    // The third matrix row has order 101 and stays unlisted without the service view.
    EXPECT_EQ(line.rowHeight[0], 25);
    EXPECT_EQ(line.rowHeight[3], 14);
    EXPECT_EQ(line.matrixListed, (std::vector<bool>{true, true, false}));

    // The line and installation-test tabs follow service mode, the others debug mode.
    gfService = true;
    EXPECT_TRUE(mk::tabServiceView(0, false));
    EXPECT_TRUE(mk::tabServiceView(4, false));
    EXPECT_FALSE(mk::tabServiceView(1, false));
    EXPECT_TRUE(mk::tabServiceView(1, true));
    gfService = false;
    gfDebug = true;
    EXPECT_FALSE(mk::tabServiceView(0, false));
    EXPECT_TRUE(mk::tabServiceView(3, false));
}

TEST(SettingEntryTest, EachSetTypeShowsItsTabsAndCaption)
{
    struct Case {
        int setType;
        const char* caption;
        const char* numbered;
        std::array<bool, 5> visible, enabled;
        int selected;
    };
    // Caption numbers do not follow the set type: type 5 gets 7-6 and type 0 gets 7-5. Types 2 to
    // 4 show tabs 1 to 3 and enable just the selected one; type 1 selects tab 0 although no tab is
    // enabled.
    const Case cases[] = {
        {1, "回線設定", "7-1.回線設定", {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},
        {2, "選択転送設定", "7-2.選択転送設定", {0, 1, 1, 1, 0}, {0, 1, 0, 0, 0}, 1},
        {3, "ツリー転送設定", "7-3.ツリー転送設定", {0, 1, 1, 1, 0}, {0, 0, 0, 1, 0}, 3},
        {4, "応答専用設定", "7-4.応答専用設定", {0, 1, 1, 1, 0}, {0, 0, 1, 0, 0}, 2},
        {5, "工事試験応答・転送設定", "7-6.工事試験応答・転送設定", {0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}, 4},
        {0, "設定", "7-5.設定", {1, 1, 1, 1, 0}, {1, 1, 1, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setType);
        const mk::SettingEntry e = mk::settingEntry(c.setType, false, false);
        EXPECT_EQ(e.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(mk::settingEntry(c.setType, false, true).caption, QString::fromUtf8(c.numbered));
        EXPECT_EQ(e.visible, c.visible);
        EXPECT_EQ(e.enabled, c.enabled);
        EXPECT_EQ(e.selected, c.selected);
        const mk::SettingEntry d = mk::settingEntry(c.setType, true, false);
        EXPECT_EQ(d.visible, (std::array<bool, 5>{1, 1, 1, 1, 1}));
        EXPECT_EQ(d.enabled, (std::array<bool, 5>{1, 1, 1, 1, 1}));
    }
    EXPECT_EQ(mk::kDebugTabOrder, (std::array<int, 5>{0, 4, 1, 2, 3}));
}

TEST(InputFrameTest, ModesChooseTheirFrame)
{
    // Both tables are indexed by mode, so they need an entry for each mode from 0 to 5. Modes 3
    // and 4 use frames 1 and 0 normally and frame 3 in debug mode; mode 5 has no frame and gives
    // -1.
    const int normal[] = {0, 1, 2, 1, 0, -1};
    const int debug[] = {0, 1, 2, 3, 3, -1};
    for (int mode = 0; mode <= 5; ++mode) {
        EXPECT_EQ(mk::inputFrame(mode, false), normal[mode]) << mode;
        EXPECT_EQ(mk::inputFrame(mode, true), debug[mode]) << mode;
    }
}

} // namespace
