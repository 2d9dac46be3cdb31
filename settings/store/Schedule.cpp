#include "store/Schedule.h"

#include "store/Calendar.h"
#include "store/Clock.h"
#include "store/Database.h"
#include "store/ErrorReport.h"
#include "store/ProgramState.h"
#include "store/WidthConvert.h"

#include <QDate>

#include <sqlite3.h>

#include <optional>

namespace mk {
namespace {

const QString kHolidayDayError = QStringLiteral("祝日の日登録エラー（gsbGetScheduleData）");

// One month being resolved; days are 1 … last.
struct Month {
    int year, month, last;
    int firstWeekday;  // 1 Sunday … 7 Saturday
    std::vector<std::uint8_t>& code;
    QStringList& name;

    int weekday(int d) const { return (firstWeekday - 1 + d - 1) % 7 + 1; }
    bool exists(int d) const { return d >= 1 && d <= last; }
    bool marked(int d) const { return (code[size_t(d)] & kHolidayMark) != 0; }
    std::uint8_t pattern(int d) const { return code[size_t(d)] & kPatternMask; }

    // A holiday-list value: its own pattern with the kind bits, or, for 255,
    // the day's current pattern with only the mark.
    std::uint8_t holidayCode(int d, int value, std::uint8_t kind) const
    {
        if (value == kNoPattern)
            return pattern(d) | kHolidayMark;
        return std::uint8_t((value & kPatternMask) | kind | kHolidayMark);
    }

