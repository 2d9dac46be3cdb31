#pragma once
// The holiday list (the rows of tblSyukujitu other than the holding row):
// reading it, storing and deleting one holiday, the n-th weekday codes, the
// holding row of the holiday settings, and the exchange of the list with the
// defaults in Master.dat.
#include <QString>

#include <vector>

namespace mk::holiday {

inline constexpr int kListRows = 25;         // holidays the list has room for
inline constexpr int kNameBytes = 20;        // Shift-JIS bytes of a name
inline constexpr int kEquinox = 35;
inline constexpr int kNationalHoliday = 36;

struct Row {
    int month = 0;
    int day = 0;        // day code: 1-31, 35, 36, 41-87
    QString name;
    int syukujitu = 255;
    int monday = 255;
};

// Every holiday in month and code order.
std::vector<Row> readHolidays();

// The code of the n-th (1-5) weekday (1 Sunday - 7 Saturday) and back.
constexpr int weekdayCode(int week, int weekday) { return (week + 3) * 10 + weekday; }
constexpr bool isWeekdayCode(int code) { return code >= 41 && code <= 87 && code % 10 >= 1 && code % 10 <= 7; }
constexpr int weekOf(int code) { return code / 10 - 3; }
constexpr int weekdayOf(int code) { return code % 10; }

// The holiday settings (holding row, fldDay 0), created with 255 and 255
// when missing.
struct Settings {
    int syukujitu = 255;  // 255: holidays run their weekday's pattern
    int monday = 255;     // 255: substitute holidays do not follow the holiday pattern
};
Settings readSettings();

// True when every character of the text has a Shift-JIS form.
bool fitsShiftJis(const QString& text);
// The text without the characters Shift-JIS cannot hold.
QString dropNonShiftJis(const QString& text);

} // namespace mk::holiday

// Stores one holiday: changes the row iOldMonth/iOldDay (both 0: adds one).
// Refusals: 112 (the new date is another row's), question 3 or 4 answered
// No, or a new row while the list is full (a beep). True when stored.
bool pfnfSetSyukujitu(int iOldMonth, int iOldDay, const QString& sName, int iMonth, int iDay);
// Deletes the holiday after question 2. False when there is none or the user declined.
bool pfnfDelSyukujitu(int iMonth, int iDay);

namespace mk::holiday {
// Replaces the holidays of the working database by those of Master.dat
// (or stores them as Master.dat's defaults), in one transaction over both
// files with Master.dat attached through a bound path. On failure a message
// is shown and both lists stay as they were; the working database stays open.
bool readDefaults();
bool saveDefaults();
} // namespace mk::holiday
