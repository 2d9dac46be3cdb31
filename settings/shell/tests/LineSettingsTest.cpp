// The line-setting operations on a working database made from the real
// Master.dat: imports from a project file and a card data file, defaults,
// factory reset, initial values of a line kind, and what a failure leaves.
#include "shell/LineSettings.h"

#include "card/CardImageWriter.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ProjectHeader.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SetData.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "shell/tests/TestFolder.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using mk::LineOpStatus;
using mk::test::DataFolder;

// Each test works on its own database, created in the test folder and left open in gdbData. The
// helpers below and the operations under test share that one global connection, so it has to be
// open before a test body starts.
struct LineSettingsTest : ::testing::Test {
    mk::ScriptedUiPort port;
    DataFolder folder;

    void SetUp() override
    {
        // The path is set after the reset, so that the reset cannot undo it, and before the
        // database is created.
        gsbResetGlobals();
        gsAppPath = folder.path;
        // A fatal error throws here in place of ending the process, so GoogleTest reports one
        // failed test and goes on with the rest.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        ASSERT_TRUE(gfnfCreateDataBase(folder.file(QStringLiteral("MKENL-PC.dat"))));
        gsbOpenDataBase(gdbData, folder.file(QStringLiteral("MKENL-PC.dat")));
        // The tests read this flag as the sign that an operation changed the set, so it starts at
        // false whatever creating and opening did to it.
        gfDataChange = false;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the connection is closed
        // before folder goes away.
        gsbCloseDataBase(gdbData);
        mk::setTerminator(nullptr);
        gsbResetGlobals();
    }

    // Reads the table itself, not the globals loaded from it, so a test can check the stored value
    // and a global such as glTransLine separately.
    static qint64 value(int setNo)
    {
        return gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), setNo);
    }
    // Writes the row with plain SQL: gfDataChange stays as it was and the globals are not loaded
    // again. A test that needs matching globals calls gsbGetSettingData afterwards.
    static void set(int setNo, qint64 v)
    {
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), v, setNo);
    }
    // The column name is joined into the SQL because a parameter can only stand for a value, so
    // callers pass literal names. A new read-only connection for every call sees what has been
    // committed to Master.dat.
    static qint64 masterValue(const QString& column, int setNo)
    {
        sql::Database m;
        m.open(gsAppPath + QStringLiteral("Master.dat"), sql::Database::Mode::ReadOnly);
        return m.scalarInt(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tblSetting WHERE fldSetNo = ?1"), setNo);
    }
    // Every value of tblSetting, to show that nothing changed.
    static QString dump()
    {
        QString s;
        // Without ORDER BY SQLite promises no row order, and two dumps of equal tables could
        // differ as strings. Rows 3 and 7 with values 1 and 180 come out as "3=1;7=180;".
        sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldSetNo, fldValue FROM tblSetting ORDER BY fldSetNo"));
        while (st.step())
            s += QStringLiteral("%1=%2;").arg(st.columnInt(0)).arg(st.columnInt64(1));
        return s;
    }
    static bool scratchLeft()
    {
        // In LIKE the underscore stands for exactly one character, so the pattern needs at least
        // one more character after tblSetting. The table tblSetting itself is not counted, while a
        // name such as tblSettingRegist is.
        return gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema WHERE name LIKE 'tblSetting_%'"))
               > 0;
    }

    // A project file whose payload is the working database as it is now,
    // changed by sqlText.
    QString projectFile(const QString& name, const QString& sqlText) const
    {
        const QString payload = folder.file(name + QStringLiteral(".payload"));
        // VACUUM INTO refuses a target that already has content, so a payload of the same name
        // goes first.
        QFile::remove(payload);
        gdbData.exec(QStringLiteral("VACUUM INTO ?1"), payload);
        {
            // The inner block closes this connection, so the change is complete in the payload
            // file before its bytes are read below.
            sql::Database p;
            p.open(payload);
            if (!sqlText.isEmpty())
                p.exec(sqlText);
        }
        const QString path = folder.file(name + QStringLiteral(".mkp"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(gsbWriteFileHeader(out));
        // Padding starts at the end of what the header writer produced, wherever it left the file
        // position. The zeros then fill up to kHeaderSize, the offset at which the payload has to
        // begin.
        out.seek(out.size());
        out.write(QByteArray(mk::kHeaderSize - out.size(), '\0'));
        out.write(mk::test::readAll(payload));
        out.close();
        // The code is set by path once the file is closed, so it works on the whole image and not
        // on bytes still waiting in the buffer of out.
        EXPECT_TRUE(gsbSetFileCode(path));
        return path;
    }
};

TEST_F(LineSettingsTest, ReadingAFileTakesItsLineSettingsAndKeepsWhatItLacks)
{
    // The file is made before the working rows are changed, so the two differ on purpose: 3 and 7
    // carry new line values, 101 belongs to another type, and 10 and 11 are absent.
    const QString file = projectFile(QStringLiteral("other"),
                                     QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 3;"
                                                    "UPDATE tblSetting SET fldValue = 180 WHERE fldSetNo = 7;"
                                                    "UPDATE tblSetting SET fldValue = 9 WHERE fldSetNo = 101;"
                                                    "DELETE FROM tblSetting WHERE fldSetNo IN (10, 11);"));
    set(10, 150);
    set(11, 160);
    // Row 3 at 0 goes with glTransLine 10 and at 1 with 11. Checking 10 here makes sure that the
    // 11 below comes from the import.
    ASSERT_EQ(glTransLine, 10);

    const mk::LineOpResult r = mk::readLineFromFile(file);
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(value(3), 1);
    EXPECT_EQ(value(7), 180);
    EXPECT_EQ(value(10), 150);  // missing from the file: unchanged
    EXPECT_EQ(value(11), 160);
    EXPECT_EQ(value(101), 2);   // not a line setting
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(glTransLine, 11);  // the globals follow at once
    EXPECT_FALSE(scratchLeft());
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("TempDB.dat"))));
    EXPECT_TRUE(gdbData.isOpen());
}

