// PlayMessage, StopMessage and PauseMessage of the control over a message in
// memory, the fake sound output and the virtual clock; the host's handlers
// run from the pump, as they do while the control waits.
#include "sound/Clock.h"
#include "surface/ControlState.h"
#include "surface/tests/FakeCard.h"
#include "sound/FakeSink.h"
#include "sound/tests/MemorySource.h"
#include "surface/Playback.h"
#include "surface/Pld_MkEnl.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <functional>

using namespace mk;
using mk::sound::test::MemorySource;

namespace {

// Neighbouring bytes differ by 5, so skipped or repeated sound shows up when compared with what
// the sink heard.
std::vector<uint8_t> message(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 5 + 1);
    return v;
}

// Plays without real time or sound. The module's pump acts as the host's event loop: it ticks the
// control when enough virtual time has gone by, then runs the test's own onPump, from which the
// tests call the control while PlayMessage is still running. The clock, sink and source belong to
// the playback code; the raw pointers here hold until TearDown replaces the devices.
class ControlPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_ = &mk::test::installFakeCard();
        auto clock = std::make_unique<sound::VirtualClock>();
        // The sink refers to the clock, so both are handed over together and the clock must live
        // as long as the sink.
        auto sink = std::make_unique<sound::FakeSink>(*clock);
        auto card = std::make_unique<MemorySource>();
        clock_ = clock.get();
        sink_ = sink.get();
        card_ = card.get();
        usePlaybackDevices(std::move(sink), std::move(clock), std::move(card));
        // 6 blocks, 98304 bytes, play for 98304 / 8 = 12288 ms.
        card_->message = message(6 * 16384);
        // The host's loop: timer 1 every 250 ms of clock, then the handlers.
        controlModule().pump = [this] {
            // Counts from the last actual tick: if the pump runs at 240 and 260 ms, the tick comes
            // at 260 and the next not before 510.
            if (clock_->nowMs() - lastTick_ >= 250) {
                lastTick_ = clock_->nowMs();
                // Checked on each pump because a handler may have deleted the control.
                if (control_)
                    control_->onUpdateTimer();
            }
            if (onPump)
                onPump();
        };
        control_ = new Pld_MkEnl;
        QObject::connect(control_, &Pld_MkEnl::ModeChange, [this](qint32 m) { events_.push_back({-1, m}); });
        QObject::connect(control_, &Pld_MkEnl::PositionChange,
                         [this](qint32 p, qint32 l) { events_.push_back({p, l}); });
    }
    void TearDown() override
    {
        // Goes first: onPump can still refer to locals of the finished test body, so nothing may
        // pump from here on.
        controlModule().pump = nullptr;
        // A test may already have deleted the control; the QPointer is then null and the delete
        // does nothing.
        delete control_.data();
        usePlaybackDevices(nullptr, nullptr, nullptr);
    }
    std::vector<int32_t> modes() const
    {
        std::vector<int32_t> out;
        for (auto [p, v] : events_)
            if (p == -1)
                out.push_back(v);
        return out;
    }

    sound::VirtualClock* clock_ = nullptr;
    mk::test::FakeCard* fake_ = nullptr;
    sound::FakeSink* sink_ = nullptr;
    MemorySource* card_ = nullptr;
    QPointer<Pld_MkEnl> control_;
    std::function<void()> onPump;
    int64_t lastTick_ = 0;
    std::vector<std::pair<qint32, qint32>> events_;   // (-1, mode) or (position, length)
};

} // namespace

TEST_F(ControlPlayback, PlaysToTheEndWithModeAndPositionEvents)
{
    control_->setAutoRead(true);
    EXPECT_EQ(control_->PlayMessage(11, 100), 0);
    EXPECT_EQ(sink_->heard(), card_->message);
    EXPECT_EQ(control_->ActionMode(), amIdle);
    EXPECT_EQ(control_->CardStatus(), 0);
    // The pump stops when PlayMessage returns, so the return to idle is not reported until the
    // next tick.
    EXPECT_EQ(modes(), std::vector<int32_t>{amPlaying});
    const qint32 length = qint32(card_->message.size() / 8);
    qint32 last = -1;
    int positions = 0;
    for (auto [p, v] : events_) {
        if (p == -1)
            continue;
        ++positions;
        EXPECT_EQ(v, length);
        // Positions must rise strictly; starting from -1 lets a first report of 0 pass.
        EXPECT_GT(p, last);
        EXPECT_LE(p, length);
        last = p;
    }
    // 12288 / 250 gives 49 ticks; three may be missing, such as the one spent on the mode report.
    EXPECT_GE(positions, length / 250 - 3);
    // The next tick reports the end.
    control_->onUpdateTimer();
    EXPECT_EQ(modes(), (std::vector<int32_t>{amPlaying, amIdle}));
    EXPECT_EQ(control_->Position(), 0);
}

