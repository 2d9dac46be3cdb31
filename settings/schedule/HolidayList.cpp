/*
 * Reads and edits the holidays in tblSyukujitu and exchanges them with the defaults in an attached
 * database. A row with fldDay 0 is no holiday but holds two settings, so the list, the capacity
 * count and the exchange leave it out and pfnfDelSyukujitu refuses it. Setting, deleting and
 * loading defaults raise gfDataChange on success; saveDefaults doesn't, as it changes only the
 * other schema. The text helpers test names against code page 932 character by character.
 */
#include "schedule/HolidayList.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "schedule/MasterAttached.h"
#include "store/MsgBox.h"
#include "store/ShiftJis.h"
#include "store/UiPort.h"


namespace mk::holiday {

std::vector<Row> readHolidays()
{
    std::vector<Row> out;
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay <> 0 "
        "ORDER BY fldMonth ASC, fldDay ASC"));
    while (st.step())
        out.push_back({st.columnInt(0), st.columnInt(1), st.columnText(2), st.columnInt(3), st.columnInt(4)});
    return out;
}

Settings readSettings()
{
    // Creates the holding row with 255 in both settings if it is missing, so the query below finds
    // a row to read.
    if (gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldDay = 0")) == 0)
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, "
                                    "fldMonday) VALUES (0, 0, '', ?1, 255, 255)"),
                     QStringLiteral("登録値保持用"));
    // Should there be several holding rows, the one with the lowest rowid is used each time.
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldSyukujitu, fldMonday FROM tblSyukujitu WHERE fldDay = 0 ORDER BY rowid LIMIT 1"));
    st.step();
    return {st.columnInt(0), st.columnInt(1)};
}

bool fitsShiftJis(const QString& text) { return dropNonShiftJis(text) == text; }

QString dropNonShiftJis(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is converted as one character; halves taken singly would be judged
        // wrongly. A high surrogate at the very end counts as one unit.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, n);
        // An unmappable character comes back as "?".
        if (ch == QLatin1String("?") || toCp932(ch) != "?")
            out += ch;
        i += n;
    }
    return out;
}

namespace {

// Naming the columns on both sides of the copy makes it independent of their order in the two
// databases.
const QString kColumns = QStringLiteral("fldMonth, fldDay, fldName, fldComment, fldSyukujitu, fldMonday");

// Copies the holiday rows of `from` over those of `to` (schema names "main"
// or "src"), in one transaction, Master.dat attached from a bound path.
bool exchange(const QString& to, const QString& from)
{
    bool ok = false;
    try {
        // Declared before the transaction and so destroyed after it, because SQLite can't detach a
        // database while a transaction is open. Being inside the try, an sql::Error on attaching
        // is reported like a failed copy.
        const MasterAttached attached;
        sql::Transaction tx(gdbData);
        // Schema names can't be bound as parameters, so they are put into the text; the callers
        // pass only fixed literals. Deleting and copying share the transaction, so a failed copy
        // leaves the old holidays in place.
        gdbData.exec(QStringLiteral("DELETE FROM %1.tblSyukujitu WHERE fldDay <> 0").arg(to));
        gdbData.exec(QStringLiteral("INSERT INTO %1.tblSyukujitu (%3) SELECT %3 FROM %2.tblSyukujitu WHERE fldDay <> 0")
                         .arg(to, from, kColumns));
        tx.commit();
        ok = true;
    } catch (const sql::Error& e) {
        gsbErrorMsg(QStringLiteral("祝日の既定値の交換に失敗（%1）").arg(e.message()), false);
        MsgBoxRequest box;
        // Writing to main means the defaults were being loaded; otherwise they were being saved.
        box.text = to == QLatin1String("main") ? QStringLiteral("祝日の既定値を読み込めませんでした。")
                                               : QStringLiteral("祝日の既定値を保存できませんでした。");
        box.caption = kAppTitle;
        box.icon = MsgIcon::Exclamation;
        ui().messageBox(box);
        return false;
    }
    return ok;
}

} // namespace

