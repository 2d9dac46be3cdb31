// The card actions in their frame: the control calls and flags of each
// action, its questions and refusals, failures and the progress bar.
#include "card/tests/CardEngineFixture.h"

using namespace mk::card;
using mk::test::CardEngineTest;
using mk::test::FakeCardControl;
using mk::test::FakeScreenHost;
using mk::test::kDate;

namespace {

// One run of an action: the state of the card before it, the answers given on the way, and the
// control calls and result expected.
struct ActionCase {
    const char* name;
    int code;
    // A date in a row is how the card is shown to hold something: row 1 goes with the line
    // settings, 5 with the registered data, 14 with the statistics and 28 with the installation
    // test.
    std::vector<int> datedRows;   // card information rows that hold a date
    std::deque<int> answers;      // question answers
    QStringList calls;
    std::int32_t result;
};

} // namespace

// All cases run on one engine, so state that an action leaves behind shows up as a failure of a
// later case.
TEST_F(CardEngineTest, ActionsCallTheControlWithTheirFlags)
{
    // In "with messages" the card holds channel 12, for which the set has no file, so it is erased
    // after a question, and channel 11 is written from its file. The erasing calls are expected
    // before the writing one.
    const std::vector<ActionCase> cases = {
        {"write registered data", 1, {}, {},
         {"WriteCardData WriteCard.dat 0,1,0,1,1,0,0,1,0,2,2,0 check", "EraseMessage 93", "EraseMessage 94"}, 0},
        {"write over an installation test", 1, {28}, {mk::vbYes},
         {"WriteCardData WriteCard.dat 0,1,0,1,1,0,0,1,0,2,2,0 check", "EraseMessage 93", "EraseMessage 94"}, 0},
        {"with messages", 2, {}, {mk::vbYes},
         {"WriteCardData WriteCard.dat 0,1,0,1,1,0,0,1,0,2,2,0 check", "EraseMessage 93", "EraseMessage 94",
          "WriteMessage 12 <erase>", "WriteMessage 94 <erase>", "WriteMessage 11 MSG_11.wav"},
         0},
        {"save statistics", 13, {14}, {}, {"SaveTotalData stats.csv 2025/03/14 09:26"}, 0},
        {"clear statistics", 14, {14}, {mk::vbYes}, {"WriteCardData WriteCard.dat 0,0,0,0,0,0,2,0,0,0,0,0 check"}, 0},
        {"installation test on a blank card", 15, {}, {},
         {"WriteCardData WriteCard.dat 0,1,0,0,1,0,0,0,0,1,1,0 check", "WriteMessage 94 <erase>"}, 0},
        {"installation test over registered data", 15, {5}, {mk::vbYes},
         {"WriteCardData WriteCard.dat 0,1,0,2,1,0,2,2,0,1,1,0 check", "WriteMessage 94 <erase>"}, 0},
        {"erase installation test", 17, {28}, {mk::vbYes},
         {"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,0,2,2,0 check", "WriteMessage 93 <erase>",
          "WriteMessage 94 <erase>"},
         0},
        {"read line settings", 18, {1}, {mk::vbYes}, {"ReadCardData Temp.dat"}, 0},
    };
    fillFixtureSet();
    const QString msg11 = wav(QStringLiteral("MSG_11.wav"), 16000);
    setMessage(11, QStringLiteral("ご用件"), msg11);
    // Needed again here: SetUp made this call before message 11 was in the set.
    gsbSetMessageUse();
    control.cardImage = write(true, true, true, true);
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearInfo();
        for (int row : c.datedRows)
            setInfo(row, kDate);
        // Written anew for each case, so that every action plans against the same card, with
        // recordings on channels 12 and 94.
        cardHeader({12, 94});
        control.calls.clear();
        host.events.clear();
        ui.shown.clear();
        ui.answers = c.answers;
        // Only the statistics case asks for a file. The name has no suffix, and the call expected
        // there shows ".csv" added.
        ui.fileAnswers = {path(QStringLiteral("stats"))};
        const std::int32_t r = engine.execute(CardAction(c.code));
        EXPECT_EQ(r, c.result) << boxTexts().join(u'\n').toStdString();
        EXPECT_EQ(control.calls, c.calls);
        EXPECT_TRUE(ui.answers.empty()) << "every question was asked";
        EXPECT_FALSE(gfCancel);
        // After the line settings the screen closes by its 戻る, so the lock
        // is off before (without a refresh of a screen that is leaving).
        const QStringList last = c.code == 18 ? QStringList{"unlock", "close"}
                                              : QStringList{"working closed", "unlock+refresh"};
        // Only the two closing events are compared. Those before them, such as the opening of the
        // progress window, are left to other tests.
        EXPECT_EQ(host.events.mid(host.events.size() - 2), last);
        EXPECT_FALSE(engine.workingOpen());
        EXPECT_TRUE(control.checkCard) << "card polling back on";
    }
}

