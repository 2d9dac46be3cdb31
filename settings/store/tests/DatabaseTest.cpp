// Working database lifecycle against the generated Master.dat, in a data
// folder whose path holds an apostrophe and blanks.
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ReadyCopy.h"
#include "store/testing/ScriptedUiPort.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The SHA-256 of the whole content lets a test show that a file stayed byte for byte the same. A
// file that cannot be opened gives an empty array, which never equals a real 32-byte digest.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Truncation drops the old content, so empty bytes leave a file of length zero. A failed assertion
// here ends this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Points the first free block of a table's root page into the page header:
// the file still opens and reads, only an integrity check sees the damage
// ("Page N: free space corruption").
void corruptFreeSpace(const QString& path, const QString& table)
{
    // SQLite counts pages from 1, so page N starts at (N - 1) * page size. With root 5 and
    // 4096-byte pages the write goes to 4 * 4096 + 1 = 16385, just past the page's type byte.
    qint64 root = 0;
    qint64 pageSize = 0;
    {
        // The statement and the connection live in this inner block, so both are gone before the
        // file is opened again for the raw write.
        sql::Database db;
        db.open(path, sql::Database::Mode::ReadOnly);
        auto st = db.prepare(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = ?"));
        st.bind(1, table);
        ASSERT_TRUE(st.step());
        root = st.columnInt(0);
        pageSize = db.scalarInt(QStringLiteral("PRAGMA page_size"));
    }
    // Page 1 begins with the 100-byte file header, so the offset computed below would miss its
    // page header. A user table has its root on a later page.
    ASSERT_GT(root, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek((root - 1) * pageSize + 1));
    // The field is a two-byte big-endian offset, here 16. The explicit length is needed because
    // the text starts with a zero byte and would otherwise count as empty.
    ASSERT_EQ(f.write(QByteArray("\x00\x10", 2)), 2);
}

// Gives each test its own data folder with a writable Master.dat, a scripted user interface that
// records reports in ui.shown, and the path of a working database that does not exist yet. The
// tests also share the program's globals, gdbData among them, so these are reset before and after.
// TearDown runs while the folder and the interface still exist, since members are destroyed after
// it.
struct DatabaseTest : ::testing::Test {
    QTemporaryDir tmp;
    mk::ScriptedUiPort ui;
    QString work;
    void SetUp() override
    {
        gsbResetGlobals();
        // A fatal report would end the program. Throwing instead lets a test catch it with
        // EXPECT_THROW and then look at what was left on disk.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        ASSERT_TRUE(tmp.isValid());
        // The closing slash matters because file names are appended directly. The apostrophe would
        // end a quoted SQL string early wherever the path was pasted in without escaping.
        gsAppPath = tmp.path() + QStringLiteral("/it's a data folder/");
        ASSERT_TRUE(QDir().mkpath(gsAppPath));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName));
        // QFile::copy carries the source's permissions over, and the built Master.dat may be
        // read-only. Several tests write to this copy.
        QFile(gsAppPath + mk::kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        work = gsAppPath + mk::kWorkDbName;
    }
    void TearDown() override
    {
        gsbResetGlobals();
        mk::setTerminator(nullptr);
    }
    // Opens for writing. Callers that change Master.dat keep the result in an inner block, so the
    // connection is closed before the code under test reads the file.
    sql::Database openMaster()
    {
        sql::Database m;
        m.open(gsAppPath + mk::kMasterDbName);
        return m;
    }
    static qint64 count(sql::Database& db, const QString& table)
    {
        // A table name cannot be bound as a parameter, so it becomes part of the SQL text and goes
        // through checkedName first.
        return db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM ") + sql::checkedName(table));
    }
};

