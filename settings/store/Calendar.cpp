/*
 * Answers calendar questions by arithmetic and keeps no state; the weekday and week rules take the
 * month's length from gfniGetLastDay, which asks gfnfIsLeapYear about February.
 */
#include "store/Calendar.h"

#include "store/ErrorReport.h"
#include "store/WidthConvert.h"

#include <QDate>

#include <cmath>

namespace {

bool inRange(int iYear) { return iYear >= 1900 && iYear <= 2099; }

// Int(a × Y − Y \ 4 + b): the equinox approximation for 1900-2099.
int equinoxDay(int iYear, double a, double b)
{
    // The integer division drops the remainder, so the amount taken off grows by one only in years
    // divisible by four.
    return int(std::floor(a * iYear - iYear / 4 + b));
}

} // namespace

int gfniGetNthWeekday(int iYear, int iMonth, int iWeek, int iWeekday)
{
    if (!inRange(iYear) || iMonth < 1 || iMonth > 12 || iWeek < 1 || iWeek > 5 || iWeekday < 1 || iWeekday > 7)
        return 0;
    const int first = mk::weekdayNumber(QDate(iYear, iMonth, 1));
    // A weekday before that of the 1st first occurs a row later, hence the extra week. May 2024
    // starts on Wednesday (4): its second Monday (2) is 2 + 1 - 4 + 14 = 13; a fifth would be 34,
    // so 0.
    const int day = iWeekday >= first ? iWeekday + 1 - first + (iWeek - 1) * 7 : iWeekday + 1 - first + iWeek * 7;
    return day > gfniGetLastDay(iMonth, iYear) ? 0 : day;
}

int gfniGetWeekNo(int iDay, int iYear, int iMonth)
{
    int last = 0;
    if (inRange(iYear) && iMonth >= 1 && iMonth <= 12)
        last = gfniGetLastDay(iMonth, iYear);
    else if (iYear == 0 && iMonth == 0)
        last = 31;
    if (iDay < 1 || iDay > last)
        return 0;
    return (iDay - 1) / 7 + 1;
}

int gfniGetLastDay(int iMonth, int iYear)
{
    if (iMonth < 1 || iMonth > 12 || (iYear != 0 && !inRange(iYear)))
        return 31;
    switch (iMonth) {
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return iYear == 0 || gfnfIsLeapYear(iYear) ? 29 : 28;
    default:
        return 31;
    }
}

bool gfnfIsLeapYear(int iYear)
{
    if (!inRange(iYear))
        return false;
    return (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0;
}

int gfniGetSyunbun(int iYear)
{
    if (!inRange(iYear)) {
        gsbErrorMsg(QStringLiteral("春分の日エラー"), false);
        return 0;
    }
    return equinoxDay(iYear, 0.24242, 35.84);
}

int gfniGetSyubun(int iYear)
{
    if (!inRange(iYear)) {
        gsbErrorMsg(QStringLiteral("秋分の日エラー"), false);
        return 0;
    }
    // For 2024: 489.889 - 506 + 39.01 = 22.899, so day 22.
    return equinoxDay(iYear, 0.24204, 39.01);
}
