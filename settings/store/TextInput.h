#pragma once
// Key and text filters for number and telephone fields, and the clamp of a
// numeric text. Keys are Unicode code points of the typed character (the
// text of the key or of committed input-method text); 0 drops the key.
#include <QString>

#include <cstdint>

inline constexpr int kKeyBackspace = 8;

// Digits (half or full width) as "0"-"9", Backspace kept, all else 0.
int gfniNumKeyFilter(int iKey);
// As the digit filter, plus "*"/"＊" as "*", "#"/"＃" as "#" and
// "P"/"p"/"Ｐ"/"ｐ" as "P".
int gfniTelKeyFilter(int iKey);
// The text with every character through the telephone filter, dropped ones removed.
QString gfnsTelTextFilter(const QString& sText);
// The text with every character through the digit filter, dropped ones removed.
QString gfnsNumTextFilter(const QString& sText);
// Decimal text of the text's number clamped to iMin..iMax; iMin when the text
// is empty, not a number, or iMax < iMin. Halves round to even.
QString gfnsLimitNumText(const QString& sText, int16_t iMin, int16_t iMax);

namespace mk {
// The text without its outer half-width blanks; full-width blanks are part of a text.
QString trimBlanks(const QString& s);
// The same clamp over 32-bit bounds (the numeric control's Min and Max).
QString limitNumText(const QString& sText, qint32 iMin, qint32 iMax);
// The number of a numeric text, rounded (halves to even); false when the
// text is not a number.
bool parseNumber(const QString& sText, double& value);
} // namespace mk
