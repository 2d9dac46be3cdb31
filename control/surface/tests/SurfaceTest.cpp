// The control surface over a scripted card: admission, the method frame,
// card status updates, the device getters, intervals.
#include "surface/ControlState.h"
#include "surface/tests/FakeCard.h"
#include "surface/Pld_MkEnl.h"
#include "surface/tests/TestApp.h"
#include "surface/VersionInfo.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mk;
using mk::test::FakeCard;

namespace {

// Tests that set no pump run each operation straight through; those that need to act in the middle
// of one put a lambda into the module.
class Surface : public ::testing::Test {
protected:
    void SetUp() override { card_ = &mk::test::installFakeCard(); }
    ControlModule& module() { return controlModule(); }

    FakeCard* card_ = nullptr;
    Pld_MkEnl control_;
};

// One call made in a given mode. touchesCard tells a refusal from a success that never needed the
// card, such as StopMessage.
struct AdmissionCase {
    int32_t mode;
    const char* call;
    std::function<qint32(Pld_MkEnl&)> run;
    qint32 expected;
    bool touchesCard;
};

} // namespace

// Sets the shared mode by hand and checks who may run. The refusal code is 700 plus the mode, so
// formatting, mode 6, gives 706. Channels 1 and 96 are the accepted ends, while 0, 97 and -1 give
// 201. With both a busy mode and a bad channel, PlayMessage answers 201 and WriteMessage 706,
// which shows the order of the two checks.
TEST_F(Surface, AdmissionByModeMethodAndChannel)
{
    const QString f = QStringLiteral("/tmp/x.wav");
    const AdmissionCase cases[] = {
        // Channel first for PlayMessage, admission first for the others.
        {amFormatting, "PlayMessage(97)", [](Pld_MkEnl& c) { return c.PlayMessage(97, 100); }, 201, false},
        {amFormatting, "WriteMessage(97)", [&](Pld_MkEnl& c) { return c.WriteMessage(97, f); }, 706, false},
        {amFormatting, "StopMessage", [](Pld_MkEnl& c) { return c.StopMessage(); }, 706, false},
        {amFormatting, "PauseMessage", [](Pld_MkEnl& c) { return c.PauseMessage(); }, 706, false},
        {amIdle, "WriteMessage(0)", [&](Pld_MkEnl& c) { return c.WriteMessage(0, f); }, 201, false},
        {amIdle, "EraseMessage(97)", [](Pld_MkEnl& c) { return c.EraseMessage(97); }, 201, false},
        {amIdle, "ReadMessage(-1)", [&](Pld_MkEnl& c) { return c.ReadMessage(-1, f); }, 201, false},
        {amIdle, "PlayMessage(0)", [](Pld_MkEnl& c) { return c.PlayMessage(0, 100); }, 201, false},
        {amIdle, "ReadMessage(96)", [&](Pld_MkEnl& c) { return c.ReadMessage(96, f); }, 0, true},
        {amIdle, "EraseMessage(1)", [](Pld_MkEnl& c) { return c.EraseMessage(1); }, 0, true},
        {amReading, "Format", [](Pld_MkEnl& c) { return c.Format(); }, 703, false},
        {amWriting, "GetCardError", [](Pld_MkEnl& c) { return c.GetCardError(); }, 702, false},
        {amErasing, "ReadCardData", [&](Pld_MkEnl& c) { return c.ReadCardData(f); }, 701, false},
        {amRepairing, "SaveTotalData", [&](Pld_MkEnl& c) { return c.SaveTotalData(f, f); }, 707, false},
        {amPaused, "Repair(610)", [](Pld_MkEnl& c) { return c.Repair(610); }, 705, false},
        {amPlaying, "WriteCardData", [&](Pld_MkEnl& c) { return c.WriteCardData(f, QList<qint16>{}, true); }, 704, false},
        // Inside a StatusChange handler (9) the card methods run.
        {amFiring, "Format", [](Pld_MkEnl& c) { return c.Format(); }, 0, true},
        // The playback methods also run while playing or paused.
        {amPlaying, "StopMessage", [](Pld_MkEnl& c) { return c.StopMessage(); }, 0, false},
        {amIdle, "PauseMessage", [](Pld_MkEnl& c) { return c.PauseMessage(); }, 700, false},
        {amPaused, "PlayMessage(1)", [](Pld_MkEnl& c) { return c.PlayMessage(1, 100); }, 705, false},
        // Device getters leave a busy device alone (answer as "busy"/"nothing").
        {amWriting, "CardExists", [](Pld_MkEnl& c) { return c.CardExists(); }, 702, false},
        {amPlaying, "Remain", [](Pld_MkEnl& c) { return c.Remain(); }, 0, false},
        {amPlaying, "MessageTime(1)", [](Pld_MkEnl& c) { return c.MessageTime(1); }, 0, false},
        {amFormatting, "ByteToTime(100)", [](Pld_MkEnl& c) { return c.ByteToTime(100); }, -1, false},
        {amIdle, "MessageTime(0)", [](Pld_MkEnl& c) { return c.MessageTime(0); }, 0, false},
        {amIdle, "MessageTime(97)", [](Pld_MkEnl& c) { return c.MessageTime(97); }, 0, false},
    };
    for (const AdmissionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.call);
        // The log is emptied for each row, so touchesCard is judged on this call alone.
        card_->calls.clear();
        module().actionMode = c.mode;
        EXPECT_EQ(c.run(control_), c.expected);
        EXPECT_EQ(!card_->calls.isEmpty(), c.touchesCard) << card_->calls.join(", ").toStdString();
        // A refused call leaves the mode; an admitted card method ends idle.
        // An admitted StopMessage ends the playback and with it the mode.
        const bool stopped = std::string(c.call) == "StopMessage" && c.expected == 0;
        const bool ranCardMethod = (c.touchesCard && c.mode != amPlaying) || stopped;
        // A method admitted in mode 9 also ends in idle and does not go back to 9, as the Format
        // row shows.
        EXPECT_EQ(module().actionMode, ranCardMethod ? amIdle : c.mode);
    }
}