// Covers the actions that make or read a whole card image. The bar must never pass its maximum and
// must also end exactly on it, so steps counted too high and too low are both caught.
TEST_F(CardEngineTest, TheProgressNeverPassesTheBarsMaxWhileTheCardImageIsMadeOrRead)
{
    struct Case {
        const char* name;
        int code;
        std::vector<int> datedRows;
        std::deque<int> answers;
    };
    const Case cases[] = {
        {"write registered data", 1, {}, {}},
        {"read registered data", 3, {5}, {mk::vbYes}},
        {"write installation test", 15, {}, {}},
        {"read line settings", 18, {1}, {mk::vbYes}},
    };
    fillFixtureSet();
    control.cardImage = write(true, true, true, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearInfo();
        for (int row : c.datedRows)
            setInfo(row, kDate);
        cardHeader({});
        // Cleared for each case, so that one action's overshoot is not charged to the next.
        host.everPast = false;
        ui.answers = c.answers;
        // An action that fails stops short of a full bar, so the test ends here instead of
        // reporting a misleading progress value.
        ASSERT_EQ(engine.execute(CardAction(c.code)), 0) << boxTexts().join(u'\n').toStdString();
        EXPECT_FALSE(host.everPast);
        EXPECT_EQ(host.lastValue, host.maxValue) << "full at the end";
    }
}

TEST_F(CardEngineTest, AssignedOnlyKeepsTheOtherMessages)
{
    fillFixtureSet();
    setMessage(11, QStringLiteral("ご用件"), wav(QStringLiteral("MSG_11.wav"), 16000));
    gsbSetMessageUse();
    cardHeader({12});
    // Without this, a recording on channel 12 with no file in the set leads to a question and an
    // erase, as the "with messages" case above expects.
    host.assignedOnly = true;
    EXPECT_EQ(engine.execute(CardAction::WriteRegistMessages), 0);
    EXPECT_EQ(control.calls.filter(QStringLiteral("WriteMessage")), QStringList{"WriteMessage 11 MSG_11.wav"})
        << "channel 12 keeps its recording, and no question was needed";
    // Number 0 belongs to boxes that carry their own text, such as a closing message. A question
    // from the catalogue as the last box would show its number here.
    EXPECT_TRUE(ui.numbers().empty() || ui.numbers().back() == 0);
}

TEST_F(CardEngineTest, RefusalsAndQuestionsEndWithoutTheCard)
{
    struct Case {
        int code;
        std::vector<int> datedRows;
        std::deque<int> answers;
        std::vector<int> boxes;   // catalogue numbers shown
        int beeps;
        std::int32_t result;
    };
    // Three ways to end early are mixed here. A box without an answer is a refusal, as for code 3
    // on a card with no registered data (box 123). A box with vbNo is a question turned down. Both
    // give 800. Codes 14 and 17 with nothing to clear or erase only beep, and give -1.
    const std::vector<Case> cases = {
        {1, {28}, {mk::vbNo}, {203}, 0, 800},
        {3, {}, {}, {123}, 0, 800},
        {3, {5}, {mk::vbNo}, {27}, 0, 800},
        {13, {}, {}, {125}, 0, 800},
        {14, {}, {}, {}, 1, -1},
        {14, {14}, {mk::vbNo}, {36}, 0, 800},
        {15, {5}, {mk::vbNo}, {204}, 0, 800},
        {17, {}, {}, {}, 1, -1},
        {17, {28}, {mk::vbNo}, {37}, 0, 800},
        {18, {}, {}, {124}, 0, 800},
        {18, {1}, {mk::vbNo}, {22}, 0, 800},
    };
    cardHeader({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        clearInfo();
        for (int row : c.datedRows)
            setInfo(row, kDate);
        control.calls.clear();
        host.events.clear();
        ui.shown.clear();
        ui.beeps = 0;
        ui.answers = c.answers;
        EXPECT_EQ(engine.execute(CardAction(c.code)), c.result);
        EXPECT_EQ(ui.numbers(), c.boxes);
        EXPECT_EQ(ui.beeps, c.beeps);
        EXPECT_TRUE(control.calls.isEmpty()) << control.calls.join(", ").toStdString();
        EXPECT_EQ(host.events.last(), QStringLiteral("unlock")) << "no card refresh after a refusal";
        // The counterpart of the first test, where the flag must be off after an action that went
        // through.
        EXPECT_TRUE(gfCancel);
    }
}

TEST_F(CardEngineTest, CodesWithoutAnActionSayTheFunctionDoesNotWork)
{
    // The numbers include 16, which lies between two working codes, as well as values below the
    // first one, so a plain range check in the engine would not be enough.
    for (int code : {0, 16, 19, 23, -1}) {
        ui.shown.clear();
        EXPECT_EQ(engine.execute(CardAction(code)), -1);
        // An assertion that ends the test, because the next line reads the first box.
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("この機能は動作しません。"));
    }
    EXPECT_TRUE(control.calls.isEmpty());
}

