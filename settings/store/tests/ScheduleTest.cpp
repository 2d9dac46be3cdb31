// Month resolution over the generated Master.dat (its default holiday list)
// and the real calendar. The weekly base runs pattern n on weekday n
// (Sunday 1 … Saturday 7), so an untouched day's code is its weekday number.
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/Schedule.h"
#include "store/testing/ScriptedUiPort.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

struct Day {
    int code;
    const char* name;
};
using Expected = std::map<int, Day>;

class ScheduleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    mk::ScriptedUiPort ui;
    std::vector<std::uint8_t> codes;
    QStringList names;

    void SetUp() override
    {
        gsbResetGlobals();
        gfDebug = true;  // non-fatal reports become visible boxes
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        mk::Clock::setFixed(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("MKENL-PC.dat"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        gdbData.open(path);
        gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));  // a scratch copy
        gdbData.exec(QStringLiteral("UPDATE tblBase SET fldPattern = fldWeek"));
    }
    void TearDown() override
    {
        gsbOpenScheduleData(false);
        gdbData.close();
        mk::Clock::setSystem();
        mk::setTerminator(nullptr);
        gsbResetGlobals();
    }

    void addHoliday(int month, int day, const QString& name, int pattern = 8, int monday = 8)
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, "
                                    "fldMonday) VALUES (?1, ?2, ?3, '', ?4, ?5)"),
                     month, day, name, pattern, monday);
    }
    void addSpecificDay(int year, int month, int day, int pattern, const QString& comment)
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) "
                                    "VALUES (?1, ?2, ?3, ?4, ?5)"),
                     year, month, day, pattern, comment);
    }

    void resolve(int year, int month, bool keepKind = true)
    {
        gsbOpenScheduleData(true);
        gsbGetScheduleData(year, month, codes, names, keepKind);
        gsbOpenScheduleData(false);
    }

    // Every day listed has its code and name; every other day runs its
    // weekday's pattern with no name.
    void expectMonth(int year, int month, const Expected& expected, bool keepKind = true)
    {
        SCOPED_TRACE(testing::Message() << year << "/" << month);
        resolve(year, month, keepKind);
        const int days = QDate(year, month, 1).daysInMonth();
        ASSERT_EQ(codes.size(), size_t(days) + 1);
        ASSERT_EQ(names.size(), days + 1);
        for (int d = 1; d <= days; ++d) {
            const auto it = expected.find(d);
            const int code = it != expected.end() ? it->second.code : QDate(year, month, d).dayOfWeek() % 7 + 1;
            const QString name = it != expected.end() ? QString::fromUtf8(it->second.name) : QString();
            EXPECT_EQ(codes[size_t(d)], code) << "day " << d;
            EXPECT_EQ(names[d], name) << "day " << d;
        }
    }

    std::vector<QString> reports() const
    {
        std::vector<QString> out;
        for (const auto& box : ui.shown)
            out.push_back(box.text.section('\n', 1));
        return out;
    }
};

TEST_F(ScheduleTest, DefaultHolidayList)
{
    expectMonth(2020, 5, {{3, {0xA8, "憲法記念日"}}, {4, {0xA8, "みどりの日"}}, {5, {0xA8, "こどもの日"}},
                          {6, {0xC8, "振替休日"}}});
    expectMonth(2009, 9, {{21, {0xA8, "敬老の日"}}, {22, {0xA8, "国民の休日"}}, {23, {0xA8, "秋分の日"}}});
    expectMonth(2015, 9, {{21, {0xA8, "敬老の日"}}, {22, {0xA8, "国民の休日"}}, {23, {0xA8, "秋分の日"}}});
    expectMonth(2023, 1, {{1, {0xA8, "元日"}}, {2, {0xC8, "振替休日"}}, {9, {0xA8, "成人の日"}}});
    expectMonth(2024, 2, {{11, {0xA8, "建国記念の日"}}, {12, {0xC8, "振替休日"}}, {23, {0xA8, "天皇誕生日"}}});
    expectMonth(2024, 3, {{20, {0xA8, "春分の日"}}});
    expectMonth(2024, 9, {{16, {0xA8, "敬老の日"}}, {22, {0xA8, "秋分の日"}}, {23, {0xC8, "振替休日"}}});
    expectMonth(2024, 6, {});
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ScheduleTest, WithoutKindsOnlyPatternsRemain)
{
    expectMonth(2020, 5, {{3, {0x08, "憲法記念日"}}, {4, {0x08, "みどりの日"}}, {5, {0x08, "こどもの日"}},
                          {6, {0x08, "振替休日"}}},
                false);
}

