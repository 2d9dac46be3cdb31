#include "store/AppPath.h"
#include "store/Globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Seeding must not sync the whole file system: this binary's syncfs only counts.
static int g_syncfsCalls = 0;
extern "C" int syncfs(int)
{
    ++g_syncfsCalls;
    return 0;
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct AppPathTest : ::testing::Test {
    QTemporaryDir tmp;
    QByteArray savedHome = qgetenv("MK586ENL_HOME");
    QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    void SetUp() override { gsbResetGlobals(); }
    void TearDown() override
    {
        qputenv("MK586ENL_HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedXdg);
    }
};

TEST_F(AppPathTest, EnvironmentChoosesTheFolder)
{
    qputenv("MK586ENL_HOME", (tmp.path() + "/home").toUtf8());
    EXPECT_EQ(mk::dataFolderPath(), tmp.path() + "/home/");

    qunsetenv("MK586ENL_HOME");
    qputenv("XDG_DATA_HOME", tmp.path().toUtf8());
    EXPECT_EQ(mk::dataFolderPath(), tmp.path() + "/MK586ENL/");

    qputenv("XDG_DATA_HOME", "relative/ignored");
    EXPECT_EQ(mk::dataFolderPath(), QDir::homePath() + "/.local/share/MK586ENL/");
}

TEST_F(AppPathTest, RelativeHomeBecomesAbsolute)
{
    qputenv("MK586ENL_HOME", "some/where/");
    const QString p = mk::dataFolderPath();
    EXPECT_TRUE(QDir::isAbsolutePath(p));
    EXPECT_TRUE(p.endsWith("/some/where/"));
}

TEST_F(AppPathTest, SeedsMissingFilesAndKeepsExistingOnes)
{
    const QString share = tmp.path() + "/share/";
    writeFile(share + "Master.dat", "master");
    writeFile(share + "CardInitial.dat", "initial");
    writeFile(share + "音声サンプル/Msg_01.wav", "wav1");
    writeFile(share + "音声サンプル/sub/x.wav", "x");
    // At the program's start the samples are copied once the menu is painted.
    for (const auto seeding : {mk::SampleSeeding::Now, mk::SampleSeeding::Later}) {
        SCOPED_TRACE(int(seeding));
        const QString home = tmp.path() + QString("/data%1").arg(int(seeding));
        writeFile(home + "/Master.dat", "user's own");
        // A copy a killed start left half done is made again.
        writeFile(home + "/音声サンプル.copy/Msg_01.wav", "wa");
        qputenv("MK586ENL_HOME", home.toUtf8());

        g_syncfsCalls = 0;
        EXPECT_TRUE(mk::templatesMissing(home));
        ASSERT_TRUE(mk::initAppPath(share, seeding));
        EXPECT_FALSE(mk::templatesMissing(home));
        EXPECT_EQ(QFile::exists(gsAppPath + "音声サンプル"), seeding == mk::SampleSeeding::Now);
        mk::finishSampleSeeding();
        EXPECT_EQ(g_syncfsCalls, 0);
        EXPECT_EQ(gsAppPath, home + "/");
        EXPECT_EQ(readFile(gsAppPath + "Master.dat"), "user's own");
        EXPECT_EQ(readFile(gsAppPath + "CardInitial.dat"), "initial");
        EXPECT_EQ(readFile(gsAppPath + "音声サンプル/Msg_01.wav"), "wav1");
        EXPECT_EQ(readFile(gsAppPath + "音声サンプル/sub/x.wav"), "x");
        EXPECT_FALSE(QFile::exists(gsAppPath + "音声サンプル.copy"));
    }
}

TEST_F(AppPathTest, EmptyShareFolderIsNoError)
{
    const QString home = tmp.path() + "/new/deeper";
    qputenv("MK586ENL_HOME", home.toUtf8());
    ASSERT_TRUE(mk::initAppPath(tmp.path() + "/no-share"));
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_FALSE(QFile::exists(gsAppPath + "Master.dat"));
}

TEST_F(AppPathTest, FolderThatCannotBeCreatedFails)
{
    writeFile(tmp.path() + "/file", "x");
    qputenv("MK586ENL_HOME", (tmp.path() + "/file/sub").toUtf8());
    EXPECT_FALSE(mk::initAppPath(tmp.path()));
    EXPECT_EQ(gsAppPath, tmp.path() + "/file/sub/");
}

TEST_F(AppPathTest, ShareFolderSitsBesideTheProgramFolder)
{
    EXPECT_TRUE(mk::installShareDir().endsWith("/share/MK586ENL/"));
}

} // namespace
