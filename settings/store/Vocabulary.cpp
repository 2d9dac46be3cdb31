/*
 * Turns codes and raw values of the settings into the words, numbers and colours shown to the
 * user, and a few of them back again. Setting values follow a template, and reading a text back
 * has to take the same template branches as showing it. Most other functions map code ranges to a
 * text or colour and fall to a neutral result for codes outside them. Destination texts are
 * measured in Shift-JIS bytes, because two names or numbers share one field. Results meant for
 * lists are padded to fixed widths so that columns line up.
 */
#include "store/Vocabulary.h"

#include "store/Calendar.h"
#include "store/ErrorReport.h"
#include "store/Globals.h"
#include "store/ShiftJis.h"
#include "store/TextInput.h"
#include "store/WidthConvert.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using mk::rightAligned;
using mk::trimBlanks;
using mk::toFullWidth;
using mk::toHalfWidth;
namespace colour = mk::colour;

namespace {

// Rounds half to even, as whole numbers have always been taken from texts,
// and keeps the result inside the target type.
template <typename T>
T roundedTo(double v)
{
    // The limits are tested before the cast, because casting a double outside the target range is
    // undefined. For 16 bits, 40000 gives 32767.
    const double r = std::nearbyint(v);
    if (r <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(r);
}

// n of a template "[*/n]unit", and the unit. False for other templates.
bool splitScaled(const QString& t, int& n, QString& unit)
{
    if (!t.startsWith(QLatin1String("[*/")))
        return false;
    qsizetype i = 3;
    n = 0;
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 0x80)
        n = n * 10 + (t.at(i++).unicode() - u'0');
    const qsizetype close = t.indexOf(u']', 3);
    unit = close < 0 ? QString() : t.mid(close + 1);
    return true;
}

QString choice(const SetData& d, std::int32_t v)
{
    // Only five choice texts exist; a value outside 0-4 is shown as its number instead of indexing
    // past them.
    return v >= 0 && v <= 4 ? d.Select[size_t(v)] : QString::number(v);
}

// "yyyy/m/d" or "yyyy-m-d", optionally followed by a time.
QDate parseDate(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,4})[/-](\\d{1,2})[/-](\\d{1,2})(\\s.*)?$"));
    const auto m = re.match(s);
    if (!m.hasMatch())
        return {};
    // An impossible date such as 2023/2/30 matches the pattern but gives an invalid QDate, so
    // callers test isValid for both kinds of failure.
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

} // namespace

// Setting values ------------------------------------------------------------

QString gfnvGetShowValue(const SetData& data)
{
    const QString& tpl = data.ShowStr;
    const std::int32_t v = data.Value;
    if (tpl.isEmpty())
        return choice(data, v);
    // The "0," prefix gives zero a word of its own, held in Select[0]. Other values ignore the
    // prefix, which is removed below.
    if (tpl.startsWith(QLatin1String("0,")) && v == 0)
        return data.Select[0];
    QString t = tpl;
    t.remove(QStringLiteral("0,"));
    if (t.contains(QLatin1String("[*]")))
        return toFullWidth(t.replace(QStringLiteral("[*]"), QString::number(v)));
    // Tested after "[*]", so debug mode changes only templates that would scale the value.
    if (gfDebug)
        return toFullWidth(QString::number(v) + QStringLiteral("ms"));
    int n = 0;
    QString unit;
    if (!splitScaled(t, n, unit))
        return QString::number(v) + u' ' + tpl;
    // A catalogue template without a divisor would divide by zero: show the
    // value unscaled.
    return toFullWidth(QString::number(n > 0 ? v / n : v)) + unit;
}

