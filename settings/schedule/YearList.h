#pragma once
// The list of specific-day registrations: the work table tblYearShow built
// from tblYear for this year and the four after it, read back in the orders
// the list sorts by, and the deletions the list offers.
#include <QDate>
#include <QString>

#include <vector>

namespace mk::yearlist {

inline const QString kWorkTable = QStringLiteral("tblYearShow");

struct Row {
    int no = 0;
    int year = 0, month = 0, day = 0;
    int week = 0;       // 1 Sunday - 7 Saturday
    int pattern = 0;    // 0 stop, 9-30 A-V
    int schedule = 3;   // the day's kind: always a specific day here
    QString comment;    // at most 20 Shift-JIS bytes
    QDate date() const { return QDate(year, month, day); }
};

// Drops and re-creates tblYearShow (empty, from Master.dat) and fills it
// with the registrations of iThisYear..iThisYear + 4 in date order. The
// number of rows; `rows`, when given, gets them as written, which spares
// reading the table back for the list's first fill.
int pfniMakeYearShow(int iThisYear, std::vector<Row>* rows = nullptr);
// tblYearShow ordered by column iCol (1-6) ascending or descending, the
// date breaking ties; any other column gives date order.
std::vector<Row> psbReadYearShow(int iCol, bool fDescending);
void dropYearShow();

// Deletes every registration (of every year). The rows deleted.
int deleteAllYearDays();
// Deletes the registrations of these dates. The rows deleted.
int deleteYearDays(const std::vector<QDate>& dates);

} // namespace mk::yearlist
