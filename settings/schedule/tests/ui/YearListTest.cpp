#include "schedule/ui/frmYear.h"

#include "store/Clock.h"
#include "store/tests/NewSetFixture.h"
#include "store/ui/PatternList.h"
#include "store/ShiftJis.h"
#include "schedule/YearList.h"

#include "common/testing/TestApp.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

class YearListScreen : public mk::test::NewSetFixture {
protected:
    bool appReady = (mk::test::ensureApp(), true);

    void SetUp() override
    {
        NewSetFixture::SetUp();
        mk::Clock::setFixed(QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    }
    void TearDown() override
    {
        mk::Clock::setSystem();
        NewSetFixture::TearDown();
    }
    static void add(int y, int m, int d, int pattern, const QString& comment = {})
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (?1, ?2, ?3, ?4, ?5)"), y, m, d, pattern, comment);
    }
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
    add(2025, 12, 31, 9);
    add(2031, 1, 1, 9);
    mk::frmYear dlg;
    EXPECT_FALSE(dlg.mfnfShowForm(9, -1, {}));
    EXPECT_EQ(ui.numbers(), std::vector<int>{121});
}

TEST_F(YearListScreen, ListsTheFiveYearsAndSortsByHeader)
{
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
    EXPECT_EQ(g->item(1, 5)->text(), QStringLiteral("あいうえおかきくけこ"));
    EXPECT_TRUE(g->isColumnHidden(5));

    dlg.sstYear_HeaderClick(2);  // month ascending
    EXPECT_EQ(shown(g).first(), QStringLiteral("２０２６/１/１ 木 停止"));
    dlg.sstYear_HeaderClick(2);  // descending
    EXPECT_EQ(shown(g).first(), QStringLiteral("２０３０/１２/３１ 火 B"));
    EXPECT_EQ(dlg.sortColumn(), 0);
    dlg.sstYear_HeaderClick(5);  // pattern: stop first
    EXPECT_EQ(shown(g).last(), QStringLiteral("２０２６/３/８ 日 V"));
    dlg.sstYear_HeaderClick(0);
    EXPECT_EQ(shown(g).last(), QStringLiteral("２０３０/１２/３１ 火 B"));
}

TEST_F(YearListScreen, DeleteAllRemovesEveryYear)
{
    add(2026, 5, 5, 9);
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
    struct PaintCount : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } paints;
    behind.installEventFilter(&paints);
    mk::frmYear dlg(&behind);
    bool paintedAgain = false;
    QTimer::singleShot(0, &dlg, [&] {
        paints.n = 0;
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
        dlg.sstYear_HeaderClick(2);
        EXPECT_EQ(shown(g).first(), QStringLiteral("２０２６/５/５ 火 A"));
        dlg.findChild<QPushButton*>(QStringLiteral("cmdBack"))->click();
    });
    EXPECT_FALSE(dlg.mfnfShowForm(9, -1, {}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "opening and sorting the list wrote the working database";
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 2);
}

} // namespace
