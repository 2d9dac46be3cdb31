// The settings editor's ten-key: digits, caret and selection, the clamp.
#include "shell/TenKey.h"

#include <gtest/gtest.h>

namespace {

using mk::TenKeyState;

struct Press {
    int digit;  // -1: クリア
    QString text;
    int selStart, selLength;
    bool beep;
};

struct Case {
    const char* name;
    int min, max;
    TenKeyState start;
    std::vector<Press> presses;
};

TEST(TenKeyTest, DigitsMoveTheSelectionAndTheClampBeeps)
{
    const Case cases[] = {
        // The worked example: 30 with "3" selected, limits 0-60.
        {"worked example", 0, 60, {QStringLiteral("30"), 0, 1},
         {{4, QStringLiteral("40"), 1, 1, false},
          {5, QStringLiteral("45"), 0, 2, false},
          {7, QStringLiteral("7"), 1, 0, false},
          {5, QStringLiteral("60"), 0, 2, true}}},
        // Three places with a two-place minimum: at the last place the
        // first two characters are selected.
        {"three places", 10, 300, {QStringLiteral("100"), 0, 1},
         {{2, QStringLiteral("200"), 1, 1, false},
          {5, QStringLiteral("250"), 2, 1, false},
          {0, QStringLiteral("250"), 0, 2, false},
          {5, QStringLiteral("50"), 1, 1, false}}},
        {"below minimum", 10, 300, {QStringLiteral("50"), 0, 2}, {{5, QStringLiteral("10"), 0, 1, true}}},
        // Zero puts the caret first and selects one character.
        {"zero", 0, 60, {QStringLiteral("30"), 0, 2}, {{0, QStringLiteral("0"), 0, 1, false}}},
        // A digit over the same digit still moves on.
        {"same digit", 0, 60, {QStringLiteral("30"), 0, 1}, {{3, QStringLiteral("30"), 1, 1, false}}},
        // クリア: the minimum, all selected.
        {"clear", 10, 300, {QStringLiteral("250"), 1, 0}, {{-1, QStringLiteral("10"), 0, 2, false}}},
        {"clear negative", -5, 5, {QStringLiteral("3"), 0, 1}, {{-1, QStringLiteral("-5"), 0, 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TenKeyState s = c.start;
        for (const Press& p : c.presses) {
            bool beep = false;
            if (p.digit < 0) {
                s = mk::tenKeyClear(c.min);
            } else {
                const mk::TenKeyResult r = mk::tenKeyDigit(s, p.digit, c.min, c.max);
                s = r.state;
                beep = r.beep;
            }
            EXPECT_EQ(s.text, p.text);
            EXPECT_EQ(s.selStart, p.selStart);
            EXPECT_EQ(s.selLength, p.selLength);
            EXPECT_EQ(beep, p.beep);
        }
    }
}

TEST(TenKeyTest, TextThatIsNoNumberInRangeBecomesALimit)
{
    struct Typed {
        QString text;
        int min, max;
        QString expect;
    };
    const Typed cases[] = {
        {QString(), 0, 60, QStringLiteral("0")},
        {QStringLiteral("abc"), 5, 60, QStringLiteral("5")},
        {QStringLiteral("99999"), 0, 60, QStringLiteral("60")},
        {QStringLiteral("-3"), 0, 60, QStringLiteral("0")},
        // Debug mode shows raw milliseconds beyond 16 bits.
        {QStringLiteral("45000"), 3000, 60000, QStringLiteral("45000")},
    };
    for (const Typed& c : cases) {
        const mk::TenKeyResult r = mk::tenKeyChanged({c.text, static_cast<int>(c.text.size()), 0}, c.min, c.max);
        EXPECT_EQ(r.state.text, c.expect) << c.text.toStdString();
        EXPECT_EQ(r.beep, c.expect != c.text) << c.text.toStdString();
    }
}

} // namespace
