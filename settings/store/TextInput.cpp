/*
 * Reduces typed characters and numeric texts to the plain ASCII forms the fields hold. Full-width
 * characters are narrowed first, so each later test needs only the half-width form. The text
 * filters run a key filter over each character, and the clamps rest on parseNumber, which rejects
 * a text before its result is used.
 */
#include "store/TextInput.h"

#include <cmath>
#include <limits>

namespace {

// Full-width forms of the ASCII range sit 0xFEE0 above it.
int narrow(int c)
{
    // For example U+FF11 becomes 0x31, the digit "1". The full-width blank U+3000 is outside this
    // range and stays as it is.
    if (c >= 0xFF01 && c <= 0xFF5E)
        return c - 0xFEE0;
    return c;
}

QString filterText(const QString& sText, int (*filter)(int))
{
    QString out;
    out.reserve(sText.size());
    for (const QChar ch : sText) {
        // Characters beyond 16 bits arrive as two surrogates, and the key filters turn both into
        // 0.
        const int k = filter(ch.unicode());
        if (k != 0)
            out.append(QChar(k));
    }
    return out;
}

} // namespace

int gfniNumKeyFilter(int iKey)
{
    if (iKey == kKeyBackspace)
        return iKey;
    const int c = narrow(iKey);
    if (c >= '0' && c <= '9')
        return c;
    return 0;
}

int gfniTelKeyFilter(int iKey)
{
    if (iKey == kKeyBackspace)
        return iKey;
    const int c = narrow(iKey);
    if ((c >= '0' && c <= '9') || c == '*' || c == '#')
        return c;
    if (c == 'P' || c == 'p')
        return 'P';
    return 0;
}

QString gfnsTelTextFilter(const QString& sText) { return filterText(sText, gfniTelKeyFilter); }

QString gfnsNumTextFilter(const QString& sText) { return filterText(sText, gfniNumKeyFilter); }

namespace mk {

QString trimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

bool parseNumber(const QString& sText, double& value)
{
    QString t;
    t.reserve(sText.size());
    for (const QChar ch : sText)
        t.append(QChar(narrow(ch.unicode())));
    // Also drops full-width blanks, unlike trimBlanks.
    t = t.trimmed();
    if (t.isEmpty())
        return false;
    // Plain decimal numbers only: no "inf", "nan" or hexadecimal forms.
    for (const QChar ch : t) {
        const char16_t u = ch.unicode();
        // The exponent letter is allowed, so "1e3" reads as 1000.
        if (!((u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.' || u == 'e' || u == 'E'))
            return false;
    }
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    // 2.5 gives 2 and 3.5 gives 4. On the failing paths above, value keeps what the caller had in
    // it.
    value = std::nearbyint(d);  // default rounding mode: halves to even
    return true;
}

QString limitNumText(const QString& sText, qint32 iMin, qint32 iMax)
{
    double v = 0;
    if (iMax < iMin || !parseNumber(sText, v))
        return QString::number(iMin);
    // Compared as double before the cast below, so a huge number cannot overflow the integer type.
    if (v < iMin)
        return QString::number(iMin);
    if (v > iMax)
        return QString::number(iMax);
    return QString::number(static_cast<qint64>(v));
}

} // namespace mk

QString gfnsLimitNumText(const QString& sText, int16_t iMin, int16_t iMax)
{
    // Numbers beyond 16 bits fall on the side of their sign, which the 32-bit
    // comparison already gives.
    return mk::limitNumText(sText, iMin, iMax);
}
