// The project-file commands without a display: new, save, open and their
// refusals, the change question, the last file and the start choice.
#include "store/ProjectFile.h"

#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/Options.h"
#include "shell/MainMenu.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingState.h"
#include "shell/tests/TestFolder.h"

#include "common/testing/FailingSync.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using mk::test::DataFolder;
using mk::test::readAll;

namespace {

// An ASSERT leaves only the function it stands in, so a failed open ends this helper and the
// caller goes on. The bytes reach the disk when f closes at the end of the function.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Lays out the 48 header bytes: the code padded with spaces to 8, DATA at offset 8, the version at
// 12, and zeros for the rest. header("ERROR!") begins with "ERROR!", two spaces, then "DATA099".
QByteArray header(const QByteArray& code, const QByteArray& version = "099")
{
    QByteArray h = code.leftJustified(8, ' ') + "DATA" + version;
    return h.leftJustified(48, '\0');
}

// Leaves the database at path as a process killed in the middle of a write
// does: the new pages partly in the file, the old ones in a hot journal.
void crashMidWrite(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    {
        sql::Database db;
        db.open(path);
        // With room for one page SQLite has to write changed pages to the file before the commit.
        // With the normal cache they could stay in memory and the file would look untouched.
        db.exec(QStringLiteral("PRAGMA cache_size = 1"));
        // The transaction is left open on purpose. Each comment becomes 800 characters, two hex
        // digits for each of 400 random bytes, and a test further down looks for that length.
        db.exec(QStringLiteral("BEGIN; UPDATE tblMessage SET fldComment = hex(randomblob(400))"));
        ASSERT_TRUE(QFile::exists(journal));
        // Both files are copied while the transaction is open, because closing the connection at
        // the end of this block rolls it back and deletes the journal.
        ASSERT_TRUE(QFile::copy(path, path + QStringLiteral(".keep")));
        ASSERT_TRUE(QFile::copy(journal, journal + QStringLiteral(".keep")));
    }
    // QFile::rename does not overwrite, so the rolled-back database has to go before the
    // half-written copy can take its name.
    QFile::remove(path);
    QFile::rename(path + QStringLiteral(".keep"), path);
    QFile::rename(journal + QStringLiteral(".keep"), journal);
}

// Runs the commands on a scripted port: fileAnswers and answers are queued before a command,
// fileRequests and shown are read after it. busy collects each call of onBusy in order.
struct ProjectFileTest : ::testing::Test {
    DataFolder folder;
    mk::ScriptedUiPort port;
    mk::ProjectFiles pf;
    std::vector<bool> busy;

    void SetUp() override
    {
        gsbResetGlobals();
        gsAppPath = folder.path;
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        // A fixed time makes the date bytes in the header predictable.
        mk::Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        pf.onBusy = [this](bool on) { busy.push_back(on); };
        // Leaves a new, unchanged set with its working file in place, which is where each test
        // starts.
        ASSERT_TRUE(pf.newSet());
    }
    void TearDown() override
    {
        // The interruption hook, the clock and the terminator are not members of the fixture, so
        // they would stay in force for later tests.
        mk::ProjectFiles::setSaveInterruption(nullptr);
        mk::Clock::setSystem();
        mk::setTerminator(nullptr);
        // Some tests end with gdbData open after looking into the set, so it is closed here for
        // all.
        gsbCloseDataBase(gdbData);
        gsbResetGlobals();
    }

