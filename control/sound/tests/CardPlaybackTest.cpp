// Playback of card messages on the fake output and the virtual clock: ends,
// stops, pauses, speeds, the stall guard, card failures, and the card read
// through the emulated reader.
#include "sound/CardPlayback.h"
#include "sound/Clock.h"
#include "sound/FakeSink.h"
#include "sound/tests/MemorySource.h"
#include "sound/PldMessageSource.h"
#include "tests/TestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

using namespace mk::sound;
using mk::sound::test::MemorySource;

std::vector<uint8_t> message(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t((i * 13 + i / 251) % 256);
    return v;
}

struct Playback : ::testing::Test {
    VirtualClock clock;
    FakeSink sink{clock};
    MemorySource source;
    std::function<void()> onPump;   // the host's event handlers
    int pumps = 0;
    CardPlayback play{sink, clock, [this] {
                          ++pumps;
                          if (onPump)
                              onPump();
                      }};

    // PlayMessage's calls: open, play and wait, close when both succeeded.
    int32_t playMessage(int speed, int channel = 11)
    {
        int32_t r = play.wavDeviceOpen(speed);
        if (r == 0)
            r = play.wavCardPlay(source, channel, true);
        if (r == 0)
            r = play.wavDeviceClose();
        return r;
    }
    // StopMessage's calls.
    int32_t stopMessage()
    {
        play.wavCardStop();
        return play.wavDeviceClose();
    }
};

TEST_F(Playback, NormalEndPlaysEveryByteAndReturns0)
{
    source.message = message(5 * 16384 + 4000);
    const int64_t start = clock.nowMs();
    EXPECT_EQ(playMessage(100), 0);
    EXPECT_EQ(sink.heard(), source.message);
    EXPECT_EQ(play.playedMs(), int32_t(source.message.size() / 8));
    EXPECT_EQ(play.messageLengthMs(), int32_t(source.message.size() / 8));
    // Real time at speed 100, give or take the feeder's 100 ms round.
    EXPECT_GE(clock.nowMs() - start, int64_t(source.message.size() / 8));
    EXPECT_LE(clock.nowMs() - start, int64_t(source.message.size() / 8) + 200);
    EXPECT_FALSE(play.deviceOpen());
    EXPECT_FALSE(sink.isOpen());
    EXPECT_EQ(play.playbackState(), 0);
    EXPECT_EQ(play.stage(), 3);
    EXPECT_GT(pumps, 0);
}

// A two-block message is queued whole by the prefill; at speed 50 its 8 s
// outlast the 6144 ms guard, and must still play to the last byte.
TEST_F(Playback, TwoBlocksAtSpeed50PlayToTheEnd)
{
    source.message = message(2 * 16384);
    EXPECT_EQ(playMessage(50), 0);
    EXPECT_EQ(sink.rate(), 4000u);
    EXPECT_EQ(sink.heard(), source.message);
    EXPECT_EQ(source.reads, 2);
    EXPECT_EQ(play.stallGuardMs(), 12288);
}

TEST_F(Playback, SpeedLimitsAndRates)
{
    source.message = message(1600);
    const struct {
        int speed;
        int32_t result;
        uint32_t rate;
    } cases[] = {{49, 750, 0}, {301, 750, 0}, {0, 750, 0}, {-5, 750, 0},
                 {50, 0, 4000}, {100, 0, 8000}, {200, 0, 16000}, {300, 0, 24000}};
    for (const auto& c : cases) {
        const int opens = sink.opens();
        EXPECT_EQ(playMessage(c.speed), c.result) << c.speed;
        if (c.result) {
            EXPECT_EQ(sink.opens(), opens) << c.speed;   // the device is not touched
        } else {
            EXPECT_EQ(sink.rate(), c.rate) << c.speed;
            EXPECT_EQ(sink.heard(), source.message) << c.speed;
        }
    }
}

TEST_F(Playback, StopFromAHandlerEndsBothCallsWith0)
{
    source.message = message(10 * 16384);
    int32_t stopResult = -1;
    onPump = [&] {
        if (stopResult == -1 && clock.nowMs() >= 3000)
            stopResult = stopMessage();
    };
    EXPECT_EQ(playMessage(100), 0);
    EXPECT_EQ(stopResult, 0);
    EXPECT_LT(clock.nowMs(), 3300);
    const auto heard = sink.heard();
    EXPECT_GE(heard.size(), 3000u * 8 - 8 * 110);
    EXPECT_LE(heard.size(), 3000u * 8 + 8 * 110);
    EXPECT_FALSE(sink.isOpen());
    // Nothing runs any more: stop and pause answer 700 + the closed state.
    EXPECT_EQ(play.wavCardStop(), 700);
    EXPECT_EQ(play.wavCardPause(), 700);
}

