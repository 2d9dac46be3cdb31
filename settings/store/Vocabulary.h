#pragma once
// The display vocabulary: how codes of the settings database read on every
// screen and printed list (words, numbers, colours). Pure functions; the
// setting conversions also read gfDebug.
#include "store/SetData.h"
#include "store/TelData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// Colours are 0x00BBGGRR values (blue in the high byte), as stored and
// compared throughout the program.
namespace mk {
namespace colour {
constexpr std::int32_t White = 0xFFFFFF;
constexpr std::int32_t LightGreen = 0xC0FFC0;
constexpr std::int32_t LightYellow = 0xC0FFFF;
constexpr std::int32_t LightPink = 0xFFC0FF;
constexpr std::int32_t LightCyan = 0xFFFFC0;
constexpr std::int32_t LightBlue = 0xFFC0C0;
constexpr std::int32_t LightOrange = 0xC0E0FF;
} // namespace colour

struct Rgb {
    int red, green, blue;
};
constexpr Rgb rgbOf(std::int32_t bgr) { return {bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF}; }
} // namespace mk

// Setting values ------------------------------------------------------------

// The display value of a setting (its template, or its choice texts).
QString gfnvGetShowValue(const SetData& data);
// The value a display text stands for; 0 when the text names nothing.
std::int32_t gfnlGetSetValue(const SetData& data, const QString& sText);

// Names and colours by code -------------------------------------------------

QString gfnsGetStepModeName(int iStepMode, bool fLong);
std::int32_t gfnlGetStepModeColor(int iStepMode);
std::int32_t gfnlGetAnsModeColor(int iAnsMode);

// Day schedule code → pattern texts and colour. iMode 0: weekday names and
// full-width letters; 1: half-width letters only; other: no weekday names.
QString gfnsGetPatternShort(int iCode, int iMode);
QString gfnsGetPatternName(int iCode);
std::int32_t gfnlGetPatternColor(int iCode);

QString gfnsGetLineName(int iLine);
QString gfnsGetTelTypeName(int iTelType);
// iKind: fldType of the message row, or -1 for no particular use.
QString gfnsGetMessageName(int iCh, int iKind);
// The two choices of a group step besides the dial digits.
inline const QString kSelectTimeOut = QStringLiteral("時間切れ");
inline const QString kSelectMisSelect = QStringLiteral("誤選択");
// "ﾀﾞｲﾔﾙ" before a digit choice; the two special choices as they are.
QString gfnsGetSelectName(const QString& sSelect);
QString gfnsGetMark(bool f);

// Times, dates and numbers --------------------------------------------------

QString gfnsFormatTime(int iHour, int iMinute);
QString gfnsFormatMsec(std::int32_t lMs, bool fDetail);
// sDate: "yyyy/m/d" (also "yyyy-mm-dd"); "" or no date gives "".
QString gfnsFormatDate(const QString& sDate);
// iKind 0 the date, 1 n-th weekday monthly, 2 day monthly, 3 date yearly.
QString gfnsGetYearDayStr(int iKind, const QString& sDate);
QString gfnsGetSyukujituStr(int iMonth, int iDay);
QString gfnsFormatNo(int iNo, int iWidth);
// The number that starts at the text's first (half- or full-width) digit.
int gfniGetNumber(const QString& sText);

// Destinations ---------------------------------------------------------------

// Talk level name; only destinations of kind 4 (transfer line) have one.
QString gfnsGetTalkGainName(const TelData& tel);
// The telephone number as a list text (21 characters wide); kind 0 shows
// its two numbers as "first→second".
QString gfnsGetTelShow(const TelData& tel);
// The name as a list text; kind 0 shows its two names as "first→second".
QString gfnsGetTelStr(const TelData& tel);
// Splits a kind-0 text into its two parts at 10 Shift-JIS bytes (never
// inside a double-byte character), trailing blanks removed. Always true.
bool gfnfSplitTelephone(const QString& sText, QStringList& parts);

// Packed telephone digits, two per byte, high nibble first.
QString gfnsBcdToTel(const QByteArray& bytes);