    QString work() const { return folder.file("MKENL-PC.dat"); }
    // Queues the answer before the command that uses it, and returns the tag and not the answer,
    // because the saved name may have gained the extension.
    QString saveAs(const QString& answer)
    {
        port.fileAnswers.push_back(answer);
        EXPECT_TRUE(pf.fileSaveAs());
        return pf.currentTag();
    }
    // The texts of the boxes shown so far.
    QStringList texts() const
    {
        QStringList t;
        for (const auto& b : port.shown)
            t << b.text;
        return t;
    }
};

TEST_F(ProjectFileTest, NewSetStartsUnchangedUnderTheNewName)
{
    EXPECT_EQ(pf.currentTag(), mk::kNewFileName);
    EXPECT_EQ(pf.identity().date, mk::kNoFileDate);
    EXPECT_EQ(pf.identity().frameCaption, mk::kNewFileName + QStringLiteral(" - ") + kAppTitle);
    EXPECT_TRUE(QFile::exists(work()));
    EXPECT_FALSE(gfDataChange);
    // The connection is closed again once the set is made, so tests that look into the working
    // file open and close it themselves.
    EXPECT_FALSE(gdbData.isOpen());
}

TEST_F(ProjectFileTest, SaveAsWritesHeaderAndDatabaseAndAppendsTheExtension)
{
    // Storing a menu setting is how these tests make a change: it sets gfDataChange, and setting
    // 205 can be recognised later by gfAnsOnly.
    mk::storeMenuSetting(205, true);
    ASSERT_TRUE(gfDataChange);
    const QString path = saveAs(folder.file("a"));
    EXPECT_EQ(path, folder.file("a.mkp"));
    ASSERT_EQ(port.fileRequests.size(), 1u);
    // Not the hidden data folder: the user's documents before any file.
    EXPECT_EQ(port.fileRequests[0].directory, mk::documentsFolder());
    EXPECT_NE(port.fileRequests[0].directory, folder.path);
    EXPECT_EQ(port.fileRequests[0].fileName, mk::kNewFileName);
    EXPECT_EQ(port.fileRequests[0].filter, mk::kProjectFilter);

    const QByteArray bytes = readAll(path);
    ASSERT_GT(bytes.size(), 48);
    EXPECT_EQ(bytes.left(8), QByteArray("MKENL-PC"));
    EXPECT_EQ(bytes.mid(8, 4), QByteArray("DATA"));
    EXPECT_EQ(bytes.mid(12, 3), QByteArray("099"));
    // The nine bytes from offset 31 hold the fixed time: the year as four digits 2, 0, 2, 4, then
    // month 5, day 6, and 7, 8, 9 for the time.
    EXPECT_EQ(bytes.mid(31, 9), QByteArray::fromHex("020002040506070809"));
    // Behind the header the compacted working database, whole.
    EXPECT_TRUE(bytes.mid(48).startsWith(QByteArray("SQLite format 3\0", 16)));
    // The sizes match only because the working file is compacted as well, not just the copy behind
    // the header.
    EXPECT_EQ(bytes.size(), 48 + QFileInfo(work()).size());
    EXPECT_EQ(pf.identity().caption, QStringLiteral("a"));
    EXPECT_FALSE(gfDataChange);
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
    // Nothing but the project file is left in its folder.
    EXPECT_TRUE(QDir(folder.path).entryList({QStringLiteral(".MK586ENL-*")}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(ProjectFileTest, SaveAsOfABareNameAsksBeforeReplacingTheFileWithTheExtension)
{
    const QString path = folder.file("same.mkp");
    writeAll(path, "someone's file");
    mk::storeMenuSetting(205, true);

    port.fileAnswers = {folder.file("same")};
    // The chooser was given "same", while the file in danger is same.mkp, so the question must
    // come from the save itself after it has added the extension. After No, the file, the tag and
    // the changed flag stay as they were.
    port.answers = {mk::vbNo};
    EXPECT_FALSE(pf.fileSaveAs());
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].buttons, mk::MsgButtons::YesNo);
    EXPECT_EQ(port.shown[0].defaultButton, mk::vbNo);
    EXPECT_TRUE(port.shown[0].text.startsWith(QStringLiteral("'") + path + QStringLiteral("'\n")));
    EXPECT_EQ(port.fileRequests[0].defaultSuffix, mk::kProjectExtension);
    EXPECT_EQ(readAll(path), QByteArray("someone's file"));
    EXPECT_EQ(pf.currentTag(), mk::kNewFileName);
    EXPECT_TRUE(gfDataChange);

    port.fileAnswers = {folder.file("same")};
    port.answers = {mk::vbYes};
    EXPECT_TRUE(pf.fileSaveAs());
    EXPECT_EQ(pf.currentTag(), path);
    EXPECT_EQ(readAll(path).left(8), QByteArray("MKENL-PC"));
}

TEST_F(ProjectFileTest, SaveOverAnOpenedFileAsksNothingAndTruncates)
{
    const QString path = saveAs(folder.file("b.mkp"));
    // The file is made longer than the next image will be, so bytes left over from the old content
    // would show in the size.
    writeAll(path, readAll(path) + QByteArray(100000, 'x'));
    port.fileRequests.clear();
    ASSERT_TRUE(pf.fileSave());
    EXPECT_TRUE(port.fileRequests.empty());
    EXPECT_EQ(QFileInfo(path).size(), 48 + QFileInfo(work()).size());
}

TEST_F(ProjectFileTest, SaveDropsPastYearsFromTheSetAndTheFile)
{
    // Counted from 2004 the years 2002 and 2003 are past, while 2004 itself still counts. Two of
    // the four rows remain.
    mk::Clock::setFixed(QDateTime(QDate(2004, 1, 2), QTime(0, 0)));
    gsbOpenDataBase(gdbData, work());
    gdbData.exec(QStringLiteral("DELETE FROM tblYear"));
    for (int y : {2002, 2003, 2004, 2005})
        gdbData.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay) VALUES (?1, 1, 1)"), y);
    gsbCloseDataBase(gdbData);
    const QString path = saveAs(folder.file("y.mkp"));
    // Looks at the working set before the file is opened again, because the save has to drop the
    // years from both.
    gsbOpenDataBase(gdbData, work());
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT MIN(fldYear) FROM tblYear")), 2004);
    gsbCloseDataBase(gdbData);
    // The file holds the same set: open it and look again.
    ASSERT_TRUE(pf.pfnfFileOpen(path));
    gsbOpenDataBase(gdbData, work());
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblYear")), 2);
}

TEST_F(ProjectFileTest, SaveStoresTheDestinationsUseAsTheStepsStand)
{
    // As the group editor leaves them: a step dials 3, whose mark is still
    // 0, and 4 keeps the mark of steps deleted since.
    gsbOpenDataBase(gdbData, work());
    // The comparison gives fldUse 0 for number 3 and 1 for number 4, the reverse of what the step
    // added below calls for.
    gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = '20' || fldTelNo, fldTelType = 1, "
                                "fldUse = (fldTelNo = 4) WHERE fldTelNo IN (3, 4)"));
    gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                "fldMsgArrival) VALUES (1, '1', 3, 0, 0)"));
    gsbCloseDataBase(gdbData);
    const QString path = saveAs(folder.file("use.mkp"));
    ASSERT_TRUE(pf.pfnfFileOpen(path));
    gsbOpenDataBase(gdbData, work());
    // The sum tells the outcomes apart: 3 when only number 3 is marked, 7 if 4 had kept its mark,
    // and 4 if neither mark had been brought up to date.
    EXPECT_EQ(gdbData.scalarInt(QStringLiteral("SELECT SUM(fldTelNo) FROM tblTelephone WHERE fldUse <> 0")), 3);
}

