/*
 * Runs the file, path, browsing, free-space and log helpers against a real temporary folder that
 * also serves as gsAppPath. Helpers that ask the user or report an error go through the scripted
 * UI port, and a fatal error arrives as a thrown ProgramTerminated that is counted in ends.
 * Permissions are changed with chmod to provoke read-only cases. The tests share the global path,
 * debug flag and clock, so the fixture resets the globals before each test and restores the system
 * clock after it.
 */
#include "store/Clock.h"
#include "store/DebugLog.h"
#include "store/ErrorReport.h"
#include "store/FileHelpers.h"
#include "store/FolderBrowse.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct FileHelpersTest : ::testing::Test {
    QTemporaryDir tmp;
    mk::ScriptedUiPort ui;
    int ends = 0;
    void SetUp() override
    {
        gsbResetGlobals();
        // Ends with a separator, as tests that append a file name directly to gsAppPath expect.
        gsAppPath = tmp.path() + "/";
        mk::setTerminator([this] {
            ++ends;
            throw mk::ProgramTerminated();
        });
    }
    void TearDown() override
    {
        mk::setTerminator(nullptr);
        // A clock fixed by a test is global and would otherwise still be fixed in the next one.
        mk::Clock::setSystem();
    }
    // Writes a file below the temporary folder, creating missing parent folders first, and returns
    // its full path.
    QString put(const QString& rel, const QByteArray& bytes = "x")
    {
        const QString p = tmp.path() + "/" + rel;
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
};

TEST_F(FileHelpersTest, ExistenceAndAttributes)
{
    const QString file = put("a.txt");
    EXPECT_TRUE(gfnfFileExists(file));
    EXPECT_FALSE(gfnfFileExists(tmp.path()));
    EXPECT_TRUE(gfnfFolderExists(tmp.path()));
    EXPECT_FALSE(gfnfFolderExists(file));
    EXPECT_FALSE(gfnfFileExists(""));
    EXPECT_TRUE(gfnfCheckFileAttr(file));
    EXPECT_FALSE(gfnfCheckFileAttr(tmp.path()));
    // With the write bits gone, the same file that passed above must now be turned down, as a
    // folder is.
    chmod(QFile::encodeName(file).constData(), 0444);
    EXPECT_FALSE(gfnfCheckFileAttr(file));
}

TEST_F(FileHelpersTest, PathPieces)
{
    const QString file = put("dir/Name.Part.MKP");
    EXPECT_EQ(gfnsGetFileName(file), "Name.Part.MKP");
    // Backslashes count as separators here too, although the platform's own paths use slashes.
    EXPECT_EQ(gfnsGetFileName(QStringLiteral("C:\\a\\b.wav")), "b.wav");
    EXPECT_EQ(gfnsGetExtension(file), "mkp");
    // The dot belongs to the folder x.y, so it must not be taken for an extension.
    EXPECT_EQ(gfnsGetExtension(QStringLiteral("/x.y/noext")), "");
    EXPECT_EQ(gfnsGetBaseName(file), "Name.Part");
    // Unlike the file name, the base name is given only for a file that exists.
    EXPECT_EQ(gfnsGetBaseName(tmp.path() + "/dir/missing.mkp"), "");
    EXPECT_EQ(gfnsAddBackslash("/a/b"), "/a/b/");
    EXPECT_EQ(gfnsAddBackslash("/a/b/"), "/a/b/");
    EXPECT_EQ(gfnsAddBackslash(""), "/");
}

TEST_F(FileHelpersTest, ParentFolder)
{
    const QString file = put("dir/x.mkp");
    EXPECT_EQ(gfnsGetParentFolder(file, true), tmp.path() + "/dir/");
    // With true, a missing file yields the application folder; with false, the parent is cut from
    // the text alone, giving /nowhere/.
    EXPECT_EQ(gfnsGetParentFolder("/nowhere/missing.mkp", true), gsAppPath);
    EXPECT_EQ(gfnsGetParentFolder("/nowhere/missing.mkp", false), "/nowhere/");
}

TEST_F(FileHelpersTest, FileDate)
{
    const QString file = put("d.txt");
    const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 58));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    // Closed before the date is read, so nothing is still pending on the open file.
    f.close();
    EXPECT_EQ(gfnsGetFileDate(file), "2024/02/29 23:59:58");
    EXPECT_EQ(gfnsGetFileDate(tmp.path() + "/none"), "");
}

TEST_F(FileHelpersTest, FullPathTokens)
{
    const QString app = gsAppPath;
    EXPECT_EQ(gfnsGetFullPath(QStringLiteral("[SamplePath]\\Msg_01.wav")), app + QStringLiteral("音声サンプル/Msg_01.wav"));
    EXPECT_EQ(gfnsGetFullPath(QStringLiteral("[AppPath]\\音声サンプル\\Msg_02.wav")),
              app + QStringLiteral("音声サンプル/Msg_02.wav"));
    EXPECT_EQ(gfnsGetFullPath(QStringLiteral("[AppPath]/x.wav")), app + "x.wav");
    EXPECT_EQ(gfnsGetFullPath(QStringLiteral("/home/u/a.wav")), "/home/u/a.wav");
    // Tokens are case-sensitive: an unknown one leaves the whole text alone, backslash included.
    EXPECT_EQ(gfnsGetFullPath(QStringLiteral("[samplepath]\\Msg_01.wav")), QStringLiteral("[samplepath]\\Msg_01.wav"));
    gsAppPath = tmp.path();  // without the trailing separator
    // The expected path is still built from app, so exactly one separator must be supplied between
    // the folder and the rest.
    EXPECT_EQ(gfnsGetFullPath(QStringLiteral("[SamplePath]\\a.wav")), app + QStringLiteral("音声サンプル/a.wav"));
}

