// The two timer ticks, driven through their slots: the debounced card
// status poll and the mode and progress report.
#include "surface/ControlState.h"
#include "surface/tests/FakeCard.h"
#include "surface/Pld_MkEnl.h"
#include "surface/tests/TestApp.h"

#include <gtest/gtest.h>

using namespace mk;
using mk::test::FakeCard;

namespace {

// Drives both timer slots by hand and notes what the control signals. The control is built before
// SetUp resets the module, and some tests install another card under it, so these tests need it to
// use whichever card the module holds at the time of the call.
class Ticks : public ::testing::Test {
protected:
    void SetUp() override
    {
        card_ = &mk::test::installFakeCard();
        QObject::connect(&control_, &Pld_MkEnl::StatusChange, [this](qint32 s) {
            reports_.push_back({tick_, s});
            // The mode has to be read inside the handler; by the time the tick returns it is idle
            // again.
            modesInHandler_.push_back(controlModule().actionMode);
        });
        QObject::connect(&control_, &Pld_MkEnl::ModeChange, [this](qint32 m) { events_ << QStringLiteral("mode %1").arg(m); });
        QObject::connect(&control_, &Pld_MkEnl::PositionChange, [this](qint32 p, qint32 l) {
            events_ << QStringLiteral("pos %1/%2").arg(p).arg(l);
        });
    }

    // Runs one poll tick per identify answer; returns (tick, status) reports.
    std::vector<std::pair<int, qint32>> poll(const std::vector<int32_t>& answers)
    {
        reports_.clear();
        for (int32_t a : answers) {
            // One answer is queued just before the tick that takes it, and the counter moves on
            // afterwards, so a report carries the index of the tick that raised it.
            card_->identifyAnswers.push_back(a);
            control_.onCheckTimer();
            ++tick_;
        }
        return reports_;
    }

    FakeCard* card_ = nullptr;
    Pld_MkEnl control_;
    int tick_ = 0;
    std::vector<std::pair<int, qint32>> reports_;
    std::vector<int32_t> modesInHandler_;
    QStringList events_;
};

using Reports = std::vector<std::pair<int, qint32>>;

} // namespace

