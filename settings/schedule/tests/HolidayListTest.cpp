/*
 * Tests the holiday list in the database: the day codes and their texts, adding, renaming, moving
 * and deleting one holiday, the size limit, the character set of names, and the exchange of the
 * list with the master database. Questions are answered in advance through ui.answers, and the
 * message numbers recorded by ui show which ones were asked. Whole lists are compared as text
 * snapshots from rowsOf, which also shows that a refused or failed call changed nothing.
 */
#include "schedule/HolidayList.h"

#include "store/tests/NewSetFixture.h"
#include "store/Vocabulary.h"

namespace {

using namespace mk::holiday;

class HolidayList : public mk::test::NewSetFixture {
protected:
    // One text per row in date order, so lists from two databases can be compared directly. The
    // holding row, with day 0, sorts first, and the round-trip test depends on that when it drops
    // the first entry.
    static QStringList rowsOf(sql::Database& db)
    {
        QStringList out;
        sql::Statement st = db.prepare(QStringLiteral(
            "SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday FROM tblSyukujitu ORDER BY fldMonth, fldDay"));
        while (st.step())
            out << QStringLiteral("%1/%2 %3 %4 %5").arg(st.columnInt(0)).arg(st.columnInt(1)).arg(st.columnText(2))
                       .arg(st.columnInt(3)).arg(st.columnInt(4));
        return out;
    }
    static QStringList masterRows()
    {
        // Read-only, so looking at the master cannot alter it.
        sql::Database master;
        master.open(gsAppPath + mk::kMasterDbName, sql::Database::Mode::ReadOnly);
        return rowsOf(master);
    }
    static QString name(int m, int d)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldName FROM tblSyukujitu WHERE fldMonth = ?1 AND fldDay = ?2"),
                                  m, d);
    }
};

