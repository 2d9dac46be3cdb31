/*
 * Converts between program values and the byte encodings of the card image: BCD bytes, telephone
 * nibbles, Shift-JIS text fields and step selections. Most functions form pairs, one encoding and
 * one decoding, so a change to one side has to be matched in the other. They share no state, and
 * fromBcd, encodeTelephone and selectIndex report bad input through their return value.
 */
#include "card/CardFormat.h"

#include "store/ShiftJis.h"
#include "store/Vocabulary.h"

#include <algorithm>
#include <cstring>

namespace mk::card {

// The tens digit goes into the high nibble, so 47 becomes 0x47; hundreds are dropped.
std::uint8_t toBcd(int value)
{
    return std::uint8_t(((value / 10) % 10) << 4 | (value % 10));
}

int fromBcd(std::uint8_t b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    if (hi > 9 || lo > 9)
        return -1;
    return hi * 10 + lo;
}

int bcdDisplayValue(std::uint8_t b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    if (hi > 9)
        return 0;
    if (lo > 9)
        return hi;
    return hi * 10 + lo;
}

void putTimeStamp(std::uint8_t* p, const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    p[0] = toBcd(d.year() % 100);
    p[1] = toBcd(d.month());
    p[2] = toBcd(d.day());
    p[3] = toBcd(tm.hour());
    p[4] = toBcd(tm.minute());
    p[5] = toBcd(tm.second());
}

bool encodeTelephone(const QString& number, std::uint8_t* out)
{
    std::uint8_t nibbles[20];
    // Positions the number does not fill keep 0x0F, the code of a blank.
    std::memset(nibbles, 0x0F, sizeof nibbles);
    // Only the first 20 positions reach the card.
    for (qsizetype i = 0; i < number.size() && i < 20; ++i) {
        const char16_t c = number[i].unicode();
        std::uint8_t n;
        // Zero is stored as 0x0A, not 0, so "03" becomes 0xA3 followed by nine 0xFF bytes.
        if (c >= u'1' && c <= u'9')
            n = std::uint8_t(c - u'0');
        else if (c == u'0')
            n = 0x0A;
        else if (c == u'*')
            n = 0x0B;
        else if (c == u'#')
            n = 0x0C;
        else if (c == u'P')
            n = 0x0E;
        else if (c == u' ')
            n = 0x0F;
        else
            return false;
        nibbles[i] = n;
    }
    for (int i = 0; i < 10; ++i)
        out[i] = std::uint8_t(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    return true;
}

QString decodeTelephone(const std::uint8_t* p)
{
    return trimRight(gfnsBcdToTel(QByteArray(reinterpret_cast<const char*>(p), d0::TelNumberSize)));
}

void putText(std::uint8_t* field, const QString& text)
{
    const QByteArray bytes = mk::toCp932(gfnsLeftB(text, ee::TextSize));
    std::memset(field, 0, ee::TextSize);
    // A shorter text leaves the zero padding behind it; the minimum keeps the copy inside the
    // field.
    std::memcpy(field, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), ee::TextSize)));
}

QString cardText(const std::uint8_t* field, int size)
{
    QByteArray bytes;
    // The two filler values are dropped at any position, so a field full of either gives an empty
    // text.
    for (int i = 0; i < size; ++i)
        if (field[i] != 0x00 && field[i] != 0xFF)
            bytes.append(char(field[i]));
    return trimRight(mk::fromCp932(bytes));
}

QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

int selectIndex(const QString& select)
{
    if (select == kSelectTimeOut)
        return 9;
    if (select == kSelectMisSelect)
        return 10;
    if (select.size() == 1 && select[0] >= u'1' && select[0] <= u'9')
        return select[0].unicode() - u'1';
    return -1;
}

// The inverse of selectIndex for 0-10; the index itself is not checked.
QString selectText(int index)
{
    if (index == 9)
        return kSelectTimeOut;
    if (index == 10)
        return kSelectMisSelect;
    return QString::number(index + 1);
}

bool isStepMode(int code)
{
    return (code >= 0 && code <= 9) || (code >= 17 && code <= 21) || code == 33 || code == 34 ||
           (code >= 49 && code <= 53);
}

} // namespace mk::card