// The pump runs inside Format, so the calls in it are nested in a running method. They must be
// refused before they reach the card, which the log proves by holding only the format.
TEST_F(Surface, ASecondMethodCalledFromThePumpIsRefusedWithTheBusyCode)
{
    std::vector<qint32> inner;
    std::vector<int32_t> modes;
    module().pump = [&] {
        modes.push_back(module().actionMode);
        inner.push_back(control_.WriteMessage(5, QStringLiteral("/tmp/a.wav")));
        inner.push_back(control_.CardExists());
    };
    EXPECT_EQ(control_.Format(), 0);
    // One entry for each of the fake's three pumps, so the refused calls did not change the mode
    // between them.
    EXPECT_EQ(modes, std::vector<int32_t>(3, amFormatting));
    for (qint32 r : inner)
        EXPECT_EQ(r, 706);
    EXPECT_EQ(card_->calls, QStringList{"format"});
    EXPECT_EQ(module().actionMode, amIdle);
    // Idle again: the next call is admitted.
    module().pump = nullptr;
    EXPECT_EQ(control_.WriteMessage(5, QStringLiteral("/tmp/a.wav")), 0);
}

// The mode belongs to the module and not to the instance. A control is created and destroyed on
// each pump, and neither step may set the running write back to idle.
TEST_F(Surface, AnotherInstanceDoesNotResetAModeInUse)
{
    module().pump = [&] {
        Pld_MkEnl second;  // e.g. the version window opening mid-operation
        EXPECT_EQ(second.ActionMode(), amWriting);
        EXPECT_EQ(second.Format(), 702);
    };
    control_.WriteMessage(3, QStringLiteral("/tmp/a.wav"));
    EXPECT_EQ(module().actionMode, amIdle);
}

// The operations all fail with 303, so the three possible outcomes can be told apart: 101, the
// result itself, or the 0 set beforehand. A status of 101 makes the next poll see the card as new.
// Repair needs a code such as 604 that it accepts, or it would return 108 without reaching the
// card.
TEST_F(Surface, MethodsLeaveTheCardStatusTheirRowAsks)
{
    struct Case {
        const char* call;
        std::function<qint32(Pld_MkEnl&)> run;
        qint32 statusAfter;  // with AutoRead; -1: the result
    };
    const QString f = QStringLiteral("/tmp/f");
    const Case cases[] = {
        {"ReadCardData", [&](Pld_MkEnl& c) { return c.ReadCardData(f); }, 101},
        {"Format", [](Pld_MkEnl& c) { return c.Format(); }, 101},
        {"ReadMessage", [&](Pld_MkEnl& c) { return c.ReadMessage(1, f); }, -1},
        {"WriteMessage", [&](Pld_MkEnl& c) { return c.WriteMessage(1, f); }, 101},
        {"EraseMessage", [](Pld_MkEnl& c) { return c.EraseMessage(1); }, 101},
        {"Repair", [](Pld_MkEnl& c) { return c.Repair(604); }, 101},
        {"WriteCardData", [&](Pld_MkEnl& c) { return c.WriteCardData(f, QList<qint16>{1, 2}, false); }, 101},
        {"SaveTotalData", [&](Pld_MkEnl& c) { return c.SaveTotalData(f, f); }, -1},
    };
    card_->workResult = 303;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        card_->identifyDefault = 0;
        // With identify answering 0, this is a quick way to put CardStatus back to 0 before each
        // of the two runs.
        control_.CardExists();  // CardStatus 0
        control_.setAutoRead(true);
        EXPECT_EQ(c.run(control_), 303);
        EXPECT_EQ(control_.CardStatus(), c.statusAfter < 0 ? 303 : c.statusAfter);
        control_.CardExists();
        control_.setAutoRead(false);
        c.run(control_);
        EXPECT_EQ(control_.CardStatus(), 0) << "AutoRead FALSE leaves it";
    }
}