TEST_F(Playback, PauseLongerThanTheGuardKeepsPlaying)
{
    source.message = message(3 * 16384);
    std::vector<int32_t> pauses, states;
    onPump = [&] {
        const int64_t t = clock.nowMs();
        if (pauses.empty() && t >= 1000) {
            pauses.push_back(play.wavCardPause());
            states.push_back(play.playbackState());
        } else if (pauses.size() == 1 && t >= 21000) {
            pauses.push_back(play.wavCardPause());
        } else if (pauses.size() == 2 && t >= 21300 && states.size() == 1) {
            states.push_back(play.playbackState());   // the feeder's next round set 4 again
        }
    };
    EXPECT_EQ(playMessage(100), 0);
    EXPECT_EQ(pauses, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(states, (std::vector<int32_t>{5, 4}));
    EXPECT_EQ(sink.heard(), source.message);
    EXPECT_GE(clock.nowMs(), 20000 + int64_t(source.message.size() / 8));
}

TEST_F(Playback, StalledOutputIsAnError)
{
    source.message = message(6 * 16384);
    sink.stallAt(20000);
    EXPECT_EQ(playMessage(100), 750);
    EXPECT_FALSE(sink.isOpen());
    EXPECT_EQ(play.stage(), 2);
    // Found within the guard after the last refill.
    EXPECT_LT(clock.nowMs(), 20000 / 8 + 6144 + 2000);
}

TEST_F(Playback, FailuresOfTheCardAndTheOutput)
{
    source.message = message(6 * 16384);
    const struct {
        const char* what;
        std::function<void()> set;
        int32_t result;
    } cases[] = {
        {"no block size", [&] { source.blockSizeResult = 0; source.B = 0; }, 104},
        {"identify fails", [&] { source.blockSizeResult = 101; }, 101},
        {"empty channel", [&] { source.message.clear(); }, 400},
        {"first block", [&] { source.failAtBlock = 1; source.failCode = 106; }, 106},
        {"card pulled while feeding", [&] { source.failAtBlock = 4; source.failCode = 101; }, 101},
        {"no sound device", [&] { sink.failOpenWith(kSinkNoDevice); }, kSinkNoDevice},
        {"output fails at the prefill", [&] { sink.failWriteAfter(100); }, kSinkError},
        {"output fails while feeding", [&] { sink.failWriteAfter(3 * 16384); }, kSinkError},
    };
    for (const auto& c : cases) {
        source.clear();
        source.message = message(6 * 16384);
        sink.failOpenWith(0);
        sink.failWriteAfter(UINT64_MAX);
        c.set();
        EXPECT_EQ(playMessage(100), c.result) << c.what;
        EXPECT_FALSE(sink.isOpen()) << c.what;
        EXPECT_FALSE(play.deviceOpen()) << c.what;
        EXPECT_EQ(play.playbackState(), 0) << c.what;
    }
}

TEST_F(Playback, CallsOutOfTurn)
{
    source.message = message(4 * 16384);
    EXPECT_EQ(play.wavCardPlay(source, 11, false), 5);   // no device
    EXPECT_EQ(play.wavCardPause(), 700);
    EXPECT_EQ(play.wavDeviceClose(), 0);   // closing a closed device
    ASSERT_EQ(play.wavDeviceOpen(100), 0);
    ASSERT_EQ(play.wavCardPlay(source, 11, false), 0);
    EXPECT_EQ(play.wavCardPlay(source, 11, false), 704);
    EXPECT_EQ(play.wavDeviceOpen(100), 704);
    clock.sleepMs(1000);
    // The feeder wakes at the same virtual instant and updates the figure a
    // moment later: wait for it in real time (the virtual clock stands still).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (play.playedMs() < 1000 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(play.playedMs(), 1000);
    EXPECT_EQ(play.wavCardStop(), 0);
    EXPECT_EQ(play.playbackState(), 4);
    EXPECT_EQ(play.wavDeviceClose(), 0);
    EXPECT_EQ(play.playbackState(), 0);
}

TEST_F(Playback, PlayedTimeAtSpeed200RunsTwiceAsFast)
{
    source.message = message(8 * 16384);
    std::vector<std::pair<int64_t, int32_t>> samples;
    onPump = [&] {
        const int64_t t = clock.nowMs();
        if ((t == 1000 || t == 3000) && (samples.empty() || samples.back().first != t))
            samples.emplace_back(t, play.playedMs());
    };
    EXPECT_EQ(playMessage(200), 0);
    ASSERT_EQ(samples.size(), 2u);
    const int32_t advance = samples[1].second - samples[0].second;
    EXPECT_NEAR(advance, 4000, 250);   // 2 s of clock, 4 s of message (read every 100 ms)
}

// The start pumps the host's events while it reads the first blocks; a stop,
// close or destroy from there must leave nothing half freed. (Run under
// AddressSanitizer as well.)
TEST_F(Playback, StopDuringTheStart)
{
    source.message = message(6 * 16384);
    const struct {
        const char* what;
        int atPump;
        std::function<void()> handler;
    } cases[] = {
        {"StopMessage before the first block", 1, [&] { stopMessage(); }},
        {"StopMessage between the blocks", 2, [&] { stopMessage(); }},
        {"destroy (abort) between the blocks", 2, [&] { play.wavCardAbort(); }},
        {"stop alone", 2, [&] { play.wavCardStop(); }},
        {"close alone, then reopen refused", 2, [&] {
             play.wavDeviceClose();
             EXPECT_EQ(play.wavDeviceOpen(100), 704);
         }},
    };
    for (const auto& c : cases) {
        pumps = 0;
        onPump = [&] {
            if (pumps == c.atPump)
                c.handler();
        };
        EXPECT_EQ(playMessage(100), 0) << c.what;
        EXPECT_FALSE(sink.isOpen()) << c.what;
        EXPECT_FALSE(play.deviceOpen()) << c.what;
        EXPECT_FALSE(play.playing()) << c.what;
        EXPECT_LT(sink.heard().size(), 16384u) << c.what;
        onPump = nullptr;
        // The engine is whole again: the next message plays.
        source.message = message(3 * 16384);
        EXPECT_EQ(playMessage(300), 0) << c.what;
        EXPECT_EQ(sink.heard(), source.message) << c.what;
        source.message = message(6 * 16384);
    }
}

TEST_F(Playback, DestroyedWhilePlaying)
{
    source.message = message(20 * 16384);
    auto engine = std::make_unique<CardPlayback>(sink, clock);
    ASSERT_EQ(engine->wavDeviceOpen(100), 0);
    ASSERT_EQ(engine->wavCardPlay(source, 11, false), 0);
    clock.sleepMs(5000);
    engine.reset();
    EXPECT_FALSE(sink.isOpen());
}

// --- through the control core and the emulated reader -----------------------

struct CardPlay : ::testing::Test {
    pldtest::Rig rig;
    VirtualClock clock;
    FakeSink sink{clock};
    CardPlayback play{sink, clock};

    void SetUp() override { ASSERT_EQ(rig.core->pldFormat(), 0); }
    void putMessage(int ch, const std::vector<uint8_t>& data)
    {
        const std::string f = rig.path("in.wav");
        pldtest::writeFile(f, pldtest::wavOf(data));
        ASSERT_EQ(rig.core->pldWriteMessage(ch, f), 0);
        rig.core->pldDisconnect();
    }
    int32_t playMessage(MessageBlockSource& source, int ch, int speed)
    {
        int32_t r = play.wavDeviceOpen(speed);
        if (r == 0)
            r = play.wavCardPlay(source, ch, true);
        if (r == 0)
            r = play.wavDeviceClose();
        return r;
    }
};

// Pulls the card (on the reading thread) when block k is asked for.
struct PullCardAt : MessageBlockSource {
    MessageBlockSource& inner;
    pld::EmulatedPld740& emu;
    uint32_t at;
    PullCardAt(MessageBlockSource& i, pld::EmulatedPld740& e, uint32_t k) : inner(i), emu(e), at(k) {}
    int32_t blockSize(uint32_t& b) override { return inner.blockSize(b); }
    int32_t messageLength(int ch, uint32_t& ms) override { return inner.messageLength(ch, ms); }
    int32_t readBlock(int ch, uint32_t k, std::span<uint8_t> buffer, uint32_t& got) override
    {
        if (k == at)
            emu.faults.noCard = true;
        return inner.readBlock(ch, k, buffer, got);
    }
};

TEST_F(CardPlay, PlaysTheStoredMessage)
{
    const auto data = pldtest::pattern(4 * 16384 + 3200, 4);
    putMessage(30, data);
    PldMessageSource source(*rig.emu);
    EXPECT_EQ(playMessage(source, 30, 100), 0);
    EXPECT_EQ(sink.heard(), data);
    EXPECT_EQ(play.messageLengthMs(), int32_t(data.size() / 8));
    EXPECT_EQ(playMessage(source, 31, 100), 400);
    EXPECT_EQ(playMessage(source, 97, 100), 201);
}

TEST_F(CardPlay, CardPulledMidPlayReturnsItsCode)
{
    putMessage(12, pldtest::pattern(6 * 16384, 8));
    PldMessageSource inner(*rig.emu);
    PullCardAt source(inner, *rig.emu, 4);
    EXPECT_EQ(playMessage(source, 12, 100), 101);
    EXPECT_FALSE(sink.isOpen());
    // Block 4 is asked for once block 1 has played; the rest is dropped.
    const auto heard = sink.heard();
    EXPECT_GE(heard.size(), 16384u);
    EXPECT_LT(heard.size(), 3u * 16384);
}

} // namespace