TEST_F(DatabaseTest, CreateCopiesEveryTableAndOnlyNineteenSettingColumns)
{
    {
        // The added row fills fldInternal and uses Japanese texts, so the copy is tested on a
        // column of the catalogue's own and on text outside ASCII.
        auto m = openMaster();
        m.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldItem, fldValue, fldHint, fldInternal)"
                              " VALUES (1, 1, '着信回線', 2, 'ヒント', 5)"));
    }
    ASSERT_TRUE(gfnfCreateDataBase(work));
    EXPECT_FALSE(gdbData.isOpen());

    sql::Database db;
    db.open(work);
    EXPECT_EQ(db.columns(QStringLiteral("tblSetting")), mk::settingColumns());
    db.attach(gsAppPath + mk::kMasterDbName, QStringLiteral("m"));
    for (const QString& t : mk::workingTables()) {
        SCOPED_TRACE(t.toStdString());
        ASSERT_TRUE(db.tableExists(t));
        // Every row came over unchanged (EXCEPT compares whole rows).
        const QString cols = db.columns(t).join(',');
        // The column list comes from the new file, so columns that tblSetting has only in
        // Master.dat stay out of the comparison. A result of 0 means no row of Master.dat lacks an
        // equal in the copy.
        EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 FROM m.%2 EXCEPT SELECT %1 FROM main.%2)")
                                   .arg(cols, t)),
                  0);
        // EXCEPT ignores duplicates and looks one way only. With rows A, A, B in Master.dat and A,
        // B in the copy it would still give 0, while the counts 3 and 2 differ.
        EXPECT_EQ(count(db, t), db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM m.") + t));
    }
    EXPECT_FALSE(db.tableExists(QStringLiteral("tblOption")));
    EXPECT_FALSE(db.tableExists(QStringLiteral("tblCard")));
    // Defaults survive the copy: a new step row gets empty texts, not NULL.
    db.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo) VALUES (1)"));
    // Without the default the column would be NULL, and NULL = '' is not true in SQL, so the count
    // would be 0.
    EXPECT_EQ(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblGroupStep WHERE fldSelectNo = ''")), 1);
}

TEST_F(DatabaseTest, CreateReplacesWhateverWasThere)
{
    // The first round starts from garbage. The second empties the valid database that the first
    // round made, so an existing file of length zero is covered too.
    for (const QByteArray& old : {QByteArray("not a database at all"), QByteArray()}) {
        writeFile(work, old);
        ASSERT_TRUE(gfnfCreateDataBase(work));
        EXPECT_TRUE(gfnfCheckDataBase(work));
    }
    {
        sql::Database db;
        db.open(work);
        // One change adds something and the other takes something away. Both must be gone
        // afterwards, which shows that the file was replaced and not merely completed.
        db.exec(QStringLiteral("CREATE TABLE tblJunk (x); DELETE FROM tblMessage"));
    }
    gsbOpenDataBase(gdbData, work);  // creating closes the shared connection first
    ASSERT_TRUE(gfnfCreateDataBase(work));
    EXPECT_FALSE(gdbData.isOpen());
    sql::Database db;
    db.open(work);
    EXPECT_FALSE(db.tableExists(QStringLiteral("tblJunk")));
    EXPECT_EQ(count(db, QStringLiteral("tblMessage")), 96);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral(".new")));
}

TEST_F(DatabaseTest, AJournalLeftByACrashIsNotPlayedIntoTheNewFile)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    // A crash in the middle of a write leaves a hot journal beside the file.
    const QString journal = work + QStringLiteral("-journal");
    {
        sql::Database db;
        db.open(work);
        // DELETE mode makes SQLite use a rollback journal beside the file. With a cache of one
        // page the large update cannot stay in memory, so changed pages spill to disk before any
        // commit.
        db.exec(QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 1"));
        db.exec(QStringLiteral("BEGIN; UPDATE tblMessage SET fldComment = hex(randomblob(400));"));
        ASSERT_TRUE(QFile::exists(journal));
        // Closing the connection rolls the open transaction back and removes the journal. The copy
        // is therefore taken while the transaction is still open and is put back under the real
        // name afterwards.
        QFile::copy(journal, journal + QStringLiteral(".keep"));
    }
    // QFile::rename does not overwrite, so the target name has to be free.
    QFile::remove(journal);
    QFile::rename(journal + QStringLiteral(".keep"), journal);
    ASSERT_TRUE(gfnfCreateDataBase(work));
    // SQLite plays a matching journal back when the database is next read, which would write old
    // pages over the new file. The journal has to go along with the database it belonged to.
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(gfnfCheckDataBase(work));
}

TEST_F(DatabaseTest, CreateWithoutMasterIsFatalAndKeepsTheOldFile)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    const QByteArray before = fileHash(work);
    // The first creation also left a ready copy in the folder. That copy must not stand in for the
    // missing Master.dat: the second call still has to be fatal.
    QFile::remove(gsAppPath + mk::kMasterDbName);
    EXPECT_THROW(gfnfCreateDataBase(work), mk::ProgramTerminated);
    EXPECT_EQ(fileHash(work), before);
    EXPECT_FALSE(QFile::exists(gsAppPath + mk::kMasterDbName));  // not created by ATTACH
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("重大なエラー！")));
}

