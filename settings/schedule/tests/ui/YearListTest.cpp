/*
 * Checks the list of days registered in the year table: which dates it takes in, how it sorts,
 * what it deletes and how it treats the window behind it and the working database. The clock is
 * fixed in April 2026, so the five years listed are 2026 to 2030. mfnfShowForm builds the list and
 * blocks until the dialog closes, so most tests queue their actions on a timer that fires inside
 * the dialog and ends by pressing cmdBack. Its result is true when something was deleted. Where
 * the dialog is not shown, pfniMakeYearShow has to run before psbReadYearShow.
 */
#include "schedule/ui/frmYear.h"

#include "store/Clock.h"
#include "store/tests/NewSetFixture.h"
#include "store/ui/PatternList.h"
#include "store/ShiftJis.h"
#include "store/WidthConvert.h"
#include "schedule/YearList.h"

#include "common/testing/TestApp.h"
#include "common/testing/WindowInput.h"
#include "schedule/tests/ui/PaintCount.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class YearListScreen : public mk::test::NewSetFixture {
protected:
    bool appReady = (mk::test::ensureApp(), true);

    void SetUp() override
    {
        NewSetFixture::SetUp();
        // Without a fixed date the range of five years would move on, and the dates written into
        // these tests would drop out of it.
        mk::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    }
    void TearDown() override
    {
        // The fixed time belongs to the whole process and would otherwise carry over into tests
        // that run later.
        mk::Clock::setSystem();
        NewSetFixture::TearDown();
    }
    static void add(int y, int m, int d, int pattern, const QString& comment = {})
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, ?2, ?3, ?4, ?5)"), y, m, d, pattern, comment);
    }
    // Returns each row as year/month/day, weekday and pattern, and stops at the first row with an
    // empty year. A grid that keeps one blank row therefore gives an empty list.
    static QStringList shown(QTableWidget* g)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount() && !g->item(r, 0)->text().isEmpty(); ++r)
            out << g->item(r, 0)->text() + u'/' + g->item(r, 1)->text() + u'/' + g->item(r, 2)->text() + u' '
                       + g->item(r, 3)->text() + u' ' + g->item(r, 4)->text();
        return out;
    }
};

TEST_F(YearListScreen, NothingInTheFiveYearsOpensNothing)
{
    // The two dates lie one day before and one day after the range. With nothing to list, message
    // 121 appears and the call returns without opening the dialog, so no timer is needed to close
    // it.
    add(2025, 12, 31, 9);
    add(2031, 1, 1, 9);
    mk::frmYear dlg;
    EXPECT_FALSE(dlg.mfnfShowForm(9, -1, {}));
    EXPECT_EQ(ui.numbers(), std::vector<int>{121});
}

TEST_F(YearListScreen, ListsTheFiveYearsAndSortsByHeader)
{
    // Added out of date order, so the expected order has to come from the list and not from the
    // table. 2031 falls outside the range, which leaves three rows.
    add(2030, 12, 31, 10);
    add(2026, 1, 1, 0);
    add(2031, 1, 1, 9);
    add(2026, 3, 8, 30, QStringLiteral("あいうえおかきくけこさ"));
    mk::frmYear dlg;
    ASSERT_EQ(mk::yearlist::pfniMakeYearShow(2026), 3);
    dlg.psbReadYearShow(-1, false);
    auto* g = dlg.findChild<QTableWidget*>(QStringLiteral("sstYear"));
    EXPECT_EQ(shown(g), (QStringList{QStringLiteral("２０２６/１/１ 木 停止"), QStringLiteral("２０２６/３/８ 日 V"),
                                     QStringLiteral("２０３０/１２/３１ 火 B")}));
    EXPECT_EQ(g->item(1, 3)->background().color(), mk::vbColor(0xC0C0FF));  // Sunday
    EXPECT_EQ(g->item(0, 4)->background().color(), mk::vbColor(0xC0FFC0));
    // The comment is cut to ten full-width characters, 20 bytes. It sits in a hidden column.
    EXPECT_EQ(g->item(1, 5)->text(), QStringLiteral("あいうえおかきくけこ"));
    EXPECT_TRUE(g->isColumnHidden(5));

    // Header numbers count from 1 while grid columns count from 0: 2 is the month and 5 the
    // pattern. A second click on the same header reverses the order.
    dlg.sstYear_HeaderClick(2);  // month ascending
    EXPECT_EQ(shown(g).first(), QStringLiteral("２０２６/１/１ 木 停止"));
    dlg.sstYear_HeaderClick(2);  // descending
    EXPECT_EQ(shown(g).first(), QStringLiteral("２０３０/１２/３１ 火 B"));
    EXPECT_EQ(dlg.sortColumn(), 0);
    // Patterns sort by number and not by letter: stop is 0, B is 10 and V is 30, so V comes last.
    dlg.sstYear_HeaderClick(5);  // pattern: stop first
    EXPECT_EQ(shown(g).last(), QStringLiteral("２０２６/３/８ 日 V"));
    dlg.sstYear_HeaderClick(0);
    EXPECT_EQ(shown(g).last(), QStringLiteral("２０３０/１２/３１ 火 B"));
}

