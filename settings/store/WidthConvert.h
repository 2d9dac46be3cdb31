#pragma once
// Full-width / half-width conversion and weekday names of our own, so the
// display texts do not depend on the machine's locale.
#include <QDate>
#include <QString>

namespace mk {

// Half-width characters to their full-width forms: ASCII letters, digits,
// signs and the blank, and half-width katakana (a voiced or semi-voiced
// pair such as "ﾀﾞ" becomes the single "ダ"). Everything else stays.
QString toFullWidth(const QString& s);

// The inverse: full-width ASCII forms and the ideographic blank to ASCII,
// full-width katakana to half-width (voiced ones as two characters, "ダ" to
// "ﾀﾞ"). Kanji, hiragana and katakana without a half-width form stay.
QString toHalfWidth(const QString& s);

// Weekday number of a date: 1 Sunday … 7 Saturday.
int weekdayNumber(const QDate& d);
// "日曜日" … "土曜日" for 1 … 7 (short: "日" … "土"); "" outside 1-7.
QString weekdayName(int weekday, bool shortForm = false);

// Pads on the left with half-width blanks to n characters (never cuts).
QString rightAligned(const QString& s, int n);

// Reads a number from the beginning of a text the way the settings program
// always has: blanks are ignored, an optional sign, digits, an optional
// fraction and exponent; reading stops at the first character that cannot
// continue the number. No number gives 0.
double leadingNumber(const QString& s);

} // namespace mk