// The result and the stored status can differ: the method returns the verification's 605 in both
// cases, but stores it only with AutoRead on. Otherwise the identify answer 0 stays.
TEST_F(Surface, GetCardErrorKeepsTheIdentifyResultWithoutAutoRead)
{
    card_->identifyDefault = 0;
    card_->verifyResult = 605;
    control_.setAutoRead(false);
    EXPECT_EQ(control_.GetCardError(), 605);
    EXPECT_EQ(control_.CardStatus(), 0);
    control_.setAutoRead(true);
    EXPECT_EQ(control_.GetCardError(), 605);
    EXPECT_EQ(control_.CardStatus(), 605);
    // No card: the verification does not run.
    card_->calls.clear();
    card_->identifyDefault = 101;
    EXPECT_EQ(control_.GetCardError(), 101);
    EXPECT_EQ(card_->calls, QStringList{"identify"});
}

// Codes it can't repair get 108 whatever they are, even 0 and 108 itself; the others are passed on
// unchanged.
TEST_F(Surface, RepairTouchesTheCardOnlyForWhatItCanRepair)
{
    for (qint32 code : {602, 603, 611, 0, 108}) {
        card_->calls.clear();
        EXPECT_EQ(control_.Repair(code), 108) << code;
        EXPECT_TRUE(card_->calls.isEmpty()) << code;
    }
    for (qint32 code : {604, 607, 609, 610}) {
        card_->calls.clear();
        EXPECT_EQ(control_.Repair(code), 0);
        EXPECT_EQ(card_->calls, QStringList{QStringLiteral("repair %1").arg(code)});
    }
}

// The control has no separate path for erasing here: it passes on an empty name. The name is cut
// at its first zero character, so a zero followed by rest arrives just as empty as a null string.
TEST_F(Surface, WriteMessageWithAnEmptyOrZeroNameErases)
{
    control_.WriteMessage(7, QString());
    control_.WriteMessage(7, QString(QChar(u'\0')) + QStringLiteral("rest"));
    control_.WriteMessage(7, QStringLiteral("/tmp/m.wav"));
    EXPECT_EQ(card_->calls, (QStringList{"write 7 ", "write 7 ", "write 7 /tmp/m.wav"}));
}

TEST_F(Surface, WriteCardDataPassesTheTwelveFlags)
{
    // The repeating 0, 1, 2 makes a flag that is dropped or out of place visible in the logged
    // text.
    const int16_t flags[12] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    control_.WriteCardData(QStringLiteral("/tmp/w.dat"), flags, true);
    EXPECT_EQ(card_->calls, QStringList{"writeCardData /tmp/w.dat012012012012 check"});
}

// Rounds up to whole blocks, then divides by 8 bytes per millisecond: 16385 bytes need 2 blocks,
// 32768 / 8 = 4096 ms. Zero or negative sizes, a card that does not identify and a block size of
// 0, which can't be divided by, all give -1.
TEST_F(Surface, ByteToTimeCountsWholeBlocks)
{
    const struct {
        qint32 bytes;
        uint32_t blockBytes;
        int32_t identify;
        qint32 ms;
    } cases[] = {
        {1, 16384, 0, 2048},     {16384, 16384, 0, 2048}, {16385, 16384, 0, 4096}, {4096, 4096, 0, 512},
        {0, 16384, 0, -1},       {-5, 16384, 0, -1},      {100, 16384, 101, -1},   {100, 0, 0, -1},
    };
    for (const auto& c : cases) {
        card_->blockBytes = c.blockBytes;
        card_->identifyDefault = c.identify;
        EXPECT_EQ(control_.ByteToTime(c.bytes), c.ms) << c.bytes << " " << c.blockBytes;
    }
    // Asking the card for its block size must not leave a mode behind.
    EXPECT_EQ(module().actionMode, amIdle);
}