TEST_F(ScheduleTest, HolidaysWithoutPatternsKeepTheWeekdayWithTheMark)
{
    gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 255, fldMonday = 255"));
    expectMonth(2023, 1, {{1, {0x81, "元日"}}, {2, {0x82, "振替休日"}}, {9, {0x82, "成人の日"}}});
    expectMonth(2015, 9, {{21, {0x82, "敬老の日"}}, {22, {0x83, "国民の休日"}}, {23, {0x84, "秋分の日"}}});
}

TEST_F(ScheduleTest, NationalHolidayRule)
{
    // A Sunday between two holidays stays a Sunday.
    addHoliday(6, 1, QStringLiteral("土曜の祝日"));
    addHoliday(6, 3, QStringLiteral("月曜の祝日"));
    expectMonth(2024, 6, {{1, {0xA8, "土曜の祝日"}}, {3, {0xA8, "月曜の祝日"}}});
    // Without the rule row the day between two holidays is an ordinary day.
    gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldMonth = 0 AND fldDay = 36"));
    expectMonth(2015, 9, {{21, {0xA8, "敬老の日"}}, {23, {0xA8, "秋分の日"}}});
}

TEST_F(ScheduleTest, SpecificDays)
{
    addSpecificDay(2024, 5, 3, 9, QStringLiteral("社内行事"));   // on a holiday
    addSpecificDay(2024, 5, 4, 30, QString());                   // empty comment replaces the name
    addSpecificDay(2024, 5, 14, 10, QStringLiteral("棚卸し"));   // on a weekday
    addSpecificDay(2023, 5, 15, 11, QStringLiteral("去年"));     // before this year
    addSpecificDay(2029, 5, 15, 11, QStringLiteral("五年後"));   // beyond this year + 4
    addSpecificDay(2028, 5, 15, 11, QStringLiteral("四年後"));
    expectMonth(2024, 5, {{3, {0xE9, "社内行事"}}, {4, {0xFE, ""}}, {5, {0xA8, "こどもの日"}},
                          {6, {0xC8, "振替休日"}}, {14, {0x6A, "棚卸し"}}});
    expectMonth(2024, 5, {{3, {0x09, "社内行事"}}, {4, {0x1E, ""}}, {5, {0x08, "こどもの日"}},
                          {6, {0x08, "振替休日"}}, {14, {0x0A, "棚卸し"}}},
                false);
    expectMonth(2023, 5, {{3, {0xA8, "憲法記念日"}}, {4, {0xA8, "みどりの日"}}, {5, {0xA8, "こどもの日"}}});
    expectMonth(2028, 5, {{3, {0xA8, "憲法記念日"}}, {4, {0xA8, "みどりの日"}}, {5, {0xA8, "こどもの日"}},
                          {15, {0x6B, "四年後"}}});
    expectMonth(2029, 5, {{3, {0xA8, "憲法記念日"}}, {4, {0xA8, "みどりの日"}}, {5, {0xA8, "こどもの日"}}});
}

TEST_F(ScheduleTest, FifthWeekdayOnlyWhereItExists)
{
    addHoliday(2, 82, QStringLiteral("第5月曜"));
    addHoliday(4, 82, QStringLiteral("第5月曜"));
    expectMonth(2024, 2, {{11, {0xA8, "建国記念の日"}}, {12, {0xC8, "振替休日"}}, {23, {0xA8, "天皇誕生日"}}});
    expectMonth(2024, 4, {{29, {0xA8, "第5月曜"}}});  // 29 April is also 昭和の日, the later rule wins
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ScheduleTest, CarryOverIntoMondayTheFirst)
{
    // 31 March 2024 is a Sunday, 1 April a Monday.
    addHoliday(3, 31, QStringLiteral("年度末"));
    expectMonth(2024, 3, {{20, {0xA8, "春分の日"}}, {31, {0xA8, "年度末"}}});  // no room for it in March
    expectMonth(2024, 4, {{1, {0xC8, "振替休日"}}, {29, {0xA8, "昭和の日"}}});
    // The 1st is itself a holiday: the substitute moves to the 2nd.
    addHoliday(4, 1, QStringLiteral("年度初め"));
    expectMonth(2024, 4, {{1, {0xA8, "年度初め"}}, {2, {0xC8, "振替休日"}}, {29, {0xA8, "昭和の日"}}});
}

