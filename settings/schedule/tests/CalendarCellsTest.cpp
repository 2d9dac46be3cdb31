/*
 * Checks the calendar's arithmetic from dates to cells, rows and scroll positions, the colours of
 * a day, and the registering and deleting of a block of days. The arithmetic and colour tests need
 * no database; YearDays uses the fixture's tblYear. Weekdays count from 1 for Sunday, and a
 * month's layout follows from the weekday of its first day.
 */
#include "schedule/CalendarCells.h"

#include "store/tests/StateFixture.h"

namespace {

using namespace mk::calendar;

TEST(CalendarCells, CellAndRowArithmetic)
{
    // May 2026 begins on a Friday (6).
    EXPECT_EQ(psbGetCellDay(1, 6, 6), 1);
    // The day is (week - 1) * 7 + column - first weekday + 1, here 0 + 1 - 6 + 1 = -4. Results
    // below 1 are cells before the month begins.
    EXPECT_EQ(psbGetCellDay(1, 6, 1), -4);
    EXPECT_EQ(psbGetCellDay(2, 6, 1), 3);
    EXPECT_EQ(psbGetCellDay(6, 6, 1), 31);
    // Each week takes two rows and the day sits in the second: 31 May is in week 6, so row 12.
    EXPECT_EQ(psbGetDayRow(1, 6, 6), 2);
    EXPECT_EQ(psbGetDayRow(3, 6, 1), 4);
    EXPECT_EQ(psbGetDayRow(31, 6, 1), 12);
    EXPECT_EQ(weekdayOf(QDate(2026, 5, 3)), 1);
    EXPECT_EQ(weekdayOf(QDate(2026, 5, 2)), 7);
}

TEST(CalendarCells, PositionsOfTheSixtyMonths)
{
    struct Case {
        QDate date;
        int position;
    };
    // March 2028 is 2 * 12 + 3 = 27. Positions stop at 57 so that four months, 57 to 60, still
    // fit; November 2030 would be 59. Dates outside the five years go to the nearer end.
    const Case cases[] = {
        {QDate(2026, 1, 10), 1},  {QDate(2028, 3, 1), 27}, {QDate(2030, 9, 30), 57},
        {QDate(2030, 11, 5), 57}, {QDate(2025, 12, 31), 1}, {QDate(2031, 1, 1), 57},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startPosition(c.date, 2026), c.position) << c.date.toString().toStdString();
    EXPECT_EQ(monthAt(13, 2026), QDate(2027, 1, 1));
    EXPECT_EQ(monthAt(57, 2026), QDate(2030, 9, 1));
}

TEST(CalendarCells, BlocksHoldOnlyRealDates)
{
    YearBlockData b;
    b.Year = 2026;
    b.Month = 5;
    b.WeekFrom = 1;
    b.WeekTo = 3;
    b.ColFrom = 3;  // Tuesday
    b.ColTo = 5;    // Thursday
    // Three weeks give six days, not nine: Tuesday to Thursday of week 1 compute to -2, -1 and 0
    // and are left out.
    EXPECT_EQ(blockDays(b), (std::vector<int>{5, 6, 7, 12, 13, 14}));
    b.WeekFrom = 1;
    b.WeekTo = 6;
    b.ColFrom = b.ColTo = 7;  // every Saturday
    EXPECT_EQ(blockDays(b), (std::vector<int>{2, 9, 16, 23, 30}));
    b.Month = 2;  // February 2026: 28 days from a Sunday, four full weeks
    // The weeks still run from 1 to 6; weeks 5 and 6 lie past the 28th and add nothing.
    b.ColFrom = 1;
    b.ColTo = 7;
    EXPECT_EQ(blockDays(b).size(), 28u);
}

TEST(CalendarCells, LookOfADay)
{
    struct Case {
        std::uint8_t code;
        int weekday;
        std::int32_t back;
        const char* text;
        std::int32_t number;
    };
    // The low five bits hold the pattern and 0x60 masks the kind of day: 0x20 holiday, 0x40
    // substitute, 0x60 specific day. Colours are BBGGRR, so 0x0000FF is red and 0xFF0000 blue.
    const Case cases[] = {
        {2, 2, 0xFFC0C0, "", 0},                   // weekday pattern
        {0, 4, 0xFFC0C0, "停止", 0},               // stopped weekday
        {0x20 | 8 | 0x80, 3, 0xC0E0FF, "", 0x0000FF},  // holiday
        {0x40 | 0 | 0x80, 4, 0xC0E0FF, "停止", 0x0000FF},  // substitute holiday, stopped
        {0x60 | 9, 7, 0xC0FFC0, "A", 0xFF0000},    // specific day on a Saturday
        {0x60 | 30, 1, 0xC0FFC0, "V", 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const DayLook l = dayLook(c.code, c.weekday);
        EXPECT_EQ(l.patternBack, c.back);
        EXPECT_EQ(l.patternText, QString::fromUtf8(c.text));
        EXPECT_EQ(l.numberColour, c.number);
    }
}

class YearDays : public mk::test::StateFixture {};

TEST_F(YearDays, RegisterAndDeleteABlock)
{
    // 6 May lies inside the block below, so registering has to replace this row, comment included;
    // the total of 6 shows that no second row appears.
    gdbData.exec(QStringLiteral("INSERT INTO tblYear VALUES (2026, 5, 6, 12, '祭り')"));
    YearBlockData b;
    b.Year = 2026;
    b.Month = 5;
    b.WeekFrom = 1;
    b.WeekTo = 3;
    b.ColFrom = 3;
    b.ColTo = 5;
    b.PatternNo = 9;
    EXPECT_TRUE(pfnfSetYearDays(b));
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear WHERE fldPattern = 9 AND fldComment = ''")),
              6);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 6);

    // Cleared so that the check after the empty deletion can tell whether that call raised it.
    gfDataChange = false;
    b.WeekFrom = b.WeekTo = 5;  // no registrations there
    EXPECT_FALSE(pfnfDelYearDays(b));
    EXPECT_FALSE(gfDataChange);
    // Week 1 holds none of these days, so 5, 6 and 7 May go and 12 to 14 remain.
    b.WeekFrom = 1;
    b.WeekTo = 2;
    EXPECT_TRUE(pfnfDelYearDays(b));
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 3);
}

} // namespace
