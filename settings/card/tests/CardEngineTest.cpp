// The card screen's actions without widgets: a scripted control and screen.
#include "store/FileHelpers.h"
#include "card/CardEngine.h"
#include "card/tests/CardFixture.h"
#include "card/CardInfo.h"
#include "card/tests/FakeCardControl.h"
#include "core/MessageFile.h"
#include "store/MsgBox.h"

#include "core/ByteOrder.h"
#include "core/CardLayout.h"

#include <QDir>

using namespace mk::card;
using mk::test::FakeCardControl;
using mk::test::FakeScreenHost;

namespace {

class CardEngineTest : public mk::test::CardFixture {
protected:
    FakeCardControl control;
    FakeScreenHost host;
    CardEngine engine{control, host};

    void SetUp() override
    {
        CardFixture::SetUp();
        mk::Clock::setFixed(clock);
        copyCardTable();
        gsbSetMessageUse();
    }
    void TearDown() override
    {
        mk::Clock::setSystem();
        CardFixture::TearDown();
    }

    static void clearPlanRows() { gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ''")); }
    static void setPlan(int ch, const QString& plan)
    {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), plan, 100 + ch);
    }
    static QString cardInfoPlan(int ch)
    {
        return gdbData.scalarText(QStringLiteral("SELECT fldWriteData FROM tblCard WHERE fldNo = ?1"), 100 + ch);
    }
    // A card without data, as the information shows it.
    static void clearInfo()
    {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = '----/--/-- --:--' WHERE fldType <> 4"));
        setInfo(14, QStringLiteral("データなし"));
    }
    static void setInfo(int row, const QString& text)
    {
        gdbData.exec(QStringLiteral("UPDATE tblCard SET fldData = ?1 WHERE fldNo = ?2"), text, row);
    }
    // ReadCard.dat as the last refresh left it: a card of 1024 blocks of 16 KiB
    // with `held` channels recorded (one block each).
    void cardHeader(std::initializer_list<int> held, int chip1 = 1024, std::uint32_t perBlock = 16384)
    {
        QByteArray f(int(pld::kCardDataFileSize), '\0');
        auto* h = reinterpret_cast<std::uint8_t*>(f.data());
        memcpy(h, pld::kCardId, 8);
        pld::writeU16le(h + pld::kOffChip1Blocks, std::uint16_t(chip1));
        pld::writeU32le(h + pld::kOffBlockBytes, perBlock);
        h[pld::kOffPcVer] = 1;
        for (int ch : held) {
            pld::setHdrChannelBlocks(h, ch, 1);
            pld::setHdrChannelLength(h, ch, 500);
        }
        mk::test::writeBytes(path(QStringLiteral("ReadCard.dat")), f);
    }
    QString wav(const QString& name, std::uint32_t samples)
    {
        std::vector<std::uint8_t> voice(samples, 0x55);
        const auto bytes = pld::makeMessageWav(voice.data(), samples);
        mk::test::writeBytes(path(name), QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
        return path(name);
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : ui.shown)
            t << b.text;
        return t;
    }
};

const QString kDate = QStringLiteral("2024/05/01 10:00");

struct ActionCase {
    const char* name;
    int code;
    std::vector<int> datedRows;   // card information rows that hold a date
    std::deque<int> answers;      // question answers
    QStringList calls;
    std::int32_t result;
};

} // namespace

TEST_F(CardEngineTest, ActionsCallTheControlWithTheirFlags)
{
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
    gsbSetMessageUse();
    control.cardImage = write(true, true, true, true);
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        clearInfo();
        for (int row : c.datedRows)
            setInfo(row, kDate);
        cardHeader({12, 94});
        control.calls.clear();
        host.events.clear();
        ui.shown.clear();
        ui.answers = c.answers;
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
        EXPECT_EQ(host.events.mid(host.events.size() - 2), last);
        EXPECT_FALSE(engine.workingOpen());
        EXPECT_TRUE(control.checkCard) << "card polling back on";
    }
}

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
        host.everPast = false;
        ui.answers = c.answers;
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
    host.assignedOnly = true;
    EXPECT_EQ(engine.execute(CardAction::WriteRegistMessages), 0);
    EXPECT_EQ(control.calls.filter(QStringLiteral("WriteMessage")), QStringList{"WriteMessage 11 MSG_11.wav"})
        << "channel 12 keeps its recording, and no question was needed";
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
        EXPECT_TRUE(gfCancel);
    }
}