TEST_F(CardEngineTest, ControlFailuresShowTheCardErrorBox)
{
    // The card must seem to hold statistics, or ClearTotal ends with a beep before it reaches the
    // control.
    setInfo(14, kDate);
    struct Case {
        std::int32_t code;
        bool debug;
        int catalogue;
        QString text;
    };
    // Code 104 has no message of its own, so the action's general text is shown with the code in
    // brackets, or with the control's error text in debug mode. Codes 107 and 116 lead to
    // catalogue messages 122 and 127. An empty text means that only the number is compared.
    const std::vector<Case> cases = {
        {104, false, 0, QStringLiteral("集計データの消去中にエラーが発生しました。[104]")},
        {107, false, 122, QStringLiteral("録音残時間が足りません。")},
        {116, false, 127, {}},
        {104, true, 0, QStringLiteral("集計データの消去中にエラーが発生しました。\nError No.104 text 104")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        gfDebug = c.debug;
        ui.shown.clear();
        host.events.clear();
        ui.answers = {mk::vbYes};
        control.results[QStringLiteral("WriteCardData")] = {c.code};
        EXPECT_EQ(engine.execute(CardAction::ClearTotal), c.code);
        // The first box is the question answered with yes, the second is the error. The size is
        // asserted because the second one is read next.
        ASSERT_EQ(ui.shown.size(), 2u);
        EXPECT_EQ(ui.shown[1].number, c.catalogue);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(ui.shown[1].text, c.text);
        }
        EXPECT_TRUE(host.events.contains(QStringLiteral("working closed")));
        EXPECT_EQ(host.events.last(), QStringLiteral("unlock+refresh"));
        EXPECT_TRUE(control.enabled) << "the control is enabled again after the box";
    }
}

// The order of two things is tested here, the hiding of the progress window and the last box, for
// success and failure and with debug mode on and off.
TEST_F(CardEngineTest, TheProgressWindowIsOffTheScreenUnderTheLastBoxOutsideDebugMode)
{
    setInfo(14, kDate);
    // Boxes are normally recorded in ui.shown, apart from the screen's events. Adding them to
    // host.events puts both in one sequence, without which their order could not be compared.
    ui.onBox = [this](const mk::MsgBoxRequest& box) { host.events << QStringLiteral("box ") + box.text; };
    const QString done = QStringLiteral("box 集計データの消去が終了しました。");
    const QString failed = QStringLiteral("box 集計データの消去中にエラーが発生しました。[104]");
    const QString failedDebug = QStringLiteral("box 集計データの消去中にエラーが発生しました。\nError No.104 text 104");
    struct Case {
        std::int32_t code;
        bool debug;
        QStringList events;  // from the progress window's opening to its unloading
    };
    // In debug mode no hiding is expected, so the progress window is still up under the box.
    const std::vector<Case> cases = {
        {0, false, {QStringLiteral("working hidden"), done}},
        {0, true, {done}},
        {104, false, {QStringLiteral("working hidden"), failed}},
        {104, true, {failedDebug}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.debug ? " debug" : ""));
        gfDebug = c.debug;
        host.events.clear();
        ui.answers = {mk::vbYes};
        control.results[QStringLiteral("WriteCardData")] = {c.code};
        EXPECT_EQ(engine.execute(CardAction::ClearTotal), c.code);
        const auto open = host.events.indexOf(QStringLiteral("working 100 集計データの消去中"));
        const auto closed = host.events.indexOf(QStringLiteral("working closed"));
        ASSERT_GE(open, 0);
        ASSERT_GT(closed, open);
        // Takes what lies strictly between opening and closing: with the opening at 2 and the
        // closing at 5, events 3 and 4. The confirming question comes before the opening and so is
        // not in the expected lists.
        EXPECT_EQ(host.events.mid(open + 1, closed - open - 1), c.events) << host.events.join(u'|').toStdString();
    }
}

