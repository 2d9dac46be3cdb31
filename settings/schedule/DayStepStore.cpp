/*
 * Registers timed steps in a day pattern by recomputing its whole list of change points.
 * pfnfSetDayStepData reads the rows, has applyStep work out the new list in memory, and replaces
 * the stored rows in one transaction if the old step was found and the result fits. A stop from
 * 00:00 has no row in the canonical form, so entryCount and segmentsOf supply it and applyStep
 * removes it. The calculations rely on the time order that readChangePoints asks of the query.
 */
#include "schedule/DayStepStore.h"

#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/MsgBox.h"

#include <algorithm>

namespace mk::daystep {
namespace {

using It = ChangePoints::iterator;

It findAt(ChangePoints& rows, int minute)
{
    return std::find_if(rows.begin(), rows.end(), [minute](const ChangePoint& r) { return r.minute == minute; });
}

// A point goes after others of the same minute. applyStep first erases or looks for a row at that
// minute, so no duplicate arises.
void insertSorted(ChangePoints& rows, ChangePoint p)
{
    const auto at = std::upper_bound(rows.begin(), rows.end(), p.minute,
                                     [](int m, const ChangePoint& r) { return m < r.minute; });
    rows.insert(at, p);
}

} // namespace

int entryCount(const ChangePoints& rows)
{
    if (rows.empty())
        return 1;  // the implicit stop over the whole day
    // Rows at 480 and 1020 make three entries, because the stop from 00:00 counts too.
    return static_cast<int>(rows.size()) + (rows.front().minute != 0 ? 1 : 0);
}

// Each row closes the segment before it. Mode 1 at 480 and mode 0 at 1020 give 0-480 stop,
// 480-1020 mode 1 and 1020-1440 stop.
std::vector<Segment> segmentsOf(const ChangePoints& rows)
{
    std::vector<Segment> out;
    int prevTime = 0;
    int prevMode = 0;
    for (const ChangePoint& r : rows) {
        if (r.minute == 0) {
            prevMode = r.mode;
            continue;
        }
        out.push_back({prevTime, r.minute, prevMode});
        prevTime = r.minute;
        prevMode = r.mode;
    }
    // A row at 24:00 has already closed the day; without this test an empty segment would follow.
    if (prevTime != kDayEnd)
        out.push_back({prevTime, kDayEnd, prevMode});
    return out;
}

// Works on a copy, in an order that matters: clear the old step, set the start, empty the span,
// restore the end, merge. With mode 1 at 480 and stop at 1020, registering mode 17 for 600-720
// gives 480:1, 600:17, 720:1, 1020:0, which is five entries.
Applied applyStep(const ChangePoints& in, const DayStepData& step)
{
    Applied a;
    ChangePoints rows = in;
    const int s = step.StartMin;
    const int e = step.EndMin;
    const int m = step.StepMode;

    // The replaced step becomes stop; the implicit stop at 00:00 has no row.
    if (step.OldStartMin != step.OldEndMin) {
        const It old = findAt(rows, step.OldStartMin);
        if (old != rows.end()) {
            // Only the start row changes, so the old span runs as stop up to the next change
            // point. Surplus stop rows go in the merge.
            old->mode = 0;
        } else if (step.OldStartMin != 0 || step.OldStepMode != 0) {
            a.oldMissing = true;
            a.rows = in;
            a.entries = entryCount(in);
            return a;
        }
    }

    // The mode in force at the start.
    int before = 0;
    // The rows are in time order, so the last match wins; with no match the implicit stop (0)
    // holds.
    for (const ChangePoint& r : rows)
        if (r.minute <= s)
            before = r.mode;

    // If the mode already holds at the start, no new row is needed there.
    if (before != m) {
        const It atStart = findAt(rows, s);
        if (atStart != rows.end())
            rows.erase(atStart);
        if (!(s == 0 && m == 0))
            insertSorted(rows, {s, m});
    }

    // Change points inside the span go; the last one's mode is what held at the end.
    for (It it = rows.begin(); it != rows.end();) {
        if (it->minute > s && it->minute < e) {
            // Ends up as the mode in force just before e. For a span 480-1020 with mode 17 set at
            // 600, that row goes and 17 resumes at 1020.
            before = it->mode;
            it = rows.erase(it);
        } else {
            ++it;
        }
    }
    // An existing row at e already says what follows, and the end of the day needs no row.
    if (e != kDayEnd && findAt(rows, e) == rows.end())
        insertSorted(rows, {e, before});

    // Equal neighbours merge; a leading stop row goes.
    int prev = 0;
    for (It it = rows.begin(); it != rows.end();) {
        // Since prev starts as 0, a first row with mode 0 counts as a repeat and is erased.
        if (it->mode == prev) {
            it = rows.erase(it);
        } else {
            prev = it->mode;
            ++it;
        }
    }
    // A 24:00 row of older data goes; the pattern may be empty afterwards.
    if (!rows.empty() && rows.back().minute >= kDayEnd)
        rows.pop_back();

    a.rows = std::move(rows);
    a.entries = entryCount(a.rows);
    // Fifteen rows whose first is later than 00:00 make sixteen entries and don't fit.
    a.fits = a.entries <= kMaxEntries;
    return a;
}

ChangePoints readChangePoints(int iPatternNo)
{
    ChangePoints rows;
    sql::Statement st = gdbData.prepare(QStringLiteral(
        "SELECT fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo = ?1 "
        "ORDER BY fldHour ASC, fldMinute ASC"));
    st.bind(1, iPatternNo);
    while (st.step())
        rows.push_back({st.columnInt(0) * 60 + st.columnInt(1), st.columnInt(2)});
    return rows;
}

bool segmentMarked(int mode, const ValidModes& valid)
{
    // Stop is never marked, and this check also keeps negative codes away from the array index.
    // Codes 54-254 are always marked.
    if (mode < 1 || mode > 254)
        return false;
    return mode >= kModeCount || !valid[static_cast<size_t>(mode)];
}

} // namespace mk::daystep