TEST_F(CardEngineTest, CodesWithoutAnActionSayTheFunctionDoesNotWork)
{
    for (int code : {0, 16, 19, 23, -1}) {
        ui.shown.clear();
        EXPECT_EQ(engine.execute(CardAction(code)), -1);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("この機能は動作しません。"));
    }
    EXPECT_TRUE(control.calls.isEmpty());
}

TEST_F(CardEngineTest, ControlFailuresShowTheCardErrorBox)
{
    setInfo(14, kDate);
    struct Case {
        std::int32_t code;
        bool debug;
        int catalogue;
        QString text;
    };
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

TEST_F(CardEngineTest, TheProgressWindowIsOffTheScreenUnderTheLastBoxOutsideDebugMode)
{
    setInfo(14, kDate);
    ui.onBox = [this](const mk::MsgBoxRequest& box) { host.events << QStringLiteral("box ") + box.text; };
    const QString done = QStringLiteral("box 集計データの消去が終了しました。");
    const QString failed = QStringLiteral("box 集計データの消去中にエラーが発生しました。[104]");
    const QString failedDebug = QStringLiteral("box 集計データの消去中にエラーが発生しました。\nError No.104 text 104");
    struct Case {
        std::int32_t code;
        bool debug;
        QStringList events;  // from the progress window's opening to its unloading
    };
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
        EXPECT_EQ(host.events.mid(open + 1, closed - open - 1), c.events) << host.events.join(u'|').toStdString();
    }
}

TEST_F(CardEngineTest, ReadingTheRegisteredDataReplacesTheSetOnlyOnSuccess)
{
    fillFixtureSet();
    const QByteArray image = write(true, true, true, true);
    // The open set differs from the card, and has unsaved changes.
    freshDatabase();
    copyCardTable();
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
        EXPECT_EQ(rows(QStringLiteral("SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo")), before);
        EXPECT_TRUE(gfDataChange);
        EXPECT_EQ(gdbData.path(), path(mk::kWorkDbName));
        EXPECT_TRUE(host.projectName.isEmpty());
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("ReadSet.dat"))));
        EXPECT_EQ(ui.shown.back().icon, mk::MsgIcon::Critical) << "the card error box";
    }

    ui.answers = {mk::vbYes};
    control.cardImage = image;
    gfDataChange = false;
    EXPECT_EQ(engine.execute(CardAction::ReadRegist), 0);
    EXPECT_EQ(gdbData.path(), path(mk::kWorkDbName));
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = 7")), 120);
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT count(*) FROM tblCard")), 133) << "the screen's table is back";
    EXPECT_EQ(host.projectName, QStringLiteral("カードデータ"));
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(ui.shown.back().text, QStringLiteral("登録データの読み込みが終了しました。"));
}

TEST_F(CardEngineTest, RunTimeFailuresAreReportedAndTheProgramGoesOn)
{
    gdbData.exec(QStringLiteral("DROP TABLE tblDayStep"));
    EXPECT_EQ(engine.execute(CardAction::WriteRegist), kActionFailed);
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(ui.shown.back().text.startsWith(QStringLiteral("書き込みデータのチェック中にエラーが発生しました。")))
        << ui.shown.back().text.toStdString();
    EXPECT_TRUE(control.calls.isEmpty());
    EXPECT_EQ(host.events.last(), QStringLiteral("unlock+refresh"));
    EXPECT_FALSE(engine.workingOpen());
}

TEST_F(CardEngineTest, TheStatisticsFileGetsItsSuffixAndACancelIsSilent)
{
    setInfo(14, kDate);
    struct Case {
        QString answer;
        QString call;
    };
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
        EXPECT_EQ(ui.fileRequests.back().fileName, QStringLiteral("2025-03-14_09-26"));
        EXPECT_EQ(QDir::cleanPath(ui.fileRequests.back().directory), QDir::cleanPath(start)) << c.answer.toStdString();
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
    setMessage(11, QStringLiteral("ご用件"), wav(QStringLiteral("MSG_11.wav"), 16385));
    gsbSetMessageUse();
    // 14 blocks are the system's; the file needs 2 blocks of 16 KiB.
    struct Case {
        int chip1;
        std::uint32_t perBlock;
        std::int32_t result;
    };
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
            EXPECT_EQ(ui.numbers(), std::vector<int>{122});
        }
    }
}