TEST_F(ProjectFileTest, OpenTakesUpTheSavedSet)
{
    mk::storeMenuSetting(205, true);
    const QString path = saveAs(folder.file("a.mkp"));
    // The new set clears gfAnsOnly, so its return to true below can only come from the opened
    // file.
    ASSERT_TRUE(pf.newSet());
    EXPECT_FALSE(gfAnsOnly);
    std::vector<bool> takenUp;
    // Records whether the database is open at the moment of the call. The single true expected
    // below means that the handler runs once and may read from gdbData.
    pf.onTakenUp = [&](const mk::FileIdentity&) { takenUp.push_back(gdbData.isOpen()); };
    ASSERT_TRUE(pf.pfnfFileOpen(path));
    EXPECT_TRUE(gfAnsOnly);
    EXPECT_EQ(pf.currentTag(), path);
    EXPECT_EQ(takenUp, std::vector<bool>{true});
    EXPECT_FALSE(gfDataChange);
}

TEST_F(ProjectFileTest, RefusedFilesLeaveTheSetAsItWas)
{
    QByteArray sqlite;
    {
        const QString path = saveAs(folder.file("good.mkp"));
        // A real payload, cut off behind its header, so that cases about the header or the name do
        // not fail because of the database.
        sqlite = readAll(path).mid(48);
    }
    QByteArray card = header("MKENLCRD").leftJustified(22600, '\0');
    card.replace(22521, 7, "SCHEDUL");
    card[30] = card[0];
    // Each case is wrong in its own way: stamped.mkp and old.mkp carry a good database behind a
    // bad header, short.mkp stops at 45 of 48 header bytes, jet.mkp and notours.mkp have a good
    // header before a foreign payload, and other.txt is a good image under another extension.
    const struct {
        const char* name;
        QByteArray bytes;
        QString expect;
    } cases[] = {
        {"stamped.mkp", header("ERROR!") + sqlite, QStringLiteral("(4)")},
        {"old.mkp", header("MKENL-PC", "098") + sqlite, QStringLiteral("はファイルのバージョンが違います。")},
        {"garbage.mkp", QByteArray(4000, '\x5a'), QStringLiteral("(4)")},
        {"tiny.mkp", QByteArray("MKENL"), QStringLiteral("(3)")},
        {"short.mkp", header("MKENL-PC").left(45), QStringLiteral("(104)")},
        {"jet.mkp", header("MKENL-PC") + QByteArray("\0\1\0\0Standard Jet DB", 19).leftJustified(4096, '\0'),
         QStringLiteral("(101)")},
        {"notours.mkp", header("MKENL-PC") + QByteArray("SQLite format 3\0", 16).leftJustified(8192, '\x11'),
         QStringLiteral("(101)")},
        {"card.mkc", card, QStringLiteral("(12)")},
        {"other.txt", header("MKENL-PC") + sqlite, QStringLiteral("(12)")},
    };
    // The set is changed first, so the test can also see that a refused open does not clear the
    // changed flag.
    mk::storeMenuSetting(203, true);
    const QString tag = pf.currentTag();
    const QByteArray before = readAll(work());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes from the case before are dropped, so the count of one belongs to this file alone.
        port.shown.clear();
        const QString path = folder.file(QString::fromLatin1(c.name));
        writeAll(path, c.bytes);
        EXPECT_FALSE(pf.pfnfFileOpen(path));
        ASSERT_EQ(port.shown.size(), 1u);
        EXPECT_TRUE(port.shown[0].text.startsWith(QStringLiteral("'") + path + QStringLiteral("'\n")));
        EXPECT_TRUE(port.shown[0].text.contains(c.expect)) << port.shown[0].text.toStdString();
        EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::Critical);
        EXPECT_EQ(readAll(work()), before);
        EXPECT_EQ(pf.currentTag(), tag);
        EXPECT_TRUE(gfDataChange);
        EXPECT_FALSE(QFile::exists(folder.file("TempDB.dat")));
    }
}

