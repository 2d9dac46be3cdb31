/*
 * Checks the texts and colours shown for stored codes, values, dates and numbers, mostly from
 * tables of input and expected output. For settings the path is also followed backwards:
 * gfnvGetShowValue makes the text and gfnlGetSetValue must recover the value from it. gfDebug
 * changes some of these texts, so it has to be set before the conversion, and the fixture resets
 * the globals before each of its tests. The last test applies the same round trip to settings read
 * from Master.dat.
 */
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/Sqlite.h"
#include "store/Vocabulary.h"

#include <gtest/gtest.h>

namespace {

struct VocabularyTest : ::testing::Test {
    // Reports raised inside the tested functions arrive here without ui being passed to them;
    // HolidayRules counts them.
    mk::ScriptedUiPort ui;
    // Some tests leave gfDebug set to true, which would change the setting texts of whichever test
    // runs next.
    void SetUp() override { gsbResetGlobals(); }
};

SetData setting(const QString& tpl, std::int32_t value, const QString& choice0 = QStringLiteral("なし"))
{
    // The position in Select is the value it stands for, 0 to 4. Entry 0 also serves templates
    // that begin with "0,", where it replaces the number zero.
    SetData d;
    d.ShowStr = tpl;
    d.Value = value;
    d.Select = {choice0, QStringLiteral("あり"), QStringLiteral("内線"), QStringLiteral("外線"), QStringLiteral("両方")};
    return d;
}

TEST_F(VocabularyTest, SettingDisplayAndValue)
{
    struct Case {
        bool debug;
        const char* tpl;
        std::int32_t value;
        const char* shown;
        std::int32_t readBack;  // gfnlGetSetValue of the shown text
    };
    const Case cases[] = {
        {false, "", 0, "なし", 0},
        {false, "", 3, "外線", 3},
        {false, "", 7, "7", 0},          // beyond the five choices
        {false, "", -1, "-1", 0},
        {false, "[*]回", 3, "３回", 3},
        {false, "[*]", -5, "－５", -5},
        {false, "[*]回 [*]秒", 2, "２回　２秒", 2},
        {false, "[*/10]秒", 25, "２秒", 20},  // integer division
        {false, "[*/100]ms", 300, "３ms", 300},
        {false, "0,[*]回", 0, "なし", 0},
        {false, "0,[*]回", 5, "５回", 5},
        {false, "0,[*/10]秒", 0, "なし", 0},
        {false, "0,[*/10]秒", 40, "４秒", 40},
        {false, "秒", 7, "7 秒", 0},        // a template without a place for the value
        {false, "0,秒", 7, "7 0,秒", 0},
        {false, "[*/0]秒", 25, "２５秒", 25},  // no divisor: shown unscaled
        {true, "[*]回", 3, "３回", 3},       // the same in debug mode
        {true, "秒", 7, "７ｍｓ", 0},
        {true, "[*/10]秒", 25, "２５ｍｓ", 25},
        {true, "0,[*/10]秒", 0, "なし", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tpl << " = " << c.value << (c.debug ? " (debug)" : ""));
        gfDebug = c.debug;
        SetData d = setting(QString::fromUtf8(c.tpl), c.value);
        const QString shown = gfnvGetShowValue(d);
        EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        EXPECT_EQ(gfnlGetSetValue(d, shown), c.readBack);
    }
}

TEST_F(VocabularyTest, SettingRoundTripsPerTemplateKind)
{
    // display → value → display gives the same text for every value a
    // template can show.
    const char* templates[] = {"", "[*]回", "0,[*]回", "[*/10]秒", "0,[*/100]秒", "[*]"};
    // Values a template can show exactly (multiples of every divisor used).
    const std::int32_t values[] = {0, 1, 2, 3, 4, 100, 300, 2500, 65500};
    for (const bool debug : {false, true}) {
        gfDebug = debug;
        for (const char* tpl : templates) {
            for (const std::int32_t v : values) {
                SetData d = setting(QString::fromUtf8(tpl), v);
                const bool scaled = QString::fromUtf8(tpl).contains(QStringLiteral("[*/"));
                // Values that cannot survive are left out: above 4 there is no choice text, and 3
                // divided by 100 leaves 0. Multiples of 100 suit both divisors, 10 and 100.
                if ((QString::fromUtf8(tpl).isEmpty() && v > 4) || (scaled && v % 100 != 0))
                    continue;
                const QString shown = gfnvGetShowValue(d);
                // The value read back replaces the original, so the second display depends on it
                // alone.
                d.Value = gfnlGetSetValue(d, shown);
                EXPECT_EQ(gfnvGetShowValue(d), shown) << tpl << " " << v << (debug ? " debug" : "");
            }
        }
    }
}

TEST_F(VocabularyTest, SettingValueFromTypedText)
{
    SetData d = setting(QStringLiteral("[*]回"), 0);
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("１２回")), 12);
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("2.5")), 2);  // half to even
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("3.5")), 4);
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("回")), 0);
    // Too large for 32 bits, so the result stops at the highest value instead of wrapping.
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("99999999999")), 2147483647);
    // Without a template the text is looked up among the choices: 両方 is entry 4. An unknown text
    // gives 0, the same as the first choice, so a caller cannot tell the two apart.
    d.ShowStr.clear();
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("両方")), 4);
    EXPECT_EQ(gfnlGetSetValue(d, QStringLiteral("不明")), 0);
}

