// The file player of the screens: position, length, mode and completion on
// generated WAV files, bad files, and the system output without a device.
#include "sound/Clock.h"
#include "sound/FakeSink.h"
#include "sound/QtAudioSink.h"
#include "sound/RiffWriter.h"
#include "sound/WaveFilePlayer.h"
#include "sound/WavePlayer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace mk::sound;
namespace fs = std::filesystem;

// Owns one fresh directory for as long as the object lives. mkdtemp writes the unique name over
// the X letters in place, so it needs the mutable string t rather than a literal. The destructor
// passes an error_code, so a failed removal does not throw out of it.
struct TempDir {
    fs::path dir;
    TempDir()
    {
        std::string t = (fs::temp_directory_path() / "soundtest-XXXXXX").string();
        dir = ::mkdtemp(t.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string p = (dir / name).string();
        // The stream is a temporary that ends with this statement, so the bytes are flushed and
        // the file is closed before a caller opens the returned path.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return p;
    }
};

// Bytes rise in steps of 7 and wrap at 256: 0, 7, 14 and so on to 252, then 3. Since 7 is odd the
// pattern repeats only after 256 bytes, so a lost or swapped stretch shows when the heard bytes
// are compared.
std::vector<uint8_t> tone(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(i * 7);
    return v;
}

// Member order matters: the sink is built on the clock and the player on the sink, and they go
// away in the reverse order.
struct FilePlayer : ::testing::Test {
    TempDir tmp;
    VirtualClock clock;
    FakeSink sink{clock};
    WaveFilePlayer player{sink};
};

TEST_F(FilePlayer, PositionLengthModeAndCompletion)
{
    const auto data = tone(8000);   // one second at 8000 Hz
    ASSERT_EQ(player.open(tmp.write("one.wav", makeMuLawWave(data))), 0);
    EXPECT_EQ(sink.rate(), 8000u);
    EXPECT_EQ(player.lengthMs(), 1000);
    EXPECT_EQ(player.mode(), WaveFilePlayer::kModeStopped);
    EXPECT_EQ(player.positionMs(), 0);

    ASSERT_EQ(player.play(), 0);
    EXPECT_EQ(player.mode(), WaveFilePlayer::kModePlaying);
    clock.sleepMs(250);
    EXPECT_FALSE(player.tick());
    EXPECT_EQ(player.positionMs(), 250);
    // The clock now stands at 1250 ms, past the end at 1000 ms. The position checked below must
    // stop at the length and not follow the clock.
    clock.sleepMs(1000);
    EXPECT_TRUE(player.tick());   // completion, once
    EXPECT_FALSE(player.tick());
    EXPECT_EQ(player.mode(), WaveFilePlayer::kModeStopped);
    EXPECT_EQ(player.positionMs(), 1000);
    EXPECT_EQ(sink.heard(), data);

    // Closing the player closes the sink as well, and a later play answers with a code instead of
    // reopening anything.
    player.close();
    EXPECT_EQ(player.mode(), WaveFilePlayer::kModeNotReady);
    EXPECT_FALSE(sink.isOpen());
    EXPECT_EQ(player.play(), kSinkInvalidHandle);
}

TEST_F(FilePlayer, StopHoldsThePositionAndPlayStartsOver)
{
    // 2000 bytes at 4000 bytes a second last 500 ms.
    ASSERT_EQ(player.open(tmp.write("half.wav", makeMuLawWave(tone(2000), 4000))), 0);
    EXPECT_EQ(player.lengthMs(), 500);
    player.play();
    clock.sleepMs(200);
    EXPECT_EQ(player.stop(), 0);
    // Time that passes while stopped must not move the position from 200, and the tick after it
    // must not take the stop for a completion.
    clock.sleepMs(1000);
    EXPECT_EQ(player.positionMs(), 200);
    EXPECT_FALSE(player.tick());
    player.play();
    EXPECT_EQ(player.positionMs(), 0);
    // Playing began again at 0, so the full 500 ms are needed, not the 300 left at the stop.
    clock.sleepMs(500);
    EXPECT_TRUE(player.tick());
}

TEST_F(FilePlayer, FilesItCannotPlay)
{
    // Both headers agree with themselves (8000 frames of 2 bytes make 16000 bytes a second), so it
    // is the sample format or the channel count that gets them refused.
    WaveFormat pcm16{kFormatPcm, 1, 8000, 16000, 2, 16};
    WaveFormat stereo{kFormatMuLaw, 2, 8000, 16000, 2, 8};
    auto cut = makeMuLawWave(tone(100));
    // The RIFF header takes 12 bytes and the chunk header 8, which leaves 10 bytes of the format
    // body.
    cut.resize(30);   // inside "fmt "
    auto noData = makeMuLawWave({});
    // With no samples the file ends in the 8-byte header of the data chunk; cutting it off leaves
    // a file with no data chunk at all.
    noData.resize(noData.size() - 8);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t result;
    } cases[] = {
        {"pcm16.wav", makeWave(pcm16, tone(100)), kWaveFileFormat},
        {"stereo.wav", makeWave(stereo, tone(100)), kWaveFileFormat},
        {"cut.wav", cut, kWaveFileFormat},
        {"nodata.wav", noData, kWaveFileFormat},
        {"text.wav", {'h', 'e', 'l', 'l', 'o'}, kWaveFileFormat},
        {"empty.wav", {}, kWaveFileFormat},
    };
    // One player takes all the files in turn, so a refused file must leave it closed and able to
    // try the next.
    for (const auto& c : cases) {
        EXPECT_EQ(player.open(tmp.write(c.name, c.bytes)), c.result) << c.name;
        EXPECT_FALSE(player.isOpen()) << c.name;
    }
    EXPECT_EQ(player.open((tmp.dir / "missing.wav").string()), kWaveFileMissing);
    EXPECT_EQ(player.open(tmp.dir.string()), kWaveFileMissing);
    // A bad file is refused before the output is touched.
    EXPECT_EQ(sink.opens(), 0);