TEST_F(LineSettingsTest, ARefusedFileChangesNothing)
{
    const QString good = projectFile(QStringLiteral("good"), QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 3"));
    const QByteArray bytes = mk::test::readAll(good);

    // A damaged header, a payload that is no database, and one that would
    // run code when written to.
    const QString badHeader = folder.file(QStringLiteral("badhead.mkp"));
    // NOTAFILE is eight bytes long and replaces the first eight, so only the start of the header
    // is damaged and the payload keeps its offset.
    folder.touch(QStringLiteral("badhead.mkp"), QByteArray("NOTAFILE") + bytes.mid(8));
    const QString notDb = folder.file(QStringLiteral("notdb.mkp"));
    // The good header stays, so the payload alone is the reason for this refusal.
    folder.touch(QStringLiteral("notdb.mkp"), bytes.left(mk::kHeaderSize) + QByteArray(4096, 'x'));
    // The trigger sits on tblMessage, not on the settings table: its presence in the file is
    // enough for a refusal, even though no line setting touches it.
    const QString trigger = projectFile(QStringLiteral("trigger"),
                                        QStringLiteral("CREATE TRIGGER t AFTER UPDATE ON tblMessage BEGIN SELECT 1; END"));
    const QString before = dump();
    struct Case {
        QString path;
        int code;
    };
    // Where the header or the path is at fault the import must pass on the very code that
    // gfniCheckFile gives. The two payload refusals have a fixed code of their own.
    const Case cases[] = {
        {badHeader, gfniCheckFile(badHeader)},
        {notDb, 101},
        {trigger, 101},
        {folder.file(QStringLiteral("missing.mkp")), gfniCheckFile(folder.file(QStringLiteral("missing.mkp")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Zero is what gfniCheckFile returns for a header that passes, so a case expecting 0 would
        // not be a refusal.
        ASSERT_NE(c.code, 0);
        const mk::LineOpResult r = mk::readLineFromFile(c.path);
        EXPECT_EQ(r.status, LineOpStatus::Refused);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(dump(), before);
        EXPECT_FALSE(gfDataChange);
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("TempDB.dat"))));
    }
}

TEST_F(LineSettingsTest, ADatabaseThatCannotBeReadIsAReadErrorAndChangesNothing)
{
    const QString good = projectFile(QStringLiteral("good"), QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 3"));
    QByteArray damagedBytes = mk::test::readAll(good);
    // The damage below covers six blocks after the first two, so the payload must be longer than
    // eight blocks of 4096 bytes for it to fall inside the file.
    ASSERT_GT(damagedBytes.size(), mk::kHeaderSize + 8 * 4096);
    // Blocks 0 and 1 survive and blocks 2 to 7 are overwritten at the same length. The file still
    // starts as a database, so the damage shows only when its contents are read.
    damagedBytes.replace(mk::kHeaderSize + 2 * 4096, 6 * 4096, QByteArray(6 * 4096, '\xA5'));
    folder.touch(QStringLiteral("damaged.mkp"), damagedBytes);
    const QString damaged = folder.file(QStringLiteral("damaged.mkp"));
    const QString noSettings = projectFile(QStringLiteral("nosettings"), QStringLiteral("DROP TABLE tblSetting"));
    const QString noValues = projectFile(QStringLiteral("novalues"), QStringLiteral("ALTER TABLE tblSetting DROP COLUMN fldValue"));
    const QString before = dump();
    struct Case {
        QString path;
        int code;
    };
    // The codes agree with SQLite's own results: 11 for a corrupt database, 1 for SQL that names a
    // table or column that does not exist. The status is therefore Failed, not Refused as for a
    // file turned away beforehand.
    const Case cases[] = {{damaged, 11}, {noSettings, 1}, {noValues, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_EQ(gfniCheckFile(c.path), 0);   // the header passes
        const mk::LineOpResult r = mk::readLineFromFile(c.path);
        EXPECT_EQ(r.status, LineOpStatus::Failed);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(dump(), before);
        EXPECT_FALSE(gfDataChange);
        EXPECT_FALSE(scratchLeft());
        EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("TempDB.dat"))));
    }

    // Only the settings table is read: another table missing does not matter.
    const mk::LineOpResult r =
        mk::readLineFromFile(projectFile(QStringLiteral("noyears"), QStringLiteral("DROP TABLE tblYear;"
                                                                                   "UPDATE tblSetting SET fldValue = 1 WHERE fldSetNo = 3")));
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(value(3), 1);
}