TEST_F(ScheduleTest, SubstituteMovesPastEveryHoliday)
{
    // 5 May 2024 is a Sunday: a later holiday on the 6th pushes the
    // substitute to the 7th.
    addHoliday(5, 6, QStringLiteral("休業日"));
    expectMonth(2024, 5, {{3, {0xA8, "憲法記念日"}}, {4, {0xA8, "みどりの日"}}, {5, {0xA8, "こどもの日"}},
                          {6, {0xA8, "休業日"}}, {7, {0xC8, "振替休日"}}});
}

TEST_F(ScheduleTest, SundaySubstituteNeverOverwritesAHolidayAlreadyPlaced)
{
    // 20 March 2016 (vernal equinox) is a Sunday; the fixed holiday on the
    // 21st is placed first, so the equinox's substitute goes to the 22nd.
    addHoliday(3, 21, QStringLiteral("記念日"));
    expectMonth(2016, 3, {{20, {0xA8, "春分の日"}}, {21, {0xA8, "記念日"}}, {22, {0xC8, "振替休日"}}});
}

TEST_F(ScheduleTest, RowsThatCannotBePlacedAreReportedAndSkipped)
{
    addHoliday(5, 35, QStringLiteral("春分5月"));
    addHoliday(4, 31, QStringLiteral("4月31日"));
    addHoliday(2, 29, QStringLiteral("閏日"));
    addHoliday(6, 40, QStringLiteral("不正"));
    addSpecificDay(2024, 2, 30, 9, QStringLiteral("存在しない日"));

    expectMonth(2024, 5, {{3, {0xA8, "憲法記念日"}}, {4, {0xA8, "みどりの日"}}, {5, {0xA8, "こどもの日"}},
                          {6, {0xC8, "振替休日"}}});
    expectMonth(2024, 4, {{29, {0xA8, "昭和の日"}}});
    expectMonth(2024, 6, {});
    EXPECT_EQ(reports(), (std::vector<QString>{QStringLiteral("春分、秋分の日月エラー（gsbGetScheduleData）"),
                                               QStringLiteral("祝日の日登録エラー（gsbGetScheduleData）"),
                                               QStringLiteral("祝日の日登録エラー（gsbGetScheduleData）")}));
    ui.shown.clear();

    // 29 February: silently absent in a common year, a holiday in a leap
    // year; the impossible specific day is reported and the month resolved.
    expectMonth(2023, 2, {{11, {0xA8, "建国記念の日"}}, {23, {0xA8, "天皇誕生日"}}});
    EXPECT_TRUE(ui.shown.empty());
    expectMonth(2024, 2, {{11, {0xA8, "建国記念の日"}}, {12, {0xC8, "振替休日"}}, {23, {0xA8, "天皇誕生日"}},
                          {29, {0xA8, "閏日"}}});
    EXPECT_EQ(reports(), (std::vector<QString>{QStringLiteral("特定日の日付エラー（gsbGetScheduleData）")}));
}

TEST_F(ScheduleTest, WeekdayWithoutBaseRowStops)
{
    gdbData.exec(QStringLiteral("DELETE FROM tblBase WHERE fldWeek = 4"));
    resolve(2024, 6);
    for (int d = 1; d <= 30; ++d)
        EXPECT_EQ(codes[size_t(d)], QDate(2024, 6, d).dayOfWeek() == 3 ? 0 : QDate(2024, 6, d).dayOfWeek() % 7 + 1)
            << d;
}

TEST_F(ScheduleTest, NeedsOpenRows)
{
    EXPECT_THROW(gsbGetScheduleData(2024, 5, codes, names, true), sql::Error);
    gsbOpenScheduleData(true);
    gsbGetScheduleData(2024, 5, codes, names, true);
    gsbOpenScheduleData(false);
    EXPECT_THROW(gsbGetScheduleData(2024, 5, codes, names, true), sql::Error);

    // Rows left open are not what the next run finds.
    gsbOpenScheduleData(true);
    gsbResetGlobals();
    EXPECT_THROW(gsbGetScheduleData(2024, 5, codes, names, true), sql::Error);
}

TEST_F(ScheduleTest, ResolutionOnlyReads)
{
    const qint64 before = gdbData.scalarInt(QStringLiteral("SELECT total_changes()"));
    resolve(2024, 5);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT total_changes()")), before);
    EXPECT_FALSE(gfDataChange);
}

} // namespace