std::int32_t gfnlGetSetValue(const SetData& data, const QString& sText)
{
    const QString& tpl = data.ShowStr;
    if (tpl.isEmpty()) {
        // The first match wins if two choices have the same text.
        for (int i = 0; i < 5; ++i)
            if (data.Select[size_t(i)] == sText)
                return i;
        return 0;
    }
    // Must come before the number is read, since the word for zero need not contain a digit.
    if (tpl.startsWith(QLatin1String("0,")) && sText == data.Select[0])
        return 0;
    QString t = tpl;
    t.remove(QStringLiteral("0,"));
    // The display text was widened to full width, so it is narrowed again before the number is
    // read.
    const double number = mk::leadingNumber(toHalfWidth(sText));
    if (t.contains(QLatin1String("[*]")))
        return roundedTo<std::int32_t>(number);
    int n = 0;
    QString unit;
    if (!splitScaled(t, n, unit))
        return 0;
    // Debug mode shows the raw value, so the text is read back unscaled.
    if (gfDebug || n <= 0)
        return roundedTo<std::int32_t>(number);
    // The number is rounded before it is scaled: with n = 1000, "2.5" gives 2 and then 2000. The
    // product is formed as double, so an overflow is clamped to the 32-bit limits instead of
    // wrapping.
    return roundedTo<std::int32_t>(double(n) * std::nearbyint(number));
}

// Names and colours by code -------------------------------------------------

QString gfnsGetStepModeName(int iStepMode, bool fLong)
{
    // The codes lie in separate bands, and the number shown is the offset in its band: 18 is 18 -
    // 16 = 2, so "A2". Code 255 matches no branch and leaves both texts empty, so the long form is
    // then a single blank.
    const int c = iStepMode;
    QString code;
    QString label;
    if (c == 0) {
        code = QStringLiteral("- ");
        label = QStringLiteral("停止");
    } else if (c >= 1 && c <= 9) {
        code = QStringLiteral("d%1").arg(c);
        // Modes 1-9 are named after message channels 81-89; mode 3 ends in "83ch".
        label = QStringLiteral("応答専用 ") + gfnsGetMessageName(80 + c, 0);
    } else if (c >= 17 && c <= 21) {
        code = QStringLiteral("A%1").arg(c - 16);
        label = QStringLiteral("選択転送") + toFullWidth(QString::number(c - 16));
    } else if (c == 33 || c == 34) {
        code = QStringLiteral("b ");
        label = QStringLiteral("ツリー転送");
    } else if (c >= 49 && c <= 53) {
        code = QStringLiteral("c%1").arg(c - 48);
        label = QStringLiteral("転送専用") + toFullWidth(QString::number(c - 48));
    } else if (c != 255) {
        code = QString::number(c);
        label = QStringLiteral("不明");
    }
    return fLong ? code + u' ' + label : code;
}

std::int32_t gfnlGetStepModeColor(int iStepMode)
{
    // The bands must stay the same as in gfnsGetStepModeName. Stop, 255 and unknown codes are
    // white.
    const int c = iStepMode;
    if (c >= 1 && c <= 9)
        return colour::LightCyan;
    if (c >= 17 && c <= 21)
        return colour::LightGreen;
    if (c == 33 || c == 34)
        return colour::LightYellow;
    if (c >= 49 && c <= 53)
        return colour::LightPink;
    return colour::White;
}

std::int32_t gfnlGetAnsModeColor(int iAnsMode)
{
    switch (iAnsMode) {
    case 1: return colour::LightGreen;
    case 2: return colour::LightYellow;
    case 3: return colour::LightPink;
    case 4: return colour::LightCyan;
    default: return colour::White;
    }
}

namespace {
// Valid for 9 to 30 only, which give "A" to "V"; callers check the range first.
QString patternLetter(int p) { return QString(QChar(char16_t(u'A' + (p - 9)))); }
} // namespace

QString gfnsGetPatternShort(int iCode, int iMode)
{
    // The low five bits hold the pattern: 0 stop, 1-7 weekdays, 8 holiday, 9-30 lettered days.
    // Higher bits are ignored here, so 33 reads as 1.
    const int p = iCode & 0x1F;
    if (p == 0)
        return QStringLiteral("停止");
    if (p <= 7)
        return iMode == 0 ? mk::weekdayName(p) : QString();
    if (p == 8)
        return iMode == 1 ? QString() : QStringLiteral("祝日");
    if (p <= 30)
        return iMode == 1 ? patternLetter(p) : toFullWidth(patternLetter(p));
    // Only 31 gets here. It has no short text, though gfnsGetPatternName does have a name for it.
    return {};
}

