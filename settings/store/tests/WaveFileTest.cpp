/*
 * Checks what gfnlGetWaveLength answers for WAV files that are built in memory, written to a
 * temporary folder and read back by path. A usable file gives the sample count of its fact chunk,
 * a missing or unsuitable one gives 0, and one that cannot be read or whose count is too large
 * gives -1. Message boxes are observed through the scripted port, which matters because gfDebug
 * decides whether an oversized count is also shown to the user.
 */
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/testing/WavBuilder.h"
#include "store/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using mk::test::Wav;

struct WaveFileTest : ::testing::Test {
    QTemporaryDir tmp;
    mk::ScriptedUiPort ui;
    // gfDebug is global and two tests turn it on, so it must not carry over into the next test.
    void SetUp() override { gsbResetGlobals(); }
    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString p = tmp.path() + "/" + name;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile destructor closes and flushes the file here, so the caller gets a path whose
        // bytes are already written.
        return p;
    }
};

TEST_F(WaveFileTest, Rule)
{
    const QByteArray good = Wav().fmt().fact(8000).data(8000).bytes();
    QByteArray cutInData = good;
    // The headers stay whole and only the last 100 data bytes go, so a correct fact count alone
    // does not make a file usable.
    cutInData.chop(100);
    QByteArray bigFactWindow = Wav().fmt().chunk("LIST", QByteArray(70000, 'x')).fact(8000).data(8).bytes();
    // The cut at 12 + 26 + 10 keeps the RIFF header (12) and the fmt chunk (8 + 18), then 10 of
    // the 12 bytes of fact. The count 0x80000000 is one above the largest signed 32-bit value; a
    // plain cast would give -2147483648, not the expected -1.
    struct Case {
        const char* name;
        QByteArray bytes;
        long expected;
    } cases[] = {
        {"usable mu-law, one second", good, 8000},
        {"PCM", Wav().fmt(1, 1, 8000, 8).fact(8000).data(10).bytes(), 0},
        {"11025 Hz", Wav().fmt(7, 1, 11025).fact(8000).data(10).bytes(), 0},
        {"stereo", Wav().fmt(7, 2).fact(8000).data(10).bytes(), 0},
        {"16 bits", Wav().fmt(7, 1, 8000, 16).fact(8000).data(10).bytes(), 0},
        {"chunk before fmt", Wav().chunk("LIST", "abcd").fmt().fact(8000).data(10).bytes(), 0},
        {"no fact", Wav().fmt().data(10).bytes(), 0},
        {"fact after the first 65536 bytes", bigFactWindow, 0},
        {"fact between other chunks", Wav().fmt().chunk("LIST", "abc").fact(16).data(16).bytes(), 16},
        {"data cut short", cutInData, 0},
        {"cut inside fmt", good.left(30), 0},
        {"cut inside fact", good.left(12 + 26 + 10), 0},
        {"not RIFF", QByteArray("RIFX") + good.mid(4), 0},
        {"empty", {}, 0},
        {"count too large", Wav().fmt().fact(0x80000000u).data(2).bytes(), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gfnlGetWaveLength(put("t.wav", c.bytes)), c.expected);
    }
}

TEST_F(WaveFileTest, MissingFolderAndUnreadable)
{
    gfDebug = true;
    EXPECT_EQ(gfnlGetWaveLength(tmp.path() + "/none.wav"), 0);
    EXPECT_EQ(gfnlGetWaveLength(""), 0);
    EXPECT_EQ(gfnlGetWaveLength(tmp.path()), -1);
    // Root may read a file whatever its permission bits say, so the locked case only works for an
    // ordinary user.
    if (geteuid() != 0) {
        const QString p = put("locked.wav", Wav().fmt().fact(8).data(8).bytes());
        chmod(QFile::encodeName(p).constData(), 0);
        EXPECT_EQ(gfnlGetWaveLength(p), -1);
    }
    EXPECT_TRUE(ui.shown.empty());  // access failures show nothing, even in debug mode
}

TEST_F(WaveFileTest, CountThatCannotBeRepresentedIsReportedInDebugMode)
{
    const QString p = put("big.wav", Wav().fmt().fact(0xFFFFFFFFu).data(2).bytes());
    EXPECT_EQ(gfnlGetWaveLength(p), -1);
    EXPECT_TRUE(ui.shown.empty());
    gfDebug = true;
    EXPECT_EQ(gfnlGetWaveLength(p), -1);
    // ASSERT stops the test here if no box came, because the next line reads shown[0].
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("重大なエラー！\nNo.6\n")));
}

} // namespace