TEST_F(HolidayList, CodesAndDateTexts)
{
    // The code is 30 + 10 * week + weekday, with Sunday as 1: the fifth Monday is 30 + 50 + 2 =
    // 82.
    EXPECT_EQ(weekdayCode(5, 2), 82);
    EXPECT_EQ(weekdayCode(1, 1), 41);
    EXPECT_EQ(weekdayCode(5, 7), 87);
    EXPECT_EQ(weekOf(82), 5);
    EXPECT_EQ(weekdayOf(82), 2);
    // 48 falls in the gap between the first week's 41 to 47 and the second week's 51 to 57. 35
    // lies below them all and is one of the special codes shown in the next table.
    EXPECT_FALSE(isWeekdayCode(48));
    EXPECT_FALSE(isWeekdayCode(35));

    struct Case {
        int month, code;
        const char* text;
    };
    // Code 52 is the second Monday. Code 35 takes its days from the month, 20 or 21 in March and
    // 22 or 23 in September, and 36 has no date to show.
    const Case cases[] = {
        {1, 1, "　１月 　　　１日"},   {11, 23, "１１月 　　２３日"},  {1, 52, "　１月 第２月曜日"},
        {10, 82, "１０月 第５月曜日"}, {3, 35, "　３月２０,２１日"}, {9, 35, "　９月２２,２３日"},
        {0, 36, "　－月　　 　－日"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfnsGetSyukujituStr(c.month, c.code), QString::fromUtf8(c.text)) << c.month << "/" << c.code;
}

TEST_F(HolidayList, StoringOneHoliday)
{
    // A new date on a free row.
    EXPECT_TRUE(pfnfSetSyukujitu(0, 0, QStringLiteral("記念日"), 6, 1));
    EXPECT_EQ(name(6, 1), QStringLiteral("記念日"));
    EXPECT_TRUE(gfDataChange);

    // A free row naming an existing date asks 4 and renames it.
    ui.answers = {mk::vbNo};
    // Old month and day 0 stand for a free row. Answering No must leave the stored name alone.
    EXPECT_FALSE(pfnfSetSyukujitu(0, 0, QStringLiteral("元旦"), 1, 1));
    EXPECT_EQ(name(1, 1), QStringLiteral("元日"));
    ui.answers = {mk::vbYes};
    EXPECT_TRUE(pfnfSetSyukujitu(0, 0, QStringLiteral("元旦"), 1, 1));
    EXPECT_EQ(name(1, 1), QStringLiteral("元旦"));
    // Two questions in all, so adding the new date at the start asked nothing.
    EXPECT_EQ(ui.numbers(), (std::vector<int>{4, 4}));

    // Moving onto another holiday's date is refused.
    const QStringList before = rowsOf(gdbData);
    EXPECT_FALSE(pfnfSetSyukujitu(6, 1, QStringLiteral("記念日"), 5, 3));
    EXPECT_EQ(ui.numbers().back(), 112);
    EXPECT_EQ(rowsOf(gdbData), before);

    // Moving to a free date after question 3; an n-th weekday drops the substitute.
    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldMonday = 8 WHERE fldMonth = 6"));
    ui.answers = {mk::vbYes};
    EXPECT_TRUE(pfnfSetSyukujitu(6, 1, QStringLiteral("記念日"), 6, weekdayCode(3, 2)));
    EXPECT_EQ(ui.numbers().back(), 3);
    // Code 62, the third Monday, replaces a fixed day here, so the 8 set above becomes 255.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldMonday FROM tblSyukujitu WHERE fldMonth = 6")), 255);

    // Deleting asks 2; a missing row is no error.
    ui.answers = {mk::vbYes};
    EXPECT_TRUE(pfnfDelSyukujitu(6, weekdayCode(3, 2)));
    EXPECT_FALSE(pfnfDelSyukujitu(6, weekdayCode(3, 2)));
    EXPECT_FALSE(pfnfDelSyukujitu(0, 0));
    // The row with day 0 survives the attempt to delete 0/0, which returned false.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldDay = 0")), 1);
}

TEST_F(HolidayList, ANewHolidayNeedsRoomInTheList)
{
    // The loop fills December from day 1 until the list is full. Day 28 must stay beyond the days
    // it uses, or the last call would name an existing date and ask about a rename instead of
    // being refused.
    const int have = static_cast<int>(readHolidays().size());
    for (int i = have; i < kListRows; ++i)
        ASSERT_TRUE(pfnfSetSyukujitu(0, 0, QStringLiteral("追加"), 12, i - have + 1));
    EXPECT_FALSE(pfnfSetSyukujitu(0, 0, QStringLiteral("追加"), 12, 28));
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(readHolidays().size(), static_cast<size_t>(kListRows));
}

TEST_F(HolidayList, NamesKeepToShiftJis)
{
    // The circled digit is a vendor extension beyond plain JIS X 0208 and must still pass.
    EXPECT_TRUE(fitsShiftJis(QStringLiteral("振替休日①～")));
    EXPECT_FALSE(fitsShiftJis(QStringLiteral("休日😀")));
    // The real question mark stays, so dropping cannot be done by converting to "?" and stripping
    // those.
    EXPECT_EQ(dropNonShiftJis(QStringLiteral("한休?日😀")), QStringLiteral("休?日"));
}

TEST_F(HolidayList, DefaultsRoundTrip)
{
    // One row is added and one deleted, so saving has to remove rows from the master as well as
    // insert them.
    ASSERT_TRUE(pfnfSetSyukujitu(0, 0, QStringLiteral("創立記念日"), 6, 15));
    ui.answers = {mk::vbYes};
    ASSERT_TRUE(pfnfDelSyukujitu(1, 1));
    const QString masterHolding = masterRows().first();
    ASSERT_TRUE(saveDefaults());
    QStringList working = rowsOf(gdbData);
    QStringList master = masterRows();
    working.removeFirst();  // the holding rows stay their own
    EXPECT_EQ(master.takeFirst(), masterHolding);
    EXPECT_EQ(master, working);
    EXPECT_TRUE(gdbData.isOpen());

    gfDataChange = false;
    // Everything but the holding row goes, so whatever comes back was read from the master.
    gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0"));
    ASSERT_TRUE(readDefaults());
    EXPECT_TRUE(gfDataChange);
    QStringList back = rowsOf(gdbData);
    back.removeFirst();
    EXPECT_EQ(back, working);
}

TEST_F(HolidayList, AFailedExchangeChangesNeitherList)
{
    {
        // The inner block ends this connection's life before the exchange needs the master file.
        sql::Database master;
        master.open(gsAppPath + mk::kMasterDbName);
        master.exec(QStringLiteral("DROP TABLE tblSyukujitu"));
    }
    const QStringList before = rowsOf(gdbData);
    EXPECT_FALSE(readDefaults());
    EXPECT_FALSE(saveDefaults());
    // One message for each of the two failed calls.
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(rowsOf(gdbData), before);
    EXPECT_FALSE(gfDataChange);
    // The working database is still open and usable, with nothing attached.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_database_list")), 1);

    QFile::remove(gsAppPath + mk::kMasterDbName);
    // SQLite creates a missing file when it opens one by default, so the next check makes sure a
    // failed read leaves no empty master behind.
    EXPECT_FALSE(readDefaults());
    EXPECT_FALSE(QFile::exists(gsAppPath + mk::kMasterDbName));
    EXPECT_EQ(rowsOf(gdbData), before);
}

} // namespace