QString gfnsGetPatternName(int iCode)
{
    const int p = iCode & 0x1F;
    if (p == 0)
        return QStringLiteral("停止");
    if (p <= 7)
        return mk::weekdayName(p) + QStringLiteral("スケジュール");
    if (p == 8)
        return QStringLiteral("祝日スケジュール");
    if (p <= 30)
        return QStringLiteral("特定日スケジュール ") + toFullWidth(patternLetter(p));
    return QStringLiteral("新しい特定日スケジュール");
}

std::int32_t gfnlGetPatternColor(int iCode)
{
    const int p = iCode & 0x1F;
    // For a stop, bits 5 and 6 choose the colour: 0 gives the weekday blue, 0x60 the green of the
    // lettered days, and 0x20 or 0x40 the holiday orange.
    if (p == 0) {
        switch ((iCode >> 5) & 3) {
        case 0: return colour::LightBlue;
        case 3: return colour::LightGreen;
        default: return colour::LightOrange;
        }
    }
    if (p <= 7)
        return colour::LightBlue;
    if (p == 8)
        return colour::LightOrange;
    if (p <= 30)
        return colour::LightGreen;
    return colour::White;
}

QString gfnsGetLineName(int iLine)
{
    switch (iLine) {
    case 0: return QStringLiteral("内線");
    case 1: return QStringLiteral("外線(ｺｰﾙﾘﾚｰ)");
    case 2: return QStringLiteral("外線(ﾂｲﾝﾗｲﾝ)");
    case 3: return QStringLiteral("外線(ｻｰﾋﾞｽなし)");
    case 10: return QStringLiteral("未接続");
    case 11: return QStringLiteral("外線");
    case 12: return QStringLiteral("ＶｏＩＰ");
    case 13: return QStringLiteral("ＰＢＸ");
    default: return QStringLiteral("－");
    }
}

QString gfnsGetTelTypeName(int iTelType)
{
    switch (iTelType) {
    case 0: return QStringLiteral("内線２");
    case 1: return QStringLiteral("内線");
    case 2: return QStringLiteral("ｺｰﾙﾘﾚｰ");
    case 3: return QStringLiteral("ﾂｲﾝﾗｲﾝ");
    case 4: return QStringLiteral("転送回線");
    case 21: return QStringLiteral("切断");
    default: return {};
    }
}

QString gfnsGetMessageName(int iCh, int iKind)
{
    // Channel 0 means no message. It reads "OFF" for kind 0 and for -1, and a dash for the other
    // kinds.
    if (iCh == 0)
        return iKind <= 0 ? QStringLiteral("OFF") : QStringLiteral("－");
    if (iCh > 96)
        return {};
    // Kinds 3 and 10, those above 11 and -1 take the long form with the word for message in front.
    if (iKind >= 0 && iKind <= 11 && iKind != 3 && iKind != 10)
        return QStringLiteral("%1ch").arg(iCh);
    return QStringLiteral("ﾒｯｾｰｼﾞ %1ch").arg(iCh);
}

QString gfnsGetSelectName(const QString& sSelect)
{
    // Blanks are ignored only for the comparison; the returned text keeps them.
    const QString key = trimBlanks(sSelect);
    if (key == kSelectTimeOut || key == kSelectMisSelect)
        return sSelect;
    return QStringLiteral("ﾀﾞｲﾔﾙ") + sSelect;
}

QString gfnsGetMark(bool f) { return f ? QStringLiteral("○") : QString(); }

// Times, dates and numbers --------------------------------------------------

QString gfnsFormatTime(int iHour, int iMinute)
{
    return rightAligned(QString::number(iHour), 2) + u':' + QStringLiteral("%1").arg(iMinute, 2, 10, QChar(u'0'));
}

