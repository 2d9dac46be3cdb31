// Without the sound output module nothing plays, and the player says so: a
// missing module is a failed open, never a quiet success. A binary of its
// own, since a module looked for once is not looked for again.
#include "common/ModuleLoader.h"
#include "sound/RiffWriter.h"
#include "sound/SystemSink.h"
#include "sound/WaveFilePlayer.h"
#include "sound/WavePlayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SystemSink, WithoutItsModuleNothingOpensAndThePlayerSaysSo)
{
    static int argc = 1;
    static char name[] = "sound_missing_module_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("tone.wav"));
    const std::vector<std::uint8_t> tone(800, 0x7F);
    const std::vector<std::uint8_t> bytes = mk::sound::makeMuLawWave(tone);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    f.close();

    const QTemporaryDir empty;
    mk::setModuleFolderForTesting(empty.path().toStdString());
    mk::sound::WavePlayer player;
    EXPECT_EQ(player.Open(wav), mk::sound::kSinkNoDevice);
    EXPECT_EQ(player.Play(), mk::sound::kSinkInvalidHandle);
    EXPECT_EQ(player.Mode(), mk::sound::WaveFilePlayer::kModeNotReady);
    EXPECT_FALSE(mk::sound::systemSinkLoaded());

    auto sink = mk::sound::makeSystemSink();
    EXPECT_EQ(sink->open(8000), mk::sound::kSinkNoDevice);
    EXPECT_FALSE(sink->isOpen());
    const std::uint8_t b[4] = {};
    EXPECT_EQ(sink->write(b, 4), mk::sound::kSinkInvalidHandle);
    mk::setModuleFolderForTesting({});
}

} // namespace