// Each row starts from a reported status 0. In the row where the candidate moves, 101 is replaced
// by 104 and then 104 by 101, so the count starts over twice and only tick 3 sees the same value
// twice running. A single 101 between zeros is dropped.
TEST_F(Ticks, PollReportsAStatusSeenOnTwoTicksInARow)
{
    control_.setAutoRead(false);
    // Start from a reported card (status 0); ticks count from 0 after that.
    const struct {
        const char* name;
        std::vector<int32_t> answers;
        Reports reports;  // (tick index within answers, status)
    } cases[] = {
        {"card pulled", {0, 101, 101}, {{2, 101}}},
        {"one-tick flicker", {0, 101, 0}, {}},
        {"flicker, then for real", {101, 0, 101, 101}, {{3, 101}}},
        {"candidate moves", {101, 104, 101, 101}, {{3, 101}}},
        {"steady card", {0, 0, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card_ = &mk::test::installFakeCard();
        // CardStatus back to 101 ("no card"), as a fresh control has it.
        control_.setAutoRead(true);
        control_.setEnabled(true);
        // Switching the check on resets CardStatus only while AutoRead is on, so AutoRead is set
        // before this and turned off again after it.
        control_.setCheckCard(true);
        control_.setEnabled(false);
        control_.setAutoRead(false);
        const int first = tick_;
        ASSERT_EQ(poll({0, 0}), (Reports{{first + 1, 0}})) << "a new card is reported on the second tick";
        const int base = tick_;
        Reports got = poll(c.answers);
        // Makes the index relative to the row: with base 2, a report on tick 4 becomes 2.
        for (auto& r : got)
            r.first -= base;
        EXPECT_EQ(got, c.reports);
        EXPECT_EQ(controlModule().actionMode, amIdle);
    }
}

TEST_F(Ticks, StatusChangeRunsInModeNineAndItsHandlerMayCallMethods)
{
    control_.setAutoRead(false);
    qint32 inner = -1;
    QObject::connect(&control_, &Pld_MkEnl::StatusChange, [&] { inner = control_.GetCardError(); });
    poll({0, 0});
    // One entry only: the method called from the handler must not set off a second report.
    EXPECT_EQ(modesInHandler_, std::vector<int32_t>{amFiring});
    EXPECT_EQ(inner, 0) << "admitted in mode 9";
    EXPECT_EQ(controlModule().actionMode, amIdle);
}

TEST_F(Ticks, PollWithAutoReadReportsTheDeepVerification)
{
    control_.setAutoRead(true);
    card_->verifyResult = 604;
    EXPECT_EQ(poll({0, 0}), (Reports{{1, 604}}));
    // Both ticks verify, since identify answers 0 while CardStatus is not yet 604. The debounce
    // works on the verified code, not on the identify answer.
    EXPECT_EQ(card_->calls.count(QStringLiteral("verify")), 2);
    // A steady status does not verify again.
    card_->calls.clear();
    card_->identifyDefault = 604;
    // Identify now answers 604 itself, the same as CardStatus, so the tick ends there.
    poll({604});
    EXPECT_EQ(card_->calls, QStringList{"identify"});
}

TEST_F(Ticks, ReArmingThePollReportsTheSameCardAgainWithinThreeTicks)
{
    control_.setAutoRead(false);
    poll({0, 0});
    control_.setAutoRead(true);
    control_.setEnabled(true);
    control_.setCheckCard(true);  // CardStatus := 101
    EXPECT_EQ(control_.CardStatus(), 101);
    control_.setAutoRead(false);
    const int base = tick_;
    Reports got = poll({0, 0, 0});
    // Exactly one report: the card counts as new after the reset, but only once.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].second, 0);
    EXPECT_LE(got[0].first - base, 2);
}

TEST_F(Ticks, PollIsSkippedWhileAnOperationRuns)
{
    // Set by hand, as if a write were running. The tick must neither ask the card nor disturb the
    // mode, which belongs to that operation.
    controlModule().actionMode = amWriting;
    control_.onCheckTimer();
    EXPECT_TRUE(card_->calls.isEmpty());
    EXPECT_EQ(controlModule().actionMode, amWriting);
}

// The signal is still being emitted when its sender is deleted. After the handler returns, the
// tick has to put the shared mode back to idle without using the control, and there is no delete
// at the end because the handler has done it.
TEST_F(Ticks, HandlerThatDestroysTheControlIsSafe)
{
    auto* doomed = new Pld_MkEnl;
    doomed->setAutoRead(false);
    QObject::connect(doomed, &Pld_MkEnl::StatusChange, doomed, [doomed] { delete doomed; });
    card_->identifyDefault = 0;
    doomed->onCheckTimer();
    doomed->onCheckTimer();  // reports, and the handler deletes it
    EXPECT_EQ(controlModule().actionMode, amIdle);
}

TEST_F(Ticks, ModeAndProgressReports)
{
    ControlModule& m = controlModule();
    control_.setEnabled(true);  // reported mode back to 0
    // Sets the shared figures, runs one tick and returns only what that tick signalled.
    auto tick = [&](int32_t mode, int32_t pos, int32_t len) {
        m.actionMode = mode;
        m.position = pos;
        m.length = len;
        events_.clear();
        control_.onUpdateTimer();
        return events_;
    };
    EXPECT_EQ(tick(amIdle, 0, 0), QStringList{});
    EXPECT_EQ(tick(amFormatting, 0, 0), QStringList{"mode 6"}) << "no progress on a mode tick";
    EXPECT_EQ(tick(amFormatting, 0, 0), QStringList{}) << "no total yet";
    EXPECT_EQ(tick(amFormatting, 3, 40), QStringList{"pos 3/40"});
    EXPECT_EQ(tick(amFormatting, 4, 40), QStringList{"pos 4/40"});
    // The tick that reports the return to idle also clears position and length, so old figures
    // can't show up in the next operation.
    EXPECT_EQ(tick(amIdle, 40, 40), QStringList{"mode 0"});
    EXPECT_EQ(m.position, 0);
    EXPECT_EQ(m.length, 0);
    EXPECT_EQ(tick(amFiring, 1, 1), QStringList{"mode 9"});
    EXPECT_EQ(tick(amFiring, 1, 1), QStringList{}) << "mode 9 reports no progress";
    // Playback figures come from the player.
    tick(amPlaying, 0, 0);
    m.playLength = 3000;
    m.playPosition = 750;
    // The two zeros passed in are ignored while playing; playPosition and playLength are used
    // instead. The tick before this one used up the mode report.
    EXPECT_EQ(tick(amPlaying, 0, 0), QStringList{"pos 750/3000"});
    EXPECT_EQ(tick(amPaused, 0, 0), QStringList{"mode 5"});
}

TEST_F(Ticks, ProgressOfARunningOperationArrivesThroughTheTimer)
{
    // Format pumps between blocks; the timer tick runs inside the pump.
    ControlModule& m = controlModule();
    control_.setEnabled(true);
    m.pump = [&] { control_.onUpdateTimer(); };
    card_->pumpsPerOperation = 3;
    control_.Format();
    control_.onUpdateTimer();
    // Of the three pumps the first reports the mode, so 1/3 is never signalled. The return to idle
    // needs the extra tick after Format.
    EXPECT_EQ(events_, (QStringList{"mode 6", "pos 2/3", "pos 3/3", "mode 0"}));
}