TEST_F(ControlPlayback, StopPauseAndASecondPlayFromHandlers)
{
    std::vector<qint32> results;
    std::vector<int32_t> modesSeen;
    // The size of results is the step counter: the refused play and the pause make it 2, the
    // resume 3 and the stop 4, after which no branch matches. These calls run inside the outer
    // PlayMessage.
    onPump = [&] {
        const int64_t t = clock_->nowMs();
        if (results.empty() && t >= 1000) {
            results.push_back(control_->PlayMessage(12, 100));   // busy
            results.push_back(control_->PauseMessage());
            modesSeen.push_back(control_->ActionMode());
        } else if (results.size() == 2 && t >= 9000) {
            results.push_back(control_->PauseMessage());
            modesSeen.push_back(control_->ActionMode());
        } else if (results.size() == 3 && t >= 10000) {
            results.push_back(control_->StopMessage());
            modesSeen.push_back(control_->ActionMode());
        }
    };
    EXPECT_EQ(control_->PlayMessage(11, 100), 0);
    EXPECT_EQ(results, (std::vector<qint32>{704, 0, 0, 0}));
    EXPECT_EQ(modesSeen, (std::vector<int32_t>{amPaused, amPlaying, amIdle}));
    EXPECT_TRUE(std::find(modes().begin(), modes().end(), amPaused) != modes().end());
    // 1 s, then 1 s more after the 8 s pause.
    EXPECT_NEAR(double(sink_->heard().size()), 2000.0 * 8, 8 * 120);
    EXPECT_FALSE(sink_->isOpen());
    EXPECT_EQ(control_->StopMessage(), 0);
    // With nothing playing, stopping succeeds but pausing is refused with 700.
    EXPECT_EQ(control_->PauseMessage(), 700);
}

TEST_F(ControlPlayback, ResultsAndTheCardStatus)
{
    control_->setAutoRead(true);
    struct Case {
        const char* what;
        std::function<void()> set;
        short speed;
        qint32 result;
        qint32 status;   // CardStatus after; sound-device codes leave it
    };
    // The order of the rows matters: a missing sound device does not touch CardStatus, so the
    // third row still expects the 750 left by the second.
    const Case cases[] = {
        {"speed 49", [] {}, 49, 750, 750},
        {"speed 301", [] {}, 301, 750, 750},
        {"no sound output", [this] { sink_->failOpenWith(sound::kSinkNoDevice); }, 100, 2, 750},
        {"card pulled mid-play", [this] { card_->failAtBlock = 4, card_->failCode = 101; }, 100, 101, 101},
        {"empty channel", [this] { card_->message.clear(); }, 100, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Source and sink are put back to normal before set() arranges the row's fault; the other
        // way round the fault would be wiped out.
        card_->clear();
        card_->message = message(6 * 16384);
        sink_->failOpenWith(0);
        c.set();
        EXPECT_EQ(control_->PlayMessage(20, c.speed), c.result);
        EXPECT_EQ(control_->CardStatus(), c.status);
        EXPECT_EQ(control_->ActionMode(), amIdle);
        EXPECT_FALSE(sink_->isOpen());
    }
}

TEST_F(ControlPlayback, WhatAMessageBatchHoldsReachesTheCardBeforeItIsPlayed)
{
    fake_->settleResult = 101;
    EXPECT_EQ(control_->PlayMessage(11, 100), 101) << "the batch could not be written: nothing plays";
    EXPECT_FALSE(sink_->isOpen());
    EXPECT_EQ(control_->ActionMode(), amIdle);
    fake_->settleResult = 0;
    EXPECT_EQ(control_->PlayMessage(11, 100), 0);
    // One settle for each PlayMessage, the failed one included, and it comes before the sink is
    // opened.
    EXPECT_EQ(fake_->calls.count(QStringLiteral("settle")), 2);
}

// PlayMessage is still on the stack when its own object is deleted, so after the pump it must
// finish from shared state alone. The null check keeps later pumps from deleting again.
TEST_F(ControlPlayback, ControlDestroyedByAHandlerWhilePlaying)
{
    onPump = [&] {
        if (clock_->nowMs() >= 2000 && control_)
            delete control_.data();
    };
    EXPECT_EQ(control_->PlayMessage(11, 100), 0);
    EXPECT_TRUE(control_.isNull());
    EXPECT_FALSE(sink_->isOpen());
    EXPECT_EQ(controlModule().actionMode, amIdle);
}
