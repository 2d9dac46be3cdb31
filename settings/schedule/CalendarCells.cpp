/*
 * Works out the dates and look of the calendar cells, and writes or deletes a block of days in
 * tblYear. Both database functions get their days from blockDays, which drops cells outside the
 * month, and handle them one by one inside a single transaction. They set gfDataChange only after
 * the commit.
 */
#include "schedule/CalendarCells.h"

#include "store/Database.h"
#include "store/Globals.h"
#include "store/Schedule.h"
#include "store/Vocabulary.h"

namespace mk::calendar {

// Qt counts Monday as 1 and Sunday as 7; the modulo turns Sunday into 0, so adding 1 gives Sunday
// 1 and Saturday 7.
int weekdayOf(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

int startPosition(const QDate& dtDate, int iThisYear)
{
    if (dtDate < QDate(iThisYear, 1, 1))
        return 1;
    if (dtDate > QDate(iThisYear + 4, 12, 31))
        return kLastPosition;
    // October of the last year would be 12 * 4 + 10 = 58 and is held at 57, which still shows that
    // month.
    return std::min(kLastPosition, 12 * (dtDate.year() - iThisYear) + dtDate.month());
}

QDate monthAt(int iPosition, int iThisYear) { return QDate(iThisYear, 1, 1).addMonths(iPosition - 1); }

DayLook dayLook(std::uint8_t code, int weekday)
{
    DayLook l;
    const int pattern = code & kPatternMask;
    if (pattern <= 30)
        l.patternBack = gfnlGetPatternColor(code & 0x7F);
    // Pattern 9 shows as A and 30 as V; patterns 1-8 get a colour but no text.
    if (pattern == 0)
        l.patternText = QStringLiteral("停止");
    else if (pattern >= 9 && pattern <= 30)
        l.patternText = QString(QChar(u'A' + (pattern - 9)));
    // Tested before Saturday, so a holiday falling on a Saturday is red, not blue.
    if (weekday == 1 || (code & kHolidayMark))
        l.numberColour = 0x0000FF;
    else if (weekday == 7)
        l.numberColour = 0xFF0000;
    return l;
}

std::vector<int> blockDays(const YearBlockData& b)
{
    std::vector<int> out;
    const QDate first(b.Year, b.Month, 1);
    if (!first.isValid())
        return out;
    const int F = weekdayOf(first);
    for (int w = b.WeekFrom; w <= b.WeekTo; ++w)
        for (int c = b.ColFrom; c <= b.ColTo; ++c) {
            // With the month starting on a Wednesday (F = 4), week 1 column 3 gives 0 and is
            // skipped, while column 4 gives day 1.
            const int d = psbGetCellDay(w, F, c);
            if (d >= 1 && d <= first.daysInMonth())
                out.push_back(d);
        }
    return out;
}

} // namespace mk::calendar

bool pfnfSetYearDays(const mk::calendar::YearBlockData& tBlock)
{
    const std::vector<int> days = mk::calendar::blockDays(tBlock);
    if (days.empty())
        return false;
    sql::Transaction tx(gdbData);
    for (int d : days) {
        gdbData.exec(QStringLiteral("UPDATE tblYear SET fldPattern = ?1, fldComment = ?2 "
                                    "WHERE fldYear = ?3 AND fldMonth = ?4 AND fldDay = ?5"),
                     tBlock.PatternNo, tBlock.Comment, tBlock.Year, tBlock.Month, d);
        // SQLite counts a matched row even if its values stay the same, so 0 means that the date
        // has no row yet.
        if (gdbData.changes() == 0)
            gdbData.exec(QStringLiteral("INSERT INTO tblYear (fldYear, fldMonth, fldDay, fldPattern, fldComment) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5)"),
                         tBlock.Year, tBlock.Month, d, tBlock.PatternNo, tBlock.Comment);
    }
    tx.commit();
    gfDataChange = true;
    return true;
}

bool pfnfDelYearDays(const mk::calendar::YearBlockData& tBlock)
{
    int deleted = 0;
    sql::Transaction tx(gdbData);
    for (int d : mk::calendar::blockDays(tBlock)) {
        gdbData.exec(QStringLiteral("DELETE FROM tblYear WHERE fldYear = ?1 AND fldMonth = ?2 AND fldDay = ?3"),
                     tBlock.Year, tBlock.Month, d);
        deleted += gdbData.changes();
    }
    tx.commit();
    // Days without a row add nothing to the count, so a block with no registrations leaves
    // gfDataChange alone.
    if (deleted == 0)
        return false;
    gfDataChange = true;
    return true;
}
