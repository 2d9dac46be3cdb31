#pragma once
// The specific-day calendar without its display: the cells of a month grid
// (7 weekday columns, week w in rows 2w - 1 (day number) and 2w (pattern)),
// the 60-month range with its scroll positions, the look of a day from its
// schedule code, and writing or deleting a block of days in tblYear.
#include <QDate>
#include <QString>

#include <cstdint>
#include <vector>

namespace mk::calendar {

inline constexpr int kMonths = 60;        // January of this year to December of this year + 4
inline constexpr int kLastPosition = 57;  // four months shown from the position

// The day of a cell: week 1-6, column 1-7 (Sunday first), F the weekday of
// the month's first day. May be 0, negative or past the month's end.
constexpr int psbGetCellDay(int iWeek, int iFirstWeekday, int iCol) { return (iWeek - 1) * 7 + iCol - iFirstWeekday + 1; }
// The pattern row (1-based) of day d with weekday W; the day number is one row above.
constexpr int psbGetDayRow(int iDay, int iFirstWeekday, int iWeekday) { return ((iDay + iFirstWeekday - iWeekday) / 7) * 2 + 2; }
// Weekday 1 (Sunday) - 7 (Saturday).
int weekdayOf(const QDate& d);

// The scroll position showing dtDate's month first; 1 before the range, 57
// at its end.
int startPosition(const QDate& dtDate, int iThisYear);
// The first shown month of a position (1 = January of this year).
QDate monthAt(int iPosition, int iThisYear);

// How a day shows: pattern cell colour and text, day number colour (&HBBGGRR).
struct DayLook {
    std::int32_t patternBack = 0xFFFFFF;
    QString patternText;
    std::int32_t numberColour = 0;
};
DayLook dayLook(std::uint8_t code, int weekday);

// A rectangle of weeks x weekday columns of one month.
struct YearBlockData {
    int Year = 0;
    int Month = 0;
    int WeekFrom = 1, WeekTo = 6;
    int ColFrom = 1, ColTo = 7;
    int PatternNo = 0;
    QString Comment;
};
// The real dates of the block, in week then column order.
std::vector<int> blockDays(const YearBlockData& b);

} // namespace mk::calendar

// Writes PatternNo (and an empty comment) on every real date of the block,
// in one transaction. True when a row was written (gfDataChange set).
bool pfnfSetYearDays(const mk::calendar::YearBlockData& tBlock);
// Deletes the registrations of the block's real dates. True when one was deleted.
bool pfnfDelYearDays(const mk::calendar::YearBlockData& tBlock);
