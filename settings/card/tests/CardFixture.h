/*
 * Gives card tests a working database in a temporary folder, global program state reset around
 * each test, and helpers that write and read card images through the same calls. SetUp installs
 * the scripted UI port and a throwing terminator, copies Master.dat, binds the hooks and opens the
 * database; TearDown undoes this in turn. Tests change tables with direct SQL and then reload the
 * globals. Since gdbData and the other globals are shared by the process, only one such fixture
 * can be active at a time.
 */
#pragma once
// A working database made from the build's Master.dat (the real catalogue
// with its card placement), helpers to fill a settings set, and a fixed
// clock for the codec.
#include "card/CardImageReader.h"
#include "card/CardImageWriter.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/DerivedFlags.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/testing/ScriptedUiPort.h"
#include "store/SettingData.h"
#include "store/SettingState.h"
#include "store/UiPort.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mk::test {

// Returns an empty array both for an empty file and for one that cannot be opened, so a caller
// that must tell a missing file has to check for emptiness itself.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Truncate matters when a test writes the same name again: a shorter image must not keep the
    // tail of a longer one. A failed ASSERT leaves only this helper; the calling test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class CardFixture : public ::testing::Test {
protected:
    // Every path a test uses lies under this folder, which Qt removes when the fixture is
    // destroyed, after TearDown has closed the database in it.
    QTemporaryDir dir;
    mk::ScriptedUiPort ui;
    // Reaches the image as BCD bytes 25 03 14 09 26 53. The year also sets where the card's
    // calendar begins, so changing it moves the calendar.
    QDateTime clock{QDate(2025, 3, 14), QTime(9, 26, 53)};
    mk::card::CardHooks hooks;
    int steps = 0;        // what the progress callbacks were told
    int stepCalls = 0;

    void SetUp() override
    {
        // Clears what an earlier test may have left, before the port and terminator below are
        // installed.
        gsbResetGlobals();
        mk::setUiPort(&ui);
        // A request to end the program becomes an exception, so it fails one test instead of
        // ending the whole test process.
        mk::setTerminator([] { throw mk::ProgramTerminated(); });
        ASSERT_TRUE(dir.isValid());
        gsAppPath = dir.path() + u'/';
        // Has to come before freshDatabase(), which builds the working database from this copy.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MK_BUILD_SHARE_DIR "/Master.dat"), gsAppPath + mk::kMasterDbName));
        // The lambda reads the member at each call, so a test may assign clock between two writes
        // and the next image carries the new time.
        hooks.now = [this] { return clock; };
        hooks.addStep = [this](int n) { steps += n; };
        hooks.stepWorking = [this] { ++stepCalls; };
        freshDatabase();
    }
    void TearDown() override
    {
        // The database is closed first, while the UI port is still set. The port pointer is
        // cleared before the fixture, which owns the port, goes away.
        gdbData.close();
        mk::setTerminator(nullptr);
        mk::setUiPort(nullptr);
        gsbResetGlobals();
    }

    // A new working database from Master.dat, opened and loaded, as the card
    // read of the registered data starts.
    void freshDatabase()
    {
        // Tests call this again halfway to drop what they entered: the image then remains as the
        // only source of the values they expect to read back.
        const QString work = gsAppPath + mk::kWorkDbName;
        ASSERT_TRUE(gfnfCreateDataBase(work));
        gsbOpenDataBase(gdbData, work);
        // SQLite then does not wait for the disk on each change. The file lives only as long as
        // the test, so durability is not needed.
        gdbData.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        gsbGetSettingData();
    }

    QString path(const QString& name) const { return gsAppPath + name; }

    // The writer as the card screen runs it: recompute, then write.
    QByteArray write(bool fLine, bool fRegist, bool fSchedule, bool fOperation)
    {
        // The flags derived from the tables are brought up to date first. Tests that call
        // pfnlMakeCardData directly do without this step.
        mk::recompute::beforeCardWrite();
        return mk::card::makeCardImage(fLine, fRegist, fSchedule, fOperation, hooks);
    }
    std::int32_t read(const QByteArray& image, bool fLine = true, bool fRegist = true, bool fSchedule = true,
                      bool fOperation = true)
    {
        // The loader takes a path, not bytes, so the image goes through a file. Each call replaces
        // the file of the previous one.
        writeBytes(path(QStringLiteral("Temp.dat")), image);
        return pfnlLoadCardData(path(QStringLiteral("Temp.dat")), fLine, fRegist, fSchedule, fOperation, hooks);
    }

    // Each row of a query as its column texts joined by "|".
    static QStringList rows(const QString& sqlText)
    {
        QStringList out;
        // A query without rows gives an empty list. Tests that compare lists need an ORDER BY, as
        // SQL promises no order otherwise.
        sql::Statement st = gdbData.prepare(sqlText);
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.columnText(i);
            out << row.join(u'|');
        }
        return out;
    }

    // --- filling a settings set --------------------------------------------
    static void setSetting(int no, qint64 value)
    {
        // The bound values are in the reverse order of the parameters. A number that has no row
        // changes nothing and raises no error.
        gdbData.exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?1 WHERE fldSetNo = ?2"), value, no);
    }
    static void setTel(int no, const QString& number, int kind, const QString& name = {}, int gain = 0)
    {
        // Updates a row that the catalogue already holds. Leaving out name or gain resets them to
        // empty and 0 rather than keeping the old ones.
        gdbData.exec(QStringLiteral("UPDATE tblTelephone SET fldTelephone = ?1, fldTelType = ?2, fldComment = ?3, "
                                    "fldTalkGain = ?4 WHERE fldTelNo = ?5"),
                     number, kind, name, gain, no);
    }
    static void setGroup(int no, int message, bool ansOnly = false)
    {
        gdbData.exec(QStringLiteral("UPDATE tblGroup SET fldMessage = ?1, fldAnsOnly = ?2 WHERE fldGroupNo = ?3"),
                     message, ansOnly, no);
    }
    static void addStep(int group, const QString& select, int transNo, int call = 0, int arrival = 0)
    {
        // Inserts a row, unlike setGroup, so a second call for the same selection adds another.
        // The selection is text because it can be a digit or a word such as 時間切れ.
        gdbData.exec(QStringLiteral("INSERT INTO tblGroupStep (fldGroupNo, fldSelectNo, fldTransNo, fldMsgCall, "
                                    "fldMsgArrival) VALUES (?1, ?2, ?3, ?4, ?5)"),
                     group, select, transNo, call, arrival);
    }
    static void addDayStep(int pattern, int hour, int minute, int mode)
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldComment, "
                                    "fldStepMode) VALUES (?1, ?2, ?3, '', ?4)"),
                     pattern, hour, minute, mode);
    }
    static void setPatternComment(int no, const QString& comment)
    {
        gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = ?1 WHERE fldNo = ?2"), comment, no);
    }
    static void setBase(int week, int pattern)
    {
        gdbData.exec(QStringLiteral("UPDATE tblBase SET fldPattern = ?1 WHERE fldWeek = ?2"), pattern, week);
    }
    static void addYear(int y, int m, int d, int pattern)
    {
        gdbData.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) "
                                    "VALUES (?1, ?2, ?3, ?4, '')"),
                     y, m, d, pattern);
    }
    static void setMessage(int ch, const QString& comment, const QString& file = {})
    {
        // Without a file argument the stored file name is emptied too.
        gdbData.exec(QStringLiteral("UPDATE tblMessage SET fldComment = ?1, fldFileName = ?2 WHERE fldCh = ?3"),
                     comment, file, ch);
    }

    // A settings set that touches every block of the image: the answer
    // modes, destinations of every kind, selection groups, a three-level
    // tree, day patterns, the annual timer and the installation test.
    void fillFixtureSet()
    {
        setSetting(202, 1);
        setSetting(203, 1);
        setSetting(204, 1);
        setSetting(205, 1);
        setSetting(206, 1);
        // This setting is stored inverted: 0 here becomes 1 on the card.
        setSetting(132, 0);   // three levels
        setSetting(3, 1);     // transfer line: outside line
        setSetting(7, 120);
        setSetting(13, 250);
        setSetting(23, 0);
        setSetting(38, 1);
        setSetting(43, 45000);
        setSetting(48, 600);
        setSetting(101, 3);
        setSetting(105, 8000);
        setSetting(110, 45000);
        setSetting(151, 2);
        setSetting(156, 25000);

        setTel(1, QStringLiteral("0123#"), 1, QStringLiteral("受付"));
        setTel(2, QStringLiteral("0312345678"), 4, QStringLiteral("本社 代表  "), 2);
        // The padding puts the second number at the eleventh character, so the inner spaces must
        // be kept.
        setTel(3, QStringLiteral("201       202"), 0, QStringLiteral("営業一課  営業二課"));
        setTel(4, QStringLiteral("P*99"), 3, QStringLiteral("ﾃｽﾄ"));
        // Twenty digits at two per byte fill the 10-byte number field exactly, while the name's 13
        // characters take 26 bytes in CP932 and exceed its 20-byte field.
        setTel(50, QStringLiteral("12345678901234567890"), 2, QStringLiteral("とても長い名前の転送先です"));
        setTel(101, QStringLiteral("0451112222"), 72, QStringLiteral("夜間"));
        setTel(105, QStringLiteral("09011112222"), 0, QStringLiteral("携帯"));
        setTel(201, QStringLiteral("300"), 1);
        setTel(202, QStringLiteral("0312340000"), 4, {}, 1);

        setGroup(1, 11);
        addStep(1, QStringLiteral("1"), 1, 61, 71);
        addStep(1, QStringLiteral("2"), 2, 62, 0);
        addStep(1, QStringLiteral("時間切れ"), 3, 0, 0);
        addStep(1, QStringLiteral("誤選択"), 0, 0, 0);
        setGroup(2, 0);  // no guidance: its steps still go to the card
        addStep(2, QStringLiteral("9"), 4, 63, 73);
        setGroup(5, 15);
        addStep(5, QStringLiteral("5"), 50, 0, 79);

        // The tree: group 100 is its top, and with three levels groups 111 and 123 belong to the
        // last one, where a time-out row would be refused.
        setGroup(100, 20);
        addStep(100, QStringLiteral("時間切れ"), 1, 64, 74);
        setGroup(101, 21);
        setGroup(102, 22);
        setGroup(111, 31);
        setGroup(123, 32);
        addStep(111, QStringLiteral("1"), 1, 61, 71);
        addStep(123, QStringLiteral("4"), 2, 65, 75);
        addStep(123, QStringLiteral("9"), 3, 0, 0);

        // Group 50 belongs to the installation test. Its steps lead to destinations 201 and 202,
        // since those of the ordinary pool are refused here.
        setGroup(50, 93);
        addStep(50, QStringLiteral("1"), 201, 0, 0);
        addStep(50, QStringLiteral("2"), 202, 0, 0);
        addStep(50, QStringLiteral("時間切れ"), 0, 0, 0);

        for (int w = 1; w <= 7; ++w)
            setBase(w, w);
        addDayStep(1, 0, 0, 17);
        // Pattern 2 has no step at 0:00, so its card record begins with an added midnight entry of
        // mode 0.
        addDayStep(2, 6, 30, 17);
        addDayStep(2, 12, 0, 33);
        addDayStep(2, 18, 45, 1);
        addDayStep(3, 8, 0, 49);
        addDayStep(8, 0, 0, 5);
        addDayStep(9, 9, 15, 18);
        setPatternComment(1, QStringLiteral("日曜 "));
        setPatternComment(9, QStringLiteral("年末年始"));
        addYear(2025, 12, 29, 9);
        addYear(2026, 1, 2, 9);
        // The last day of the five calendar years that start with the clock's 2025.
        addYear(2029, 12, 31, 9);
        addYear(2024, 5, 1, 9);   // before the calendar: not on the card

        setMessage(11, QStringLiteral("ご用件の番号を押してください"), QStringLiteral("[SamplePath]\\MSG_11.wav"));
        // The rows above were changed behind the program's back, so the loaded values have to be
        // read again before a write.
        gsbGetSettingData();
    }
};

} // namespace mk::test
