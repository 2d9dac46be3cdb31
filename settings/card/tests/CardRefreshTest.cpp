// The progress arithmetic, the card status refresh and the kept default
// of the message box.
#include "card/tests/CardEngineFixture.h"

using namespace mk::card;
using mk::test::CardEngineTest;
using mk::test::FakeCardControl;
using mk::test::FakeScreenHost;

// Each step is worth 100 units and the position adds its share of the current step. Position 50 of
// 100 in step 2 gives 2 * 100 + 50 = 250, and without steps 10 of 40 gives plain 25. A length of 0
// must not be divided by: the value then stays at the start of the step (200), or is 1 when there
// are no steps.
TEST(CardProgress, ValueOfAPositionReport)
{
    struct Case {
        int position, steps, current, last, value;
    };
    // The last three rows pin the rounding of halves to the even neighbour: 0.5 gives 0, 1.5 gives
    // 2 and 12.5 gives 12. Ordinary rounding up would fail the first and the third of them.
    for (const Case& c : {Case{50, 5, 2, 100, 250}, Case{1, 5, 2, 0, 200}, Case{10, 0, 0, 40, 25},
                          Case{5, 0, 0, 0, 1}, Case{1, 1, 0, 200, 0}, Case{3, 1, 0, 200, 2}, Case{1, 1, 0, 8, 12}}) {
        EXPECT_EQ(progressValue(c.position, c.steps, c.current, c.last), c.value)
            << c.position << "/" << c.last << " step " << c.current;
    }
}

// The first report is half of step 0, so 50. The second is half of step 1, which works out at 150
// for a bar of one step, and must reach the host as 100 with the over flag set.
TEST_F(CardEngineTest, TheProgressBarStopsAtItsEnd)
{
    engine.stepCount = 1;
    engine.showWorking(1, QStringLiteral("x"));
    engine.lastLength = 10;
    engine.currentStep = 0;
    engine.stepWorking(5, {});
    EXPECT_EQ(host.lastValue, 50);
    EXPECT_FALSE(host.over);
    engine.currentStep = 1;
    engine.stepWorking(5, {});
    EXPECT_EQ(host.lastValue, 100);
    EXPECT_TRUE(host.over) << "the value label turns red";
}

// Runs one forced refresh per row on the same engine. The scripted statuses are what the card
// answers in turn and the answers are the replies to the message boxes. A status queue such as
// {111, 0} means unformatted at first and usable when asked again after the format, since the
// fake's Format changes no status itself.
TEST_F(CardEngineTest, RefreshShowsTheStatusAndOffersFormat)
{
    fillFixtureSet();
    control.cardImage = write(true, true, true, true);
    struct Case {
        const char* name;
        std::deque<std::int32_t> statuses;
        std::deque<int> answers;
        bool firstStrip;
        QStringList calls;
        std::int32_t code;
        QString caption;
        bool red;
        CardState state;
        size_t boxes;
    };
    // Declining the format leaves InitialiseOnly on the first strip but Error on the second, with
    // the same caption. Code 603 gets a caption without a box, and 101 is the one error caption
    // that is not red. After a format that leaves 111 in place a second offer would loop, so the
    // row has one answer and expects one Format call.
    const std::vector<Case> cases = {
        {"usable card", {0}, {}, true, {"ReadCardData ReadCard.dat"}, 0, {}, false, CardState::Usable, 0},
        {"no card", {101}, {}, true, {}, 101, QStringLiteral("カードなし"), false, CardState::Error, 0},
        {"another unit's card", {102}, {}, true, {}, 102, QStringLiteral("無効なカード"), true, CardState::Error, 1},
        {"unformatted, declined", {111}, {mk::vbNo}, true, {}, 111, QStringLiteral("初期化されていません"), true, CardState::InitialiseOnly, 1},
        {"unformatted, declined, second strip", {111}, {mk::vbNo}, false, {}, 111,
         QStringLiteral("初期化されていません"), true, CardState::Error, 1},
        {"unformatted, formatted", {111, 0}, {mk::vbYes}, true, {"Format", "ReadCardData ReadCard.dat"}, 0, {}, false,
         CardState::Usable, 2},
        {"format that changes nothing is not offered again", {111, 111}, {mk::vbYes}, true, {"Format"}, 111,
         QStringLiteral("初期化されていません"), true, CardState::InitialiseOnly, 2},
        {"damaged registered data, repaired", {605, 0}, {mk::vbYes}, true, {"Repair 605", "ReadCardData ReadCard.dat"},
         0, {}, false, CardState::Usable, 2},
        {"unknown", {603}, {}, true, {}, 603, QStringLiteral("不明なエラー"), true, CardState::Error, 0},
    };
    // Calls, boxes and answers are reset for each row because the fixture's objects live through
    // the whole loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.statuses = c.statuses;
        control.calls.clear();
        ui.shown.clear();
        ui.answers = c.answers;
        host.stripZero = c.firstStrip;
        // Forced, because two neighbouring rows both end in 111 and an unforced refresh could
        // report the second as unchanged.
        const RefreshView v = engine.refreshCard(true);
        EXPECT_FALSE(v.unchanged);
        EXPECT_EQ(control.calls, c.calls);
        EXPECT_EQ(v.code, c.code);
        EXPECT_EQ(v.errorCaption, c.caption);
        EXPECT_EQ(v.errorVisible, !c.caption.isEmpty());
        EXPECT_EQ(v.errorRed, c.red);
        EXPECT_EQ(v.state, c.state);
        EXPECT_EQ(ui.shown.size(), c.boxes);
        EXPECT_EQ(engine.shownStatus(), c.code);
        EXPECT_TRUE(control.enabled);
        // The information shows the card's data only for a usable card.
        EXPECT_EQ(cardInfoHasDate(5), c.code == 0);
    }
}