TEST_F(ProjectFileTest, AStaleJournalBesideTheUnpackFileDoesNotStopAnOpen)
{
    const QString path = saveAs(folder.file("good.mkp"));
    // A crash during an earlier open left its unpacked file with a journal.
    const QString temp = folder.file("TempDB.dat");
    ASSERT_TRUE(QFile::copy(work(), temp));
    crashMidWrite(temp);
    // Only the journal remains. When the next open unpacks a new file under the same name, SQLite
    // would take this journal as belonging to it and roll old pages into it.
    QFile::remove(temp);
    ASSERT_TRUE(QFile::exists(temp + QStringLiteral("-journal")));

    // Moves the tag away from path, so that finding it there again proves the open.
    ASSERT_TRUE(pf.newSet());
    EXPECT_TRUE(pf.pfnfFileOpen(path)) << texts().join('|').toStdString();
    EXPECT_EQ(pf.currentTag(), path);
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("-journal")));
}

TEST_F(ProjectFileTest, DebugModeAddsTheDetailOfARefusal)
{
    gfDebug = true;
    const QString path = folder.file("ext.mkc");
    writeAll(path, header("MKENL-PC"));
    EXPECT_FALSE(pf.pfnfFileOpen(path));
    EXPECT_TRUE(texts().join('|').contains(QStringLiteral("ファイルエラー！")));
}

TEST_F(ProjectFileTest, AnInterruptedSaveLeavesThePreviousFileIntact)
{
    const QString path = saveAs(folder.file("keep.mkp"));
    const QByteArray before = readAll(path);
    mk::storeMenuSetting(205, true);
    QString seen;
    // The hook receives the path of the temporary image, and returning false breaks the save off
    // before the target is touched.
    mk::ProjectFiles::setSaveInterruption([&](const QString& temp) {
        seen = temp;
        // The image is complete and stamped at this point.
        EXPECT_EQ(readAll(temp).left(8), QByteArray("MKENL-PC"));
        // The image lies in the folder of the target and therefore on the same file system, where
        // a rename can put it in place.
        EXPECT_EQ(QFileInfo(temp).absolutePath() + '/', folder.path);
        return false;
    });
    EXPECT_FALSE(pf.fileSave());
    EXPECT_FALSE(seen.isEmpty());
    EXPECT_EQ(readAll(path), before);
    EXPECT_FALSE(QFile::exists(seen));
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(pf.currentTag(), path);
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].icon, mk::MsgIcon::Exclamation);
}

