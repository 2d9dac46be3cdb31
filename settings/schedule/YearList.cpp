/*
 * Copies five years of tblYear into a temporary table, reads that copy back in a chosen order, and
 * deletes registrations from tblYear itself. pfniMakeYearShow has to run before psbReadYearShow,
 * whose query needs the table to exist. The copy is a snapshot: the deletions do not touch it, so
 * they show after another build. Both deletions raise gfDataChange once rows have really gone.
 */
#include "schedule/YearList.h"

#include "schedule/CalendarCells.h"
#include "store/Database.h"
#include "store/Globals.h"
#include "schedule/MasterAttached.h"
#include "store/ShiftJis.h"

#include <utility>

namespace mk::yearlist {

namespace {

// The work table lives in the connection's temporary schema: it holds nothing
// to keep, so building it never writes (or waits on a sync of) the working
// database. A table of that name in the working database (left by an older
// version) goes with it.
void dropWorkTables()
{
    // The temporary table goes first: while it exists, SQLite resolves the bare name to it before
    // the working database's table.
    gdbData.exec(QStringLiteral("DROP TABLE IF EXISTS temp.tblYearShow"));
    gsbDropTable(gdbData, kWorkTable);
}

} // namespace

int pfniMakeYearShow(int iThisYear, std::vector<Row>* rows)
{
    if (rows)
        rows->clear();
    dropWorkTables();
    {
        // The block detaches Master.dat before the transaction below begins, since DETACH fails
        // inside one. If Master.dat is missing this throws, with the old table already dropped and
        // rows already emptied.
        const MasterAttached attached;
        // WHERE 0 takes over the columns without any row; constraints and indexes are not copied.
        gdbData.exec(QStringLiteral("CREATE TEMP TABLE tblYearShow AS SELECT * FROM src.tblYearShow WHERE 0"));
    }

    sql::Transaction tx(gdbData);
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldYear, fldMonth, fldDay, fldPattern, fldComment FROM tblYear WHERE fldYear BETWEEN ?1 AND ?2 "
        "ORDER BY fldYear ASC, fldMonth ASC, fldDay ASC"));
    st.bindAll(iThisYear, iThisYear + 4);
    sql::Statement ins = gdbData.prepare(QStringLiteral(
        "INSERT INTO temp.tblYearShow (fldNo, fldYear, fldMonth, fldDay, fldWeek, fldPattern, fldSchedule, fldComment) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 3, ?7)"));
    int n = 0;
    while (st.step()) {
        const QDate d(st.columnInt(0), st.columnInt(1), st.columnInt(2));
        // Skipping before ++n keeps fldNo free of gaps.
        if (!d.isValid())
            continue;  // a date that cannot be, from older data
        Row row{++n, d.year(), d.month(), d.day(), calendar::weekdayOf(d), st.columnInt(3), 3,
                gfnsLeftB(st.columnText(4), 20)};
        ins.bindAll(row.no, row.year, row.month, row.day, row.week, row.pattern, row.comment);
        ins.run();
        // SQLite accepts new bindings only after a reset.
        ins.reset();
        if (rows)
            rows->push_back(std::move(row));
    }
    tx.commit();
    return n;
}

std::vector<Row> psbReadYearShow(int iCol, bool fDescending)
{
    static const char* const keys[] = {"fldYear", "fldMonth", "fldDay", "fldWeek", "fldPattern", "fldComment"};
    static const char* const rest[] = {"fldMonth ASC, fldDay ASC", "fldYear ASC, fldDay ASC", "fldYear ASC, fldMonth ASC",
                                       "fldYear ASC, fldMonth ASC, fldDay ASC", "fldYear ASC, fldMonth ASC, fldDay ASC",
                                       "fldYear ASC, fldMonth ASC, fldDay ASC"};
    QString order = QStringLiteral("fldYear ASC, fldMonth ASC, fldDay ASC");
    // Column 2 descending gives "fldMonth DESC, fldYear ASC, fldDay ASC": the direction applies to
    // the chosen key alone. Outside 1-6 fDescending has no effect.
    if (iCol >= 1 && iCol <= 6)
        order = QStringLiteral("%1 %2, %3")
                    .arg(QLatin1String(keys[iCol - 1]), fDescending ? QStringLiteral("DESC") : QStringLiteral("ASC"),
                         QLatin1String(rest[iCol - 1]));
    std::vector<Row> out;
    sql::Statement st = gdbData.prepare(
        QStringLiteral("SELECT fldNo, fldYear, fldMonth, fldDay, fldWeek, fldPattern, fldSchedule, fldComment "
                       "FROM temp.tblYearShow ORDER BY ")
        + order);
    // The columns are selected in the order of Row's members, which this positional initialisation
    // depends on.
    while (st.step())
        out.push_back({st.columnInt(0), st.columnInt(1), st.columnInt(2), st.columnInt(3), st.columnInt(4),
                       st.columnInt(5), st.columnInt(6), st.columnText(7)});
    return out;
}

void dropYearShow() { dropWorkTables(); }

int deleteAllYearDays()
{
    gdbData.exec(QStringLiteral("DELETE FROM tblYear"));
    const int n = gdbData.changes();
    if (n > 0)
        gfDataChange = true;
    return n;
}

int deleteYearDays(const std::vector<QDate>& dates)
{
    int n = 0;
    sql::Transaction tx(gdbData);
    for (const QDate& d : dates) {
        gdbData.exec(QStringLiteral("DELETE FROM tblYear WHERE fldYear = ?1 AND fldMonth = ?2 AND fldDay = ?3"),
                     d.year(), d.month(), d.day());
        // The count belongs to the latest DELETE, so it is added inside the loop; a date listed
        // twice adds 0 the second time.
        n += gdbData.changes();
    }
    tx.commit();
    if (n > 0)
        gfDataChange = true;
    return n;
}

} // namespace mk::yearlist
