// The README's conversion command makes voice files the program accepts:
// sox turns any sound file into mu-law 8000 Hz mono with a fact chunk.
#include "store/WaveFile.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SoxVoiceFile, TheReadmeCommandGivesAFileOfTheRightLength)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("input.wav")), voice = dir.filePath(QStringLiteral("MSG_11.wav"));
    auto sox = [](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("sox"), args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // Any sound: 1.5 s of CD-quality stereo.
    ASSERT_TRUE(sox({QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                     QStringLiteral("-b"), QStringLiteral("16"), source, QStringLiteral("synth"), QStringLiteral("1.5"),
                     QStringLiteral("sine"), QStringLiteral("440")}))
        << "sox is installed by tools/install-deps.sh";
    EXPECT_EQ(gfnlGetWaveLength(source), 0);   // not a voice file as it is
    ASSERT_TRUE(sox({QStringLiteral("-G"), source, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                     QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("mu-law"), QStringLiteral("-b"),
                     QStringLiteral("8"), voice}));
    EXPECT_EQ(gfnlGetWaveLength(voice), 12000);   // 1.5 s of 8000 samples
}