// The disk refusing to sync the new image (an I/O error, a full disk) fails
// the save with its cause: the previous file stays as it was, nothing is
// left beside it and the set still counts as unsaved.
TEST_F(ProjectFileTest, ASaveTheDiskRefusesToSyncLeavesThePreviousFileIntact)
{
    ASSERT_TRUE(QDir(folder.path).mkpath("projects"));
    const QString path = saveAs(folder.file("projects/keep.mkp"));
    const QByteArray before = readAll(path);
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(error);
        // The value is true in the first round and false in the second, so each round stores a
        // setting different from the one before.
        mk::storeMenuSetting(205, error == EIO);
        ASSERT_TRUE(gfDataChange);
        port.shown.clear();
        {
            // Syncs fail only while this object lives, and the files are checked after the block.
            // The canonical path is used so that a symbolic link on the way to the test folder
            // makes no difference.
            const mk::test::FailingSyncs failing(
                QFile::encodeName(QDir(folder.file("projects")).canonicalPath()).constData(), error);
            EXPECT_FALSE(pf.fileSave());
            // Shows that a sync was really refused. Without it the save could have failed for
            // another reason and the test would still pass.
            EXPECT_GT(mk::test::refusedSyncs(), 0);
        }
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(QDir(folder.file("projects")).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.mkp"});
        EXPECT_TRUE(gfDataChange);
        EXPECT_EQ(pf.currentTag(), path);
        ASSERT_EQ(port.shown.size(), 1u);
        // The box has to carry the same wording that saveFailure gives for this path and error, so
        // the cause reaches the user.
        EXPECT_TRUE(port.shown[0].text.contains(mk::saveFailure(61, path, error).description))
            << port.shown[0].text.toStdString();
    }
}

TEST_F(ProjectFileTest, ASaveClearsWhatAKilledSaveLeftInItsFolder)
{
    // Real time is used here and not the fixed clock, because the fresh file below gets its time
    // from the file system.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    auto place = [&](const char* name, bool aged) {
        const QString path = folder.file(QString::fromLatin1(name));
        writeAll(path, "partial image");
        QFile f(path);
        // The file is opened again after writing because setFileTime needs an open file, and a
        // later write would renew the time.
        if (aged && f.open(QIODevice::ReadWrite))
            f.setFileTime(old, QFileDevice::FileModificationTime);
        return path;
    };
    const QString leftover = place(".MK586ENL-a1B2c3.mkp", true);
    // Not ours, or maybe still being written by another copy: they stay.
    const QStringList kept = {place(".MK586ENL-a1B2c3.mkp.bak", true), place("MK586ENL-a1B2c3.mkp", true),
                              place(".MK586ENL-abc.mkp", true), place(".MK586ENL-Zz9Yy8.mkp", false)};
    saveAs(folder.file("next.mkp"));
    EXPECT_FALSE(QFile::exists(leftover));
    for (const QString& path : kept)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

TEST_F(ProjectFileTest, ChoosersStartInTheFolderLastUsed)
{
    QDir(folder.path).mkpath("projects");
    saveAs(folder.file("projects/a.mkp"));
    // A new set has no file and so no folder of its own. The folder of the last save has to be
    // remembered apart from the tag.
    ASSERT_TRUE(pf.newSet());
    port.fileRequests.clear();
    // An empty answer stands for a cancelled chooser, which is enough here because only the
    // request is checked.
    port.fileAnswers = {QString()};
    EXPECT_FALSE(pf.fileOpen());
    ASSERT_EQ(port.fileRequests.size(), 1u);
    EXPECT_EQ(port.fileRequests[0].directory, folder.file("projects"));
}

TEST(SaveFailure, NamesTheFileAndFolderAndTheCauseInJapanese)
{
    // Four errors have a sentence of their own. EXDEV has none and shows its number, 18 on Linux.
    const struct {
        int err;
        const char* cause;
    } cases[] = {
        {EROFS, "フォルダが読み取り専用です。"},
        {EACCES, "アクセスする権限がありません。"},
        {ENOSPC, "ディスクの空き容量が足りません。"},
        {ENOENT, "ファイルまたはフォルダが見つかりません。"},
        {EXDEV, "エラー番号 18"},
    };
    for (const auto& c : cases) {
        const mk::Failure f = mk::saveFailure(61, QStringLiteral("/mnt/ro/設定.mkp"), c.err);
        EXPECT_EQ(f.number, 61);
        EXPECT_TRUE(f.description.startsWith(QStringLiteral("'設定.mkp'\nを保存できません。\nフォルダ：/mnt/ro\n")));
        EXPECT_TRUE(f.description.endsWith(QString::fromUtf8(c.cause))) << f.description.toStdString();
    }
}

TEST_F(ProjectFileTest, SaveRefusesAReadOnlyTargetAndAMissingFolder)
{
    const QString ro = folder.file("ro.mkp");
    writeAll(ro, "old");
    // Replacing a file by rename needs write permission on the folder, not on the file, so the
    // save has to look at the target's own permission to refuse this one.
    QFile::setPermissions(ro, QFile::ReadOwner);
    // The two calls take these answers in order: first the read-only file, then a path whose
    // folder does not exist.
    port.fileAnswers = {ro, folder.file("no/such/x.mkp")};
    EXPECT_FALSE(pf.fileSaveAs());
    EXPECT_FALSE(pf.fileSaveAs());
    EXPECT_EQ(readAll(ro), QByteArray("old"));
    EXPECT_EQ(port.shown.size(), 2u);
    EXPECT_EQ(pf.currentTag(), mk::kNewFileName);
}