TEST_F(DatabaseTest, CreateTakesOnlyPlainColumnDefinitionsFromMaster)
{
    // The definitions are written into the new file as text: only plain
    // types and literal defaults pass.
    const struct {
        const char* column;
        bool taken;
    } cases[] = {
        {"x INTEGER DEFAULT -12", true},
        {"x real DEFAULT 1.5", true},
        {"x TEXT DEFAULT 'it''s'", true},
        {"x TEXT DEFAULT ''", true},
        {"x NUMERIC DEFAULT NULL", true},
        {"x", true},
        {"x VARCHAR(10)", false},
        {"x TEXT DEFAULT (1 + 1)", false},
        {"x TEXT DEFAULT ('a' || 'b')", false},
        {"x TEXT DEFAULT CURRENT_TIMESTAMP", false},
        {"x INTEGER DEFAULT 1.", false},
        {"x INTEGER DEFAULT 0x10", false},
    };
    // Master.dat is fetched afresh because the previous round replaced its tblBase. The changed
    // bytes also keep a ready copy from an earlier round from matching, so the definition is
    // really read from Master.dat.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        ASSERT_TRUE(QFile::remove(gsAppPath + mk::kMasterDbName));
        ASSERT_TRUE(QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName));
        QFile(gsAppPath + mk::kMasterDbName).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        {
            auto m = openMaster();
            // The tested definition becomes the third column of tblBase. Master.dat itself accepts
            // it in each case, so a refusal can come only from the code that makes the working
            // database.
            m.exec(QStringLiteral("DROP TABLE tblBase; CREATE TABLE tblBase (fldWeek INTEGER, fldPattern INTEGER, %1)")
                       .arg(QLatin1String(c.column)));
        }
        if (c.taken) {
            ASSERT_TRUE(gfnfCreateDataBase(work));
            sql::Database db;
            db.open(work);
            EXPECT_TRUE(db.columns(QStringLiteral("tblBase")).contains(QStringLiteral("x")));
        } else {
            EXPECT_THROW(gfnfCreateDataBase(work), mk::ProgramTerminated);
        }
    }
}

TEST_F(DatabaseTest, CheckReallyReadsTheFile)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    EXPECT_TRUE(gfnfCheckDataBase(work));
    EXPECT_FALSE(gfnfCheckDataBase(gsAppPath + QStringLiteral("absent.dat")));
    writeFile(work, QByteArray(4096, 'x'));
    EXPECT_FALSE(gfnfCheckDataBase(work));
    // SQLite opens a file of length zero as a valid empty database, so a successful open proves
    // nothing here. The check has to refuse it all the same.
    writeFile(work, {});
    EXPECT_FALSE(gfnfCheckDataBase(work));
    EXPECT_TRUE(ui.shown.empty());  // silent outside debug mode

    // Debug mode changes the reporting, not the result: the same empty file is refused again, now
    // with one message.
    gfDebug = true;
    EXPECT_FALSE(gfnfCheckDataBase(work));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("エラー！\nファイルオープンエラー！\tデータベースエラー：")));
}

TEST_F(DatabaseTest, CheckRefusesADatabaseThatOpensButFailsItsIntegrityCheck)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    corruptFreeSpace(work, QStringLiteral("tblTelephone"));
    {
        sql::Database db;  // the damage does not stop ordinary reads
        db.open(work, sql::Database::Mode::ReadOnly);
        // The read goes to tblSetting while the damage sits in tblTelephone, so a check that
        // merely opened the file and queried some table would pass it.
        EXPECT_GT(db.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSetting")), 0);
    }
    EXPECT_FALSE(gfnfCheckDataBase(work));
}

TEST_F(DatabaseTest, CheckRefusesATruncatedDatabase)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    QFile f(work);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QByteArray all = f.readAll();
    // Half of more than 8192 bytes still holds the file header, so the shortened file looks like a
    // database at its start and the refusal has to come from the missing pages.
    ASSERT_GT(all.size(), 8192);
    f.resize(all.size() / 2);
    // Closed before the check, so that the new length is what the next reader finds.
    f.close();
    EXPECT_FALSE(gfnfCheckDataBase(work));
}