bool pfnfSetDayStepData(const DayStepData& udtStep)
{
    using namespace mk::daystep;
    try {
        sql::Transaction tx(gdbData);
        const Applied a = applyStep(readChangePoints(udtStep.PatternNo), udtStep);
        if (a.oldMissing) {
            tx.rollback();
            gsbErrorMsg(QStringLiteral("更新なのに登録がない（pfnfSetDayStepData）"), true);
            return false;
        }
        if (!a.fits) {
            // Ends the transaction before the message, so it isn't held open while the user reads.
            tx.rollback();
            gfniMsgBox(mk::msgno::NoEntryLeft);
            return false;
        }
        // Merging can move or drop rows anywhere in the pattern, so all are replaced instead of
        // updated singly. Their fldComment becomes empty.
        gdbData.exec(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?1"), int(udtStep.PatternNo));
        sql::Statement ins = gdbData.prepare(QStringLiteral(
            "INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldComment, fldStepMode) "
            "VALUES (?1, ?2, ?3, '', ?4)"));
        for (const ChangePoint& r : a.rows) {
            ins.bindAll(int(udtStep.PatternNo), r.minute / 60, r.minute % 60, r.mode);
            ins.run();
            // The statement must be reset before it can be bound for the next row.
            ins.reset();
        }
        tx.commit();
    } catch (const sql::Error& e) {
        gsbErrorMsg({}, true, mk::Failure{e.code(), e.message()});
        return false;
    }
    gfDataChange = true;
    return true;
}

// Opens no transaction of its own.
void psbDelDayStepData(int iPatternNo)
{
    gdbData.exec(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = ?1"), iPatternNo);
}

bool pfnfSetPatternComment(int iNo, const QString& sComment)
{
    sql::Statement st = gdbData.prepare(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = ?1"));
    st.bind(1, iNo);
    if (!st.step()) {
        gsbErrorMsg(QStringLiteral("日パターンの行がない（pfnfSetPatternComment）"), true);
        return false;
    }
    // False here means unchanged, the same result as for a missing row, though without a report.
    if (st.columnText(0) == sComment)
        return false;
    gdbData.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = ?1 WHERE fldNo = ?2"), sComment, iNo);
    gfDataChange = true;
    return true;
}
