/*
 * Filters destination text as it is typed, packs a finished panel into a TelData row and checks
 * that row before it is stored. The functions keep no state: the filters hand back the text to
 * keep with a beep flag, and sounding the beep is left to the caller. Names are measured in
 * Shift-JIS bytes and numbers in characters, and both halves of a busy pair share one fixed-width
 * field of 10 + 10.
 */
#include "editors/DestinationRules.h"

#include "store/Numbers.h"
#include "store/ShiftJis.h"
#include "store/TextInput.h"
#include "store/WidthConvert.h"

namespace mk::dest {
namespace {

// The text padded with blanks to iBytes Shift-JIS bytes (cut first when longer).
QString padBytes(const QString& s, int iBytes)
{
    QString r = gfnsLeftB(s, iBytes);
    // A double-byte character across the limit leaves the cut one byte short, so the blanks are
    // counted from the cut text; the cut also keeps that count from going negative.
    return r + QString(iBytes - gfniLenB(r), u' ');
}

bool blank(const QString& s) { return trimBlanks(s).isEmpty(); }

} // namespace

QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

AllowedKinds allowedKinds(int iAnsLine, int iTransLine)
{
    AllowedKinds a;
    switch (iAnsLine) {
    case 0: a.kind[kBusyPair] = a.kind[kExtension] = a.tab[0] = true; break;
    case 1: a.kind[kCallRelay] = a.tab[1] = true; break;
    case 2: a.kind[kIsdnRelay] = a.tab[1] = true; break;
    default: break;
    }
    // The transfer line adds to what the answer line allowed: 0 with 12 gives kinds 0, 1 and 4 and
    // both tabs, while 10 adds nothing.
    if (iTransLine >= 11 && iTransLine <= 13)
        a.kind[kTransLine] = a.tab[1] = true;
    a.firstTab = (!a.tab[0] && a.tab[1]) ? 1 : 0;
    return a;
}

int tabOfKind(int iKind)
{
    if (iKind == kBusyPair || iKind == kExtension)
        return 0;
    if (iKind >= kCallRelay && iKind <= kTransLine)
        return 1;
    if (iKind == kDisconnect)
        return 2;
    return -1;
}

int nameLimitBytes(int iBox) { return iBox <= 1 ? 10 : 20; }
int numberLimitChars(int iBox) { return iBox <= 1 ? 10 : 20; }

QString dropNonCp932(const QString& sText)
{
    QString out;
    out.reserve(sText.size());
    for (qsizetype i = 0; i < sText.size();) {
        // A surrogate pair is tested as one character, since neither half can be encoded alone.
        const qsizetype n = (sText.at(i).isHighSurrogate() && i + 1 < sText.size()) ? 2 : 1;
        const QString ch = sText.mid(i, n);
        // The encoder writes "?" for what code page 932 cannot hold.
        if (ch == QStringLiteral("?") || toCp932(ch) != QByteArrayLiteral("?"))
            out += ch;
        i += n;
    }
    return out;
}

Filtered filterName(const QString& sText, int iBox)
{
    Filtered f;
    f.text = dropNonCp932(sText);
    f.beep = f.text.size() != sText.size();
    if (gfniLenB(f.text) > nameLimitBytes(iBox)) {
        f.text = gfnsLeftB(f.text, nameLimitBytes(iBox));
        f.beep = true;
    }
    return f;
}

Filtered filterNumber(const QString& sText)
{
    Filtered f;
    f.text = gfnsTelTextFilter(sText);
    // Full-width １２ turned into 12 passes silently, because it equals the narrow upper-case form
    // of the input.
    f.beep = f.text != sText && f.text != toHalfWidth(sText).toUpper();
    return f;
}

TelData buildDestination(int iKind, const PanelText& panel, int iTalkGain)
{
    TelData tel;
    tel.TelType = static_cast<std::uint8_t>(iKind);
    switch (iKind) {
    case kBusyPair:
        tel.Comment = gfnsLeftB(padBytes(panel.comment[0], 10) + panel.comment[1], 20);
        if (!blank(panel.tel[0]) && !blank(panel.tel[1])) {
            // 12 and 34 become 12, eight blanks, 34, so the second half starts at position 10;
            // with one half blank the number stays empty and checkDestination refuses it.
            const QString first = panel.tel[0].left(10);
            tel.Telephone = (first + QString(10 - first.size(), u' ') + panel.tel[1]).left(20);
        }
        break;
    case kExtension:
        tel.Comment = panel.comment[2];
        tel.Telephone = panel.tel[2];
        break;
    case kCallRelay:
    case kIsdnRelay:
    case kTransLine:
        tel.Comment = panel.comment[3];
        tel.Telephone = panel.tel[3];
        break;
    default: break;
    }
    tel.TalkGain = static_cast<std::uint8_t>(iKind == kTransLine ? iTalkGain : 0);
    tel.Comment = trimRight(tel.Comment);
    tel.Telephone = trimRight(tel.Telephone);
    return tel;
}

int checkDestination(const TelData& tel)
{
    if (tel.Telephone.isEmpty())
        return msgno::NoTelNumber;
    if (!gfnfCheckTelNumber(tel))
        return msgno::TelNumberRefused;
    return 0;
}

} // namespace mk::dest