    // Data declared longer than the file: what is there plays.
    auto longer = makeMuLawWave(tone(800));
    // The header still declares 800 bytes but 400 remain, and 400 / 8 gives the 50 ms expected
    // below.
    longer.resize(longer.size() - 400);
    ASSERT_EQ(player.open(tmp.write("long.wav", longer)), 0);
    EXPECT_EQ(player.lengthMs(), 50);

    sink.failOpenWith(kSinkNoDevice);
    EXPECT_EQ(player.open(tmp.write("ok.wav", makeMuLawWave(tone(80)))), kSinkNoDevice);
    EXPECT_FALSE(player.isOpen());
}

// Qt allows one application object per process, so an existing one is reused. argc and argv are
// static because Qt keeps referring to them after the constructor returns.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "sound_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* a = QCoreApplication::instance()
                                     ? QCoreApplication::instance()
                                     : new QCoreApplication(argc, argv);
    return *a;
}

TEST(WavePlayer, StatusUpdatesAndDone)
{
    app();
    TempDir tmp;
    VirtualClock clock;
    auto owned = std::make_unique<FakeSink>(clock);
    // Taken before the move, since the player owns the sink from then on; the reference holds
    // while the player lives.
    FakeSink& sink = *owned;
    WavePlayer player(std::move(owned));
    int status = 0, done = 0;
    QObject::connect(&player, &WavePlayer::StatusUpdate, [&] { ++status; });
    QObject::connect(&player, &WavePlayer::Done, [&] { ++done; });

    ASSERT_EQ(player.Open(QString::fromStdString(tmp.write("a.wav", makeMuLawWave(tone(4000))))), 0);
    EXPECT_EQ(player.Length(), 500);
    ASSERT_EQ(player.Play(), 0);
    EXPECT_EQ(player.Mode(), 526);
    for (int i = 0; i < 3; ++i) {
        clock.sleepMs(WavePlayer::kUpdateIntervalMs);
        player.tick();
    }
    EXPECT_EQ(status, 3);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(player.Position(), 500);
    EXPECT_EQ(player.Mode(), 525);

    // A stop while playing reports Done from the event loop.
    player.Play();
    clock.sleepMs(100);
    // Stop returns before Done is delivered: the count stays 1 until processEvents runs the
    // waiting event.
    EXPECT_EQ(player.Stop(), 0);
    EXPECT_EQ(done, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(player.Position(), 100);
    player.Close();
    EXPECT_FALSE(sink.isOpen());
    player.tick();
    EXPECT_EQ(status, 3);   // nothing open: no status
}

// The machines the tests run on have no sound output: an error code comes
// back at once and nothing else happens.
TEST(QtAudioSink, WithoutASoundDeviceOpenFails)
{
    ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse-socket", 1);
    app();
    QtAudioSink sink;
    // The exact code depends on the machine, so only its range is checked: an error, and below
    // 100.
    const int32_t r = sink.open(8000);
    EXPECT_GT(r, 0);
    EXPECT_LT(r, 100);
    EXPECT_FALSE(sink.isOpen());
    const uint8_t b[4] = {};
    EXPECT_EQ(sink.write(b, 4), kSinkInvalidHandle);
    EXPECT_EQ(sink.pause(), kSinkInvalidHandle);
    EXPECT_EQ(sink.bytesPlayed(), 0u);
}

} // namespace
