/*
 * Checks the text helpers on fixed tables: conversion between half-width and full-width
 * characters, weekday names and numbers, and the number at the start of a text. The width pairs
 * run in both directions, so a pair belongs in that table only if converting there and back gives
 * the same text. One-way cases have their own test.
 */
#include "store/WidthConvert.h"

#include <gtest/gtest.h>

namespace {

TEST(WidthConvert, FullAndHalfWidthPairs)
{
    struct Case {
        const char* half;
        const char* full;
    };
    // A half-width kana and its sound mark are two characters that join into one: ﾀﾞ becomes ダ,
    // and ダ splits into ﾀﾞ again.
    const Case cases[] = {
        {"A1 (x)", "Ａ１　（ｘ）"},
        {"-~:.,/", "－～：．，／"},
        {"ﾀﾞｲﾔﾙ", "ダイヤル"},
        {"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", "パピプペポ"},
        {"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞｳﾞ", "ガギグゲゴザジズゼゾダヂヅデドバビブベボヴ"},
        {"ｧｨｩｪｫｬｭｮｯｰｦﾝ", "ァィゥェォャュョッーヲン"},
        {"｢ﾒｯｾｰｼﾞ｣､｡･", "「メッセージ」、。・"},
        {"外線(ｺｰﾙﾘﾚｰ)", "外線（コールリレー）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.half);
        EXPECT_EQ(mk::toFullWidth(QString::fromUtf8(c.half)), QString::fromUtf8(c.full));
        EXPECT_EQ(mk::toHalfWidth(QString::fromUtf8(c.full)), QString::fromUtf8(c.half));
    }
}

TEST(WidthConvert, LeavesWhatHasNoOtherForm)
{
    // Kanji, hiragana, katakana without a half-width form, and marks that
    // follow a kana that cannot take them.
    EXPECT_EQ(mk::toFullWidth(QStringLiteral("祝日ひらがな")), QStringLiteral("祝日ひらがな"));
    EXPECT_EQ(mk::toHalfWidth(QStringLiteral("祝日ひらがなヶヵ")), QStringLiteral("祝日ひらがなヶヵ"));
    // Marks that cannot join become full-width marks of their own, so five characters stay five.
    EXPECT_EQ(mk::toFullWidth(QStringLiteral("ﾅﾞﾏﾟﾞ")), QStringLiteral("ナ゛マ゜゛"));
    EXPECT_EQ(mk::toFullWidth(QString()), QString());
}

TEST(WidthConvert, WeekdayNames)
{
    const char* longNames[] = {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"};
    for (int w = 1; w <= 7; ++w) {
        EXPECT_EQ(mk::weekdayName(w), QString::fromUtf8(longNames[w - 1]));
        // The short form is the first character of the long one.
        EXPECT_EQ(mk::weekdayName(w, true), QString::fromUtf8(longNames[w - 1]).left(1));
    }
    EXPECT_EQ(mk::weekdayName(0), QString());
    EXPECT_EQ(mk::weekdayName(8), QString());
    // Days count from Sunday = 1 to Saturday = 7, unlike QDate::dayOfWeek, where Monday is 1 and
    // Sunday 7.
    EXPECT_EQ(mk::weekdayNumber(QDate(2024, 9, 1)), 1);  // a Sunday
    EXPECT_EQ(mk::weekdayNumber(QDate(2024, 9, 7)), 7);  // a Saturday
}

TEST(WidthConvert, LeadingNumber)
{
    struct Case {
        const char* text;
        double value;
    };
    // Blanks are skipped even between digits ("  12 34x" is 1234), an exponent without digits is
    // ignored ("1e" is 1), and text without a leading number gives 0.
    const Case cases[] = {
        {"3回", 3}, {"  12 34x", 1234}, {"-7", -7}, {"2.5秒", 2.5}, {"1e2", 100}, {"1e", 1},
        {"abc", 0}, {"", 0}, {".5", 0.5}, {"+", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(mk::leadingNumber(QString::fromUtf8(c.text)), c.value);
    }
}

} // namespace