TEST_F(DatabaseTest, CompactionKeepsEveryRowAndTheFileIsNeverAbsent)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    {
        sql::Database db;
        db.open(work);
        db.exec(QStringLiteral("CREATE TABLE tblBulk (x TEXT)"));
        // One transaction for all 300 inserts avoids a commit for each row. It must be committed
        // before the deletion below, which relies on the rows being there.
        sql::Transaction tr(db);
        for (int i = 0; i < 300; ++i)
            db.exec(QStringLiteral("INSERT INTO tblBulk VALUES (?1)"), QString(200, QChar(u'あ' + i % 50)));
        tr.commit();
        // Row ids run from 1 to 300, so removing the even ones leaves 150 rows with gaps between
        // them. SQLite keeps freed space in the file, which gives the compaction something to win
        // back.
        db.exec(QStringLiteral("DELETE FROM tblBulk WHERE rowid % 2 = 0"));
        db.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = '本社', fldTelephone = '0312345678' "
                               "WHERE fldTelNo = 3"));
    }
    const qint64 sizeBefore = QFileInfo(work).size();
    // The connection above closed with its block. Compaction needs the file to itself, as the next
    // test shows.
    gsbCompactDataBase(work);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_LT(QFileInfo(work).size(), sizeBefore);
    EXPECT_FALSE(QFile::exists(gsAppPath + mk::kTempDbName));
    sql::Database db;
    db.open(work);
    EXPECT_EQ(count(db, QStringLiteral("tblBulk")), 150);
    EXPECT_EQ(count(db, QStringLiteral("tblTelephone")), 58);
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT fldComment FROM tblTelephone WHERE fldTelNo = 3")),
              QStringLiteral("本社"));
}

TEST_F(DatabaseTest, CompactionOfAFileStillOpenFailsQuietlyAndChangesNothing)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    // The shared connection holds the file open, which is what makes the compaction fail. The
    // failure is silent until debug mode is on, and the bytes stay the same.
    gsbOpenDataBase(gdbData, work);
    const QByteArray before = fileHash(work);
    gsbCompactDataBase(work);
    EXPECT_EQ(fileHash(work), before);
    EXPECT_TRUE(ui.shown.empty());
    gfDebug = true;
    gsbCompactDataBase(work);
    EXPECT_EQ(ui.shown.size(), 1u);

    gfDebug = false;
    gsbCompactDataBase(gsAppPath + QStringLiteral("garbage.dat"));  // missing: fails, nothing created
    EXPECT_FALSE(QFile::exists(gsAppPath + QStringLiteral("garbage.dat")));
}

TEST_F(DatabaseTest, DropTableIgnoresAMissingTable)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    gsbOpenDataBase(gdbData, work);
    gdbData.exec(QStringLiteral("CREATE TABLE tblWork (x)"));
    gsbDropTable(gdbData, QStringLiteral("tblWork"));
    // A plain DROP TABLE would fail on the second call because the table is already gone. Callers
    // may therefore drop a work table without asking whether it exists.
    gsbDropTable(gdbData, QStringLiteral("tblWork"));
    EXPECT_FALSE(gdbData.tableExists(QStringLiteral("tblWork")));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(DatabaseTest, OpeningSomethingThatIsNoDatabaseIsFatal)
{
    writeFile(work, "garbage garbage garbage");
    // SQLite reads a file's header on first use, not when it opens the file, so opening has to
    // touch the content for this to fail here. The shared connection must not stay open after the
    // failure.
    EXPECT_THROW(gsbOpenDataBase(gdbData, work), mk::ProgramTerminated);
    EXPECT_FALSE(gdbData.isOpen());
}

// ------------------------------------------------------------ ready copy

// Schema and rows of every working table, in an order of their own.
QStringList contentOf(const QString& path)
{
    sql::Database db;
    db.open(path, sql::Database::Mode::ReadOnly);
    QStringList out;
    auto schema = db.prepare(QStringLiteral("SELECT type || ' ' || name || ' ' || sql FROM sqlite_schema ORDER BY name"));
    while (schema.step())
        out << schema.columnText(0);
    for (const QString& t : mk::workingTables()) {
        // quote() keeps values apart that look alike as text: NULL, 'NULL', 1 and '1' all come out
        // differently. It also keeps one NULL from turning the whole joined row into NULL.
        QStringList quoted;
        for (const QString& c : db.columns(t))
            quoted << QStringLiteral("quote(%1)").arg(sql::checkedName(c));
        // Sorting by the joined text makes the result independent of the order in which rows were
        // inserted, so a built file and a copied one can be compared directly.
        auto rows = db.prepare(QStringLiteral("SELECT %1 FROM %2 ORDER BY 1").arg(quoted.join(QStringLiteral(" || '|' || ")), t));
        while (rows.step())
            out << t + QLatin1Char(':') + rows.columnText(0);
    }
    return out;
}

bool hasMarker(const QString& path)
{
    sql::Database db;
    db.open(path, sql::Database::Mode::ReadOnly);
    return db.tableExists(QStringLiteral("tblMarker"));
}