TEST(CardProgress, ValueOfAPositionReport)
{
    struct Case {
        int position, steps, current, last, value;
    };
    for (const Case& c : {Case{50, 5, 2, 100, 250}, Case{1, 5, 2, 0, 200}, Case{10, 0, 0, 40, 25},
                          Case{5, 0, 0, 0, 1}, Case{1, 1, 0, 200, 0}, Case{3, 1, 0, 200, 2}, Case{1, 1, 0, 8, 12}}) {
        EXPECT_EQ(progressValue(c.position, c.steps, c.current, c.last), c.value)
            << c.position << "/" << c.last << " step " << c.current;
    }
}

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
        int state;
        size_t boxes;
    };
    const std::vector<Case> cases = {
        {"usable card", {0}, {}, true, {"ReadCardData ReadCard.dat"}, 0, {}, false, 0, 0},
        {"no card", {101}, {}, true, {}, 101, QStringLiteral("カードなし"), false, 3, 0},
        {"another unit's card", {102}, {}, true, {}, 102, QStringLiteral("無効なカード"), true, 3, 1},
        {"unformatted, declined", {111}, {mk::vbNo}, true, {}, 111, QStringLiteral("初期化されていません"), true, 1, 1},
        {"unformatted, declined, second strip", {111}, {mk::vbNo}, false, {}, 111,
         QStringLiteral("初期化されていません"), true, 3, 1},
        {"unformatted, formatted", {111, 0}, {mk::vbYes}, true, {"Format", "ReadCardData ReadCard.dat"}, 0, {}, false,
         0, 2},
        {"format that changes nothing is not offered again", {111, 111}, {mk::vbYes}, true, {"Format"}, 111,
         QStringLiteral("初期化されていません"), true, 1, 2},
        {"damaged registered data, repaired", {605, 0}, {mk::vbYes}, true, {"Repair 605", "ReadCardData ReadCard.dat"},
         0, {}, false, 0, 2},
        {"unknown", {603}, {}, true, {}, 603, QStringLiteral("不明なエラー"), true, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control.statuses = c.statuses;
        control.calls.clear();
        ui.shown.clear();
        ui.answers = c.answers;
        host.stripZero = c.firstStrip;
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
    const RefreshView gone = engine.refreshCard(false);
    EXPECT_FALSE(gone.unchanged);
    EXPECT_EQ(gone.errorCaption, QStringLiteral("カードなし"));
    EXPECT_FALSE(cardInfoHasDate(5));
    EXPECT_EQ(cardInfoData(1), QStringLiteral("----/--/-- --:--"));
}

TEST_F(CardEngineTest, AFailedCardReadIsShownAsAStatus)
{
    control.results[QStringLiteral("ReadCardData")] = {150};
    const RefreshView v = engine.refreshCard(true);
    EXPECT_EQ(v.code, 150);
    EXPECT_EQ(v.errorCaption, QStringLiteral("カード情報読取エラー"));
    EXPECT_EQ(v.errorTip, QStringLiteral("カード情報を読み込み中にエラーが発生しました。(150)"));
    EXPECT_EQ(v.state, 3);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("カード情報読み込み中にエラーが発生しました。[150]"));
}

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

