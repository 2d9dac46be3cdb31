/*
 * Runs the program's start and end against real files in a data folder: switches, start checks,
 * the welcome window, cleaning up and the wait for background work. The calls under test share
 * globals such as gsAppPath, gfDebug and gdbData, and use replaceable hooks for termination, free
 * space and waiting, so the fixture sets a known state before each of its tests and takes its
 * hooks back afterwards. Messages go to a scripted port, which supplies the answers and keeps what
 * was shown. Several tests also check that gdbData is closed, since the start checks must not
 * leave the shared connection open.
 */
#include "shell/StartUp.h"

#include "store/Background.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ReadyCopy.h"
#include "store/testing/ScriptedUiPort.h"
#include "shell/tests/TestFolder.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

using mk::test::DataFolder;

namespace {

struct ShellTest : ::testing::Test {
    mk::ScriptedUiPort port;
    void SetUp() override
    {
        gsbResetGlobals();
        // Throwing in place of ending the process lets the test runner survive a fatal error and
        // report it.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        mk::setFreeSpaceProbe([](const QString&) { return 100.0 * 1048576; });
    }
    void TearDown() override
    {
        mk::setTerminator(nullptr);
        mk::setFreeSpaceProbe(nullptr);
        gsbCloseDataBase(gdbData);
    }
};

TEST(Switches, SubstringsAndCase)
{
    const QString dbg = mk::kDefaultDebugSwitch;
    struct Case {
        const char* line;
        bool debug, number, welcome;
    };
    // A switch is found anywhere in the line, so run-together text can set several at once: the
    // last case yields debug and number. Number and welcome ignore case, debug does not.
    const Case cases[] = {
        {"", false, false, false},
        {"/NUMBER", false, true, false},
        {"/number", false, true, false},
        {"x/NUMBERy", false, true, false},  // inside a longer word still counts
        {"/Welcome", false, false, true},
        {"/ovbjnwa-iedxs", true, false, false},
        {"/OVBJNWA-IEDXS", false, false, false},  // the debug switch is case-exact
        {"a/ovbjnwa-iedxs/NUMBER", true, true, false},
    };
    for (const Case& c : cases) {
        const mk::Switches s = mk::parseSwitches(QString::fromLatin1(c.line), dbg);
        EXPECT_EQ(s.debug, c.debug) << c.line;
        EXPECT_EQ(s.number, c.number) << c.line;
        EXPECT_EQ(s.welcome, c.welcome) << c.line;
    }
    // Every text contains the empty string, so a plain search would turn debug mode on at each
    // start; an empty option has to be handled apart.
    EXPECT_FALSE(mk::parseSwitches(dbg, QString()).debug);  // an empty option turns it off
}

TEST_F(ShellTest, DebugSwitchComesFromMasterWithDefault)
{
    DataFolder f;
    EXPECT_EQ(mk::readDebugSwitch(f.file("Master.dat")), mk::kDefaultDebugSwitch);
    f.master("UPDATE tblOption SET fldOptionValue = '/other' WHERE fldOptionItem = 'デバッグ起動スイッチ'");
    EXPECT_EQ(mk::readDebugSwitch(f.file("Master.dat")), QStringLiteral("/other"));
    // An empty value is kept as it is and switches debug mode off, while a missing row or file
    // falls back to the default.
    f.master("UPDATE tblOption SET fldOptionValue = '' WHERE fldOptionItem = 'デバッグ起動スイッチ'");
    EXPECT_EQ(mk::readDebugSwitch(f.file("Master.dat")), QString());
    f.master("DELETE FROM tblOption WHERE fldOptionItem = 'デバッグ起動スイッチ'");
    EXPECT_EQ(mk::readDebugSwitch(f.file("Master.dat")), mk::kDefaultDebugSwitch);
    EXPECT_EQ(mk::readDebugSwitch(f.file("missing.dat")), mk::kDefaultDebugSwitch);
}

TEST_F(ShellTest, StartChecksPassOnAGoodFolder)
{
    DataFolder f;
    EXPECT_EQ(mk::runStartChecks(f.path).group, 0);
    EXPECT_FALSE(gdbData.isOpen());
}

TEST_F(ShellTest, EachStartCheckFailsWithItsGroupAndDetail)
{
    struct Case {
        const char* name;
        std::function<void(DataFolder&)> prepare;
        int group;
        QString detail;
        bool dbError;
    };
    // The groups are 1 for a missing file, 2 for disk space, 3 for an unreadable database, 4 for
    // the software name, 5 for the version and 6 for a missing table. databaseError is expected
    // where the database itself fails, not where a value or row is wrong. The bad value ends the
    // detail text, so an empty software name leaves a trailing blank.
    const std::vector<Case> cases = {
        {"Master.dat missing", [](DataFolder& f) { QFile::remove(f.file("Master.dat")); }, 1,
         QStringLiteral("’Master.dat’ファイルがない"), false},
        {"CardInitial.dat missing", [](DataFolder& f) { QFile::remove(f.file("CardInitial.dat")); }, 1,
         QStringLiteral("’CardInitial.dat’ファイルがない"), false},
        {"exactly 5 MB free",
         [](DataFolder&) { mk::setFreeSpaceProbe([](const QString&) { return 5.0 * 1048576; }); }, 2,
         QStringLiteral("空き容量が少ない 5 Mbyte"), false},
        {"not a database", [](DataFolder& f) { f.touch("Master.dat", QByteArray(4096, 'z')); }, 3, QString(), true},
        {"software name row missing", [](DataFolder& f) { f.master("DELETE FROM tblOption WHERE fldOptionItem = 'ソフト名'"); },
         4, QStringLiteral("Master.datのソフト名の項目がない"), false},
        {"software name empty",
         [](DataFolder& f) { f.master("UPDATE tblOption SET fldOptionValue = NULL WHERE fldOptionItem = 'ソフト名'"); }, 4,
         QStringLiteral("Master.datのソフト名エラー "), false},
        {"version row missing", [](DataFolder& f) { f.master("DELETE FROM tblOption WHERE fldOptionItem = 'バージョン'"); },
         5, QStringLiteral("Master.datのファイルバージョンの項目がない"), false},
        {"version 098",
         [](DataFolder& f) { f.master("UPDATE tblOption SET fldOptionValue = '098' WHERE fldOptionItem = 'バージョン'"); },
         5, QStringLiteral("Master.datのファイルバージョンエラー 098"), false},
        {"tblSyukujitu missing", [](DataFolder& f) { f.master("DROP TABLE tblSyukujitu"); }, 6,
         QStringLiteral("tblSyukujituエラー"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 5 MB case replaces the probe, so each round puts it back; otherwise the cases after
        // it would run with too little space as well.
        mk::setFreeSpaceProbe([](const QString&) { return 100.0 * 1048576; });
        DataFolder f;
        c.prepare(f);
        const mk::StartCheckResult r = mk::runStartChecks(f.path);
        EXPECT_EQ(r.group, c.group);
        EXPECT_EQ(r.detail, c.detail);
        EXPECT_EQ(r.databaseError, c.dbError);
        EXPECT_FALSE(gdbData.isOpen());
    }
}

// The start reads these on a worker thread: from the folder it is given,
// never through the data folder's global or the shared connection.
TEST_F(ShellTest, StartReadsComeFromTheFolderGivenAlone)
{
    DataFolder f;
    f.master("UPDATE tblOption SET fldOptionValue = '/other' WHERE fldOptionItem = 'デバッグ起動スイッチ'");
    // Each hint ends in its own set number and so shows which row it was read from: btnEnd must
    // get 209.
    f.master("UPDATE tblSetting SET fldHint = 'ヒント' || fldSetNo WHERE fldSetNo BETWEEN 202 AND 209");
    // The global points nowhere, so a read that used it instead of the argument would fail here.
    gsAppPath = QStringLiteral("/nonexistent/");
    mk::StartReads r = mk::readAtStart(f.path);
    EXPECT_EQ(r.debugSwitch, QStringLiteral("/other"));
    EXPECT_EQ(r.check.group, 0);
    ASSERT_TRUE(r.menu);
    EXPECT_EQ(r.menu->hints[mk::btnEnd], QStringLiteral("ヒント209"));
    EXPECT_EQ(r.menu->hints[mk::btnAnsTrans], QStringLiteral("ヒント202"));
    EXPECT_EQ(r.menu->debugCode, QStringLiteral("TBJLWFP-Qniuy"));
    EXPECT_FALSE(gdbData.isOpen());

    // Damaged: the checks say so, and the menu is left to read its hints
    // itself, where a failure is reported.
    f.touch("Master.dat", QByteArray(4096, 'z'));
    // The failure is handed back in check and no message is shown; the default switch stands in
    // for the one that cannot be read.
    r = mk::readAtStart(f.path);
    EXPECT_EQ(r.check.group, 3);
    EXPECT_FALSE(r.menu);
    EXPECT_EQ(r.debugSwitch, mk::kDefaultDebugSwitch);
    EXPECT_TRUE(port.shown.empty());
}

TEST_F(ShellTest, OneByteMoreThanFiveMegabytesPasses)
{
    DataFolder f;
    // The limit itself is refused and one byte more passes: 5242880 fails in the table above,
    // 5242881 is enough.
    mk::setFreeSpaceProbe([](const QString&) { return 5.0 * 1048576 + 1; });
    EXPECT_EQ(mk::runStartChecks(f.path).group, 0);
}

TEST_F(ShellTest, FailedCheckShowsDetailOnlyInDebugMode)
{
    DataFolder f;
    f.master("UPDATE tblOption SET fldOptionValue = '100' WHERE fldOptionItem = 'バージョン'");
    EXPECT_FALSE(mk::psbStartCheck({}));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, mk::startCheckMessage(mk::kStartWrongVersion));
    EXPECT_TRUE(port.shown[0].text.startsWith(QStringLiteral("このアプリケーションで使用しているファイル(Master.dat)のバージョンが違います。")));
    EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::Exclamation);

    port.shown.clear();
    gfDebug = true;
    EXPECT_FALSE(mk::psbStartCheck({}));
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_TRUE(port.shown[0].text.contains(QStringLiteral("エラー！\tMaster.datのファイルバージョンエラー 100")));
    EXPECT_EQ(port.shown[1].text, mk::startCheckMessage(mk::kStartWrongVersion));
}

// Damage past the first rows of every table: the last page's header.
void damageLastPage(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 page = 4096;
    // The write offset relies on whole pages: a file of 40960 bytes would be overwritten from
    // 36864. In a file of several pages the first stays intact, so the damage is left for the
    // integrity check to find. The destructor of f closes the file, which flushes the bytes before
    // the caller reads them.
    ASSERT_EQ(f.size() % page, 0);
    f.seek(f.size() - page);
    f.write(QByteArray(16, '\xff'));
}

TEST_F(ShellTest, ADamagedMasterIsFoundAndReplacedByTheTemplateOnlyWhenTheUserAgrees)
{
    DataFolder f;
    gsAppPath = f.path;
    damageLastPage(f.file("Master.dat"));
    const QByteArray damaged = mk::test::readAll(f.file("Master.dat"));
    const mk::StartCheckResult r = mk::runStartChecks(f.path);
    EXPECT_EQ(r.group, 3);
    EXPECT_TRUE(r.detail.startsWith(QStringLiteral("Master.datの整合性エラー "))) << r.detail.toStdString();
    EXPECT_FALSE(gdbData.isOpen());

    const QString tpl = QStringLiteral(MK_SHARE_DIR "Master.dat");
    // Answers are used up in the order the boxes appear: OK for the message, then No to the
    // question about the template.
    port.answers = {mk::vbOK, mk::vbNo};
    EXPECT_FALSE(mk::psbStartCheck(tpl));
    ASSERT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(port.shown[0].text, mk::startCheckMessage(mk::kStartMasterDamaged));
    EXPECT_TRUE(port.shown[1].text.startsWith(QStringLiteral("'") + f.file("Master.dat") + QStringLiteral("'\n")));
    EXPECT_EQ(port.shown[1].defaultButton, mk::vbNo);
    EXPECT_EQ(mk::test::readAll(f.file("Master.dat")), damaged);

    port.shown.clear();
    port.answers = {mk::vbOK, mk::vbYes};
    EXPECT_TRUE(mk::psbStartCheck(tpl));
    EXPECT_EQ(mk::test::readAll(f.file("Master.dat")), mk::test::readAll(tpl));
    // The damaged file is kept under a new name, matched by pattern because its ending varies, and
    // the question has to mention that name.
    const QStringList kept = QDir(f.path).entryList({QStringLiteral("Master.dat.damaged-*")});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(port.shown[1].text.contains(kept[0]));
    EXPECT_EQ(mk::test::readAll(f.file(kept[0])), damaged);

    // A missing file or a full disk is no case for the template.
    port.shown.clear();
    // Master.dat is sound again here, so the full disk is the one failure left; a single message
    // means the template was not offered.
    mk::setFreeSpaceProbe([](const QString&) { return 1.0; });
    EXPECT_FALSE(mk::psbStartCheck(tpl));
    EXPECT_EQ(port.shown.size(), 1u);
}

TEST_F(ShellTest, WelcomeShowsOnceAndAgainOnRequest)
{
    DataFolder f;
    // The option works as a small state: 0 asks for the window and 1 records that it was shown.
    // The frmMain marker sets it back to 0 without showing the window in the same call.
    f.master("DELETE FROM tblOption WHERE fldOptionItem = '初期モード'");
    EXPECT_TRUE(mk::psbShowWelcome(false));  // missing: added with "0", shown, stored "1"
    EXPECT_EQ(f.option("初期モード"), QStringLiteral("1"));
    EXPECT_FALSE(mk::psbShowWelcome(false));
    EXPECT_TRUE(mk::psbShowWelcome(true));  // "/WELCOME"
    EXPECT_EQ(f.option("初期モード"), QStringLiteral("1"));

    f.touch("frmMain");  // the marker asks for the window at the next start
    EXPECT_FALSE(mk::psbShowWelcome(false));
    EXPECT_EQ(f.option("初期モード"), QStringLiteral("0"));
}

TEST_F(ShellTest, DebugModeNeverShowsWelcomeAndKeepsZero)
{
    DataFolder f;
    gfDebug = true;
    // Debug mode outweighs the explicit request, and the option ends at 0, the value that asks for
    // the window in a normal start.
    EXPECT_FALSE(mk::psbShowWelcome(true));
    EXPECT_EQ(f.option("初期モード"), QStringLiteral("0"));
}

TEST_F(ShellTest, ExitCleanUpDeletesOnlyTheWorkingFilesOfTheDataFolder)
{
    DataFolder f;
    for (const QString& n : mk::scratchFileNames())
        f.touch(n);
    f.touch(mk::kWorkingDbName);
    f.touch(mk::kReadyDbName);
    f.touch("keep.mkp");
    // A file in a nested folder shows that the deletion goes all the way down, as a folder with
    // contents cannot simply be removed.
    QDir(f.path).mkpath("CardCopyTemp/sub");
    f.touch("CardCopyTemp/sub/MSG_01.wav");

    mk::exitCleanUp(false);
    for (const QString& n : mk::scratchFileNames())
        EXPECT_FALSE(QFile::exists(f.file(n))) << n.toStdString();
    EXPECT_FALSE(QFile::exists(f.file("CardCopyTemp")));
    EXPECT_TRUE(QFile::exists(f.file(mk::kWorkingDbName)));
    EXPECT_TRUE(QFile::exists(f.file(mk::kReadyDbName))) << "the next start takes it up";
    EXPECT_TRUE(QFile::exists(f.file("keep.mkp")));
    EXPECT_TRUE(QFile::exists(f.file("Master.dat")));
    EXPECT_EQ(mk::runStartChecks(f.path).group, 0);  // compacted Master.dat still good

    // exitCleanUp(false) left the working database in place; this call removes it.
    mk::frameUnload(true);
    EXPECT_FALSE(QFile::exists(f.file(mk::kWorkingDbName)));
}

// The end rewrites Master.dat (compacted, a new file) only when this run
// changed it; an unchanged one keeps its file.
TEST_F(ShellTest, ExitRewritesMasterOnlyWhenTheRunChangedIt)
{
    DataFolder f;
    // The inode tells a rewritten file from one left alone, even when the contents are equal. A
    // failed stat gives 0, which the ASSERT_NE below rules out for the starting value.
    auto inode = [&f] {
        struct stat st {};
        return ::stat(QFile::encodeName(f.file("Master.dat")).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(mk::psbStartCheck({}));
    const ino_t started = inode();
    ASSERT_NE(started, 0u);
    mk::exitCleanUp(false);
    EXPECT_EQ(inode(), started) << "nothing changed: Master.dat is not rewritten";

    ASSERT_TRUE(mk::psbStartCheck({}));
    f.master("UPDATE tblOption SET fldOptionValue = 'x' WHERE fldOptionItem = '初期モード'");
    mk::exitCleanUp(false);
    EXPECT_NE(inode(), started) << "a change is compacted into a new file";
    EXPECT_EQ(f.option("初期モード"), QStringLiteral("x"));
    EXPECT_EQ(mk::runStartChecks(f.path).group, 0);
}

TEST_F(ShellTest, LinkedCardCopyTempNeverTakesItsTargetAlong)
{
    DataFolder f;
    QTemporaryDir outside;
    QFile o(outside.path() + "/precious.wav");
    o.open(QIODevice::WriteOnly);
    o.close();
    // The link bears the name of the folder that is cleaned up, so a deletion going through it
    // would reach the file outside. isSymLink looks at the link itself, where exists would follow
    // it.
    QFile::link(outside.path(), f.file("CardCopyTemp"));
    mk::exitCleanUp(false);
    EXPECT_FALSE(QFileInfo(f.file("CardCopyTemp")).isSymLink());
    EXPECT_TRUE(QFile::exists(outside.path() + "/precious.wav"));
}

TEST_F(ShellTest, NoDataFolderDeletesNothing)
{
    DataFolder f;
    f.touch("Temp.dat");
    gsAppPath.clear();
    // With no data folder set, even a file with a known working name has to stay.
    mk::exitCleanUp(true);
    EXPECT_TRUE(QFile::exists(f.file("Temp.dat")));
}

// The end of the program, and a reset between runs, finish what runs beside
// (a copy's folder being deleted, a sync) before they go on. The work is let
// go only once the end waits for it, or has gone on without it.
TEST_F(ShellTest, TheEndAndAResetWaitForBackgroundWork)
{
    DataFolder f;
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"end", [] { mk::exitCleanUp(false); }},
        {"reset", [] { gsbResetGlobals(); }},
    };
    for (const Case& c : cases) {
        gsAppPath = f.path;
        std::mutex lock;
        std::condition_variable changed;
        bool released = false, waiting = false, ended = false;
        // The flag changes under the lock and the notice follows, so a waiting thread cannot miss
        // it between its test and its sleep.
        auto set = [&](bool& flag) {
            {
                const std::lock_guard hold(lock);
                flag = true;
            }
            changed.notify_all();
        };
        std::atomic<bool> finished{false};
        mk::runInBackground([&] {
            std::unique_lock hold(lock);
            changed.wait(hold, [&] { return released; });
            finished = true;
        });
        // The hook reports that the end has begun to wait, which is when the job may be let go.
        mk::setBackgroundWaitHook([&] { set(waiting); });
        bool finishedAtEnd = false;
        std::thread ending([&] {
            c.end();
            // Taken straight after the call returns, so true means it really waited for the job.
            // The join below makes this plain bool ready to read.
            finishedAtEnd = finished;
            set(ended);
        });
        {
            std::unique_lock hold(lock);
            // Waiting for either flag avoids a hang: if the call returns without waiting, ended is
            // set while the job is still held, finishedAtEnd is false and the test fails.
            changed.wait(hold, [&] { return waiting || ended; });
        }
        set(released);
        ending.join();
        mk::setBackgroundWaitHook(nullptr);
        // The job and the hook refer to locals of this round, so the hook is cleared and the job
        // finished before those go out of scope.
        mk::waitForBackgroundWork();
        EXPECT_TRUE(finishedAtEnd) << c.name;
    }
}

} // namespace