// An unforced refresh compares the card's status with the one shown last. While it is the same,
// the card data is not read again and both the file and the information list stay.
TEST_F(CardEngineTest, AnUnforcedRefreshOfTheSameStatusKeepsTheInformation)
{
    fillFixtureSet();
    control.cardImage = write(true, true, true, true);
    engine.refreshCard(true);
    ASSERT_TRUE(cardInfoHasDate(5));
    control.calls.clear();
    const RefreshView same = engine.refreshCard(false);
    EXPECT_TRUE(same.unchanged);
    EXPECT_TRUE(control.calls.isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("ReadCard.dat"))));
    EXPECT_TRUE(cardInfoHasDate(5));

    // The card is pulled: the change is shown, the information emptied.
    control.statuses = {101};
    // The status goes from 0 to 101, so even an unforced refresh has to act. The date field falls
    // back to its dashes instead of keeping the data of the card that was pulled.
    const RefreshView gone = engine.refreshCard(false);
    EXPECT_FALSE(gone.unchanged);
    EXPECT_EQ(gone.errorCaption, QStringLiteral("カードなし"));
    EXPECT_FALSE(cardInfoHasDate(5));
    EXPECT_EQ(cardInfoData(1), QStringLiteral("----/--/-- --:--"));
}

// The card itself reports 0 here and the read fails, so the read's result takes the place of the
// status. The code appears in round brackets in the tip and in square brackets in the message box.
TEST_F(CardEngineTest, AFailedCardReadIsShownAsAStatus)
{
    control.results[QStringLiteral("ReadCardData")] = {150};
    const RefreshView v = engine.refreshCard(true);
    EXPECT_EQ(v.code, 150);
    EXPECT_EQ(v.errorCaption, QStringLiteral("カード情報読取エラー"));
    EXPECT_EQ(v.errorTip, QStringLiteral("カード情報を読み込み中にエラーが発生しました。(150)"));
    EXPECT_EQ(v.state, CardState::Error);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("カード情報読み込み中にエラーが発生しました。[150]"));
}

// Removing the row first covers a master database that lacks the option. Loading then has to add
// it and return true, and storing has to change that row: the final count of 1 would be 2 if
// storing inserted another.
TEST_F(CardEngineTest, TheMessageBoxDefaultLivesInMasterDat)
{
    sql::Database master;
    master.open(path(mk::kMasterDbName));
    master.exec(QStringLiteral("DELETE FROM tblOption WHERE fldOptionItem = '割り付けメッセージも書き込む'"));
    master.close();
    EXPECT_TRUE(loadMsgDataOption()) << "a missing row is added, ticked";
    storeMsgDataOption(false);
    EXPECT_FALSE(loadMsgDataOption());
    master.open(path(mk::kMasterDbName));
    EXPECT_EQ(master.scalarInt(QStringLiteral("SELECT count(*) FROM tblOption WHERE fldOptionItem = '割り付けメッセージも書き込む'")), 1);
}

// --- message, card-wide and firmware actions ------------------------------------