TEST_F(DatabaseTest, TheReadyCopyGivesWhatABuildGives)
{
    ASSERT_TRUE(gfnfCreateDataBase(work));
    const QStringList built = contentOf(work);
    // Guards the comparisons below: two nearly empty lists would be equal without proving
    // anything.
    ASSERT_GT(built.size(), 100);
    ASSERT_TRUE(QFile::exists(gsAppPath + mk::kReadyDbName));
    EXPECT_FALSE(QFile::exists(gsAppPath + mk::kReadyDbTempName));

    const QString copy = gsAppPath + QStringLiteral("copy.dat");
    // The stamp describes the current Master.dat and may be missing, so it is tested before use.
    // takeReadyCopy needs it to decide whether the ready copy still fits.
    const auto stamp = mk::readyCopyStamp();
    ASSERT_TRUE(stamp);
    ASSERT_TRUE(mk::takeReadyCopy(*stamp, copy));
    EXPECT_TRUE(gfnfCheckDataBase(copy));
    EXPECT_EQ(contentOf(copy), built);

    // And a New made from it, over a working database the user changed.
    {
        sql::Database db;
        db.open(work);
        // These edits touch only the working database. Since Master.dat is unchanged, the next
        // creation must give the first content again and none of the user's changes.
        db.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = '本社'; DELETE FROM tblYear"));
    }
    ASSERT_TRUE(gfnfCreateDataBase(work));
    EXPECT_EQ(contentOf(work), built);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral(".new")));
    EXPECT_TRUE(ui.shown.empty());
}

// A ready copy is taken only while its key matches Master.dat's bytes and
// its own; anything else builds as before and keeps a new copy. The copy
// under test carries a marker table, so a New that took it shows.
TEST_F(DatabaseTest, TheReadyCopyIsTakenOnlyWhileItsKeyMatches)
{
    const QString master = gsAppPath + mk::kMasterDbName;
    const QString ready = gsAppPath + mk::kReadyDbName;
    const auto changeMaster = [master](const char* statement) {
        // The time is read before the change and put back after the connection has closed, so a
        // key built on the time stamp would wrongly still match.
        const QDateTime stamp = QFileInfo(master).lastModified();
        {
            sql::Database m;
            m.open(master);
            m.exec(QString::fromUtf8(statement));
        }
        // The key follows the bytes: the same time stamp does not hide it.
        QFile f(master);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    };
    // Hands the whole ready copy to the caller as bytes and writes the result back, so a case can
    // cut it, flip one bit or alter its key line without knowing the rest of the format.
    const auto changeCopy = [ready](const std::function<void(QByteArray&)>& change) {
        QFile f(ready);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        change(bytes);
        writeFile(ready, bytes);
    };
    // Each case names one change made between keeping the marked copy and the next New. Changing
    // tblOption counts although that table is never copied, because the key covers all bytes of
    // Master.dat. With a folder in the copy's place or a log beside Master.dat, New still has to
    // work but leaves no usable ready copy.
    const struct {
        const char* name;
        std::function<void()> change;
        bool taken;
        bool keptAgain;  // a copy built from the current Master.dat took its place
    } cases[] = {
        {"unchanged", [] {}, true, false},
        {"one setting row of Master.dat",
         [&] { changeMaster("UPDATE tblSetting SET fldValue = 98765 WHERE rowid = (SELECT MIN(rowid) FROM tblSetting)"); },
         false, true},
        {"one option of Master.dat",
         [&] { changeMaster("UPDATE tblOption SET fldOptionValue = 'x' WHERE fldOptionItem = '初期モード'"); }, false, true},
        {"copy truncated", [&] { changeCopy([](QByteArray& b) { b.chop(b.size() / 2); }); }, false, true},
        {"one byte of the copy", [&] { changeCopy([](QByteArray& b) { b[b.size() - 100] = char(b[b.size() - 100] ^ 1); }); },
         false, true},
        {"key of another format", [&] { changeCopy([](QByteArray& b) { b.replace("MKENL-New 1 ", "MKENL-New 0 "); }); },
         false, true},
        {"key line cut", [&] { changeCopy([](QByteArray& b) { b = b.left(b.indexOf('\n')); }); }, false, true},
        {"copy empty", [&] { writeFile(ready, {}); }, false, true},
        {"copy missing", [&] { QFile::remove(ready); }, false, true},
        {"a folder in its place", [&] { QFile::remove(ready); QDir().mkpath(ready); }, false, false},
        {"a log beside Master.dat", [&] { writeFile(master + QStringLiteral("-wal"), {}); }, false, false},
    };
    // Changes to Master.dat carry over into later rounds. That does no harm, since each round
    // first builds from whatever Master.dat holds by then.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round may have left a file or a folder under this name, so both kinds are
        // removed. Otherwise the first New could start from an old copy.
        QDir(ready).removeRecursively();
        QFile::remove(ready);
        ASSERT_TRUE(gfnfCreateDataBase(work));
        const QString marked = gsAppPath + QStringLiteral("marked.dat");
        QFile::remove(marked);
        ASSERT_TRUE(QFile::copy(work, marked));
        {
            sql::Database db;
            db.open(marked);
            db.exec(QStringLiteral("CREATE TABLE tblMarker (x)"));
        }
        // Stores the marked database as the ready copy for the current Master.dat. From here on,
        // tblMarker in a new working database proves that it was copied and not built.
        mk::keepReadyCopy(*mk::readyCopyStamp(), marked);

        c.change();
        ASSERT_TRUE(gfnfCreateDataBase(work));
        EXPECT_EQ(hasMarker(work), c.taken);
        EXPECT_TRUE(gfnfCheckDataBase(work));
        EXPECT_TRUE(ui.shown.empty());
        const QString probe = gsAppPath + QStringLiteral("probe.dat");
        const auto stamp = mk::readyCopyStamp();
        // True only if a ready copy fits the current Master.dat and lacks the marker, so it was
        // made anew. In the unchanged case the copy fits but still has the marker, which gives
        // false.
        EXPECT_EQ(stamp && mk::takeReadyCopy(*stamp, probe) && !hasMarker(probe), c.keptAgain);
        if (!c.taken) {
            // What a build from the current Master.dat gives.
            QFile::remove(master + QStringLiteral("-wal"));
            // With the ready copy gone, the next call has to build from Master.dat. Its result is
            // the yardstick for the working database and for the newly kept copy.
            QDir(ready).removeRecursively();
            QFile::remove(ready);
            const QString fresh = gsAppPath + QStringLiteral("fresh.dat");
            ASSERT_TRUE(gfnfCreateDataBase(fresh));
            EXPECT_EQ(contentOf(work), contentOf(fresh));
            if (c.keptAgain) {
                EXPECT_EQ(contentOf(probe), contentOf(fresh));
            }
        }
        EXPECT_FALSE(QFile::exists(gsAppPath + mk::kReadyDbTempName));
    }
}

