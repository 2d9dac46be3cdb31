// The card screen's choice tables: option to action, opener's action to
// tab and caption, and what the picture and the grid show per action.
#include "card/CardSelection.h"

#include <gtest/gtest.h>

using namespace mk::card;

// Turns the position of an option within its group into an action code. The message tick counts
// for the first Data option, which gives 2 with it and 1 without; the second gives 3 either way.
// An index past the end of its group, such as Single 2, gives 0.
TEST(CardSelection, OptionsGiveTheirActionCodes)
{
    struct Case {
        OptionGroup group;
        int index;
        bool msgData;
        int code;
    };
    // The codes do not follow the option order everywhere. AllMessage runs backwards (index 0 is
    // 8, index 2 is 6), and AllData gives 9, 10, 12, 11, 22, so a code cannot be had by adding the
    // index to a base.
    const Case cases[] = {
        {OptionGroup::Data, 0, true, 2},       {OptionGroup::Data, 0, false, 1},
        {OptionGroup::Data, 1, true, 3},       {OptionGroup::Data, 1, false, 3},
        {OptionGroup::Single, 0, false, 4},    {OptionGroup::Single, 1, false, 5},
        {OptionGroup::AllMessage, 2, false, 6}, {OptionGroup::AllMessage, 1, false, 7},
        {OptionGroup::AllMessage, 0, false, 8}, {OptionGroup::AllData, 0, false, 9},
        {OptionGroup::AllData, 1, false, 10},  {OptionGroup::AllData, 2, false, 12},
        {OptionGroup::AllData, 3, false, 11},  {OptionGroup::AllData, 4, false, 22},
        {OptionGroup::Total, 0, false, 13},    {OptionGroup::Total, 1, false, 14},
        {OptionGroup::Operation, 0, false, 15}, {OptionGroup::Operation, 1, false, 16},
        {OptionGroup::Operation, 2, false, 17}, {OptionGroup::Line, 0, false, 18},
        {OptionGroup::Line, 1, false, 19},     {OptionGroup::VerUp, 0, false, 20},
        {OptionGroup::VerUp, 1, false, 21},    {OptionGroup::Single, 2, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionForOption(c.group, c.index, c.msgData), CardAction(c.code)) << int(c.group) << "/" << c.index;
}

// The reverse way: a code handed over by the opener selects the strip, tab, option and caption.
// Options must agree with the table of the test above, for example code 6 with AllMessage index 2
// and code 22 with AllData index 4.
TEST(CardSelection, OpenersActionPicksStripTabAndCaption)
{
    struct Case {
        int action, strip, tab;
        OptionGroup group;
        int option, page;
        const char* caption;
    };
    // Codes 6 and 7 are on the second message page, and their captions are crossed: 6 is 14-7 and
    // 7 is 14-6.
    const Case cases[] = {
        {1, 0, kTabRegist, OptionGroup::Data, 0, 0, "14-2.カード"},
        {3, 0, kTabRegist, OptionGroup::Data, 1, 0, "14-3.カード"},
        {4, 0, kTabMessage, OptionGroup::Single, 0, 0, "14-4.カード"},
        {5, 0, kTabMessage, OptionGroup::Single, 1, 0, "14-5.カード"},
        {6, 0, kTabMessage, OptionGroup::AllMessage, 2, 1, "14-7.カード"},
        {7, 0, kTabMessage, OptionGroup::AllMessage, 1, 1, "14-6.カード"},
        {9, 0, kTabAllData, OptionGroup::AllData, 0, 0, "14-8.カード"},
        {10, 0, kTabAllData, OptionGroup::AllData, 1, 0, "14-9.カード"},
        {13, 0, kTabTotal, OptionGroup::Total, 0, 0, "14-10.カード"},
        {15, 1, kTabOperation, OptionGroup::Operation, 0, 0, "14-11.カード"},
        {16, 1, kTabOperation, OptionGroup::Operation, 1, 0, "14-12.カード"},
        {18, 1, kTabLine, OptionGroup::Line, 0, 0, "14-13.カード"},
        {20, 1, kTabVerUp, OptionGroup::VerUp, 0, 0, "14-14.カード"},
        {22, 0, kTabAllData, OptionGroup::AllData, 4, 0, "14-15.カード"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const CardOpening s = openingFor(c.action);
        EXPECT_EQ(s.strip, c.strip);
        EXPECT_EQ(s.tab, c.tab);
        EXPECT_EQ(s.group, c.group);
        EXPECT_EQ(s.option, c.option);
        EXPECT_EQ(s.messagePage, c.page);
        EXPECT_EQ(s.caption, QString::fromUtf8(c.caption));
        // An opener that asks for one action gets that tab alone; the other tabs are disabled,
        // those of the same strip included.
        for (int t = 0; t < kCardTabs; ++t)
            EXPECT_EQ(s.enabled[size_t(t)], t == c.tab) << "tab " << t;
    }
    // Every other code opens the four tabs of the first strip on 登録データ.
    for (int a : {0, 2, 8, 11, 12, 14, 17, 19, 21, 23, -5}) {
        // Several of these codes are real actions that an option can give, such as 2, 8 and 11,
        // yet as an opening they count as unknown. Codes outside the range, such as 23 and -5,
        // must land here too rather than fail.
        const CardOpening s = openingFor(a);
        EXPECT_EQ(s.caption, QStringLiteral("14-1.カード")) << a;
        EXPECT_EQ(s.tab, kTabRegist);
        EXPECT_EQ(s.strip, 0);
        EXPECT_EQ(s.enabled, (std::array<bool, kCardTabs>{true, true, true, true, false, false, false}));
    }
}

// Checks the arrow of the picture and which grid rows are visible for each action, and that these
// actions do redraw the grid.
TEST(CardSelection, PictureAndGridRowsPerAction)
{
    // Grid row kinds 1, 2, 3, 5, 6, 10, 11, 20 shown (debug mode off), and the arrow.
    struct Case {
        int code;
        Arrow arrow;
        const char* rows;   // one character per kind in that order
    };
    // Read each string against the kinds listed below it: "10000100" for code 15 means kinds 1 and
    // 10 are shown. Changing the order of the kinds means rewriting the strings.
    const Case cases[] = {
        {1, Arrow::ToCard, "11100000"},     {2, Arrow::ToCard, "11100000"},
        {3, Arrow::ToComputer, "11100000"}, {9, Arrow::Erase, "11110000"},
        {10, Arrow::CardToCard, "11110000"}, {11, Arrow::ToCard, "11110000"},
        {12, Arrow::ToComputer, "11110000"}, {13, Arrow::ToComputer, "00011000"},
        {14, Arrow::Erase, "00011000"},     {15, Arrow::ToCard, "10000100"},
        {16, Arrow::ToComputer, "10000100"}, {17, Arrow::Erase, "00000100"},
        {18, Arrow::ToComputer, "10000000"}, {19, Arrow::ToCard, "10000000"},
        {20, Arrow::ToCard, "00000001"},    {21, Arrow::Erase, "00000001"},
        {22, Arrow::Erase, "11110000"},
    };
    const int kinds[] = {1, 2, 3, 5, 6, 10, 11, 20};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const CardAction action = CardAction(c.code);
        EXPECT_EQ(actionPicture(action).arrow, c.arrow);
        EXPECT_FALSE(actionPicture(action).keepsGrid());
        // Collects one digit per kind, so a mismatch prints the whole row pattern instead of a
        // single flag.
        QString shown;
        for (int k : kinds)
            shown += gridRowShown(k, action, false) ? u'1' : u'0';
        EXPECT_EQ(shown, QLatin1String(c.rows));
    }
    // Kind 11 is hidden in all the rows above, where debug mode is off. Debug mode does not open
    // everything: kinds 0 and 4 stay hidden for the actions tried here.
    EXPECT_TRUE(gridRowShown(11, CardAction::WriteOperation, true)) << "installation-test detail rows in debug mode";
    EXPECT_FALSE(gridRowShown(0, CardAction::WriteRegist, true));
    EXPECT_FALSE(gridRowShown(4, CardAction::WriteRegistMessages, true));
    // The message actions and unknown codes change the picture, not the grid.
    for (int code : {4, 5, 6, 7, 8, 0, 23})
        EXPECT_TRUE(actionPicture(CardAction(code)).keepsGrid()) << code;
    // An unknown code still gives a usable picture, one without an arrow. The firmware picture
    // sets its own flag and also lights the dkMessage entry.
    EXPECT_EQ(actionPicture(CardAction(23)).arrow, Arrow::None);
    EXPECT_TRUE(actionPicture(CardAction::WriteFirmware).firmware);
    EXPECT_TRUE(actionPicture(CardAction::WriteFirmware).lit[dkMessage]);
}

// The pairs sit mostly at the ends of the ranges that share a topic. Code 22 belongs with 9 to 12
// although it lies far from them, 0 shares the topic of 3, and codes outside the range on either
// side get 37.
TEST(CardSelection, HelpTopicByAction)
{
    const std::pair<int, int> cases[] = {{0, 27}, {3, 27},  {4, 26},  {8, 26},  {9, 25},  {12, 25}, {22, 25},
                                         {13, 28}, {14, 28}, {15, 31}, {17, 31}, {18, 36}, {19, 36}, {20, 21},
                                         {21, 21}, {23, 37}, {-1, 37}};
    for (const auto& [code, topic] : cases)
        EXPECT_EQ(helpTopicFor(CardAction(code)), topic) << code;
}