bool readDefaults()
{
    if (!exchange(QStringLiteral("main"), QStringLiteral("src")))
        return false;
    gfDataChange = true;
    return true;
}

bool saveDefaults() { return exchange(QStringLiteral("src"), QStringLiteral("main")); }

} // namespace mk::holiday

// An old date of 0, 0 means a new entry; anything else names the row to change. A new entry on a
// taken date becomes a rename after confirmation. False means that nothing was written: refused,
// declined or old row not found.
bool pfnfSetSyukujitu(int iOldMonth, int iOldDay, const QString& sName, int iMonth, int iDay)
{
    const auto exists = [](int m, int d) {
        return gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldMonth = ?1 AND fldDay = ?2"),
                                 m, d) > 0;
    };
    if (iOldMonth != 0 || iOldDay != 0) {
        const bool moved = iOldMonth != iMonth || iOldDay != iDay;
        // Tested only for a moved date, since an unmoved one would find its own row. Moving 5/3 to
        // 5/4 fails if 5/4 is taken.
        if (moved && exists(iMonth, iDay)) {
            gfniMsgBox(mk::msgno::SameDateRegistered);
            return false;
        }
        if (!exists(iOldMonth, iOldDay)) {
            gsbErrorMsg(QStringLiteral("更新なのに登録がない（pfnfSetSyukujitu）"), true);
            return false;
        }
        // Asked after the checks, so the user confirms only a change that can go ahead.
        if (gfniMsgBox(mk::msgno::ConfirmOverwrite) == mk::vbNo)
            return false;
        // fldSyukujitu, fldMonday and fldComment aren't named, so they move with the row to its
        // new date.
        gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldMonth = ?1, fldDay = ?2, fldName = ?3 "
                                    "WHERE fldMonth = ?4 AND fldDay = ?5"),
                     iMonth, iDay, sName, iOldMonth, iOldDay);
    } else if (exists(iMonth, iDay)) {
        if (gfniMsgBox(mk::msgno::OverwriteSameDate) == mk::vbNo)
            return false;
        // Only the name is replaced; the existing row keeps its settings.
        gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldName = ?1 WHERE fldMonth = ?2 AND fldDay = ?3"), sName,
                     iMonth, iDay);
    } else {
        // The list has room for 25 holidays; more can only come from older data.
        if (gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldDay <> 0"))
            >= mk::holiday::kListRows) {
            mk::ui().beep();
            return false;
        }
        gdbData.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName, fldComment, fldSyukujitu, "
                                    "fldMonday) VALUES (?1, ?2, ?3, '', 255, 255)"),
                     iMonth, iDay, sName);
    }
    // Runs after all three branches, so a row changed from an ordinary date to a weekday code also
    // has fldMonday set back to 255.
    if (mk::holiday::isWeekdayCode(iDay))
        gdbData.exec(QStringLiteral("UPDATE tblSyukujitu SET fldMonday = 255 WHERE fldMonth = ?1 AND fldDay = ?2"),
                     iMonth, iDay);
    gfDataChange = true;
    return true;
}

bool pfnfDelSyukujitu(int iMonth, int iDay)
{
    if (iDay == 0)
        return false;  // the holding row is never deleted here
    // Looks for the row first, so the user isn't asked to confirm deleting an empty list line.
    if (gdbData.scalarInt(QStringLiteral("SELECT COUNT(*) FROM tblSyukujitu WHERE fldMonth = ?1 AND fldDay = ?2"),
                          iMonth, iDay)
        == 0)
        return false;
    // Any answer but Yes keeps the row.
    if (gfniMsgBox(mk::msgno::ConfirmDelete) != mk::vbYes)
        return false;
    gdbData.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldMonth = ?1 AND fldDay = ?2"), iMonth, iDay);
    gfDataChange = true;
    return true;
}