// ------------------------------------------------------------- migration

struct MigrationTest : DatabaseTest {
    QString project;
    void SetUp() override
    {
        // The base set-up comes first because it makes the folder and the Master.dat that the
        // steps below change.
        DatabaseTest::SetUp();
        {
            auto m = openMaster();
            // A small catalogue of its own, whatever the real one holds.
            m.exec(QStringLiteral(
                "DELETE FROM tblSetting;"
                "INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldItem, fldValue, fldMin, fldMax, fldHint) VALUES"
                " (1, 1, 1, '着信回線', 0, 0, 3, 'h1'), (2, 20, 1, '呼出時間', 30, 5, 60, 'h2'),"
                " (2, 21, 2, '旧項目', 1, 0, 1, 'h3')"));
        }
        // A project made with that catalogue, edited by its user.
        ASSERT_TRUE(gfnfCreateDataBase(work));
        project = gsAppPath + mk::kTempDbName;
        // The rename gives the project the temporary name and leaves no working database behind.
        // Master.dat must not change before this point, as the project has to carry the earlier
        // catalogue.
        ASSERT_TRUE(QFile::rename(work, project));
        sql::Database p;
        p.open(project);
        // Sets values in the columns a user can edit and adds, changes or deletes rows in the
        // tables that migration leaves alone, so a loss on either side shows up.
        p.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldSetNo = 1;"
                              "UPDATE tblSetting SET fldValue = 45 WHERE fldSetNo = 20;"
                              "UPDATE tblTelephone SET fldComment = '本社', fldTelephone = '0312345678', fldTelType = 4,"
                              " fldUse = 1 WHERE fldTelNo = 7;"
                              "UPDATE tblMessage SET fldComment = 'いらっしゃいませ', fldFileName = '[SamplePath]/MSG_01.wav',"
                              " fldUse = 1 WHERE fldCh = 1;"
                              "UPDATE tblGroup SET fldComment = '営業', fldMessage = 11 WHERE fldGroupNo = 1;"
                              "UPDATE tblDayPattern SET fldComment = '平日' WHERE fldNo = 2;"
                              "INSERT INTO tblDayStep VALUES (2, 8, 30, '', 17);"
                              "INSERT INTO tblGroupStep VALUES (1, '1', 7, 61, 71);"
                              "INSERT INTO tblYear VALUES (2030, 1, 2, 9, '棚卸');"
                              "UPDATE tblBase SET fldPattern = 2 WHERE fldWeek = 2;"
                              "DELETE FROM tblSyukujitu WHERE fldDay = 52"));
        // Master.dat moves on: one setting renamed and re-bounded, one gone,
        // one new; catalogue names change.
        auto m = openMaster();
        m.exec(QStringLiteral(
            "UPDATE tblSetting SET fldItem = '呼出時間(秒)', fldMax = 90 WHERE fldSetNo = 20;"
            "DELETE FROM tblSetting WHERE fldSetNo = 21;"
            "INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldItem, fldValue) VALUES (2, 22, 3, '新項目', 7);"
            "UPDATE tblMessage SET fldName = '新しい挨拶', fldAnsOnly = 0 WHERE fldCh = 1;"
            "UPDATE tblGroup SET fldGroupName = 'パターン1' WHERE fldGroupNo = 1;"
            "UPDATE tblDayPattern SET fldName = '月曜' WHERE fldNo = 2;"
            "UPDATE tblTelephone SET fldName = '宛先7' WHERE fldTelNo = 7"));
    }
    // Whole contents of the tables migration must not touch.
    QString snapshot(sql::Database& db)
    {
        // Joins the rows of five tables into one text, in a fixed table order and sorted by their
        // first two columns. Taken before and after the migration, the two texts must be equal.
        QStringList out;
        for (const char* t : {"tblSyukujitu", "tblYear", "tblBase", "tblGroupStep", "tblDayStep"}) {
            auto st = db.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QString::fromUtf8(t)));
            while (st.step()) {
                QStringList row;
                for (int i = 0; i < st.columnCount(); ++i)
                    row << st.columnText(i);
                out << row.join('|');
            }
        }
        return out.join('\n');
    }
};

