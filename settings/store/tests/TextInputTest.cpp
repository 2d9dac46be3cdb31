/*
 * Pins down how typed keys and text are normalised: key filters, the telephone text filter, the
 * clamped number and the trimming of blanks. Each test runs literal inputs through one or two
 * functions and compares exact results, with full-width forms among the inputs because they can be
 * typed as well as half-width ones.
 */
#include "store/TextInput.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyFilters, DigitAndTelephoneTable)
{
    // num and tel are the codes the two filters return, 0 meaning that the key is swallowed.
    // Backspace, 8, must pass both, or typed text could not be corrected.
    struct Case {
        char32_t key;
        int num;
        int tel;
    };
    const Case cases[] = {
        {U'0', '0', '0'},   {U'9', '9', '9'},   {U'０', '0', '0'}, {U'５', '5', '5'},
        {U'９', '9', '9'},  {8, 8, 8},          {U'*', 0, '*'},    {U'＊', 0, '*'},
        {U'#', 0, '#'},     {U'＃', 0, '#'},    {U'P', 0, 'P'},    {U'p', 0, 'P'},
        {U'Ｐ', 0, 'P'},    {U'ｐ', 0, 'P'},    {U'a', 0, 0},      {U' ', 0, 0},
        {U'　', 0, 0},      {U'-', 0, 0},       {U'あ', 0, 0},     {U'Ａ', 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfniNumKeyFilter(int(c.key)), c.num) << int(c.key);
        EXPECT_EQ(gfniTelKeyFilter(int(c.key)), c.tel) << int(c.key);
    }
}

TEST(KeyFilters, TelephoneTextKeepsDigitsStarHashAndP)
{
    // Both widths of blank and the x vanish, while ＃ and ｐ turn into # and P.
    EXPECT_EQ(gfnsTelTextFilter(QStringLiteral("０３ １２ ＃ｐ*x　9")), QStringLiteral("0312#P*9"));
    EXPECT_EQ(gfnsTelTextFilter(QString()), QString());
}

TEST(LimitNumText, Cases)
{
    // The result is text in plain form, so "06" becomes "6". Text that is no number gives the
    // lower limit here: "abc" in 5 to 59 gives "5".
    struct Case {
        const char* text;
        int16_t min, max;
        const char* want;
    };
    const Case cases[] = {
        {"", 0, 59, "0"},
        {"abc", 5, 59, "5"},
        {"30", 0, 59, "30"},
        {"60", 0, 59, "59"},
        {"-3", 0, 59, "0"},
        {"999999", 0, 59, "59"},        // beyond 16 bits, positive: the top
        {"-999999", 1, 59, "1"},        // beyond 16 bits, negative: the bottom
        {"20", 30, 10, "30"},           // Max below Min: always Min
        {"2.5", 0, 59, "2"},            // halves to even
        {"3.5", 0, 59, "4"},
        {"0.4", 0, 59, "0"},
        {"０５", 0, 59, "5"},          // full-width digits are numbers too
        {" 7 ", 0, 59, "7"},
        {"06", 0, 59, "6"},
        {"1e2", 0, 500, "100"},
        {"inf", 0, 59, "0"},
        {"0x10", 0, 59, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfnsLimitNumText(QString::fromUtf8(c.text), c.min, c.max), QString::fromLatin1(c.want))
            << c.text;
}

TEST(TrimBlanks, OnlyOuterHalfWidthBlanksGo)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  a b  ", "a b"},
        {"　a　", "　a　"}, // full-width blanks are text
        {" 　 ", "　"},
        {"   ", ""},
        {"\ta ", "\ta"},       // a tab is not a blank
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(mk::trimBlanks(QString::fromUtf8(text)), QString::fromUtf8(want)) << text;
}

} // namespace