TEST_F(CardEngineTest, ReadingTheRegisteredDataReplacesTheSetOnlyOnSuccess)
{
    fillFixtureSet();
    // Made from the fixture's set before freshDatabase replaces that set, so the card and the open
    // set differ from here on.
    const QByteArray image = write(true, true, true, true);
    // The open set differs from the card, and has unsaved changes.
    freshDatabase();
    // The table SetUp copied went with the old database, and setInfo below needs its rows.
    copyCardTable();
    // The card's image has 120 for this setting, so the value tells which of the two sets is open.
    setSetting(7, 99);
    gfDataChange = true;
    setInfo(5, kDate);
    const QStringList before = rows(QStringLiteral("SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo"));

    struct Case {
        const char* name;
        std::int32_t readResult;
        QByteArray image;
        std::int32_t result;
    };
    // The read fails at three stages: the control reports an error, which is passed on as it is;
    // the image is cut to 1000 bytes; or its first eight bytes are not the card's identifier. The
    // replacement is made on a copy and has the same length, so `image` stays good for the
    // successful read below and only the identifier is wrong.
    const std::vector<Case> failures = {
        {"read error", 150, image, 150},
        {"damaged image", 0, image.left(1000), 302},
        {"another card's image", 0, QByteArray(image).replace(0, 8, "XXX-0000"), 306},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        ui.answers = {mk::vbYes};
        control.results[QStringLiteral("ReadCardData")] = {c.readResult};
        control.cardImage = c.image;
        EXPECT_EQ(engine.execute(CardAction::ReadRegist), c.result);
        // Compares every setting with the state before the first failure, so a partly replaced set
        // is noticed even if setting 7 kept its value.
        EXPECT_EQ(rows(QStringLiteral("SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo")), before);
        EXPECT_TRUE(gfDataChange);
        EXPECT_EQ(gdbData.path(), path(mk::kWorkDbName));
        EXPECT_TRUE(host.projectName.isEmpty());
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("ReadSet.dat"))));
        EXPECT_EQ(ui.shown.back().icon, mk::MsgIcon::Critical) << "the card error box";
    }

    ui.answers = {mk::vbYes};
    control.cardImage = image;
    // Switched off first, so that the flag found on afterwards can only come from the read itself.
    gfDataChange = false;
    EXPECT_EQ(engine.execute(CardAction::ReadRegist), 0);
    // The set read from the card takes the place of the old one under the same path, so the path
    // alone proves nothing and the setting is looked at next.
    EXPECT_EQ(gdbData.path(), path(mk::kWorkDbName));
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 7")), 120);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT count(*) FROM tblCard")), 133) << "the screen's table is back";
    EXPECT_EQ(host.projectName, QStringLiteral("カードデータ"));
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("登録データの読み込みが終了しました。"));
}

TEST_F(CardEngineTest, RunTimeFailuresAreReportedAndTheProgramGoesOn)
{
    // A missing table makes a query fail while the data is being checked, which stands for any
    // run-time error before the card is touched.
    gdbData.exec(QStringLiteral("DROP TABLE tblDayStep"));
    EXPECT_EQ(engine.execute(CardAction::WriteRegist), kActionFailed);
    ASSERT_FALSE(ui.shown.empty());
    // Only the beginning is compared, since details of the error may follow it.
    EXPECT_TRUE(ui.shown.back().text.startsWith(QStringLiteral("書き込みデータのチェック中にエラーが発生しました。")))
        << ui.shown.back().text.toStdString();
    EXPECT_TRUE(control.calls.isEmpty());
    // Unlike a refusal, a failure refreshes the card display even though the control was never
    // called.
    EXPECT_EQ(host.events.last(), QStringLiteral("unlock+refresh"));
    EXPECT_FALSE(engine.workingOpen());
}