TEST_F(MigrationTest, SettingsFollowTheCatalogueAndUserDataStays)
{
    sql::Database p;
    p.open(project);
    const QString untouched = snapshot(p);
    gsbUpdateDataBase(p);

    EXPECT_EQ(p.columns(QStringLiteral("tblSetting")), mk::settingColumns());
    auto st = p.prepare(QStringLiteral("SELECT fldSetNo, fldItem, fldValue, fldMax FROM tblSetting ORDER BY fldSetNo"));
    QStringList rows;
    while (st.step())
        rows << QStringLiteral("%1 %2 %3 %4").arg(st.columnInt(0)).arg(st.columnText(1)).arg(st.columnInt(2)).arg(st.columnInt(3));
    // Setting 1 keeps the user's 2. Setting 20 keeps the user's 45 but takes the new text and the
    // new limit 90. Setting 21 is gone, and setting 22 arrives with the catalogue's 7.
    EXPECT_EQ(rows, (QStringList{"1 着信回線 2 3", "20 呼出時間(秒) 45 90", "22 新項目 7 0"}));

    // One row now mixes two sources: the name and fldAnsOnly come from Master.dat, while the
    // comment, the file name and fldUse remain the user's.
    EXPECT_EQ(p.scalarText(QStringLiteral("SELECT fldName || '|' || fldComment || '|' || fldFileName || '|' || fldUse"
                                          " || '|' || fldAnsOnly FROM tblMessage WHERE fldCh = 1")),
              QStringLiteral("新しい挨拶|いらっしゃいませ|[SamplePath]/MSG_01.wav|1|0"));
    EXPECT_EQ(p.scalarText(QStringLiteral("SELECT fldGroupName || '|' || fldComment || '|' || fldMessage FROM tblGroup"
                                          " WHERE fldGroupNo = 1")),
              QStringLiteral("パターン1|営業|11"));
    EXPECT_EQ(p.scalarText(QStringLiteral("SELECT fldName || '|' || fldComment FROM tblDayPattern WHERE fldNo = 2")),
              QStringLiteral("月曜|平日"));
    EXPECT_EQ(p.scalarText(QStringLiteral("SELECT fldName || '|' || fldComment || '|' || fldTelephone || '|' ||"
                                          " fldTelType || '|' || fldUse FROM tblTelephone WHERE fldTelNo = 7")),
              QStringLiteral("宛先7|本社|0312345678|4|1"));
    EXPECT_EQ(count(p, QStringLiteral("tblMessage")), 96);
    EXPECT_EQ(snapshot(p), untouched);
    EXPECT_FALSE(p.tableExists(QStringLiteral("tblSettingNew")));
    // Master.dat is no longer attached.
    EXPECT_EQ(p.scalarInt(QStringLiteral("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'src'")), 0);
}

TEST_F(MigrationTest, AFailingStepLeavesTheFileAsItWas)
{
    {
        auto m = openMaster();
        // Renaming the column makes the step that reads group names from Master.dat fail.
        m.exec(QStringLiteral("ALTER TABLE tblGroup RENAME COLUMN fldGroupName TO fldOther"));
    }
    const QByteArray before = fileHash(project);
    sql::Database p;
    p.open(project);
    EXPECT_THROW(gsbUpdateDataBase(p), sql::Error);
    // Closed before hashing, so that the file is compared in its final state. Equal bytes mean
    // that no part of the migration stayed behind.
    p.close();
    EXPECT_EQ(fileHash(project), before);
}