// A list longer than the grid: every row that comes into view, by keys or by
// a sort, shows its own day; rows out of view count for a debug deletion.
class LongYearList : public YearListScreen {
protected:
    std::vector<QDate> days;  // 2026 to 2028, one registration a day

    void SetUp() override
    {
        YearListScreen::SetUp();
        for (QDate d(2026, 1, 1); d.year() < 2029; d = d.addDays(1)) {
            // The remainder keeps the pattern within 9 to 30: day 21 gives 30 and day 22 starts
            // again at 9.
            add(d.year(), d.month(), d.day(), 9 + d.day() % 22);
            days.push_back(d);
        }
        // These three rows stay out of days, so the row count of the grid shows whether the list
        // has left them out.
        add(2027, 2, 29, 9);  // no such days: never listed
        add(2026, 4, 31, 9);
        add(2031, 1, 1, 9);   // beyond the five years
    }
    static QString text(const QDate& d)
    {
        auto full = [](int n) { return mk::toFullWidth(QString::number(n)); };
        return full(d.year()) + u'/' + full(d.month()) + u'/' + full(d.day());
    }
    // Every row in view against the days in the expected order.
    static void expectInView(QTableWidget* g, const std::vector<QDate>& order)
    {
        const int top = g->rowAt(0);
        int bottom = g->rowAt(g->viewport()->height() - 1);
        // rowAt gives -1 when the rows end above the lower edge of the grid; the last row is then
        // the bottom one.
        if (bottom < 0)
            bottom = g->rowCount() - 1;
        ASSERT_GE(top, 0);
        for (int r = top; r <= bottom; ++r) {
            // Checked before the text is read: a row that has come into view without its cells
            // should fail here with its number instead of crashing.
            ASSERT_NE(g->item(r, 0), nullptr) << "row " << r;
            EXPECT_EQ(g->item(r, 0)->text() + u'/' + g->item(r, 1)->text() + u'/' + g->item(r, 2)->text(),
                      text(order[static_cast<size_t>(r)]))
                << "row " << r;
        }
    }
    // Runs body while the dialog is open. An ASSERT that fails in body returns from body alone, so
    // cmdBack is still pressed and the test cannot hang in the modal loop.
    void withList(const std::function<void(mk::frmYear&, QTableWidget*)>& body)
    {
        mk::frmYear dlg;
        QTimer::singleShot(0, &dlg, [&] {
            auto* g = dlg.findChild<QTableWidget*>(QStringLiteral("sstYear"));
            body(dlg, g);
            dlg.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
        });
        dlg.mfnfShowForm(9, -1, {});
    }
};

TEST_F(LongYearList, RowsComingIntoViewShowTheirDays)
{
    withList([&](mk::frmYear&, QTableWidget* g) {
        ASSERT_EQ(g->rowCount(), static_cast<int>(days.size()));
        const std::vector<mk::yearlist::Row> rows = mk::yearlist::psbReadYearShow(0, false);
        ASSERT_EQ(rows.size(), days.size());
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i].date(), days[i]);
        // Qt counts Monday as 1 and Sunday as 7, the list counts Sunday as 1 and Saturday as 7: 7
        // % 7 + 1 = 1 and 6 % 7 + 1 = 7.
        for (const mk::yearlist::Row& r : rows)
            ASSERT_EQ(r.week, r.date().dayOfWeek() % 7 + 1) << r.date().toString(Qt::ISODate).toStdString();
        // The click gives the grid the keyboard focus that the following keys need.
        mk::test::click(g->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        expectInView(g, days);
        mk::test::key(g, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(g->rowAt(g->viewport()->height() - 1), g->rowCount() - 1);
        expectInView(g, days);
        mk::test::key(g, Qt::Key_PageUp);
        expectInView(g, days);

        // By day of month, year and month ascending within it: the rows in
        // view and, back at the top, the rows written before the sort.
        QHeaderView* h = g->horizontalHeader();
        // A real click in the middle of the section, found through its viewport position. Section
        // 2 is the day column.
        mk::test::click(h->viewport(), Qt::LeftButton, {},
                        QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2));
        std::vector<QDate> byDay = days;
        // The sort must be stable: all first days of a month come first and stay in date order
        // among themselves, 2026/1/1 before 2026/2/1.
        std::stable_sort(byDay.begin(), byDay.end(), [](const QDate& a, const QDate& b) { return a.day() < b.day(); });
        expectInView(g, byDay);
        mk::test::key(g, Qt::Key_Home, Qt::ControlModifier);
        expectInView(g, byDay);
    });
}

