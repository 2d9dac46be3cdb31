#pragma once
// Calendar rules of the annual timer: n-th weekday, week of the month, days
// of a month, leap years and the two equinox days. Years 1900-2099 only;
// anything outside gives 0 (31 for the days of a month), never an error.

// Day of the month of the iWeek-th (1-5) weekday iWeekday (1 Sunday …
// 7 Saturday); 0 when there is no such day.
int gfniGetNthWeekday(int iYear, int iMonth, int iWeek, int iWeekday);

// Week of the month (days 1-7 week 1 … 29-31 week 5). Year 0 with month 0
// answers for any day 1-31.
int gfniGetWeekNo(int iDay, int iYear, int iMonth);

// Days in a month. Year 0 stands for any year (February 29); another year
// outside 1900-2099, or a month outside 1-12, gives 31.
int gfniGetLastDay(int iMonth, int iYear);

bool gfnfIsLeapYear(int iYear);

// Day in March of the vernal equinox and day in September of the autumnal
// equinox; outside 1900-2099 a non-fatal internal error and 0.
int gfniGetSyunbun(int iYear);
int gfniGetSyubun(int iYear);