TEST_F(ProjectFileTest, APseudoNameIsNeverAFileOfTheCurrentFolder)
{
    const QString keep = QDir::currentPath();
    // The current folder belongs to the whole process, so it is put back at the end of the test.
    QDir::setCurrent(folder.path);
    // Real files now bear the pseudo names in the current folder, where a relative path would find
    // them.
    folder.touch(mk::kNewFileName, "not ours");
    folder.touch(mk::kCardFileName, "not ours");
    pf.msbSetFileName(mk::kCardFileName);
    EXPECT_EQ(pf.identity().caption, mk::kCardFileName);
    // The date is empty although a file of that name exists, so the name was not looked up on
    // disk.
    EXPECT_EQ(pf.identity().date, QString());
    // Save turns to the chooser because the set has no file. The empty answer cancels it and
    // nothing is written.
    port.fileAnswers.push_back({});
    EXPECT_FALSE(pf.fileSave());
    EXPECT_EQ(port.fileRequests.size(), 1u);
    EXPECT_EQ(readAll(folder.file(mk::kNewFileName)), QByteArray("not ours"));
    QDir::setCurrent(keep);
}

TEST_F(ProjectFileTest, ChangeQuestionWordingAndAnswers)
{
    gfDataChange = true;
    port.answers = {mk::vbNo};
    // True means that the command may go on. No gives up the changes and goes on, Cancel stops it,
    // and Yes goes on only if the save succeeds.
    EXPECT_TRUE(pf.mfnfFileChangeSave());
    EXPECT_EQ(port.shown.back().icon, mk::MsgIcon::Question);
    EXPECT_TRUE(port.shown.back().text.contains(QStringLiteral("'MK586ENL設定データ'\nは変更されています。")));

    port.answers = {mk::vbCancel};
    EXPECT_FALSE(pf.mfnfFileChangeSave());

    // Yes with the dialog cancelled: nothing saved, the command stops.
    port.answers = {mk::vbYes};
    port.fileAnswers = {QString()};
    EXPECT_FALSE(pf.fileNew());
    EXPECT_TRUE(gfDataChange);

    // The set still counts as changed from above, but a restored set is asked about in its own
    // words.
    pf.msbSetFileName(mk::kRestoredFileName);
    port.answers = {mk::vbNo};
    EXPECT_TRUE(pf.fileNew());
    EXPECT_TRUE(texts().join('|').contains(QStringLiteral("復元されたファイルです。保存しますか？")));
    EXPECT_EQ(pf.currentTag(), mk::kNewFileName);
    EXPECT_FALSE(gfDataChange);
}

