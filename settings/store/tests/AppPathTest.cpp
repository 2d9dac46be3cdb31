/*
 * Checks how the data folder is chosen from the environment, how it is filled from a share folder,
 * and which folders count as part of the installation. Tests set the environment variables, call
 * the code and then look at the real files in a temporary folder of their own. The fixture resets
 * the globals around each test and puts the environment back, because both belong to the whole
 * process.
 */
#include "store/AppPath.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ReadyCopy.h"
#include "store/Sqlite.h"
#include "store/testing/ScriptedUiPort.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Seeding must not sync the whole file system: this binary's syncfs only counts.
static int g_syncfsCalls = 0;
// With C linkage and the library's own name, this definition takes the calls that would reach the
// system's. It returns 0, success, so the caller carries on as usual.
extern "C" int syncfs(int)
{
    ++g_syncfsCalls;
    return 0;
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Drops the last part of the path, so a/b/x.wav makes a/b with any parents it lacks.
    QDir().mkpath(path.section('/', 0, -2));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    // A missing file and an empty one both read as empty, so tests that care about the difference
    // ask for existence as well.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct AppPathTest : ::testing::Test {
    QTemporaryDir tmp;
    // Read while the fixture is built, before the test body changes the variables.
    QByteArray savedHome = qgetenv("MK586ENL_HOME");
    QByteArray savedXdg = qgetenv("XDG_DATA_HOME");
    void SetUp() override { gsbResetGlobals(); }
    void TearDown() override
    {
        gsbResetGlobals();
        // Takes back the throwing terminator that one test installs, so it does not reach the next
        // test.
        mk::setTerminator(nullptr);
        qputenv("MK586ENL_HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedXdg);
    }
};

TEST_F(AppPathTest, EnvironmentChoosesTheFolder)
{
    qputenv("MK586ENL_HOME", (tmp.path() + "/home").toUtf8());
    EXPECT_EQ(mk::dataFolderPath(), tmp.path() + "/home/");

    // The program's own variable wins over XDG_DATA_HOME, so it must be gone before the second
    // rule shows. It names the folder itself, while XDG_DATA_HOME names a parent to which MK586ENL
    // is added.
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
    // The slash already at the end of the value must not be doubled.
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
        // Each mode gets a fresh home; in a shared one the first pass would leave the second
        // nothing to copy.
        const QString home = tmp.path() + QString("/data%1").arg(int(seeding));
        writeFile(home + "/Master.dat", "user's own");
        // A copy a killed start left half done is made again.
        writeFile(home + "/音声サンプル.copy/Msg_01.wav", "wa");
        qputenv("MK586ENL_HOME", home.toUtf8());

        g_syncfsCalls = 0;
        // True although Master.dat is there, because other templates are not. After initAppPath it
        // is false even in the Later pass, so samples still waiting to be copied do not count as
        // missing.
        EXPECT_TRUE(mk::templatesMissing(home));
        ASSERT_TRUE(mk::initAppPath(share, seeding));
        EXPECT_FALSE(mk::templatesMissing(home));
        EXPECT_EQ(QFile::exists(gsAppPath + "音声サンプル"), seeding == mk::SampleSeeding::Now);
        // Called in both modes: after Later it makes the copy, after Now it must leave the
        // finished one intact. The checks below therefore hold for both.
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

// A first start's seeding brings the ready copy of a new set that the build
// ships beside Master.dat, and the first New writes it out instead of
// building. A shipped copy that does not fit the Master.dat beside it is
// never used: the New is what a build gives, and a fitting copy replaces it.
TEST_F(AppPathTest, FirstStartTakesTheShippedReadyCopyWhereItFits)
{
    mk::ScriptedUiPort ui;
    // A fatal error becomes an exception, which the test framework reports as a failure of this
    // test.
    mk::setTerminator([] { throw mk::ProgramTerminated(); });
    const QString built = QStringLiteral(MK_BUILD_SHARE_DIR "/");
    // The inode number tells whether a path still holds the same file, which equal contents could
    // not show. 0 stands for no file.
    const auto inode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    // Each case spoils its own copy of the share folder in one way; taken says whether the first
    // New may still use the shipped copy.
    const struct {
        const char* name;
        std::function<void(const QString& share)> change;
        bool taken;
    } cases[] = {
        {"as built", [](const QString&) {}, true},
        {"Master.dat changed after it",
         [](const QString& share) {
             // One changed value leaves Master.dat usable but no longer the one the ready copy was
             // made from.
             sql::Database m;
             m.open(share + mk::kMasterDbName);
             m.exec(QStringLiteral(
                 "UPDATE tblSetting SET fldValue = 98765 WHERE rowid = (SELECT MIN(rowid) FROM tblSetting)"));
         },
         false},
        {"none shipped", [](const QString& share) { QFile::remove(share + mk::kReadyDbName); }, false},
        {"a folder in its place",
         [](const QString& share) {
             QFile::remove(share + mk::kReadyDbName);
             QDir().mkpath(share + mk::kReadyDbName);
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString share = tmp.path() + QStringLiteral("/share%1/").arg(n);
        const QString home = tmp.path() + QStringLiteral("/home%1/").arg(n);
        // The number moves on only with the third name, so a case's three folders share it:
        // share0, home0, reference0.
        const QString reference = tmp.path() + QStringLiteral("/reference%1/").arg(n++);
        ASSERT_TRUE(QDir().mkpath(share) && QDir().mkpath(home) && QDir().mkpath(reference));
        for (const QString& f : {mk::kMasterDbName, mk::kReadyDbName})
            ASSERT_TRUE(QFile::copy(built + f, share + f)) << f.toStdString();
        c.change(share);

        mk::seedTemplates(share, home);
        // For the missing file and the folder this is empty, and the seeded side must read as
        // empty too.
        const QByteArray shipped = readFile(share + mk::kReadyDbName);
        EXPECT_TRUE(readFile(home + mk::kReadyDbName) == shipped) << "seeded as shipped";
        EXPECT_FALSE(QFile::exists(home + mk::kReadyDbTempName));

        // A build keeps its result as a new file: the seeded one still in
        // place means nothing was built.
        gsAppPath = home;
        const ino_t seeded = inode(home + mk::kReadyDbName);
        ASSERT_TRUE(gfnfCreateDataBase(home + mk::kWorkDbName));
        // Without the zero test, no file before and none after would pass as an untouched copy.
        EXPECT_EQ(seeded != 0 && inode(home + mk::kReadyDbName) == seeded, c.taken);
        // Whichever way the New went, the home must now hold a copy that matches its Master.dat;
        // taking it into a probe file proves that.
        const auto stamp = mk::readyCopyStamp();
        ASSERT_TRUE(stamp);
        EXPECT_TRUE(mk::takeReadyCopy(*stamp, home + QStringLiteral("probe.dat"))) << "a copy that fits is kept";

        // What a build from the same Master.dat gives.
        gsAppPath = reference;
        // Only Master.dat goes into the reference folder, so with no ready copy beside it the New
        // there has to build. The two work files must then agree byte for byte.
        ASSERT_TRUE(QFile::copy(home + mk::kMasterDbName, reference + mk::kMasterDbName));
        ASSERT_TRUE(gfnfCreateDataBase(reference + mk::kWorkDbName));
        EXPECT_EQ(readFile(home + mk::kWorkDbName), readFile(reference + mk::kWorkDbName));
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(AppPathTest, EmptyShareFolderIsNoError)
{
    const QString home = tmp.path() + "/new/deeper";
    qputenv("MK586ENL_HOME", home.toUtf8());
    ASSERT_TRUE(mk::initAppPath(tmp.path() + "/no-share"));
    // The folder and its missing parent are made even with nothing to copy.
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_FALSE(QFile::exists(gsAppPath + "Master.dat"));
}

TEST_F(AppPathTest, FolderThatCannotBeCreatedFails)
{
    // A plain file stands where a parent folder is needed, so creation fails whatever rights the
    // user running the test has.
    writeFile(tmp.path() + "/file", "x");
    qputenv("MK586ENL_HOME", (tmp.path() + "/file/sub").toUtf8());
    EXPECT_FALSE(mk::initAppPath(tmp.path()));
    // The path is set even on failure.
    EXPECT_EQ(gsAppPath, tmp.path() + "/file/sub/");
}

// An install whose prefix is the data folder's parent (~/.local with the
// default XDG_DATA_HOME) keeps its files out of the data folder.
TEST_F(AppPathTest, ShareFolderIsNeverTheDataFolder)
{
    const QString share = mk::installShareDir();
    const QString prefixShare = QDir::cleanPath(share + "..");
    EXPECT_EQ(QFileInfo(prefixShare).fileName(), "share");
    qunsetenv("MK586ENL_HOME");
    qputenv("XDG_DATA_HOME", prefixShare.toUtf8());
    EXPECT_NE(mk::dataFolderPath(), share);
    EXPECT_FALSE(mk::insideInstallation(mk::dataFolderPath()));

    struct Case { QString folder; bool inside; };
    // The cases cover folders not made yet, a way out and back in through "..", and a sibling
    // whose name merely starts with the share folder's, which a plain text comparison would take
    // for inside.
    const Case cases[] = {
        {share, true},
        {share + "help", true},
        {share + "not/made/yet", true},
        {share + "../" + QFileInfo(share.chopped(1)).fileName() + "/", true},
        {prefixShare + "/MK586ENL", false},
        {share.chopped(1) + "-other", false},
        {tmp.path(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mk::insideInstallation(c.folder), c.inside) << c.folder.toStdString();
    // Through a link, too.
    ASSERT_TRUE(QFile::link(share, tmp.path() + "/link"));
    // sub is not created here, so the link has to be followed although the full path need not
    // exist.
    EXPECT_TRUE(mk::insideInstallation(tmp.path() + "/link/sub"));
}

} // namespace