TEST_F(CardEngineTest, MessagePlanRoomStepsAndQuestions)
{
    // 14 blocks of the system; channel 95 holds 1, the program 10 (2 over its reserve).
    struct Case {
        const char* name;
        int chip1;
        std::vector<std::pair<int, int>> held;  // channel, blocks
        std::vector<std::pair<int, QString>> plan;
        std::int32_t result;
        std::vector<int> boxes;
        int steps;
    };
    const QString two = wav(QStringLiteral("two.wav"), 16385);  // two blocks of 16 KiB
    const std::vector<Case> cases = {
        {"exactly full", 16, {}, {{5, two}}, 0, {}, 1},
        {"one block short", 15, {}, {{5, two}}, 107, {122}, 1},
        {"channel 95 and the program take room", 18, {{95, 1}, {96, 10}}, {{5, two}}, 107, {122}, 1},
        {"kept recordings take room", 19, {{7, 4}}, {{5, two}}, 107, {122}, 1},
        {"erasing a recording asks", 64, {{7, 1}}, {{5, two}, {7, QStringLiteral("ERASE")}}, 0, {24}, 2},
        {"93 and 94 never ask", 64, {{93, 1}, {94, 1}}, {{93, QStringLiteral("ERASE")}, {94, two}}, 0, {}, 3},
        {"nothing recorded, nothing to erase", 64, {}, {{8, QStringLiteral("ERASE")}}, 0, {}, 0},
        {"a file named like a keyword is a file", 64, {}, {{5, gsAppPath + QStringLiteral("ERASE")}}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray f(int(pld::kCardDataFileSize), '\0');
        auto* h = reinterpret_cast<std::uint8_t*>(f.data());
        memcpy(h, pld::kCardId, 8);
        pld::writeU16le(h + pld::kOffChip1Blocks, std::uint16_t(c.chip1));
        pld::writeU32le(h + pld::kOffBlockBytes, 16384);
        for (const auto& [ch, blocks] : c.held) {
            pld::setHdrChannelBlocks(h, ch, std::uint32_t(blocks));
            pld::setHdrChannelLength(h, ch, 100);
        }
        mk::test::writeBytes(path(QStringLiteral("ReadCard.dat")), f);
        clearPlanRows();
        for (const auto& [ch, plan] : c.plan)
            gdbData.exec(QStringLiteral("UPDATE tblCard SET fldWriteData = ?1 WHERE fldNo = ?2"), plan, 100 + ch);
        ui.shown.clear();
        ui.answers = {mk::vbYes};
        engine.stepCount = 0;
        EXPECT_EQ(engine.checkMessages(CardAction::WriteAllMessages, false, {}, true), c.result);
        EXPECT_EQ(ui.numbers(), c.boxes);
        if (c.result == 0) {
            EXPECT_EQ(engine.stepCount, c.steps);
        }
    }
    // The keyword-named file does not exist: it is planned as a missing file.
    EXPECT_EQ(cardInfoPlan(5), QStringLiteral("NOFILE"));
}

TEST_F(CardEngineTest, TransfersEraseFirstThenWriteAscendingAndStopAtTheFirstFailure)
{
    cardHeader({3, 9, 12});
    const QString a = wav(QStringLiteral("a.wav"), 800), b = wav(QStringLiteral("b.wav"), 800);
    clearPlanRows();
    setPlan(3, QStringLiteral("ERASE"));
    setPlan(9, a);
    setPlan(2, b);
    EXPECT_EQ(engine.writeMessages(), 0);
    EXPECT_EQ(control.calls, (QStringList{"WriteMessage 3 <erase>", "WriteMessage 9 <erase>", "WriteMessage 2 b.wav",
                                          "WriteMessage 9 a.wav"}));

    control.calls.clear();
    control.results[QStringLiteral("WriteMessage")] = {0, 0, 104};
    ui.shown.clear();
    EXPECT_EQ(engine.writeMessages(), 104);
    EXPECT_EQ(control.calls.size(), 3);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("メッセージ２ｃｈの書き込み中にエラーが発生しました。[104]"));

    // A cancel between channels ends with 800 and clears the flag.
    control.calls.clear();
    host.cancelAtStep = 0;
    EXPECT_EQ(engine.writeMessages(), kActionCancelled);
    EXPECT_EQ(control.calls.size(), 1);
    EXPECT_FALSE(gfCancel);
}

TEST_F(CardEngineTest, ReadingIntoAFolderKeepsTheUsersFilesUntilEveryReadSucceeded)
{
    const QString folder = gsAppPath + QStringLiteral("voices/");
    QDir().mkpath(folder);
    // The folder holds files of channels 2 (recorded on the card), 4 (not
    // recorded) and 6 (recorded, in another letter case).
    mk::test::writeBytes(folder + QStringLiteral("MSG_02.wav"), "old 2");
    mk::test::writeBytes(folder + QStringLiteral("MSG_04.wav"), "old 4");
    mk::test::writeBytes(folder + QStringLiteral("msg_06.WAV"), "old 6");
    cardHeader({2, 5, 6});
    host.folder = folder;
    auto folderFiles = [&] {
        QStringList out;
        for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            out << f + u'=' + QString::fromLatin1(mk::test::readBytes(folder + f));
        return out;
    };

    // The read of the second channel (5) fails: nothing of the user's is lost.
    control.results[QStringLiteral("ReadMessage")] = {0, 107};
    ui.answers = {mk::vbYes};
    EXPECT_EQ(engine.execute(CardAction::ReadAllMessages), 107);
    EXPECT_EQ(folderFiles(), (QStringList{"MSG_02.wav=voice of channel 2", "MSG_04.wav=old 4", "msg_06.WAV=old 6"}));

    // All reads succeed: the folder holds exactly the card's messages.
    ui.answers = {mk::vbYes};
    EXPECT_EQ(engine.execute(CardAction::ReadAllMessages), 0);
    EXPECT_EQ(folderFiles(), (QStringList{"MSG_02.wav=voice of channel 2", "MSG_05.wav=voice of channel 5",
                                          "MSG_06.wav=voice of channel 6"}));
    EXPECT_EQ(ui.numbers().front(), 26) << "the overwrite question names the folder";
}