TEST_F(FileHelpersTest, KillFileAndFolder)
{
    const QString ro = put("ro.dat");
    chmod(QFile::encodeName(ro).constData(), 0444);
    gsbKillFile(ro);
    EXPECT_FALSE(QFile::exists(ro));
    gsbKillFile(ro);  // absent: nothing
    gsbKillFile("");

    put("CardCopyTemp/a.dat");
    const QString deep = put("CardCopyTemp/sub/b.dat");
    chmod(QFile::encodeName(deep).constData(), 0444);
    // Removing an entry needs write permission on its folder, not on the file, so b.dat can go
    // only after sub is made writable again.
    chmod(QFile::encodeName(tmp.path() + "/CardCopyTemp/sub").constData(), 0555);
    const QString outside = put("keep/kept.dat");
    // The link points to a folder outside the tree being deleted; following it would destroy
    // kept.dat.
    ASSERT_TRUE(QFile::link(tmp.path() + "/keep", tmp.path() + "/CardCopyTemp/link"));
    gsbKillFolder(tmp.path() + "/CardCopyTemp/");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/CardCopyTemp"));
    EXPECT_TRUE(QFile::exists(outside));  // a link inside is removed, not followed
    // The folder is already gone and the trailing slash is missing; neither may raise an error.
    gsbKillFolder(tmp.path() + "/CardCopyTemp");
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(FileHelpersTest, KillFailureIsFatal)
{
    // Root ignores the folder's permission bits, so the deletion below would succeed and nothing
    // would be thrown.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may delete anything";
    const QString file = put("locked/f.dat");
    chmod(QFile::encodeName(tmp.path() + "/locked").constData(), 0555);
    EXPECT_THROW(gsbKillFile(file), mk::ProgramTerminated);
    // Restored before the assertions, since an ASSERT may leave the test early and the temporary
    // folder could then not be cleaned up.
    chmod(QFile::encodeName(tmp.path() + "/locked").constData(), 0755);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("重大なエラー！\nNo.70\n")));
}

TEST_F(FileHelpersTest, FolderBrowserOpensWhereItCanAndCleansTheChoice)
{
    const QString here = tmp.path();
    // One answer per call, in order: a path to tidy, the root, whose only slash must survive the
    // tidying, and an empty one for cancel.
    ui.fileAnswers = {here + "/a//b/", "/", ""};
    EXPECT_EQ(gfnsBrowseForFolder("t", here), here + "/a/b");
    EXPECT_EQ(gfnsBrowseForFolder("t", here + "/absent"), "/");
    EXPECT_EQ(gfnsBrowseForFolder("t", {}), "");  // cancelled
    ASSERT_EQ(ui.fileRequests.size(), 3u);
    EXPECT_EQ(ui.fileRequests[0].directory, here);
    EXPECT_EQ(ui.fileRequests[1].directory, "");   // a missing folder: the chooser's own default
    EXPECT_EQ(ui.fileRequests[0].caption, "t");
}

TEST_F(FileHelpersTest, FreeSpaceOfAMissingPathUsesItsFolder)
{
    // None of the last three path parts exists, so the lookup has to climb to a folder that does.
    EXPECT_GT(gfndGetDriveFreeSpace(tmp.path() + "/not/yet/there.dat"), 0.0);
}

TEST_F(FileHelpersTest, LogOnlyInDebugMode)
{
    gsbWriteLog(QStringLiteral("プログラムスタート"));
    // Debug mode is still off after the fixture's reset, so not even an empty log file may be
    // created.
    EXPECT_FALSE(QFile::exists(gsAppPath + "MK586ENL.log"));

    gfDebug = true;
    mk::Clock::setFixed(QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
    gsbWriteLog(QStringLiteral("プログラムスタート"));
    // The second entry must land in the same file as the first, which also shows that the log is
    // appended to and not rewritten.
    gsAppPath = tmp.path();  // no second separator in the name
    gsbWriteLog(QStringLiteral("デバッグモード開始"));
    QFile f(tmp.path() + "/MK586ENL.log");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("2025/01/02 03:04:05 プログラムスタート\n2025/01/02 03:04:05 デバッグモード開始\n"));
}

TEST_F(FileHelpersTest, LogThatCannotBeWrittenIsSkipped)
{
    gfDebug = true;
    // Opening a folder for writing fails, which gives a log error without touching permissions, so
    // it works for root too.
    QDir(tmp.path()).mkdir("MK586ENL.log");  // a folder where the log should be
    gsbWriteLog("x");
    gsAppPath = tmp.path() + "/missing/folder/";
    gsbWriteLog("y");
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(ends, 0);
}

} // namespace

TEST(FileErrors, AreInJapaneseAndNameTheFileAndFolder)
{
    // The description is put together from the file name, its folder and a reason, with the path
    // split at the last slash.
    const mk::Failure ro = mk::failureFromErrno(EROFS, QStringLiteral("/media/ro/MKENL-PC.dat"));
    EXPECT_EQ(ro.number, 70);
    EXPECT_EQ(ro.description, QStringLiteral("書き込みできません。\nファイル：MKENL-PC.dat\nフォルダ：/media/ro\n"
                                             "フォルダが読み取り専用です。"));
    // Without a path the reason must still not fall back to the system's English text for EROFS.
    EXPECT_FALSE(mk::failureFromErrno(EROFS).description.contains(QStringLiteral("Read-only")));
    EXPECT_EQ(mk::failureFromErrno(ENOENT).number, 53);
    EXPECT_EQ(mk::failureFromErrno(EXDEV).number, 75);
}
