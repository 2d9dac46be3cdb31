#pragma once
// Day schedule resolution: which day pattern governs each day of a month,
// from the weekly base, the holiday list (fixed days, equinoxes, n-th
// weekdays, substitute and national holidays) and the specific days.
//
// A day code is one byte: bits 0-4 the day pattern, bits 5-6 the kind
// (kindHoliday, kindSubstitute, kindSpecific), bit 7 the holiday mark.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace mk {

constexpr std::uint8_t kPatternMask = 0x1F;
constexpr std::uint8_t kKindHoliday = 0x20;
constexpr std::uint8_t kKindSubstitute = 0x40;
constexpr std::uint8_t kKindSpecific = 0x60;
constexpr std::uint8_t kHolidayMark = 0x80;

// A holiday list value meaning "no pattern of its own".
constexpr int kNoPattern = 255;

// The name of a substitute holiday.
inline const QString kSubstituteName = QStringLiteral("振替休日");

struct BaseRow {
    int week = 0;     // 1 Sunday … 7 Saturday
    int pattern = 0;
};

struct HolidayRow {
    int month = 0;
    int day = 0;      // 1-31, 35 equinox, 36 national-holiday rule, 41-87 n-th weekday
    QString name;
    int syukujitu = kNoPattern;  // pattern on the holiday
    int monday = kNoPattern;     // pattern on its substitute
};

struct SpecificDayRow {
    int year = 0, month = 0, day = 0;
    int pattern = 0;
    QString comment;
};

// The three row sets the resolution reads, in the orders it needs: base by
// week, holidays by month then day, specific days by date.
struct ScheduleRows {
    std::vector<BaseRow> base;
    std::vector<HolidayRow> holidays;
    std::vector<SpecificDayRow> specificDays;
};

// Resolves one month. Both arrays come back sized days + 1 and indexed by
// the day of the month (index 0 unused). keepKind false leaves only the
// pattern numbers. Rows that cannot be placed are reported (non-fatal) and
// skipped.
void resolveMonth(const ScheduleRows& rows, int iYear, int iMonth, std::vector<std::uint8_t>& aCode,
                  QStringList& aName, bool fKeepKind);

// The rows of the open working database (gdbData); specific days only of
// the years thisYear … thisYear + 4.
ScheduleRows loadScheduleRows(int thisYear);

} // namespace mk

// True loads the schedule rows of gdbData ("this year" from the clock);
// False lets them go. Callers bracket their month requests with the two.
void gsbOpenScheduleData(bool fOpen);

// Fills the codes and names of one month from the opened rows (see
// mk::resolveMonth). Throws sql::Error when the rows are not open.
void gsbGetScheduleData(int iYear, int iMonth, std::vector<std::uint8_t>& aCode, QStringList& aName,
                        bool fKeepKind);