TEST_F(CardEngineTest, MessageAndCardActionsCallTheControl)
{
    struct Case {
        const char* name;
        int code;
        std::function<void()> setUp;
        std::deque<int> answers;
        QStringList calls;
        std::int32_t result;
    };
    const QString folder = gsAppPath + QStringLiteral("in/");
    QDir().mkpath(folder);
    wav(QStringLiteral("in/MSG_01.wav"), 800);
    wav(QStringLiteral("in/msg_03.WAV"), 800);
    mk::test::writeBytes(folder + QStringLiteral("MSG_04.wav"), "not a voice file");
    QDir().mkpath(gsAppPath + QStringLiteral("音声サンプル"));
    QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/CardInitial.dat"), path(QStringLiteral("CardInitial.dat")));
    wav(QStringLiteral("音声サンプル/MSG_89.wav"), 800);
    const QString one = wav(QStringLiteral("one.wav"), 800);
    const std::vector<Case> cases = {
        {"write one", 4, [&] { host.file = one; host.channel = 12; }, {}, {"WriteMessage 12 one.wav"}, 0},
        {"write one over a recording", 4, [&] { host.file = one; host.channel = 12; host.recordedMs = 900; },
         {mk::vbYes}, {"WriteMessage 12 one.wav"}, 0},
        {"erase one", 5, [&] { host.channel = 12; host.recordedMs = 900; }, {mk::vbYes}, {"WriteMessage 12 <erase>"}, 0},
        {"write all from a folder", 6, [&] { host.folder = folder; }, {mk::vbYes},
         {"WriteMessage 3 <erase>", "WriteMessage 4 <erase>", "WriteMessage 1 MSG_01.wav", "WriteMessage 3 msg_03.WAV"},
         0},
        {"erase all", 8, [] {}, {mk::vbYes}, {"WriteMessage 3 <erase>", "WriteMessage 4 <erase>"}, 0},
        {"initialise", 9, [] {}, {mk::vbYes},
         {"Format", "WriteCardData CardInitial.dat 0,1,0,1,1,1,0,0,0,0,0,0 check", "WriteMessage 89 MSG_89.wav"}, 0},
        {"firmware", 20, [&] { ui.fileAnswers = {path(QStringLiteral("Firmware.bin"))}; }, {},
         {"WriteMessage 96 Firmware.bin"}, 0},
        {"firmware on an empty settings block", 20,
         [&] {
             ui.fileAnswers = {path(QStringLiteral("Firmware.bin"))};
             control.results[QStringLiteral("WriteMessage")] = {115};
         },
         {}, {"WriteMessage 96 Firmware.bin", "WriteCardData ReadCard.dat 0,0,0,0,2,0,0,0,0,0,0,0", "WriteMessage 96 Firmware.bin"},
         0},
        {"erase firmware and channel 96", 21, [] {}, {mk::vbYes},
         {"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,0,0,0,2 check", "WriteMessage 96 "}, 0},
        {"erase firmware only", 21, [] {}, {mk::vbNo}, {"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,0,0,0,2 check"}, 0},
        {"erase the card", 22, [] {}, {mk::vbYes}, {"Format"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cardHeader({3, 4, 93});
        host = FakeScreenHost{};
        control.calls.clear();
        control.results.clear();
        ui.shown.clear();
        c.setUp();
        ui.answers = c.answers;
        EXPECT_EQ(engine.execute(CardAction(c.code)), c.result) << boxTexts().join(u'\n').toStdString();
        EXPECT_EQ(control.calls, c.calls);
        EXPECT_TRUE(ui.answers.empty());
    }
}

TEST_F(CardEngineTest, RefusalsOfTheMessageAndCardActions)
{
    struct Case {
        const char* name;
        int code;
        std::function<void()> setUp;
        std::vector<int> boxes;
        int beeps;
    };
    const std::vector<Case> cases = {
        {"no file listed", 4, [] {}, {106}, 0},
        {"nothing recorded to erase", 5, [&] { host.channel = 7; }, {}, 1},
        {"folder picker cancelled", 6, [] {}, {}, 0},
        {"nothing recorded to read", 7, [&] { host.folder = gsAppPath; }, {115}, 0},
        {"only 93 and 94 recorded", 8, [&] { cardHeader({93, 94}); }, {}, 1},
        {"no factory image", 9, [] {}, {0}, 0},
        {"firmware of another kind", 20, [&] { ui.fileAnswers = {path(QStringLiteral("fw.hex"))}; }, {118}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cardHeader({});
        host = FakeScreenHost{};
        control.calls.clear();
        ui.shown.clear();
        ui.beeps = 0;
        c.setUp();
        engine.execute(CardAction(c.code));
        EXPECT_EQ(ui.numbers(), c.boxes);
        EXPECT_EQ(ui.beeps, c.beeps);
        EXPECT_TRUE(control.calls.isEmpty()) << control.calls.join(", ").toStdString();
    }
    // In service mode a ".hex" firmware file is taken.
    gfService = true;
    ui.fileAnswers = {path(QStringLiteral("fw.hex"))};
    EXPECT_EQ(engine.execute(CardAction::WriteFirmware), 0);
    EXPECT_EQ(control.calls, QStringList{"WriteMessage 96 fw.hex"});
}

TEST_F(CardEngineTest, TheCardNameGoesThroughTheScratchImage)
{
    ASSERT_EQ(pfnlMakeCardData(path(QStringLiteral("WriteCard.dat")), false, false, false, false), 0);
    EXPECT_EQ(engine.writeCardName(QStringLiteral("A営業部のカード１２３４５  ")), 0);
    EXPECT_EQ(control.calls, QStringList{"WriteCardData WriteCard.dat 0,0,0,0,0,0,0,0,1,0,0,0 check"});
    const QByteArray image = mk::test::readBytes(path(QStringLiteral("WriteCard.dat")));
    ASSERT_EQ(image.size(), int(pld::kCardDataFileSize));
    const QByteArray name = image.mid(int(pld::kFileOffEE), 20);
    EXPECT_EQ(cardText(reinterpret_cast<const std::uint8_t*>(name.constData())), QStringLiteral("A営業部のカード１２"))
        << "cut at 20 bytes without splitting a character";
    EXPECT_EQ(name.at(19), '\0');
    EXPECT_EQ(image.left(8), QByteArray("ENL-5861"));

    // A refused write is shown.
    control.results[QStringLiteral("WriteCardData")] = {101};
    ui.shown.clear();
    EXPECT_EQ(engine.writeCardName(QStringLiteral("x")), 101);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("カード名の書き込み中にエラーが発生しました。[101]"));
}

TEST_F(CardEngineTest, TheCopyFolderGoesWithoutFollowingLinks)
{
    const QString outside = gsAppPath + QStringLiteral("keep/");
    QDir().mkpath(outside);
    mk::test::writeBytes(outside + QStringLiteral("precious.txt"), "mine");
    QDir().mkpath(copyTempFolder());
    ASSERT_TRUE(QFile::link(outside, copyTempFolder() + QStringLiteral("link")));
    setInfo(5, kDate);
    cardHeader({4});
    control.cardImage = QByteArray(int(pld::kCardDataFileSize), '\0');
    // Copy, then Cancel at the question for the destination card.
    ui.answers = {mk::vbYes, mk::vbCancel};
    EXPECT_EQ(engine.execute(CardAction::CopyCard), kActionCancelled);
    EXPECT_EQ(ui.numbers(), (std::vector<int>{30, 304}));
    EXPECT_EQ(control.calls.first(), QStringLiteral("ReadCardData .part-CardData.pld"));
    EXPECT_FALSE(QFileInfo::exists(copyTempFolder()));
    EXPECT_EQ(mk::test::readBytes(outside + QStringLiteral("precious.txt")), QByteArray("mine"));
}