// The argument selects the type of setting, and the values come from the fldInternal column of
// Master.dat. Rows of other types are changed first, to show that the reset leaves them alone.
TEST_F(LineSettingsTest, FactoryResetTouchesOnlyItsType)
{
    set(151, 7);  // installation test
    set(157, 12345);
    set(101, 7);  // selection transfer
    set(4, 2);    // line
    ASSERT_TRUE(mk::resetToFactory(5).ok());
    EXPECT_EQ(value(151), masterValue(QStringLiteral("fldInternal"), 151));
    EXPECT_EQ(value(157), masterValue(QStringLiteral("fldInternal"), 157));
    EXPECT_EQ(value(101), 7);
    EXPECT_EQ(value(4), 2);
    EXPECT_TRUE(gfDataChange);

    // The line type, service rows included.
    set(79, 1);  // echo canceller, order 106
    ASSERT_TRUE(mk::resetToFactory(1).ok());
    // Row 4 kept its 2 through the reset of type 5 and returns to 0 only with its own type.
    EXPECT_EQ(value(4), 0);
    EXPECT_EQ(value(79), masterValue(QStringLiteral("fldInternal"), 79));
    EXPECT_FALSE(scratchLeft());
}

TEST_F(LineSettingsTest, StoredDefaultsCarryIntoTheNextNewSet)
{
    set(3, 2);
    set(7, 150);
    set(101, 5);
    // The defaults go into the fldValue column of Master.dat, apart from fldInternal, which the
    // factory reset reads. Storing defaults therefore does not change what a factory reset brings
    // back.
    ASSERT_TRUE(mk::saveLineDefaults().ok());
    EXPECT_EQ(masterValue(QStringLiteral("fldValue"), 7), 150);
    EXPECT_EQ(masterValue(QStringLiteral("fldValue"), 101), 2);  // only line settings

    // File > New copies Master.dat.
    gsbCloseDataBase(gdbData);
    // The connection to the old file was closed first because this replaces it. The values checked
    // below can then come only from the new copy.
    ASSERT_TRUE(gfnfCreateDataBase(folder.file(QStringLiteral("MKENL-PC.dat"))));
    gsbOpenDataBase(gdbData, folder.file(QStringLiteral("MKENL-PC.dat")));
    EXPECT_EQ(value(3), 2);
    EXPECT_EQ(value(7), 150);
    EXPECT_EQ(value(101), 2);

    // Reading the defaults back.
    set(7, 100);
    // Row 7 was just set to 100 in the working database, so a 150 afterwards has to come from
    // Master.dat.
    ASSERT_TRUE(mk::readLineDefaults().ok());
    EXPECT_EQ(value(7), 150);
    sql::Database m;
    m.open(gsAppPath + QStringLiteral("Master.dat"), sql::Database::Mode::ReadOnly);
    // scratchLeft looks only at the working database, so a table left behind in Master.dat needs
    // this check of its own.
    EXPECT_FALSE(m.tableExists(QStringLiteral("tblSettingRegist")));
}