// --------------------------------------------------------- untrusted files

struct PayloadTest : DatabaseTest {
    QString payload;
    QByteArray workBefore;
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(gfnfCreateDataBase(work));
        payload = gsAppPath + mk::kTempDbName;
        // The payload is copied before the shared connection opens and changes the working
        // database. The two files therefore differ, and a payload installed by mistake would be
        // noticed.
        ASSERT_TRUE(QFile::copy(work, payload));
        gsbOpenDataBase(gdbData, work);
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldComment = '開いている設定' WHERE fldTelNo = 1"));
        workBefore = fileHash(work);
    }
    void expectWorkUntouched()
    {
        // Looks at both sides: the bytes on disk and the shared connection, which must still be
        // open and show the user's text.
        EXPECT_EQ(fileHash(work), workBefore);
        ASSERT_TRUE(gdbData.isOpen());
        EXPECT_EQ(gdbData.scalarText(QStringLiteral("SELECT fldComment FROM tblTelephone WHERE fldTelNo = 1")),
                  QStringLiteral("開いている設定"));
    }
    void alterPayload(const QString& sqlText)
    {
        sql::Database p;
        p.open(payload);
        p.exec(sqlText);
    }
};

TEST_F(PayloadTest, RefusedPayloadsLeaveTheWorkingDatabaseAlone)
{
    struct Case { const char* name; std::function<void()> make; mk::PayloadCheck expected; };
    // Keeps the bytes of the intact payload, from which the loop restores the file before each
    // case.
    const QByteArray good = [&] { QFile f(payload); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The cases follow the kinds of refusal. Half of a good file still has its header and so
    // counts as damaged, not as something other than a database. The explicit length 20 in the old
    // Windows case keeps the zero bytes inside the text.
    const std::vector<Case> cases = {
        {"garbage", [&] { writeFile(payload, QByteArray(3000, '\x5a')); }, mk::PayloadCheck::NotDatabase},
        {"empty", [&] { writeFile(payload, {}); }, mk::PayloadCheck::NotDatabase},
        {"old Windows payload",
         [&] { writeFile(payload, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(4000, '\0')); },
         mk::PayloadCheck::NotDatabase},
        {"damaged", [&] { writeFile(payload, good.left(good.size() / 2)); }, mk::PayloadCheck::Damaged},
        {"page damage that still opens", [&] { corruptFreeSpace(payload, QStringLiteral("tblTelephone")); },
         mk::PayloadCheck::Damaged},
        {"trigger",
         [&] { alterPayload(QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON tblSetting BEGIN DELETE FROM tblMessage; END")); },
         mk::PayloadCheck::Unsafe},
        {"view", [&] { alterPayload(QStringLiteral("CREATE VIEW v AS SELECT 1")); }, mk::PayloadCheck::Unsafe},
        {"missing table", [&] { alterPayload(QStringLiteral("DROP TABLE tblYear")); }, mk::PayloadCheck::WrongTables},
        {"missing column",
         [&] { alterPayload(QStringLiteral("ALTER TABLE tblTelephone DROP COLUMN fldTalkGain")); },
         mk::PayloadCheck::WrongTables},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(payload, good);
        c.make();
        EXPECT_EQ(mk::checkUntrustedDatabase(payload), c.expected);
        // Installing must come to the same verdict by itself, on the same file that was just
        // checked, and must refuse before it closes or replaces anything.
        EXPECT_EQ(mk::installProjectDatabase(payload), c.expected);
        expectWorkUntouched();
    }
}

TEST_F(PayloadTest, AGoodPayloadReplacesTheWorkingDatabase)
{
    alterPayload(QStringLiteral("UPDATE tblTelephone SET fldComment = 'ファイルの設定' WHERE fldTelNo = 1"));
    EXPECT_EQ(mk::installProjectDatabase(payload), mk::PayloadCheck::Ok);
    // A successful install closes the shared connection and uses up the payload file, so a caller
    // has to open the working database again before using gdbData.
    EXPECT_FALSE(gdbData.isOpen());
    EXPECT_FALSE(QFile::exists(payload));
    sql::Database db;
    db.open(work);
    EXPECT_EQ(db.scalarText(QStringLiteral("SELECT fldComment FROM tblTelephone WHERE fldTelNo = 1")),
              QStringLiteral("ファイルの設定"));
}

} // namespace