    // A substitute holiday on the first day from `from` on that is not
    // already a holiday; dropped when the month ends first.
    void placeSubstitute(int from, int monday)
    {
        for (int d = from; d <= last; ++d) {
            if (marked(d))
                continue;
            name[d] = kSubstituteName;
            code[size_t(d)] = holidayCode(d, monday, kKindSubstitute);
            return;
        }
    }
};

// The day a holiday row falls on this month, or 0 to skip the row.
int holidayDay(const Month& m, const HolidayRow& row)
{
    const int day = row.day;
    if (day >= 1 && day <= 31) {
        if (m.exists(day))
            return day;
        // 29 February of a common year is expected; a 30th or 31st that
        // does not exist is a bad registration.
        if (day != 29)
            gsbErrorMsg(kHolidayDayError, false);
        return 0;
    }
    if (day == 35) {
        if (m.month == 3)
            return gfniGetSyunbun(m.year);
        if (m.month == 9)
            return gfniGetSyubun(m.year);
        gsbErrorMsg(QStringLiteral("春分、秋分の日月エラー（gsbGetScheduleData）"), false);
        return 0;
    }
    if (day >= 41 && day <= 87)
        return gfniGetNthWeekday(m.year, m.month, day / 10 - 3, day % 10);
    gsbErrorMsg(kHolidayDayError, false);
    return 0;
}

} // namespace

void resolveMonth(const ScheduleRows& rows, int iYear, int iMonth, std::vector<std::uint8_t>& aCode,
                  QStringList& aName, bool fKeepKind)
{
    // 1. Arrays sized to the month and cleared.
    const int last = gfniGetLastDay(iMonth, iYear);
    aCode.assign(size_t(last) + 1, 0);
    aName = QStringList();
    for (int i = 0; i <= last; ++i)
        aName << QString();
    const QDate first(iYear, iMonth, 1);
    if (iYear < 1900 || iYear > 2099 || !first.isValid())
        return;  // outside the calendar nothing can be placed
    Month m{iYear, iMonth, last, weekdayNumber(first), aCode, aName};

    // 2. Weekly base.
    for (const BaseRow& b : rows.base) {
        for (int n = 1; n <= 5; ++n) {
            const int d = gfniGetNthWeekday(iYear, iMonth, n, b.week);
            if (d)
                aCode[size_t(d)] = std::uint8_t(b.pattern & kPatternMask);
        }
    }

    // 3. A fixed holiday on the previous month's last day (a Sunday) makes a
    //    Monday the 1st its substitute.
    if (m.firstWeekday == 2) {
        const int prevMonth = iMonth == 1 ? 12 : iMonth - 1;
        const int prevLast = gfniGetLastDay(prevMonth, iMonth == 1 ? iYear - 1 : iYear);
        for (const HolidayRow& h : rows.holidays) {
            if (h.month == prevMonth && h.day == prevLast) {
                aName[1] = kSubstituteName;
                aCode[1] = m.holidayCode(1, h.monday, kKindSubstitute);
                break;
            }
        }
    }

    // 4. The national-holiday rule, when its row exists.
    std::optional<HolidayRow> rule;
    for (const HolidayRow& h : rows.holidays) {
        if (h.month == 0 && h.day == 36) {
            rule = h;
            break;
        }
    }

    // 5. The holidays of the month, fixed days first, then the equinox, then
    //    the n-th weekdays.
    for (const HolidayRow& h : rows.holidays) {
        if (h.month != iMonth)
            continue;
        const int d = holidayDay(m, h);
        if (!m.exists(d))
            continue;
        // b. A substitute placed here earlier moves on.
        if (aName[d] == kSubstituteName) {
            for (int e = d + 1; e <= last; ++e) {
                if (m.marked(e))
                    continue;
                aName[e] = kSubstituteName;
                aCode[size_t(e)] = (aCode[size_t(d)] & kKindSubstitute) ? aCode[size_t(d)]
                                                                          : std::uint8_t(m.pattern(e) | kHolidayMark);
                break;
            }
        }
        // c. The holiday itself, and the substitute of a Sunday holiday. The
        //    substitute skips days that already are holidays, so it never
        //    overwrites one.
        aName[d] = h.name;
        aCode[size_t(d)] = m.holidayCode(d, h.syukujitu, kKindHoliday);
        if (m.weekday(d) == 1 && h.day <= 35)
            m.placeSubstitute(d + 1, h.monday);
        // d. A weekday enclosed by two holidays becomes a national holiday.
        if (rule) {
            for (const int step : {2, -2}) {
                const int other = d + step;
                const int between = d + step / 2;
                if (m.exists(other) && m.marked(other) && !m.marked(between) && m.weekday(between) != 1) {
                    aName[between] = rule->name;
                    aCode[size_t(between)] = m.holidayCode(between, rule->syukujitu, kKindHoliday);
                }
            }
        }
    }

    // 6. Specific days keep the holiday mark of the day they replace.
    for (const SpecificDayRow& s : rows.specificDays) {
        if (s.year != iYear || s.month != iMonth)
            continue;
        if (!m.exists(s.day)) {
            gsbErrorMsg(QStringLiteral("特定日の日付エラー（gsbGetScheduleData）"), false);
            continue;
        }
        aName[s.day] = s.comment;
        aCode[size_t(s.day)] =
            std::uint8_t((s.pattern & kPatternMask) | kKindSpecific | (aCode[size_t(s.day)] & kHolidayMark));
    }

    // 7. Kinds stripped unless asked for.
    if (!fKeepKind) {
        for (auto& c : aCode)
            c &= kPatternMask;
    }
}

ScheduleRows loadScheduleRows(int thisYear)
{
    ScheduleRows rows;
    auto base = gdbData.prepare(QStringLiteral("SELECT fldWeek, fldPattern FROM tblBase ORDER BY fldWeek, rowid"));
    while (base.step())
        rows.base.push_back({base.columnInt(0), base.columnInt(1)});
    auto holidays = gdbData.prepare(QStringLiteral(
        "SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday FROM tblSyukujitu "
        "ORDER BY fldMonth, fldDay, rowid"));
    while (holidays.step())
        rows.holidays.push_back({holidays.columnInt(0), holidays.columnInt(1), holidays.columnText(2),
                                 holidays.columnInt(3), holidays.columnInt(4)});
    auto years = gdbData.prepare(QStringLiteral(
        "SELECT fldYear, fldMonth, fldDay, fldPattern, fldComment FROM tblYear "
        "WHERE fldYear BETWEEN ?1 AND ?2 ORDER BY fldYear, fldMonth, fldDay, rowid"));
    years.bindAll(thisYear, thisYear + 4);
    while (years.step())
        rows.specificDays.push_back({years.columnInt(0), years.columnInt(1), years.columnInt(2), years.columnInt(3),
                                     years.columnText(4)});
    return rows;
}

} // namespace mk

namespace {
// The rows of the open schedule data, between gsbOpenScheduleData(true) and (false).
mk::ProgramState<std::optional<mk::ScheduleRows>> g_schedule;
}

void gsbOpenScheduleData(bool fOpen)
{
    if (!fOpen) {
        g_schedule->reset();
        return;
    }
    *g_schedule = mk::loadScheduleRows(mk::Clock::now().date().year());
}

void gsbGetScheduleData(int iYear, int iMonth, std::vector<std::uint8_t>& aCode, QStringList& aName,
                        bool fKeepKind)
{
    const std::optional<mk::ScheduleRows>& rows = *g_schedule;
    if (!rows)
        throw sql::Error(SQLITE_MISUSE, QStringLiteral("schedule data not open (gsbGetScheduleData)"));
    mk::resolveMonth(*rows, iYear, iMonth, aCode, aName, fKeepKind);
}