TEST_F(ProjectFileTest, LastFileIsTheMarkerWhileRunning)
{
    const QString marker = mk::kNewFileName;
    const QString path = saveAs(folder.file("last.mkp"));
    // The start only reads: Master.dat stays byte for byte until the marker
    // is stored for the run, once, after which the exit stores the set.
    const struct {
        const char* name;
        QString setup;
        QString read;
        QString stored;  // after the marker is stored
    } cases[] = {
        {"a last file", QStringLiteral("UPDATE tblOption SET fldOptionValue = '%1' WHERE fldOptionItem = '最後に開いたファイル'").arg(path),
         path, marker},
        {"empty as shipped", QStringLiteral("UPDATE tblOption SET fldOptionValue = '' WHERE fldOptionItem = '最後に開いたファイル'"),
         marker, QString()},
        {"no row", QStringLiteral("DELETE FROM tblOption WHERE fldOptionItem = '最後に開いたファイル'"), marker, marker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.master(c.setup);
        const QByteArray before = readAll(folder.file("Master.dat"));
        {
            // As the start reads it beside the frame: the same choice.
            sql::Database db;
            db.open(folder.file("Master.dat"), sql::Database::Mode::ReadOnly);
            // Uses the overload that takes the option's value from a connection the caller already
            // has, and must agree with the one below that reads for itself.
            mk::ProjectFiles early;
            EXPECT_EQ(early.pfnsGetLastFile(mk::opt::value(db, mk::opt::kLastFile)), c.read);
        }
        mk::ProjectFiles run;
        EXPECT_EQ(run.pfnsGetLastFile(), c.read);
        // Compared as one bool, so a failure does not print the whole database.
        EXPECT_TRUE(readAll(folder.file("Master.dat")) == before);
        run.storeRunMarker();
        if (c.stored.isNull())
            EXPECT_TRUE(readAll(folder.file("Master.dat")) == before);
        else
            EXPECT_EQ(folder.option(QStringLiteral("最後に開いたファイル")), c.stored);
        const QByteArray marked = readAll(folder.file("Master.dat"));
        // The second call must write nothing: even rewriting the same value could change bytes of
        // the file.
        run.storeRunMarker();
        EXPECT_TRUE(readAll(folder.file("Master.dat")) == marked);
    }

    // An exit before the marker was stored keeps the last file, and the
    // marker is not stored over it afterwards.
    folder.master(QStringLiteral("UPDATE tblOption SET fldOptionValue = '%1' WHERE fldOptionItem = '最後に開いたファイル'").arg(path));
    pf.pfnsGetLastFile();
    pf.psbSetLastFile();
    pf.storeRunMarker();
    EXPECT_EQ(folder.option(QStringLiteral("最後に開いたファイル")), path);

    // A restored set or one read from a card has no file to open next time, so the marker is
    // stored in place of its name.
    for (const QString& pseudo : {mk::kRestoredFileName, mk::kCardFileName}) {
        pf.msbSetFileName(pseudo);
        pf.psbSetLastFile();
        EXPECT_EQ(folder.option(QStringLiteral("最後に開いたファイル")), marker);
    }
}

TEST_F(ProjectFileTest, StartOpensTheLastFileWithoutAQuestion)
{
    mk::storeMenuSetting(205, true);
    const QString path = saveAs(folder.file("a.mkp"));
    pf.psbSetLastFile();
    // A second object with freshly reset globals plays the next start of the program. Only the
    // files in the folder carry over.
    mk::ProjectFiles next;
    gsbResetGlobals();
    gsAppPath = folder.path;
    port.shown.clear();
    next.chooseStartSet();
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(next.currentTag(), path);
    EXPECT_TRUE(gfAnsOnly);
}

TEST_F(ProjectFileTest, StartWithAMissingOrBrokenLastFileMakesANewSet)
{
    const QString path = saveAs(folder.file("gone.mkp"));
    // The first round deletes the file and the second writes a broken one under the same name, so
    // the message must tell a missing file from an unreadable one.
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        if (broken)
            writeAll(path, header("ERROR!") + QByteArray(100, '\0'));
        else
            QFile::remove(path);
        // Stored again in every round, so that each start finds this path as the last file
        // whatever the start before it left there.
        pf.psbSetLastFile();
        port.shown.clear();
        mk::ProjectFiles next;
        next.chooseStartSet();
        EXPECT_EQ(next.currentTag(), mk::kNewFileName);
        const QString all = texts().join('|');
        EXPECT_TRUE(all.contains(broken ? QStringLiteral("は開くことができませんでした。")
                                        : QStringLiteral("が見つかりませんでした。")));
        // Puts the path back as the current name, which psbSetLastFile stores in the next round.
        pf.msbSetFileName(path);
    }
}

TEST_F(ProjectFileTest, StartOffersToRestoreALeftWorkingDatabase)
{
    // Both values go into the working file only and are never saved, so gfAnsOnly can be true
    // after the start only if that file was taken up.
    mk::storeMenuSetting(204, false);
    mk::storeMenuSetting(205, true);
    // The run was killed: the marker is stored and the working file stays.
    port.shown.clear();
    port.answers = {mk::vbYes};
    mk::ProjectFiles next;
    next.chooseStartSet();
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_TRUE(port.shown[0].text.startsWith(QStringLiteral("前回正常に終了していない可能性があります。")));
    EXPECT_EQ(next.currentTag(), mk::kRestoredFileName);
    EXPECT_EQ(next.identity().caption, mk::kRestoredFileName);
    // A restored set counts as changed, because its content is in no project file yet.
    EXPECT_TRUE(gfDataChange);
    EXPECT_TRUE(gfAnsOnly);

    // No: a new set replaces it.
    port.answers = {mk::vbNo};
    mk::ProjectFiles third;
    third.chooseStartSet();
    EXPECT_EQ(third.currentTag(), mk::kNewFileName);
    EXPECT_FALSE(gfAnsOnly);
    EXPECT_FALSE(gfDataChange);

    // A working file that is no database cannot be restored.
    writeAll(work(), "broken");
    // The same question comes and is answered Yes, but the restore fails, so the start reports it
    // and falls back to a new set.
    port.shown.clear();
    port.answers = {mk::vbYes};
    mk::ProjectFiles fourth;
    fourth.chooseStartSet();
    EXPECT_TRUE(texts().join('|').contains(QStringLiteral("壊れたファイルは復元できませんでした。")));
    EXPECT_EQ(fourth.currentTag(), mk::kNewFileName);
}