TEST_F(Surface, FirmwareVersionText)
{
    // The digits are read as hex: the high byte without a leading zero, the low byte always with
    // two digits, so 0x1A0F gives 1a.0f. Zero stands for an unknown version.
    EXPECT_EQ(firmwareText(0x0123), QStringLiteral("1.23"));
    EXPECT_EQ(firmwareText(0x1A0F), QStringLiteral("1a.0f"));
    EXPECT_EQ(firmwareText(0), QStringLiteral("-.--"));
    card_->firmware = 0x0210;
    EXPECT_EQ(control_.PldCpuVersion(), QStringLiteral("2.10"));
    card_->firmware = 0;
    EXPECT_EQ(control_.PldCpuVersion(), QStringLiteral("-.--"));
}

// Both intervals have a lower limit of 250 ms; zero and negative values are raised to it like any
// other small value. The timers are running, so each put also acts on a live timer.
TEST_F(Surface, IntervalPutsClampAndRestartTheirTimer)
{
    const struct {
        qint32 put;
        qint32 stored;
    } cases[] = {{100, 250}, {0, 250}, {-5, 250}, {249, 250}, {250, 250}, {251, 251}, {1000, 1000}};
    control_.setEnabled(true);
    control_.setCheckCard(true);
    for (const auto& c : cases) {
        control_.setUpDateInterval(c.put);
        control_.setCheckInterval(c.put);
        EXPECT_EQ(control_.UpDateInterval(), c.stored) << c.put;
        EXPECT_EQ(control_.CheckInterval(), c.stored) << c.put;
    }
    control_.setModified(false);
    // The last row left both intervals at 1000, so this put changes nothing; keep that row last or
    // adapt the value here.
    control_.setUpDateInterval(1000);  // unchanged: only the modified mark
    EXPECT_TRUE(control_.isModified());
}

// The update timer depends on Enabled alone, the check timer on Enabled and CheckCard together.
// Uses its own control, since the starting state is part of the test.
TEST_F(Surface, TimersStartOnlyWhenEnabledAndCheckCardSayso)
{
    Pld_MkEnl c;
    EXPECT_FALSE(c.updateTimerActive());
    EXPECT_FALSE(c.checkTimerActive());
    c.setEnabled(false);
    c.setCheckCard(true);
    EXPECT_FALSE(c.checkTimerActive());
    card_->identifyDefault = 0;
    // Moves CardStatus to 0 first; a new control already holds 101, and the reset checked below
    // would not show.
    c.CardExists();
    EXPECT_EQ(c.CardStatus(), 0);
    c.setEnabled(true);  // AutoRead TRUE by default
    EXPECT_TRUE(c.updateTimerActive());
    EXPECT_TRUE(c.checkTimerActive());
    EXPECT_EQ(c.CardStatus(), 101);
    c.setCheckCard(false);
    EXPECT_FALSE(c.checkTimerActive());
    EXPECT_TRUE(c.updateTimerActive());
    c.setEnabled(false);
    EXPECT_FALSE(c.updateTimerActive());
}

TEST_F(Surface, VersionAndTexts)
{
    EXPECT_EQ(versionText(QStringLiteral("1, 0, 2, 1")), QStringLiteral("1.0.2.1"));
    EXPECT_EQ(control_.MyVersion(), QStringLiteral("1.0.2.1"));
    EXPECT_EQ(control_.MyName(), QStringLiteral("PLD-740 ActiveX Control Module for MK-586ENL"));
    EXPECT_EQ(control_.DriverName(), QStringLiteral("fake"));
    // The text comes from the installed card, not from a table in the control.
    EXPECT_EQ(control_.ErrorMessage(101), QStringLiteral("text 101"));
}

// Calls through Qt's meta-object by string, so a renamed property or method, or a changed argument
// type, fails here at run time though everything still compiles.
TEST_F(Surface, PropertiesAndMethodsAreReachableByName)
{
    // The settings program binds late, by name.
    EXPECT_TRUE(control_.setProperty("CheckInterval", 100));
    // A put by name goes through the same setter, so the lower limit of 250 applies here too.
    EXPECT_EQ(control_.property("CheckInterval").toInt(), 250);
    EXPECT_FALSE(control_.setProperty("CardStatus", 0)) << "read-only";
    qint32 result = -1;
    // Channel 97 is refused with 201, which proves that the call arrived and its result came back
    // without using the card.
    ASSERT_TRUE(QMetaObject::invokeMethod(&control_, "EraseMessage", Q_RETURN_ARG(qint32, result),
                                          Q_ARG(short, 97)));
    EXPECT_EQ(result, 201);
}
