/*
 * Gives each test its own contents for the global gdbData. SetUp resets the globals, makes fatal
 * exits throw, then opens and fills a new file; TearDown undoes this in reverse order. Because the
 * data lives in gdbData and not in the fixture object, the helpers can be static and the code
 * under test works on the same connection. Tests change rows with the set and add helpers, run a
 * routine, then read single cells or compare a full dump. The set helpers only update, so they
 * reach just the rows that exist, while the add helpers insert new ones.
 */
#pragma once
// A small working database built in the test: the tables and columns the
// settings state, the recomputes and the pattern copy read and write, with
// the fixed rows of a new settings set (nothing configured).
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mk::test {

class StateFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Collects what the code under test reports to the user, which tests read back from lists such
    // as shown and busyChanges.
    mk::ScriptedUiPort ui;

    void SetUp() override
    {
        // The globals outlive each test, so whatever an earlier one left in them has to go before
        // the new database is opened.
        gsbResetGlobals();
        // Turns the end of the program into an exception, so a test can expect a fatal error and
        // carry on.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        ASSERT_TRUE(dir.isValid());
        gdbData.open(dir.filePath(QStringLiteral("MKENL-PC.dat")), sql::Database::Mode::Create);
        gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));  // a scratch file: no need to wait for the disk
        createTables();
    }
    void TearDown() override
    {
        // Closed here, while the folder still exists: dir is removed later, when the fixture
        // object is destroyed.
        gdbData.close();
        // The throwing handler must not stay in place for tests that do not use this fixture.
        mk::setTerminator(nullptr);
        gsbResetGlobals();
    }

    static void createTables()
    {
        // One transaction for the tables and the 319 rows spares a commit per statement. If one of
        // them throws, commit() is not reached and everything is rolled back.
        sql::Transaction tx(gdbData);
        gdbData.exec(QStringLiteral(R"(
CREATE TABLE tblSetting (fldSetType INTEGER, fldSetNo INTEGER, fldOrder INTEGER, fldKind TEXT,
  fldItem TEXT, fldValue INTEGER, fldInputMode INTEGER, fldAddress INTEGER, fldValCal TEXT,
  fldByte INTEGER, fldShowStr TEXT, fldSelect1 TEXT, fldSelect2 TEXT, fldSelect3 TEXT,
  fldSelect4 TEXT, fldSelect5 TEXT, fldMin INTEGER, fldMax INTEGER, fldToolTip TEXT);
CREATE TABLE tblMessage (fldCh INTEGER, fldType INTEGER, fldKind TEXT, fldName TEXT, fldComment TEXT,
  fldFileName TEXT, fldUse INTEGER, fldUseTimer INTEGER, fldNecessary INTEGER, fldAnsTrans INTEGER,
  fldAnsTree INTEGER, fldTreeAnsOnly INTEGER, fldTransOnly INTEGER, fldAnsOnly INTEGER, fldOperation INTEGER);
CREATE TABLE tblGroup (fldGroupNo INTEGER, fldGroupName TEXT, fldComment TEXT, fldMessage INTEGER,
  fldAnsOnly INTEGER, fldRegist INTEGER, fldUse INTEGER, fldError INTEGER, fldSetInternal INTEGER,
  fldSetExternal INTEGER, fldSetCallRelay INTEGER, fldSetIsdnRelay INTEGER, fldNotSelect INTEGER,
  fldMissSelect INTEGER);
CREATE TABLE tblGroupStep (fldGroupNo INTEGER, fldSelectNo TEXT, fldTransNo INTEGER, fldMsgCall INTEGER,
  fldMsgArrival INTEGER);
CREATE TABLE tblTelePhone (fldTelNo INTEGER, fldName TEXT, fldComment TEXT, fldTelephone TEXT,
  fldTelType INTEGER, fldTalkGain INTEGER, fldUse INTEGER);
CREATE TABLE tblDayPattern (fldNo INTEGER, fldName TEXT, fldComment TEXT, fldStep INTEGER, fldUse INTEGER,
  fldError INTEGER);
CREATE TABLE tblDayStep (fldPatternNo INTEGER, fldHour INTEGER, fldMinute INTEGER, fldComment TEXT,
  fldStepMode INTEGER);
CREATE TABLE tblBase (fldWeek INTEGER, fldPattern INTEGER);
CREATE TABLE tblSyukujitu (fldMonth INTEGER, fldDay INTEGER, fldName TEXT, fldComment TEXT,
  fldSyukujitu INTEGER, fldMonday INTEGER);
CREATE TABLE tblYear (fldYear INTEGER, fldMonth INTEGER, fldDay INTEGER, fldPattern INTEGER, fldComment TEXT);
)"));
        // Fills only four columns. The others, such as fldKind, fldMin and fldSelect1, stay NULL
        // and read as 0 or empty text until a test sets them.
        auto setting = [](int type, int no, int value) {
            gdbData.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldValue) "
                                        "VALUES (?1, ?2, 0, ?3)"),
                         type, no, value);
        };
        setting(1, 1, 0);
        setting(1, 2, 0);
        setting(1, 3, 0);
        setting(3, 131, 0);
        // The one setting that starts at 1. With 203 at 0 the tree shape is still 0, which agrees
        // with row 133 below.
        setting(3, 132, 1);
        setting(3, 133, 0);
        for (int no = 202; no <= 206; ++no)
            setting(6, no, 0);
        for (int no = 211; no <= 226; ++no)
            setting(7, no, 0);

        // The range tests are bound as 0 or 1. Row 12 gets only fldAnsTrans, row 25 gets both
        // fldAnsTree and fldTreeAnsOnly, row 75 only fldTransOnly, row 85 only fldAnsOnly, and
        // rows such as 5 or 65 get none.
        for (int ch = 1; ch <= 96; ++ch)
            gdbData.exec(QStringLiteral(
                             "INSERT INTO tblMessage (fldCh, fldType, fldComment, fldFileName, fldUse, fldUseTimer, "
                             "fldNecessary, fldAnsTrans, fldAnsTree, fldTreeAnsOnly, fldTransOnly, fldAnsOnly, "
                             "fldOperation) VALUES (?1, ?2, '', '', 0, 0, 0, ?3, ?4, ?5, ?6, ?7, 0)"),
                         ch, messageType(ch), ch >= 11 && ch <= 15, ch >= 20 && ch <= 60,
                         ch >= 20 && ch <= 60, ch >= 71 && ch <= 79, ch >= 81 && ch <= 89);

        auto group = [](int no) {
            gdbData.exec(QStringLiteral(
                             "INSERT INTO tblGroup (fldGroupNo, fldGroupName, fldComment, fldMessage, fldAnsOnly, "
                             "fldRegist, fldUse, fldError, fldSetInternal, fldSetExternal, fldSetCallRelay, "
                             "fldSetIsdnRelay, fldNotSelect, fldMissSelect) "
                             "VALUES (?1, '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
                         no);
        };
        for (int no : {1, 2, 3, 4, 5, 50, 100})
            group(no);
        for (int no = 101; no <= 109; ++no)
            group(no);
        // Skips the numbers that end in 0, which leaves 111 to 119, 121 to 129 and so on up to
        // 199, 81 rows in all. A setGroup on 120 would therefore change nothing.
        for (int no = 111; no <= 199; ++no)
            if (no % 10 != 0)
                group(no);

        auto tel = [](int no, int kind) {
            gdbData.exec(QStringLiteral("INSERT INTO tblTelePhone (fldTelNo, fldName, fldComment, fldTelephone, "
                                        "fldTelType, fldTalkGain, fldUse) VALUES (?1, '', '', '', ?2, 0, 0)"),
                         no, kind);
        };
        // Every slot starts with an empty number, so none counts as configured until setTel gives
        // it one. The type differs by range, and setTel overwrites it too.
        tel(0, 21);
        for (int no = 1; no <= 50; ++no)
            tel(no, 255);
        for (int no = 101; no <= 105; ++no)
            tel(no, 0);
        tel(201, 255);
        tel(202, 255);

        // Numbering starts at 0, so the 0 that the seven tblBase rows below hold matches a row
        // that exists.
        for (int no = 0; no <= 30; ++no)
            gdbData.exec(QStringLiteral("INSERT INTO tblDayPattern (fldNo, fldName, fldComment, fldStep, fldUse, "
                                        "fldError) VALUES (?1, '', '', 0, 0, 0)"),
                         no);
        for (int w = 1; w <= 7; ++w)
            gdbData.exec(QStringLiteral("INSERT INTO tblBase (fldWeek, fldPattern) VALUES (?1, 0)"), w);
        // Month 0 and day 0 are no date: by its own comment text this row is there to hold
        // registered values, while the next two are real holidays. The values go in by position
        // and must follow the column order of the table.
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu VALUES (0, 0, '', '登録値保持用', 8, 8)"));
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu VALUES (1, 1, '元日', '', 8, 8)"));
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu VALUES (5, 3, '憲法記念日', '', 8, 8)"));
        tx.commit();
    }

    // The order of the tests matters, because the second has no lower bound and relies on the
    // first: 8 gives 1 and 12 gives 3. Numbers in the gaps, which are 16 to 19, 30, 70, 80, 90 to
    // 92 and 95, fall through to 0.
    static int messageType(int ch)
    {
        if (ch <= 10) return 1;
        if (ch <= 15) return 3;
        if (ch == 20) return 4;
        if (ch >= 21 && ch <= 29) return 5;
        if (ch >= 31 && ch <= 60) return 6;
        if (ch >= 61 && ch <= 69) return 7;
        if (ch >= 71 && ch <= 79) return 8;
        if (ch >= 81 && ch <= 89) return 9;
        if (ch == 93 || ch == 94) return 10;
        if (ch == 96) return 11;
        return 0;
    }

    // --- writing the fixture -------------------------------------------------
    static void setSetting(int no, int value)
    {
        // An update that matches no row is not an error, so a number without a row, such as 77, is
        // silently ignored.
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
    }
    // Both columns are written on each call, so setGroup(1, 11) also clears an fldAnsOnly that was
    // set before.
    static void setGroup(int no, int message, bool ansOnly = false)
    {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1, fldAnsOnly = ?2 WHERE fldGroupNo = ?3"),
                     message, ansOnly, no);
    }
    static void addStep(int group, const QString& select, int transNo, int call = 0, int arrival = 0)
    {
        // The table has no key, so a repeated call adds a second row and does not replace the
        // first.
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep VALUES (?1, ?2, ?3, ?4, ?5)"), group, select, transNo,
                     call, arrival);
    }
    static void setTel(int no, const QString& number, int kind, const QString& name = {})
    {
        // The name is stored in fldComment, not in fldName. All three columns are overwritten, so
        // a call without a name wipes an earlier one.
        gdbData.exec(QStringLiteral("UPDATE tblTelePhone SET fldTelephone = ?1, fldTelType = ?2, fldComment = ?3 "
                                    "WHERE fldTelNo = ?4"),
                     number, kind, name, no);
    }
    static void addDayStep(int pattern, int hour, int minute, int mode)
    {
        // fldComment is left NULL, so a dump shows NULL for it and not an empty field.
        gdbData.exec(QStringLiteral("INSERT INTO tblDayStep VALUES (?1, ?2, ?3, NULL, ?4)"), pattern, hour, minute,
                     mode);
    }

    // --- reading it back ------------------------------------------------------
    static qint64 settingValue(int no)
    {
        return gdbData.scalarInt(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldSetNo = ?1"), no);
    }
    // column is one of our own constants, never input.
    static qint64 cell(const char* table, const char* column, const char* key, int keyValue)
    {
        // SQL parameters can stand for values but not for table or column names, so the names are
        // put into the text and only the key is bound. arg() replaces the % markers and leaves ?1
        // alone.
        return gdbData.scalarInt(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1").arg(QLatin1String(column), QLatin1String(table),
                                                                  QLatin1String(key)),
            keyValue);
    }
    static bool groupFlag(int no, const char* column) { return cell("tblGroup", column, "fldGroupNo", no) != 0; }
    static bool messageFlag(int ch, const char* column) { return cell("tblMessage", column, "fldCh", ch) != 0; }
    static bool patternFlag(int no, const char* column) { return cell("tblDayPattern", column, "fldNo", no) != 0; }
    // The table was created as tblTelePhone. SQLite ignores case in table names, so this spelling
    // finds it too.
    static bool telUse(int no) { return cell("tblTelephone", "fldUse", "fldTelNo", no) != 0; }
    static int basePattern(int week) { return static_cast<int>(cell("tblBase", "fldPattern", "fldWeek", week)); }

    // Every row of every table, for "nothing else changed" checks.
    static QStringList dump()
    {
        QStringList out;
        // Lists all ten tables that createTables makes. A table added there has to be added here
        // as well, or changes to it would go unnoticed.
        for (const char* t : {"tblSetting", "tblMessage", "tblGroup", "tblGroupStep", "tblTelephone",
                              "tblDayPattern", "tblDayStep", "tblBase", "tblSyukujitu", "tblYear"}) {
            // The fixed order makes two dumps comparable line by line, and a row updated in place
            // keeps its position.
            sql::Statement st = gdbData.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t)));
            while (st.step()) {
                // The table name comes first, so equal rows of different tables stay distinct: the
                // first tblBase row reads tblBase|1|0.
                QStringList row{QLatin1String(t)};
                // NULL is spelled out because columnText gives empty text for it, which would hide
                // a change from NULL to an empty string.
                for (int i = 0; i < st.columnCount(); ++i)
                    row << (st.isNull(i) ? QStringLiteral("NULL") : st.columnText(i));
                out << row.join(u'|');
            }
        }
        return out;
    }
};

} // namespace mk::test
