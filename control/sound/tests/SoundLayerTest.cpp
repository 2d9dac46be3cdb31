// The pieces under both players: mu-law decoding, the virtual clock, the
// fake output and the WAV writer.
#include "sound/Clock.h"
#include "sound/FakeSink.h"
#include "sound/MuLaw.h"
#include "sound/RiffReader.h"
#include "sound/RiffWriter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace mk::sound;

// Pins mu-law decoding at its extremes and around zero, then checks the shape of the whole table,
// so a wrong entry anywhere is likely to break the symmetry or the order.
TEST(MuLaw, KnownCodesAndSymmetry)
{
    EXPECT_EQ(muLawToLinear(0xFF), 0);
    EXPECT_EQ(muLawToLinear(0x7F), 0);
    EXPECT_EQ(muLawToLinear(0x80), 32124);
    EXPECT_EQ(muLawToLinear(0x00), -32124);
    EXPECT_EQ(muLawToLinear(0xF0), 120);   // smallest segment, step 8 around 0
    EXPECT_EQ(muLawToLinear(0xEF), 132);
    // The top bit is the sign, so flipping it must negate the value; 0xFF and 0x7F are the two
    // zeros.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(muLawToLinear(uint8_t(c)), -muLawToLinear(uint8_t(c ^ 0x80))) << c;
    // Louder codes lie further from 0: within a sign, the value falls as the code rises.
    for (int c = 0x80; c < 0xFF; ++c)
        EXPECT_GT(muLawToLinear(uint8_t(c)), muLawToLinear(uint8_t(c + 1))) << c;

    const uint8_t in[] = {0xFF, 0x80, 0x00};
    // Filled with 1 so that an element the decoder skipped cannot pass for a decoded 0.
    int16_t out[3] = {1, 1, 1};
    decodeMuLaw(in, 3, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 32124);
    EXPECT_EQ(out[2], -32124);
}

TEST(VirtualClock, TimeMovesWhenEveryThreadSleeps)
{
    VirtualClock clock;
    std::vector<int64_t> wakes;
    // Called before the thread is created, so the clock already counts it; otherwise the sleep
    // below could carry time to 250 before the thread's first sleep.
    clock.threadEnters();
    std::thread t([&] {
        for (int i = 0; i < 3; ++i) {
            clock.sleepMs(100);
            wakes.push_back(clock.nowMs());
        }
        // Without this the clock would go on waiting for a thread that never sleeps again, and the
        // long sleep below could not end.
        clock.threadLeaves();
    });
    clock.sleepMs(250);
    EXPECT_EQ(clock.nowMs(), 250);
    // The thread's last wake at 300 falls within this sleep, which ends at 250 + 1000.
    clock.sleepMs(1000);   // the other thread has left: nobody holds time back
    EXPECT_EQ(clock.nowMs(), 1250);
    // Joined before `wakes` is read, since the thread writes it without a lock.
    t.join();
    EXPECT_EQ(wakes, (std::vector<int64_t>{100, 200, 300}));
    clock.advance(50);
    EXPECT_EQ(clock.nowMs(), 1300);
}

TEST(FakeSink, PlaysAtItsRateOnTheClock)
{
    VirtualClock clock;
    FakeSink sink(clock);
    EXPECT_EQ(sink.write(reinterpret_cast<const uint8_t*>("x"), 1), kSinkInvalidHandle);
    ASSERT_EQ(sink.open(4000), 0);
    // The sink is open but empty here. If this second counted, the first reading below would be
    // 6000 bytes instead of 500 ms at 4000 bytes a second, 2000.
    clock.sleepMs(1000);   // idle time is not saved up for later
    std::vector<uint8_t> data(8000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    ASSERT_EQ(sink.write(data.data(), data.size()), 0);
    clock.sleepMs(500);
    EXPECT_EQ(sink.bytesPlayed(), 2000u);
    sink.pause();
    clock.sleepMs(10000);
    EXPECT_EQ(sink.bytesPlayed(), 2000u);
    sink.resume();
    clock.sleepMs(250);
    // Only the 250 ms since the resume add to the count, 1000 bytes; the ten paused seconds add
    // none.
    EXPECT_EQ(sink.bytesPlayed(), 3000u);
    sink.reset();
    EXPECT_EQ(sink.bytesPlayed(), 0u);
    EXPECT_TRUE(sink.written().empty());
    // reset() drops the queue and the count, but the record of what was heard stays, cut at the
    // 3000 bytes that had played.
    EXPECT_EQ(sink.heard(), std::vector<uint8_t>(data.begin(), data.begin() + 3000));
    clock.sleepMs(5000);
    EXPECT_EQ(sink.bytesPlayed(), 0u);   // nothing queued, nothing played
    EXPECT_EQ(sink.close(), 0);
    EXPECT_EQ(sink.close(), kSinkInvalidHandle);
}

TEST(FakeSink, InjectedFaults)
{
    VirtualClock clock;
    FakeSink sink(clock);
    sink.failOpenWith(kSinkNoDevice);
    EXPECT_EQ(sink.open(8000), kSinkNoDevice);
    EXPECT_FALSE(sink.isOpen());
    sink.failOpenWith(0);
    ASSERT_EQ(sink.open(8000), 0);
    // The first 8 bytes fit within the 10 allowed; the second 8 would make 16, so that write
    // fails.
    sink.failWriteAfter(10);
    const uint8_t b[8] = {};
    EXPECT_EQ(sink.write(b, 8), 0);
    EXPECT_EQ(sink.write(b, 8), kSinkError);
    sink.stallAt(4);
    clock.sleepMs(1000);
    // A second at 8000 would be ample for the 8 queued bytes, so only the stall can hold the count
    // at 4.
    EXPECT_EQ(sink.bytesPlayed(), 4u);
}

TEST(RiffWriter, MuLawWaveReadsBack)
{
    std::vector<uint8_t> data{1, 2, 3, 4, 5};
    const auto wav = makeMuLawWave(data);
    const RiffInfo info = readRiff(wav);
    ASSERT_EQ(info.status, RiffStatus::Ok);
    EXPECT_EQ(info.firstChunk(), "fmt ");
    ASSERT_TRUE(info.format);
    EXPECT_EQ(info.format->formatTag, kFormatMuLaw);
    EXPECT_EQ(info.format->channels, 1);
    EXPECT_EQ(info.format->sampleRate, 8000u);
    EXPECT_EQ(info.format->bitsPerSample, 8);
    EXPECT_EQ(info.factSamples, 5u);
    ASSERT_TRUE(info.data());
    EXPECT_EQ(info.data()->size, 5u);
    EXPECT_EQ(std::vector<uint8_t>(wav.begin() + long(info.data()->dataOffset),
                                   wav.begin() + long(info.data()->dataOffset + 5)),
              data);
    EXPECT_EQ(wav.size() % 2, 0u);   // odd data is padded
    // The RIFF size at byte 4 covers everything after the first 8 bytes, the pad byte included.
    EXPECT_EQ(readU32le(&wav[4]), wav.size() - 8);
}

} // namespace