QString gfnsFormatMsec(std::int32_t lMs, bool fDetail)
{
    // The detailed placeholder is padded to nine characters, the length of "mm:ss.mmm", so columns
    // stay aligned.
    if (lMs < 0)
        return fDetail ? QStringLiteral("--:--    ") : QStringLiteral("--:--");
    const std::int32_t h = lMs / 3600000;
    // Seconds within the current hour; the hours come back in below, when the minutes are put
    // together.
    const std::int32_t s = (lMs / 1000) % 3600;
    std::int32_t m = s / 60;
    std::int32_t sec = s % 60;
    const std::int32_t milli = lMs % 1000;
    // Without milliseconds the time is rounded to the nearest second, and a full minute must
    // carry: 59600 ms is 59 s and 600 ms, which becomes " 1:00" instead of " 0:60".
    if (!fDetail && milli > 499 && ++sec == 60) {
        sec = 0;
        ++m;  // not carried into the hour
    }
    // Hours are shown as minutes: 3725000 ms is 1 h, 2 min and 5 s, so "62:05".
    const QString minutes = h == 0 ? rightAligned(QString::number(m), 2) : QString::number(h * 60 + m);
    QString out = minutes + u':' + QStringLiteral("%1").arg(sec, 2, 10, QChar(u'0'));
    if (fDetail)
        out += u'.' + QStringLiteral("%1").arg(milli, 3, 10, QChar(u'0'));
    return out;
}

QString gfnsFormatDate(const QString& sDate)
{
    const QDate d = parseDate(sDate);
    if (!d.isValid())
        return {};
    return toFullWidth(rightAligned(QString::number(d.year()), 4)) + QStringLiteral("年 ") +
           toFullWidth(rightAligned(QString::number(d.month()), 2)) + QStringLiteral("月 ") +
           toFullWidth(rightAligned(QString::number(d.day()), 2)) + QStringLiteral("日") +
           toFullWidth(u'(' + mk::weekdayName(mk::weekdayNumber(d), true) + u')');
}

QString gfnsGetYearDayStr(int iKind, const QString& sDate)
{
    const QDate d = parseDate(sDate);
    if (!d.isValid())
        return {};
    QString s;
    switch (iKind) {
    case 0:
        s = d.toString(QStringLiteral("yyyy年MM月dd日"));
        break;
    case 1:
        s = QStringLiteral("毎月第%1").arg(gfniGetWeekNo(d.day(), 0, 0)) + mk::weekdayName(mk::weekdayNumber(d));
        break;
    case 2:
        s = QStringLiteral("毎月%1日").arg(d.day());
        break;
    case 3:
        s = QStringLiteral("毎年%1月%2日").arg(d.month()).arg(d.day());
        break;
    default:
        return {};
    }
    // Widened once at the end, so the cases above can insert half-width digits.
    return toFullWidth(s);
}

QString gfnsGetSyukujituStr(int iMonth, int iDay)
{
    const QString month = toFullWidth(rightAligned(QString::number(iMonth), 2) + QStringLiteral("月"));
    // iDay is a plain day from 1 to 31 and a code above that: 35 is a pair of possible dates in
    // March or September, 36 an unset entry, and 41-87 the n-th weekday of the month.
    if (iDay >= 1 && iDay <= 31)
        return month + u' ' + toFullWidth(rightAligned(QString::number(iDay), 4) + QStringLiteral("日"));
    if (iDay == 35 && iMonth == 3)
        return month + QStringLiteral("２０,２１日");
    if (iDay == 35 && iMonth == 9)
        return month + QStringLiteral("２２,２３日");
    // Both parts are dashes, so iMonth plays no part here.
    if (iDay == 36)
        return QStringLiteral("　－月　　 　－日");
    // The units digit is the weekday and the tens digit is the week plus 3: 42 is week 1, weekday
    // 2, and 87 is week 5, weekday 7.
    const int weekday = iDay % 10;
    const int week = iDay / 10 - 3;
    if (iDay >= 41 && iDay <= 87 && weekday >= 1 && weekday <= 7 && week >= 1 && week <= 5)
        return month + QStringLiteral(" 第") + toFullWidth(QString::number(week)) + mk::weekdayName(weekday);
    // Reached by codes such as 48, whose units digit is no weekday, and by 35 in a month other
    // than March or September.
    gsbErrorMsg(QStringLiteral("祝日登録の表示用文字変換時エラー（gfnsGetSyukujituStr）"), false);
    return {};
}

QString gfnsFormatNo(int iNo, int iWidth)
{
    if (iNo == 0)
        return QStringLiteral("－");
    const QString s = rightAligned(QString::number(iNo), iWidth);
    // A number too long for its column keeps its last digits: 12345 in width 3 gives "345". A
    // negative width switches the cut off.
    return iWidth >= 0 && s.size() > iWidth ? s.right(iWidth) : s;
}