TEST_F(ProjectFileTest, RestoreRollsBackAHotJournalToTheLastCommittedChange)
{
    // The killed run committed one change, then died in the middle of the
    // next write: its pages are half in the file, the originals in the journal.
    const QString journal = work() + QStringLiteral("-journal");
    {
        sql::Database db;
        db.open(work());
        // Outside a transaction each statement commits by itself, so this change is complete
        // before the crash is staged.
        db.exec(QStringLiteral("UPDATE tblMessage SET fldComment = 'committed' WHERE fldCh = 1"));
    }
    crashMidWrite(work());

    port.answers = {mk::vbYes};
    mk::ProjectFiles next;
    next.chooseStartSet();
    EXPECT_EQ(next.currentTag(), mk::kRestoredFileName);
    // Opening the database with its journal beside it makes SQLite put the original pages back and
    // then delete the journal.
    EXPECT_FALSE(QFile::exists(journal));
    sql::Database db;
    db.open(work());
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = 1")),
              QStringLiteral("committed"));
    // 800 is the length of the comments that the broken-off write was storing, so a single one
    // found would be a page that was not rolled back.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblMessage WHERE length(fldComment) = 800")), 0);
}

TEST(MenuRules, AnswerModeRefusalsFollowTheLineKinds)
{
    // With glTransLine at 10, index 3 is refused with 103 when glAnsLine is 0, and index 1 with
    // 107 when it is 3. With glTransLine at 11 both pass, and indexes 2 and 4 pass even for the
    // pair 3 and 10.
    const struct {
        int ansLine, transLine, index, refusal;
    } cases[] = {
        {0, 10, 3, 103}, {0, 11, 3, 0},  {3, 10, 1, 107}, {3, 11, 1, 0},
        {2, 10, 1, 0},   {3, 10, 2, 0},  {3, 10, 4, 0},
    };
    for (const auto& c : cases) {
        glAnsLine = c.ansLine;
        glTransLine = c.transLine;
        EXPECT_EQ(mk::answerModeRefusal(c.index), c.refusal) << c.ansLine << ' ' << c.transLine << ' ' << c.index;
    }
    // There is no fixture here to tidy up, so the globals written in the loop are reset by hand.
    gsbResetSettingState();
}

TEST(MenuRules, TypedCodeNeedsAnEmptyBufferToStart)
{
    const QString code = QStringLiteral("TBJLWFP-Qniuy");
    mk::KeyBuffer kb(code);
    // Feeds one key at a time and trims after each, the order the buffer is used in here. hit is
    // overwritten by each key, so the result tells only whether the last one completed the code.
    auto typeAll = [&](const QString& s) {
        bool hit = false;
        for (QChar c : s) {
            hit = kb.type(c);
            kb.trim();
        }
        return hit;
    };
    // The whole code is typed, but behind a stray x, so it does not count. Clearing the buffer
    // afterwards lets the same keys match.
    EXPECT_FALSE(typeAll(QStringLiteral("x") + code));
    EXPECT_EQ(kb.size(), 0);
    kb.clear();
    EXPECT_TRUE(typeAll(code));
    EXPECT_FALSE(mk::KeyBuffer(QString()).type(QChar('a')));
}

TEST(MenuRules, HintsAndCodeComeFromMaster)
{
    DataFolder folder;
    // The row number becomes part of each hint, so every button shows which row it was filled
    // from: 209 for btnEnd, 202 for btnAnsTrans.
    folder.master(QStringLiteral("UPDATE tblSetting SET fldHint = 'ヒント' || fldSetNo WHERE fldSetNo BETWEEN 202 AND 209"));
    const auto hints = mk::readMenuHints();
    EXPECT_EQ(hints[mk::btnEnd], QStringLiteral("ヒント209"));
    EXPECT_EQ(hints[mk::btnCard], QStringLiteral("ヒント208"));
    EXPECT_EQ(hints[mk::btnAnsTrans], QStringLiteral("ヒント202"));
    EXPECT_EQ(mk::readDebugCode(), QStringLiteral("TBJLWFP-Qniuy"));
    folder.master(QStringLiteral("UPDATE tblOption SET fldOptionValue = '' WHERE fldOptionItem = 'デバッグ入力コード'"));
    EXPECT_EQ(mk::readDebugCode(), QString());
}

} // namespace