TEST_F(LongYearList, DebugDeletionTakesRowsSelectedOutOfView)
{
    gfDebug = true;
    ui.answers = {mk::vbYes};
    withList([&](mk::frmYear&, QTableWidget* g) {
        mk::test::click(g->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        // Selects every row, including the many that have not been scrolled into view yet.
        mk::test::key(g, Qt::Key_A, Qt::ControlModifier);
        mk::test::click(g->window()->findChild<QPushButton*>(QStringLiteral("cmdDelete")));
    });
    // Left: the year beyond the list and the dates that cannot be.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 3);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear WHERE fldYear = 2031")), 1);
}

TEST_F(YearListScreen, DeleteAllRemovesEveryYear)
{
    add(2026, 5, 5, 9);
    // Not shown in the list, but deleted with the rest: outside debug mode the button empties the
    // whole table, whatever is selected.
    add(2031, 1, 1, 9);
    mk::frmYear dlg;
    ui.answers = {mk::vbYes};
    QTimer::singleShot(0, &dlg, [&] {
        dlg.findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click();
        auto* g = dlg.findChild<QTableWidget*>(QStringLiteral("sstYear"));
        EXPECT_EQ(g->rowCount(), 1);  // the emptied row stays
        EXPECT_TRUE(shown(g).isEmpty());
        dlg.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    EXPECT_TRUE(dlg.mfnfShowForm(9, -1, {}));
    EXPECT_EQ(ui.numbers(), std::vector<int>{5});
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 0);
    EXPECT_TRUE(gfDataChange);
}

TEST_F(YearListScreen, DebugDeletionTakesTheDatesOfTheSelectedRows)
{
    gfDebug = true;
    add(2026, 5, 5, 9);
    add(2026, 5, 6, 9);
    add(2027, 5, 5, 9);
    mk::frmYear dlg;
    ui.answers = {mk::vbYes};
    QTimer::singleShot(0, &dlg, [&] {
        auto* g = dlg.findChild<QTableWidget*>(QStringLiteral("sstYear"));
        dlg.sstYear_HeaderClick(1);
        dlg.sstYear_HeaderClick(1);  // newest first: the selected row is 2027/5/5
        g->selectRow(0);
        // Row 0 is 2027/5/5. If deletion took its date from the cells, this text would turn it
        // into 2026/5/5, which also exists, and the wrong day would go.
        g->item(0, 0)->setText(QStringLiteral("２０２６"));  // the text is never read back
        dlg.findChild<QPushButton*>(QStringLiteral("cmdDelete"))->click();
        dlg.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    EXPECT_TRUE(dlg.mfnfShowForm(0, -1, {}));
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear WHERE fldYear = 2027")), 0);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 2);
}

// The window behind holds its repaint until the list has painted, and then
// paints again while the list is up: it never stays frozen.
TEST_F(YearListScreen, TheWindowBehindPaintsAgainOnceTheListHasPainted)
{
    add(2026, 5, 5, 9);
    QWidget behind;
    behind.resize(300, 200);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    mk::test::PaintCount paints;
    behind.installEventFilter(&paints);
    mk::frmYear dlg(&behind);
    bool paintedAgain = false;
    QTimer::singleShot(0, &dlg, [&] {
        // Counting restarts once the dialog is up, so paints from showing the window behind do not
        // satisfy the check.
        paints.n = 0;
        // Processes events for up to two seconds and needs both conditions, as updates may be
        // enabled again before the paint event arrives.
        paintedAgain = QTest::qWaitFor([&] { return behind.updatesEnabled() && paints.n > 0; }, 2000);
        dlg.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    EXPECT_FALSE(dlg.mfnfShowForm(9, -1, {}));
    EXPECT_TRUE(paintedAgain);
    EXPECT_TRUE(behind.updatesEnabled());
}

TEST_F(YearListScreen, TheListLeavesTheWorkingDatabaseAsItWas)
{
    add(2026, 5, 5, 9);
    add(2027, 6, 6, 10);
    // A work table left in the working database by an older version goes.
    gdbData.exec(QStringLiteral("CREATE TABLE main.tblYearShow (fldNo INTEGER)"));
    QFile file(gsAppPath + mk::kWorkDbName);
    {
        mk::frmYear dlg;
        // Building the list drops the old table and does not create another one in the working
        // database.
        ASSERT_EQ(mk::yearlist::pfniMakeYearShow(2026), 2);
        EXPECT_FALSE(gdbData.tableExists(QStringLiteral("tblYearShow")));
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    mk::frmYear dlg;
    QTimer::singleShot(0, &dlg, [&] {
        auto* g = dlg.findChild<QTableWidget*>(QStringLiteral("sstYear"));
        EXPECT_EQ(shown(g).size(), 2);
        // Sorting is part of the check, since it must not write to the file either. May comes
        // before June, so the 2026 day stays first.
        dlg.sstYear_HeaderClick(2);
        EXPECT_EQ(shown(g).first(), QStringLiteral("２０２６/５/５ 火 A"));
        dlg.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    EXPECT_FALSE(dlg.mfnfShowForm(9, -1, {}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the file byte by byte, which also catches writes that leave the table contents the
    // same.
    EXPECT_EQ(file.readAll(), before) << "opening and sorting the list wrote the working database";
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 2);
}

} // namespace