// The cases depend on their order, because the folder chosen in one is where the next chooser
// starts.
TEST_F(CardEngineTest, TheStatisticsFileGetsItsSuffixAndACancelIsSilent)
{
    setInfo(14, kDate);
    struct Case {
        QString answer;
        QString call;
    };
    // A name without a suffix gets ".csv", while "stats.txt" keeps its own. The empty answer is a
    // cancelled dialog and must lead to no call.
    const std::vector<Case> cases = {
        {QStringLiteral("stats"), QStringLiteral("SaveTotalData stats.csv 2025/03/14 09:26")},
        {QStringLiteral("stats.txt"), QStringLiteral("SaveTotalData stats.txt 2025/03/14 09:26")},
        {QString(), QString()},
    };
    // The chooser starts where the user last chose a file (here a project
    // file in another chooser), then in the folder of the last statistics.
    QDir(gsAppPath).mkdir(QStringLiteral("sets"));
    mk::rememberFileDialogFolder(path(QStringLiteral("sets/a.mkp")));
    QString start = path(QStringLiteral("sets"));
    for (const Case& c : cases) {
        control.calls.clear();
        ui.shown.clear();
        host.events.clear();
        ui.fileAnswers = {c.answer.isEmpty() ? QString() : path(c.answer)};
        engine.execute(CardAction::SaveTotal);
        EXPECT_EQ(control.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
        // The suggested name is the time passed to SaveTotalData, written without the slashes and
        // the colon, which file names cannot hold everywhere. It is not the date shown in row 14.
        EXPECT_EQ(ui.fileRequests.back().fileName, QStringLiteral("2025-03-14_09-26"));
        EXPECT_EQ(QDir::cleanPath(ui.fileRequests.back().directory), QDir::cleanPath(start)) << c.answer.toStdString();
        // The first chooser is expected in "sets" and the later two in the data folder, where
        // "stats" was chosen.
        if (!c.answer.isEmpty())
            start = QFileInfo(path(c.answer)).absolutePath();
        if (c.answer.isEmpty()) {
            EXPECT_TRUE(ui.shown.empty()) << "a cancelled dialog ends silently";
            EXPECT_EQ(host.events.last(), QStringLiteral("unlock+refresh"));
        }
    }
    // No statistics on the card: a beep only.
    control.results[QStringLiteral("SaveTotalData")] = {115};
    ui.fileAnswers = {path(QStringLiteral("x.csv"))};
    ui.shown.clear();
    ui.beeps = 0;
    host.events.clear();
    engine.execute(CardAction::SaveTotal);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(host.events.last(), QStringLiteral("unlock"));
}

TEST_F(CardEngineTest, TheDataCheckStopsTheWrite)
{
    // No answer mode at all: one warning; 戻る in the list stops the action.
    host.dataCheckAnswer = 1;
    // The fixture's set is not filled in this test, and that is what gives the check something to
    // warn about.
    EXPECT_EQ(engine.execute(CardAction::WriteRegist), -1);
    ASSERT_FALSE(host.lastFindings.empty());
    EXPECT_TRUE(hasWarning(host.lastFindings));
    EXPECT_TRUE(control.calls.isEmpty());
    EXPECT_TRUE(gfCancel);
    EXPECT_EQ(host.events.last(), QStringLiteral("unlock"));
}

TEST_F(CardEngineTest, PlanningRefusesWhatCannotFit)
{
    fillFixtureSet();
    // One byte more than a block of 16384 bytes, so the message takes two.
    setMessage(11, QStringLiteral("ご用件"), wav(QStringLiteral("MSG_11.wav"), 16385));
    gsbSetMessageUse();
    // 14 blocks are the system's; the file needs 2 blocks of 16 KiB.
    struct Case {
        int chip1;
        std::uint32_t perBlock;
        std::int32_t result;
    };
    // With 14 blocks taken, 16 leave exactly the two needed and the write goes ahead, while 15
    // leave one and give 107. A block size of 0 gives no usable count of blocks and must end as a
    // failed action.
    for (const Case& c : {Case{16, 16384, 0}, Case{15, 16384, 107}, Case{1024, 0, kActionFailed}}) {
        SCOPED_TRACE(c.chip1);
        cardHeader({}, c.chip1, c.perBlock);
        control.calls.clear();
        ui.shown.clear();
        EXPECT_EQ(engine.execute(CardAction::WriteRegistMessages), c.result);
        if (c.result != 0) {
            EXPECT_TRUE(control.calls.isEmpty()) << "nothing is written when the plan fails";
        }
        if (c.result == 107) {
            // The same message as when the control reports 107 during a write, so the user reads
            // one text for a full card wherever it is noticed.
            EXPECT_EQ(ui.numbers(), std::vector<int>{122});
        }
    }
}
