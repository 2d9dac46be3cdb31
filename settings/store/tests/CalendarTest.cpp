/*
 * Checks the calendar functions against tables of known days and against Qt's own calendar.
 * Weekdays run from 1 Sunday to 7 Saturday, and a day or week that does not exist is expected as
 * 0, without an error. The equinox functions also report a year outside their range, so their
 * tests run with a scripted port that records the boxes.
 */
#include "store/Calendar.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(Calendar, NthWeekday)
{
    struct Case {
        int year, month, week, weekday, day;
    };
    // January 2024 began on a Monday, so its second Monday is the 8th. The rows at the end each
    // put a single argument just outside its range.
    const Case cases[] = {
        {2024, 1, 2, 2, 8},    // Coming of Age Day 2024: 2nd Monday
        {2023, 1, 2, 2, 9},
        {2009, 9, 3, 2, 21},   // Respect for the Aged Day 2009
        {2024, 9, 1, 1, 1},    // the 1st itself is the first Sunday
        {2024, 9, 5, 2, 30},   // 5th Monday exists
        {2024, 2, 5, 2, 0},    // February 2024 has four Mondays
        {2024, 2, 5, 5, 29},   // and five Thursdays (leap day)
        {2023, 2, 4, 3, 28},
        {1899, 1, 1, 1, 0},    // out of range arguments
        {2100, 1, 1, 1, 0},
        {2024, 0, 1, 1, 0},
        {2024, 13, 1, 1, 0},
        {2024, 1, 0, 1, 0},
        {2024, 1, 6, 1, 0},
        {2024, 1, 1, 0, 0},
        {2024, 1, 1, 8, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month << " n=" << c.week << " w=" << c.weekday);
        EXPECT_EQ(gfniGetNthWeekday(c.year, c.month, c.week, c.weekday), c.day);
    }
}

TEST(Calendar, NthWeekdayAgreesWithTheCalendarForEveryMonth)
{
    // Steps of seven years keep the run short and still meet leap years, 1928 being the first.
    for (int y = 1900; y <= 2099; y += 7) {
        for (int m = 1; m <= 12; ++m) {
            int seen[8] = {};
            for (int d = 1; d <= QDate(y, m, 1).daysInMonth(); ++d) {
                const int w = QDate(y, m, d).dayOfWeek() % 7 + 1;
                // The count after the increment is the week number to ask for: the second Monday
                // met makes seen[2] 2. Index 0 stays unused.
                ASSERT_EQ(gfniGetNthWeekday(y, m, ++seen[w], w), d) << y << "/" << m << "/" << d;
            }
            for (int w = 1; w <= 7; ++w) {
                // Every month has each weekday at least four times, so only the fifth can be
                // missing.
                if (seen[w] < 5) {
                    ASSERT_EQ(gfniGetNthWeekday(y, m, 5, w), 0);
                }
            }
        }
    }
}

TEST(Calendar, WeekNo)
{
    struct Case {
        int day, year, month, week;
    };
    // Weeks are counted in sevens from the 1st, whatever weekday that is: day 7 is still in week
    // 1, 8 starts week 2 and 29 starts week 5.
    const Case cases[] = {
        {1, 2024, 5, 1}, {7, 2024, 5, 1}, {8, 2024, 5, 2}, {28, 2024, 5, 4}, {29, 2024, 5, 5}, {31, 2024, 5, 5},
        {31, 2024, 4, 0},   // no 31 April
        {29, 2023, 2, 0},   // no 29 February 2023
        {29, 2024, 2, 5},
        {0, 2024, 5, 0},
        {31, 0, 0, 5},      // any month, any year
        {32, 0, 0, 0},
        {1, 0, 5, 0},       // year 0 only with month 0
        {1, 1899, 5, 0},
        {1, 2024, 13, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << " " << c.year << "/" << c.month);
        EXPECT_EQ(gfniGetWeekNo(c.day, c.year, c.month), c.week);
    }
}

TEST(Calendar, LastDayAndLeapYear)
{
    struct Case {
        int month, year, last;
    };
    // 1900 and 2000 separate the two century rules: divisible by 100 is no leap year, by 400 is
    // one. Year 0 allows 29 February because some year has it.
    const Case cases[] = {
        {1, 2023, 31}, {2, 2023, 28}, {2, 2024, 29}, {2, 2000, 29}, {2, 1900, 28}, {4, 2023, 30}, {6, 2023, 30},
        {9, 2023, 30}, {11, 2023, 30}, {12, 2023, 31},
        {2, 2100, 31}, {2, 1899, 31}, {4, 2100, 31},   // outside the calendar: 31 for every month
        {2, 0, 29}, {4, 0, 30},                          // year 0: any year
        {0, 2024, 31}, {13, 2024, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "/" << c.month);
        EXPECT_EQ(gfniGetLastDay(c.month, c.year), c.last);
    }
    EXPECT_TRUE(gfnfIsLeapYear(2000));
    EXPECT_TRUE(gfnfIsLeapYear(2024));
    EXPECT_FALSE(gfnfIsLeapYear(1900));
    EXPECT_FALSE(gfnfIsLeapYear(2023));
    EXPECT_FALSE(gfnfIsLeapYear(2100));  // outside 1900-2099
    // 1896 is divisible by 4, so only the lower limit of the range makes this false.
    EXPECT_FALSE(gfnfIsLeapYear(1896));
}

struct EquinoxTest : ::testing::Test {
    // Installs itself as the port when built and withdraws when destroyed, so each test starts
    // with an empty record.
    mk::ScriptedUiPort ui;
    void SetUp() override { gsbResetGlobals(); }
};

TEST_F(EquinoxTest, KnownDays)
{
    // Days as the almanac published them.
    struct Case {
        int year, vernal, autumnal;
    };
    // The first day is in March, the second in September. Both vary over these years, so no
    // constant could pass.
    const Case cases[] = {
        {1979, 21, 24}, {2000, 20, 23}, {2009, 20, 23}, {2012, 20, 22}, {2015, 21, 23},
        {2016, 20, 22}, {2020, 20, 22}, {2023, 21, 23}, {2024, 20, 22}, {2025, 20, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(gfniGetSyunbun(c.year), c.vernal);
        EXPECT_EQ(gfniGetSyubun(c.year), c.autumnal);
    }
    // Years within the range must give no report.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(EquinoxTest, OutsideTheRangeReportsAndGivesZero)
{
    gfDebug = true;
    EXPECT_EQ(gfniGetSyunbun(1899), 0);
    EXPECT_EQ(gfniGetSyubun(2100), 0);
    // Stops the test here if a box is missing, since the next lines index both.
    ASSERT_EQ(ui.shown.size(), 2u);
    // Only the end of the text is compared, which leaves open what precedes it.
    EXPECT_TRUE(ui.shown[0].text.endsWith(QStringLiteral("春分の日エラー")));
    EXPECT_TRUE(ui.shown[1].text.endsWith(QStringLiteral("秋分の日エラー")));
}

} // namespace