int gfniGetNumber(const QString& sText)
{
    const QString half = toHalfWidth(sText);
    for (qsizetype i = 0; i < half.size(); ++i) {
        // Anything before the first digit is skipped, a minus sign included, so "-5" gives 5. The
        // result is held to 16 bits although the function returns int.
        const QChar c = half.at(i);
        if (c >= u'0' && c <= u'9')
            return roundedTo<std::int16_t>(mk::leadingNumber(half.mid(i)));
    }
    return 0;
}

// Destinations ---------------------------------------------------------------

namespace {

// Pads on the right with blanks to n Shift-JIS bytes.
QString padBytes(const QString& s, int n)
{
    // Counts bytes, not characters: three double-byte characters fill 6 of 10 bytes and get 4
    // blanks.
    const int len = gfniLenB(s);
    return len >= n ? s : s + QString(n - len, u' ');
}

// The two halves of a kind-0 text: 10 bytes each, "→" between.
QString twoPartText(const QString& s)
{
    // The cut is made in bytes but mid counts characters, so the second half starts at
    // first.size(), not at 10. A double-byte character that would cross byte 10 moves whole into
    // the second half, and the padding fills the gap it leaves.
    const QString first = gfnsLeftB(s, 10);
    const QString rest = s.mid(first.size());
    return padBytes(first, 10) + QStringLiteral("→") + padBytes(gfnsLeftB(rest, 10), 10);
}

} // namespace

QString gfnsGetTalkGainName(const TelData& tel)
{
    if (tel.TelType != 4)
        return {};
    switch (tel.TalkGain) {
    case 0: return QStringLiteral("最小");
    case 1: return QStringLiteral("小さい");
    case 2: return QStringLiteral("大きい");
    case 3: return QStringLiteral("最大");
    default: return {};
    }
}

QString gfnsGetTelShow(const TelData& tel)
{
    constexpr int kWidth = 21;
    // The trimmed copy decides whether there is a number at all. Kind 0 still uses the untrimmed
    // text below, because leading blanks there hold the place of the first number.
    QString number = trimBlanks(tel.Telephone);
    if (number.isEmpty())
        return {};
    switch (tel.TelType) {
    case 0:
        return twoPartText(tel.Telephone);
    case 1:
        return rightAligned(number, kWidth);
    case 2: case 3: case 4:
        // A hyphen sets off the last four characters, so "12345678" becomes "1234-5678". Four or
        // fewer stay as they are, so the text never begins with the hyphen.
        if (number.size() > 4)
            number.insert(number.size() - 4, u'-');
        return rightAligned(number, kWidth);
    default:
        return {};
    }
}

QString gfnsGetTelStr(const TelData& tel)
{
    switch (tel.TelType) {
    case 0:
        return twoPartText(tel.Comment);
    case 1: case 2: case 3: case 4:
        return trimBlanks(tel.Comment);
    default:
        return {};
    }
}

bool gfnfSplitTelephone(const QString& sText, QStringList& parts)
{
    // Only trailing blanks go, since those are padding; leading ones stay in the part.
    auto trimRight = [](QString s) {
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    };
    const QString first = gfnsLeftB(sText, 10);
    // The second part is everything after the first, not cut to 10 bytes as it is in twoPartText.
    parts = QStringList{trimRight(first), trimRight(sText.mid(first.size()))};
    return true;
}

QString gfnsBcdToTel(const QByteArray& bytes)
{
    // Indexed by the nibble. The digit zero is stored as 10, because nibble 0 gives a blank: byte
    // 0xA1 reads "01". The blanks are kept, so the result always has two characters per byte.
    static const char16_t kNibble[16] = {u' ', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                         u'8', u'9', u'0', u'*', u'#', u' ', u'P', u' '};
    QString out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        // char may be signed; without the cast, bytes from 0x80 up would give a negative index
        // after the shift.
        const auto u = static_cast<unsigned char>(b);
        out += QChar(kNibble[u >> 4]);
        out += QChar(kNibble[u & 0x0F]);
    }
    return out;
}
