// The generated Master.dat holds every fixed row the program relies on.
#include "store/Sqlite.h"

#include <gtest/gtest.h>

namespace {

// Every test gets its own connection, opened read-only, so a test cannot alter the generated
// Master.dat that the other suites copy.
struct MasterDataTest : ::testing::Test {
    sql::Database db;
    void SetUp() override { db.open(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), sql::Database::Mode::ReadOnly); }
    // Joins the first column of all rows in the order the query gives them, so each caller needs
    // an ORDER BY. Comparing one string catches a gap, a duplicate and a surplus key alike.
    QString keys(const QString& query)
    {
        auto st = db.prepare(query);
        QStringList out;
        while (st.step())
            out << st.columnText(0);
        return out.join(',');
    }
    // Both ends are included. With skipMultipleOf left at 0 the first half of the condition is
    // already true, so the remainder by zero is never computed.
    static QString range(int from, int to, int skipMultipleOf = 0)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            if (!skipMultipleOf || i % skipMultipleOf)
                out << QString::number(i);
        return out.join(',');
    }
};

TEST_F(MasterDataTest, FixedRowsHaveEveryKey)
{
    EXPECT_EQ(keys("SELECT fldCh FROM tblMessage ORDER BY fldCh"), range(1, 96));
    // range(111, 199, 10) yields 111 to 119, 121 to 129 and so on up to 199, leaving out 120, 130
    // ... 190. 110 is no key either, as the run before it ends at 109.
    EXPECT_EQ(keys("SELECT fldGroupNo FROM tblGroup ORDER BY fldGroupNo"),
              range(1, 5) + ",50,100," + range(101, 109) + ',' + range(111, 199, 10));
    EXPECT_EQ(keys("SELECT fldTelNo FROM tblTelephone ORDER BY fldTelNo"),
              "0," + range(1, 50) + ',' + range(101, 105) + ",201,202");
    EXPECT_EQ(keys("SELECT fldNo FROM tblDayPattern ORDER BY fldNo"), range(0, 30));
    EXPECT_EQ(keys("SELECT fldWeek FROM tblBase ORDER BY fldWeek"), range(1, 7));
    EXPECT_EQ(keys("SELECT fldNo FROM tblCard ORDER BY fldNo"),
              range(1, 29) + ',' + range(51, 58) + ',' + range(101, 196));
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 0);
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYearShow")), 0);
}

TEST_F(MasterDataTest, DestinationsStartEmptyAndRowZeroDisconnects)
{
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldTelType FROM tblTelephone WHERE fldTelNo = 0")), 21);
    // The conditions are joined by OR, so a row counts as soon as one of its four columns differs
    // from the empty state. Row 0 is left out because it carries type 21.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblTelephone WHERE fldTelNo > 0 AND "
                                          "(fldTelephone <> '' OR fldComment <> '' OR fldTelType <> 255 "
                                          "OR fldTalkGain <> 0)")),
              0);
}

TEST_F(MasterDataTest, MessageCategoriesByChannelRange)
{
    struct Range { int from, to, type; };
    // The count must equal the width of the range, so each channel in it has to exist and carry
    // the type: 31 to 60 needs 30 rows of type 6.
    for (const Range r : {Range{1, 9, 1}, {10, 10, 2}, {11, 15, 3}, {20, 20, 4}, {21, 29, 5}, {31, 60, 6},
                          {61, 69, 7}, {71, 79, 8}, {81, 89, 9}, {93, 94, 10}, {95, 96, 11}, {16, 19, 0}}) {
        SCOPED_TRACE(r.from);
        EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE fldCh BETWEEN ?1 AND ?2 "
                                              "AND fldType = ?3"),
                               r.from, r.to, r.type),
                  r.to - r.from + 1);
    }
}

TEST_F(MasterDataTest, HolidaysUseKnownRuleCodes)
{
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT fldComment FROM tblSyukujitu WHERE fldMonth = 0 AND fldDay = 0")),
              QStringLiteral("登録値保持用"));
    // ScheduleTest deletes this row and then finds the day between two holidays to be an ordinary
    // day.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldMonth = 0 AND fldDay = 36")), 1);
    // Leaves out the row with day 0 but still counts the one with day 36, so the limits below
    // include that rule row.
    const int holidays = int(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldDay <> 0")));
    EXPECT_GE(holidays, 16);
    EXPECT_LE(holidays, 25);
    // Every rule is a valid code for its month.
    EXPECT_EQ(db.scalarInt(QStringLiteral(
                  "SELECT COUNT(*) FROM tblSyukujitu WHERE NOT ("
                  " (fldMonth = 0 AND fldDay IN (0, 36))"
                  " OR (fldMonth BETWEEN 1 AND 12 AND fldDay BETWEEN 1 AND 31)"
                  " OR (fldMonth IN (3, 9) AND fldDay = 35)"
                  " OR (fldMonth BETWEEN 1 AND 12 AND fldDay / 10 BETWEEN 4 AND 8 AND fldDay % 10 BETWEEN 1 AND 7))")),
              0);
    // In codes from 41 to 87 the tens digit minus 3 is the week and the units digit the weekday,
    // with Sunday as 1. 52 is therefore the second Monday, which ScheduleTest finds on 9 January
    // 2023.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT fldDay FROM tblSyukujitu WHERE fldName = '成人の日'")), 52);
}

TEST_F(MasterDataTest, OptionsCarryNameVersionAndDefaults)
{
    auto option = [&](const char* item) {
        return db.scalarText(QStringLiteral("SELECT fldOptionValue FROM tblOption WHERE fldOptionItem = ?1"),
                             QString::fromUtf8(item));
    };
    EXPECT_EQ(option("ソフト名"), QStringLiteral("MK-586ENLﾃﾞｰﾀ入力ｿﾌﾄ"));
    EXPECT_EQ(option("バージョン"), QStringLiteral("099"));
    EXPECT_EQ(option("印刷の左余白"), QStringLiteral("25"));
    EXPECT_EQ(option("デバッグ起動スイッチ"), QStringLiteral("/ovbjnwa-iedxs"));
    EXPECT_EQ(option("デバッグ入力コード"), QStringLiteral("TBJLWFP-Qniuy"));
    // Pins the number of columns, so a column added to or dropped from tblSetting has to be
    // followed here.
    EXPECT_EQ(db.columns(QStringLiteral("tblSetting")).size(), 25);
}

} // namespace
