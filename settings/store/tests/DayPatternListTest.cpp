/*
 * Checks how day patterns and their steps are read from the database and which cell colour a list
 * row gets. The fixture gives each test a new database file with just the two tables the readers
 * need; the test inserts literal rows and compares what comes back. The colour function needs no
 * database, so its cases build their rows directly.
 */
#include "store/DayPatternList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DayPatternListTest : ::testing::Test {
    // Declared before db and so destroyed after it: the directory is removed once the Database
    // object is gone.
    QTemporaryDir dir;
    sql::Database db;
    void SetUp() override
    {
        db.open(dir.filePath("w.dat"), sql::Database::Mode::Create);
        db.exec(QStringLiteral(
            "CREATE TABLE tblDayPattern (fldNo INTEGER, fldName TEXT, fldComment TEXT, fldStep INTEGER, fldError INTEGER);"
            "CREATE TABLE tblDayStep (fldPatternNo INTEGER, fldHour INTEGER, fldMinute INTEGER, fldStepMode INTEGER);"));
    }
};

TEST_F(DayPatternListTest, StepsComeInTimeOrderOfTheirPattern)
{
    db.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (3, 18, 0, 0), (3, 8, 30, 17), (4, 9, 0, 1), (3, 24, 0, 0)"));
    const auto steps = mk::readDaySteps(db, 3);
    ASSERT_EQ(steps.size(), 3u);
    // Hour and minute become one minute of the day, so 18:00, inserted first, sorts after 8:30,
    // and 24:00 is 1440.
    EXPECT_EQ(steps[0].minute, 8 * 60 + 30);
    EXPECT_EQ(steps[0].stepMode, 17);
    EXPECT_EQ(steps[1].minute, 18 * 60);
    EXPECT_EQ(steps[2].minute, 1440);
    EXPECT_TRUE(mk::readDaySteps(db, 5).empty());
}

TEST_F(DayPatternListTest, ListHoldsPatternZeroAndSpecificDaysWithStateColours)
{
    db.exec(QStringLiteral("INSERT INTO tblDayPattern VALUES "
                           "(0, '停止', 'x', 0, 0), (1, '日曜', '', 1, 0), (8, '祝日', '', 1, 0),"
                           "(9, 'A', '会議', 1, 0), (10, 'B', '', 1, 1), (11, 'C', '', 0, 0), (12, 'D', '', 0, 1)"));
    const auto rows = mk::readPatternList(db);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].no, 0);
    EXPECT_EQ(rows[0].comment, QString());  // pattern 0 shows no texts
    EXPECT_EQ(rows[1].comment, QStringLiteral("会議"));
    EXPECT_EQ(rows[1].name, QStringLiteral("A"));

    struct Case {
        int no;
        bool steps, error;
        std::int32_t colour;
    };
    // An error outranks missing steps, as the case with number 30 shows, and missing steps outrank
    // the colour chosen by number.
    const Case cases[] = {
        {1, true, false, 0xFFC0C0}, {8, true, false, 0xC0E0FF},  {9, true, false, 0xC0FFC0},
        {9, true, true, 0xC0C0FF},  {9, false, false, 0xE2E2E2}, {30, false, true, 0xC0C0FF},
    };
    for (const Case& c : cases) {
        mk::PatternListRow r;
        r.no = c.no;
        r.hasSteps = c.steps;
        r.error = c.error;
        EXPECT_EQ(mk::patternCellColour(r), c.colour) << c.no << c.steps << c.error;
    }
}

} // namespace