TEST_F(VocabularyTest, StepModes)
{
    struct Case {
        int code;
        const char* shortName;
        const char* longName;
        std::int32_t colour;
    };
    // The rows take the ends of each run. Codes 1 to 9 are d1 to d9 on channel 80 + code, 17 to 21
    // are A1 to A5, and 49 to 53 are c1 to c5; 33 and 34 look alike. Code 10, just past d9, falls
    // back to its decimal number in white, whereas 255 is blank.
    const Case cases[] = {
        {0, "- ", "-  停止", 0xFFFFFF},
        {1, "d1", "d1 応答専用 81ch", 0xFFFFC0},
        {9, "d9", "d9 応答専用 89ch", 0xFFFFC0},
        {17, "A1", "A1 選択転送１", 0xC0FFC0},
        {21, "A5", "A5 選択転送５", 0xC0FFC0},
        {33, "b ", "b  ツリー転送", 0xC0FFFF},
        {34, "b ", "b  ツリー転送", 0xC0FFFF},
        {49, "c1", "c1 転送専用１", 0xFFC0FF},
        {53, "c5", "c5 転送専用５", 0xFFC0FF},
        {255, "", " ", 0xFFFFFF},
        {99, "99", "99 不明", 0xFFFFFF},
        {10, "10", "10 不明", 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(gfnsGetStepModeName(c.code, false), QString::fromUtf8(c.shortName));
        EXPECT_EQ(gfnsGetStepModeName(c.code, true), QString::fromUtf8(c.longName));
        EXPECT_EQ(gfnlGetStepModeColor(c.code), c.colour);
    }
    // Indexed by mode. Modes 1 to 4 use the colours of the A, b, c and d steps above; 0, 5 and -1
    // are white.
    const std::int32_t ansColours[] = {0xFFFFFF, 0xC0FFC0, 0xC0FFFF, 0xFFC0FF, 0xFFFFC0, 0xFFFFFF};
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(gfnlGetAnsModeColor(mode), ansColours[mode]) << mode;
    EXPECT_EQ(gfnlGetAnsModeColor(-1), 0xFFFFFF);
    constexpr mk::Rgb pink = mk::rgbOf(0xFFC0FF);
    EXPECT_EQ(pink.red, 0xFF);
    EXPECT_EQ(pink.green, 0xC0);
    EXPECT_EQ(pink.blue, 0xFF);
}

TEST_F(VocabularyTest, DayPatterns)
{
    struct Case {
        int code;
        const char* mode0;
        const char* mode1;
        const char* mode2;
        const char* name;
        std::int32_t colour;
    };
    // In these rows the low five bits choose the name: 0 is stopped, 1 to 7 are weekdays, 8 the
    // holiday, and 9 onwards letters, so 0x69 leaves 9 for Ａ and 0xFE leaves 30 for Ｖ. The bits
    // 0x60 choose the colour, which a stopped pattern keeps: none set, one set and both set give
    // three colours. 0x1F is the new pattern and is white.
    const Case cases[] = {
        {0x00, "停止", "停止", "停止", "停止", 0xFFC0C0},
        {0x20, "停止", "停止", "停止", "停止", 0xC0E0FF},
        {0xC0, "停止", "停止", "停止", "停止", 0xC0E0FF},
        {0x60, "停止", "停止", "停止", "停止", 0xC0FFC0},
        {0x01, "日曜日", "", "", "日曜日スケジュール", 0xFFC0C0},
        {0x87, "土曜日", "", "", "土曜日スケジュール", 0xFFC0C0},
        {0xA8, "祝日", "", "祝日", "祝日スケジュール", 0xC0E0FF},
        {0x69, "Ａ", "A", "Ａ", "特定日スケジュール Ａ", 0xC0FFC0},
        {0xFE, "Ｖ", "V", "Ｖ", "特定日スケジュール Ｖ", 0xC0FFC0},
        {0x1F, "", "", "", "新しい特定日スケジュール", 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Mode 0 names every kind of day, mode 1 drops weekdays and the holiday and uses
        // half-width letters, and mode 2 drops only the weekdays.
        EXPECT_EQ(gfnsGetPatternShort(c.code, 0), QString::fromUtf8(c.mode0));
        EXPECT_EQ(gfnsGetPatternShort(c.code, 1), QString::fromUtf8(c.mode1));
        EXPECT_EQ(gfnsGetPatternShort(c.code, 2), QString::fromUtf8(c.mode2));
        EXPECT_EQ(gfnsGetPatternName(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(gfnlGetPatternColor(c.code), c.colour);
    }
}

TEST_F(VocabularyTest, NamesByCode)
{
    // Codes outside the list give a dash here, while unknown telephone kinds below give empty
    // text.
    const std::pair<int, const char*> lines[] = {
        {0, "内線"}, {1, "外線(ｺｰﾙﾘﾚｰ)"}, {2, "外線(ﾂｲﾝﾗｲﾝ)"}, {3, "外線(ｻｰﾋﾞｽなし)"}, {10, "未接続"},
        {11, "外線"}, {12, "ＶｏＩＰ"}, {13, "ＰＢＸ"}, {4, "－"}, {-1, "－"},
    };
    for (const auto& [code, text] : lines)
        EXPECT_EQ(gfnsGetLineName(code), QString::fromUtf8(text)) << code;

    const std::pair<int, const char*> kinds[] = {
        {0, "内線２"}, {1, "内線"}, {2, "ｺｰﾙﾘﾚｰ"}, {3, "ﾂｲﾝﾗｲﾝ"}, {4, "転送回線"}, {21, "切断"}, {5, ""}, {255, ""},
    };
    for (const auto& [code, text] : kinds)
        EXPECT_EQ(gfnsGetTelTypeName(code), QString::fromUtf8(text)) << code;

    struct Msg {
        int ch, kind;
        const char* text;
    };
    // The channel alone does not decide: channel 0 is OFF for kinds -1 and 0 but a dash for kind
    // 1. 97, one past the highest channel named here, gives empty text.
    const Msg messages[] = {
        {0, -1, "OFF"}, {0, 0, "OFF"}, {0, 1, "－"}, {97, 0, ""}, {61, 7, "61ch"}, {1, 0, "1ch"}, {96, 11, "96ch"},
        {94, 10, "ﾒｯｾｰｼﾞ 94ch"}, {11, 3, "ﾒｯｾｰｼﾞ 11ch"}, {5, 12, "ﾒｯｾｰｼﾞ 5ch"}, {5, -1, "ﾒｯｾｰｼﾞ 5ch"},
    };
    for (const auto& m : messages)
        EXPECT_EQ(gfnsGetMessageName(m.ch, m.kind), QString::fromUtf8(m.text)) << m.ch << "/" << m.kind;

    EXPECT_EQ(gfnsGetSelectName(QStringLiteral("1")), QStringLiteral("ﾀﾞｲﾔﾙ1"));
    // Texts other than a dial digit come back untouched, outer blanks included.
    EXPECT_EQ(gfnsGetSelectName(QStringLiteral("時間切れ")), QStringLiteral("時間切れ"));
    EXPECT_EQ(gfnsGetSelectName(QStringLiteral(" 誤選択 ")), QStringLiteral(" 誤選択 "));
    EXPECT_EQ(gfnsGetMark(true), QStringLiteral("○"));
    EXPECT_EQ(gfnsGetMark(false), QString());
}

TEST_F(VocabularyTest, TimesAndDurations)
{
    EXPECT_EQ(gfnsFormatTime(9, 5), QStringLiteral(" 9:05"));
    EXPECT_EQ(gfnsFormatTime(23, 59), QStringLiteral("23:59"));
    EXPECT_EQ(gfnsFormatTime(0, 0), QStringLiteral(" 0:00"));

    struct Case {
        std::int32_t ms;
        const char* plain;
        const char* detail;
    };
    // The plain form rounds to whole seconds before splitting, the detailed form keeps the
    // milliseconds: 59999 is 1:00 in one and 0:59.999 in the other. Minutes run on past 59, so
    // 3665000 is 61:05. A negative time gives dashes, padded in the detailed form to the same nine
    // characters as a short time.
    const Case cases[] = {
        {-1, "--:--", "--:--    "},
        {0, " 0:00", " 0:00.000"},
        {65123, " 1:05", " 1:05.123"},
        {59999, " 1:00", " 0:59.999"},   // rounds to the second, carries the minute
        {1500, " 0:02", " 0:01.500"},
        {1499, " 0:01", " 0:01.499"},
        {3599500, "60:00", "59:59.500"},  // the minute is not carried into the hour
        {3600000, "60:00", "60:00.000"},
        {3665000, "61:05", "61:05.000"},
        {7199999, "120:00", "119:59.999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(gfnsFormatMsec(c.ms, false), QString::fromUtf8(c.plain));
        EXPECT_EQ(gfnsFormatMsec(c.ms, true), QString::fromUtf8(c.detail));
    }
}

TEST_F(VocabularyTest, Dates)
{
    // Slashes and hyphens both separate a date. One-digit months and days are padded with a
    // full-width blank, and a day that does not exist, such as 29 February 2023, gives empty text.
    EXPECT_EQ(gfnsFormatDate(QStringLiteral("2024/5/1")), QStringLiteral("２０２４年 　５月 　１日（水）"));
    EXPECT_EQ(gfnsFormatDate(QStringLiteral("2023-12-24")), QStringLiteral("２０２３年 １２月 ２４日（日）"));
    EXPECT_EQ(gfnsFormatDate(QString()), QString());
    EXPECT_EQ(gfnsFormatDate(QStringLiteral("2023/2/29")), QString());

    struct Case {
        int kind;
        const char* date;
        const char* text;
    };
    // Kind 1 counts the weekday within the month: day 15 gives (15 - 1) / 7 + 1 = 3, the third
    // Wednesday, and day 29 the fifth. An unknown kind or unreadable date gives empty text.
    const Case cases[] = {
        {0, "2024/5/1", "２０２４年０５月０１日"},
        {1, "2024/5/15", "毎月第３水曜日"},
        {1, "2024/5/29", "毎月第５水曜日"},
        {2, "2024/5/15", "毎月１５日"},
        {3, "2024/5/15", "毎年５月１５日"},
        {4, "2024/5/15", ""},
        {0, "no date", ""},
        {0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.date);
        EXPECT_EQ(gfnsGetYearDayStr(c.kind, QString::fromUtf8(c.date)), QString::fromUtf8(c.text));
    }
}

TEST_F(VocabularyTest, HolidayRules)
{
    gfDebug = true;
    struct Case {
        int month, day;
        const char* text;  // "" with a report
    };
    // Days from 43 to 87 pack a week and a weekday: the tens digit less 3 is the week, the units
    // digit runs from 1 for Sunday to 7 for Saturday. 52 is thus the second Monday. 40 and 48 fail
    // on the units digit, 91 on the tens. 35 is valid for months 3 and 9 but not for 5.
    const Case cases[] = {
        {5, 3, "　５月 　　　３日"},
        {12, 23, "１２月 　　２３日"},
        {3, 35, "　３月２０,２１日"},
        {9, 35, "　９月２２,２３日"},
        {0, 36, "　－月　　 　－日"},
        {5, 43, "　５月 第１火曜日"},
        {1, 52, "　１月 第２月曜日"},
        {9, 62, "　９月 第３月曜日"},
        {10, 87, "１０月 第５土曜日"},
        {5, 35, ""},
        {1, 0, ""},
        {1, 40, ""},
        {1, 48, ""},
        {1, 88, ""},
        {1, 91, ""},
        {1, 32, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day);
        // Emptied for each row, since a refused rule must raise exactly one report and a valid one
        // none.
        ui.shown.clear();
        const QString text = gfnsGetSyukujituStr(c.month, c.day);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        if (text.isEmpty()) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_TRUE(ui.shown[0].text.endsWith(
                QStringLiteral("祝日登録の表示用文字変換時エラー（gfnsGetSyukujituStr）")));
        } else {
            EXPECT_TRUE(ui.shown.empty());
        }
    }
}

TEST_F(VocabularyTest, Numbers)
{
    // Zero becomes a dash without padding. A number wider than the field loses its leading digits,
    // so 1234 in three places shows 234.
    EXPECT_EQ(gfnsFormatNo(0, 3), QStringLiteral("－"));
    EXPECT_EQ(gfnsFormatNo(5, 3), QStringLiteral("  5"));
    EXPECT_EQ(gfnsFormatNo(1234, 3), QStringLiteral("234"));
    EXPECT_EQ(gfnsFormatNo(-5, 3), QStringLiteral(" -5"));

    // The first number in the text wins, and a hyphen after it ends it: "A1-3" gives 1. Fractions
    // are rounded, 1.5 and 2.5 both to 2.
    const std::pair<const char*, int> numbers[] = {
        {"第１２", 12}, {"ch 61", 61}, {"abc", 0}, {"", 0}, {"A1-3", 1}, {"１．５", 2}, {"2.5秒", 2}, {"７ｍｓ", 7},
    };
    for (const auto& [text, n] : numbers)
        EXPECT_EQ(gfniGetNumber(QString::fromUtf8(text)), n) << text;
}

TEST_F(VocabularyTest, PackedTelephoneDigits)
{
    // Each byte gives two characters, high half first. The digit zero is stored as A, while a 0
    // half is a blank, as are D and F; B, C and E stand for *, # and P.
    EXPECT_EQ(gfnsBcdToTel(QByteArray::fromHex("31ABCE")), QStringLiteral("310*#P"));
    EXPECT_EQ(gfnsBcdToTel(QByteArray::fromHex("00DF")), QStringLiteral("    "));
    EXPECT_EQ(gfnsBcdToTel(QByteArray::fromHex("A9FF")), QStringLiteral("09  "));
    EXPECT_EQ(gfnsBcdToTel(QByteArray()), QString());
}

} // namespace

namespace {

TelData tel(int kind, const QString& number, const QString& name = {}, int gain = 0)
{
    TelData t;
    t.TelType = std::uint8_t(kind);
    t.Telephone = number;
    t.Comment = name;
    t.TalkGain = std::uint8_t(gain);
    return t;
}

TEST(VocabularyTel, NumberListText)
{
    struct Case {
        int kind;
        const char* number;
        const char* shown;
    };
    // Numbers are trimmed, then set to the right in 21 places; kinds 2 to 4 get a hyphen before
    // the last four digits when there are more than four. Kind 0 holds two numbers, cut after ten
    // characters and joined by an arrow, again 21 in all.
    const Case cases[] = {
        {1, "201", "                  201"},
        {1, "123456789012345678901", "123456789012345678901"},  // fills the width
        {1, "   ", ""},
        {2, "0312345678", "          031234-5678"},
        {3, "1234", "                 1234"},                   // no hyphen at 4 digits
        {4, "12345", "               1-2345"},
        {4, " 12345 ", "               1-2345"},
        {0, "201       301", "201       →301       "},
        {0, "201", "201       →          "},
        {0, "20123456789012345678", "2012345678→9012345678"},
        {5, "201", ""},
        {255, "201", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.number);
        EXPECT_EQ(gfnsGetTelShow(tel(c.kind, QString::fromUtf8(c.number))), QString::fromUtf8(c.shown));
    }
}

TEST(VocabularyTel, NameListTextAndSplit)
{
    EXPECT_EQ(gfnsGetTelStr(tel(1, "1", QStringLiteral(" 総務課 "))), QStringLiteral("総務課"));
    EXPECT_EQ(gfnsGetTelStr(tel(4, "1", QStringLiteral("本社"))), QStringLiteral("本社"));
    EXPECT_EQ(gfnsGetTelStr(tel(21, "1", QStringLiteral("本社"))), QString());
    // Kind 0: two names of 10 bytes; a double-byte character is never split.
    EXPECT_EQ(gfnsGetTelStr(tel(0, "1", QStringLiteral("総務課    営業部"))),
              QStringLiteral("総務課    →営業部    "));
    // Half-width kana count one byte and kanji two: ｿｳﾑ総務課 makes 9, and 長 would reach 11. It
    // therefore opens the second name, and a blank fills the tenth byte.
    EXPECT_EQ(gfnsGetTelStr(tel(0, "1", QStringLiteral("ｿｳﾑ総務課長代理"))),
              QStringLiteral("ｿｳﾑ総務課 →長代理    "));

    QStringList parts;
    EXPECT_TRUE(gfnfSplitTelephone(QStringLiteral("総務課    営業部  "), parts));
    EXPECT_EQ(parts, (QStringList{QStringLiteral("総務課"), QStringLiteral("営業部")}));
    // Nine kana again leave no room for a kanji, so 総 starts the second part. The padding is
    // trimmed from both parts.
    EXPECT_TRUE(gfnfSplitTelephone(QStringLiteral("ｱｲｳｴｵｶｷｸｹ総務"), parts));
    EXPECT_EQ(parts, (QStringList{QStringLiteral("ｱｲｳｴｵｶｷｸｹ"), QStringLiteral("総務")}));
    // Empty text still succeeds with two empty parts, and the parts left from the previous call
    // are replaced, not added to.
    EXPECT_TRUE(gfnfSplitTelephone(QString(), parts));
    EXPECT_EQ(parts, (QStringList{QString(), QString()}));
}

TEST(VocabularyTel, TalkGain)
{
    // Only kind 4 shows a gain here; kind 1 gives empty text for the same values. Gain 4 lies past
    // the last name.
    const char* names[] = {"最小", "小さい", "大きい", "最大", ""};
    for (int gain = 0; gain <= 4; ++gain) {
        EXPECT_EQ(gfnsGetTalkGainName(tel(4, "1", {}, gain)), QString::fromUtf8(names[gain])) << gain;
        EXPECT_EQ(gfnsGetTalkGainName(tel(1, "1", {}, gain)), QString()) << gain;
    }
}

} // namespace


namespace {

// Every setting of the catalogue shows its default value in a form that
// reads back to the same value.
TEST(VocabularyCatalogue, DefaultsRoundTrip)
{
    // The order of tests must not matter: a gfDebug left on would show scaled settings in
    // milliseconds.
    gsbResetGlobals();
    sql::Database master;
    master.open(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), sql::Database::Mode::ReadOnly);
    auto st = master.prepare(QStringLiteral(
        "SELECT fldSetNo, fldValue, fldShowStr, fldSelect1, fldSelect2, fldSelect3, fldSelect4, fldSelect5 "
        "FROM tblSetting ORDER BY fldSetNo"));
    int checked = 0;
    while (st.step()) {
        SetData d;
        d.SetNo = std::uint8_t(st.columnInt(0));
        d.Value = st.columnInt(1);
        d.ShowStr = st.columnText(2);
        // Columns 3 to 7 become choices 0 to 4, so the order of the SELECT list has to stay as it
        // is.
        for (int i = 0; i < 5; ++i)
            d.Select[size_t(i)] = st.columnText(3 + i);
        const bool choices = d.ShowStr.isEmpty();
        const bool noValuePlace = !d.ShowStr.contains(QStringLiteral("[*"));
        if ((choices && (d.Value < 0 || d.Value > 4 || d.Select[size_t(d.Value)].isEmpty())) || noValuePlace)
            continue;  // a plain number or a read-only text: nothing to read back
        SCOPED_TRACE(testing::Message() << "setting " << int(d.SetNo) << " " << d.ShowStr.toStdString());
        const QString shown = gfnvGetShowValue(d);
        EXPECT_EQ(gfnlGetSetValue(d, shown), d.Value) << shown.toStdString();
        ++checked;
    }
    // Without this the test would pass with an empty table or with every row skipped.
    EXPECT_GT(checked, 0);
}

} // namespace
