#include "store/ShiftJis.h"

#include <gtest/gtest.h>

namespace {

TEST(ShiftJis, EncodesWithWindowsMapping)
{
    // CP932, not plain Shift-JIS: the wave dash and minus of Windows.
    EXPECT_EQ(mk::toCp932(QStringLiteral("～－")), QByteArray("\x81\x60\x81\x7C"));
    EXPECT_EQ(mk::toCp932(QStringLiteral("ｱ時A")), QByteArray("\xB1\x8E\x9E" "A"));
    EXPECT_EQ(mk::fromCp932(QByteArray("\x81\x60\xB1\x8E\x9E" "A")), QStringLiteral("～ｱ時A"));
}

TEST(ShiftJis, ReplacesWhatCannotBeConverted)
{
    // A character outside CP932 becomes "?"; an emoji (surrogate pair) too.
    EXPECT_EQ(mk::toCp932(QStringLiteral("a€b😀c")), QByteArray("a?b?c"));
    // A lone lead byte at the end and an invalid pair decode to U+FFFD.
    EXPECT_EQ(mk::fromCp932(QByteArray("A\x81")), QStringLiteral("A\uFFFD"));
    EXPECT_EQ(mk::fromCp932(QByteArray("\xFF" "B")), QStringLiteral("\uFFFD" "B"));
}

TEST(ShiftJis, LenBCountsBytes)
{
    const struct {
        QString text;
        int bytes;
    } cases[] = {
        {QStringLiteral("ﾀﾞｲﾔﾙ"), 5},
        {QStringLiteral("時間切れ"), 8},
        {QStringLiteral("ﾒｯｾｰｼﾞ 61ch"), 11},
        {QStringLiteral("内線→ABC１"), 11},
        {QString(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gfniLenB(c.text), c.bytes) << c.text.toStdString();
}

TEST(ShiftJis, LeftBNeverSplitsADoubleByteCharacter)
{
    const QString fullSix = QStringLiteral("あいうえおか");
    const QString halfThenFull = QStringLiteral("Aあいうえお");
    const struct {
        QString text;
        int bytes;
        QString expected;
    } cases[] = {
        {fullSix, 10, QStringLiteral("あいうえお")},
        {halfThenFull, 10, QStringLiteral("Aあいうえ")},  // 9 bytes: the 10th would split "お"
        {halfThenFull, 11, halfThenFull},
        {QStringLiteral("ﾀﾞｲﾔﾙ時間"), 6, QStringLiteral("ﾀﾞｲﾔﾙ")},
        {QStringLiteral("ﾀﾞｲﾔﾙ時間"), 7, QStringLiteral("ﾀﾞｲﾔﾙ時")},
        {fullSix, 100, fullSix},
        {fullSix, 0, QString()},
        {fullSix, -3, QString()},
        {QStringLiteral("a😀b"), 2, QStringLiteral("a😀")},  // "?" in CP932: one byte, kept whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.bytes));
        const QString got = gfnsLeftB(c.text, c.bytes);
        EXPECT_EQ(got, c.expected);
        EXPECT_LE(gfniLenB(got), std::max(c.bytes, 0));
    }
}

} // namespace