TEST_F(LineSettingsTest, ALineKindLoadsItsInitialValues)
{
    set(79, 1);  // service row
    set(9, 190);  // transfer line
    SetData rec;
    rec.SetNo = 1;
    rec.Value = 2;
    // Kind row 1 with value 2 selects the column fldIsdnRelay. The rows in the loop take their
    // values from it, while row 9 of the transfer line and service row 79 keep what the test gave
    // them.
    ASSERT_TRUE(mk::psbSetLineDefault(rec).ok());
    for (int n : {1, 2, 19, 20, 40, 41}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(value(n), masterValue(QStringLiteral("fldIsdnRelay"), n));
    }
    EXPECT_EQ(value(1), 2);
    EXPECT_EQ(value(9), 190);
    EXPECT_EQ(value(79), 1);
    EXPECT_EQ(glAnsLine, 2);

    rec.SetNo = 3;
    rec.Value = 3;
    set(3, 3);
    // Kind row 3 with value 3 selects fldL3PBX and loads the rows of the transfer line, so row 9
    // now loses the 190 that survived the first call.
    ASSERT_TRUE(mk::psbSetLineDefault(rec).ok());
    for (int n : {9, 21, 30, 57}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(value(n), masterValue(QStringLiteral("fldL3PBX"), n));
    }
    EXPECT_EQ(value(3), 3);  // the kind itself stays
    // Row 19 still holds what the first call loaded, so changing one line's kind does not disturb
    // the other line.
    EXPECT_EQ(value(19), masterValue(QStringLiteral("fldIsdnRelay"), 19));

    EXPECT_EQ(mk::lineKindColumn(1, 0), QStringLiteral("fldInternal"));
    EXPECT_EQ(mk::lineKindColumn(2, 3), QStringLiteral("fldExternal"));
    // Value 9 has no column of its own and ends at fldInternal, the same column as value 0.
    EXPECT_EQ(mk::lineKindColumn(1, 9), QStringLiteral("fldInternal"));
    EXPECT_EQ(mk::lineKindColumn(3, 1), QStringLiteral("fldInternal"));
}

TEST_F(LineSettingsTest, AFailedOperationRollsBackAndLeavesNoScratch)
{
    // fldL3PBX is the column that row 3 with value 3 needs, so dropping it from Master.dat makes
    // the operation fail while it runs, after its arguments were accepted.
    folder.master(QStringLiteral("ALTER TABLE tblSetting DROP COLUMN fldL3PBX"));
    const QString before = dump();
    SetData rec;
    rec.SetNo = 3;
    rec.Value = 3;
    const mk::LineOpResult r = mk::psbSetLineDefault(rec);
    EXPECT_EQ(r.status, LineOpStatus::Failed);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(scratchLeft());
    EXPECT_FALSE(gfDataChange);
    EXPECT_TRUE(gdbData.isOpen());
    // The database is still usable, and Master.dat is no longer attached.
    EXPECT_TRUE(mk::resetToFactory(1).ok());
}

TEST_F(LineSettingsTest, ReadingACardTakesOnlyItsLineSettings)
{
    set(3, 1);
    set(7, 150);
    const QString card = folder.file(QStringLiteral("Temp.dat"));
    // The card is built from the rows as they are now, 3 at 1 and 7 at 150. They are changed right
    // after, so finding these values again proves that they came from the card.
    ASSERT_EQ(pfnlMakeCardData(card, true, true, false, false), 0);
    set(3, 0);
    set(7, 100);
    set(101, 5);
    // set changes only the table, so the globals are loaded again to give glTransLine a definite
    // start of 10.
    gsbGetSettingData();
    ASSERT_EQ(glTransLine, 10);

    const mk::LineOpResult r = mk::readLineFromCard(card);
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(value(3), 1);
    EXPECT_EQ(value(7), 150);
    EXPECT_EQ(value(101), 5);
    EXPECT_TRUE(gfDataChange);
    EXPECT_EQ(glTransLine, 11);

    // The successful read above left the flag at true, which would hide whether the refused read
    // sets it.
    gfDataChange = false;
    folder.touch(QStringLiteral("short.dat"), QByteArray(100, '\0'));
    const QString before = dump();
    const mk::LineOpResult refused = mk::readLineFromCard(folder.file(QStringLiteral("short.dat")));
    EXPECT_EQ(refused.status, LineOpStatus::Refused);
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(gfDataChange);
}

} // namespace
