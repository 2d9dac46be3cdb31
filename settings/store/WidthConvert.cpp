/*
 * Converts text between half-width and full-width forms one UTF-16 unit at a time, and adds
 * weekday names, left padding and tolerant number reading. Both directions use the same katakana
 * table and the same two mark helpers, so a pair that toFullWidth joins is split again by
 * toHalfWidth. A character that no rule matches is copied as it is. The functions keep no state
 * between calls.
 */
#include "store/WidthConvert.h"

#include <array>

namespace mk {
namespace {

// Full-width forms of the half-width katakana block U+FF61 … U+FF9F.
constexpr std::array<char16_t, 63> kKanaWide = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ',
    u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ',
    u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ',
    u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ',
    u'ン', u'゛', u'゜',
};
constexpr char16_t kHalfFirst = 0xFF61;
constexpr char16_t kHalfLast = 0xFF9F;
constexpr char16_t kHalfVoiced = 0xFF9E;      // ﾞ
constexpr char16_t kHalfSemiVoiced = 0xFF9F;  // ﾟ

// Kana that take the voiced mark (the voiced form is the next code point,
// except ウ → ヴ) and those that also take the semi-voiced one (+2).
constexpr std::u16string_view kVoicable = u"カキクケコサシスセソタチツテトハヒフヘホウ";
constexpr std::u16string_view kSemiVoicable = u"ハヒフヘホ";

// Gives 0 for a kana that takes no mark, which callers read as "no joined form". カ U+30AB gives ガ
// U+30AC, but the code point after ウ is the small ェ, hence the exception.
char16_t voiced(char16_t base)
{
    if (kVoicable.find(base) == std::u16string_view::npos)
        return 0;
    return base == u'ウ' ? u'ヴ' : char16_t(base + 1);
}

// ハ U+30CF gives パ U+30D1, since バ lies between them. Gives 0 when there is no such form.
char16_t semiVoiced(char16_t base)
{
    return kSemiVoicable.find(base) == std::u16string_view::npos ? 0 : char16_t(base + 2);
}

// ASCII forms that the Japanese conversion gives typographic shapes.
char16_t wideAscii(char16_t c)
{
    // The other signs lie at a fixed distance: A 0x41 becomes 0xFF21. The blank needs its own case
    // because the sum would be 0xFF00, not the ideographic blank U+3000.
    switch (c) {
    case u' ': return u'　';
    case u'"': return u'”';
    case u'\'': return u'’';
    case u'`': return u'‘';
    case u'\\': return u'￥';
    default: return char16_t(c + 0xFEE0);
    }
}

// Half-width form of a full-width katakana or sign: one or two characters,
// or none when the character has no half-width form.
QString halfKana(char16_t c)
{
    for (size_t i = 0; i < kKanaWide.size(); ++i) {
        const char16_t base = kKanaWide[i];
        const char16_t half = char16_t(kHalfFirst + i);
        if (c == base)
            return QString(QChar(half));
        // voiced() gives 0 for most signs, so without the zero test a NUL character would match
        // the first of them.
        if (c != 0 && c == voiced(base))
            return QString(QChar(half)) + QChar(kHalfVoiced);
        if (c != 0 && c == semiVoiced(base))
            return QString(QChar(half)) + QChar(kHalfSemiVoiced);
    }
    return {};
}

} // namespace

QString toFullWidth(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= 0x20 && c <= 0x7E) {
            out += QChar(wideAscii(c));
        } else if (c >= kHalfFirst && c <= kHalfLast) {
            const char16_t wide = kKanaWide[c - kHalfFirst];
            // At the end of the text next is 0, which equals neither mark.
            const char16_t next = i + 1 < s.size() ? s.at(i + 1).unicode() : 0;
            char16_t joined = 0;
            if (next == kHalfVoiced)
                joined = voiced(wide);
            else if (next == kHalfSemiVoiced)
                joined = semiVoiced(wide);
            // A mark that does not fit its kana is not swallowed: ｱﾞ gives ア, and the next round
            // turns the mark into ゛. Only a joined pair skips the second character.
            if (joined) {
                out += QChar(joined);
                ++i;
            } else {
                out += QChar(wide);
            }
        } else {
            out += s.at(i);
        }
    }
    return out;
}

QString toHalfWidth(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E) {
            out += QChar(char16_t(c - 0xFEE0));
            continue;
        }
        // These signs lie outside the fixed distance. Each continue goes on to the next character,
        // while break falls through to the katakana test.
        switch (c) {
        case u'　': out += u' '; continue;
        case u'”': out += u'"'; continue;
        case u'’': out += u'\''; continue;
        case u'‘': out += u'`'; continue;
        case u'￥': out += u'\\'; continue;
        default: break;
        }
        // The range also holds hiragana and other signs; halfKana finds nothing for those and they
        // stay.
        if (c >= 0x3000 && c <= 0x30FF) {
            const QString half = halfKana(c);
            out += half.isEmpty() ? QString(ch) : half;
        } else {
            out += ch;
        }
    }
    return out;
}

int weekdayNumber(const QDate& d)
{
    // Sunday is 7 % 7 + 1 = 1 and Saturday 6 % 7 + 1 = 7.
    return d.dayOfWeek() % 7 + 1;  // Qt: Monday 1 … Sunday 7
}

QString weekdayName(int weekday, bool shortForm)
{
    static const char16_t kNames[] = u"日月火水木金土";
    if (weekday < 1 || weekday > 7)
        return {};
    const QString day{QChar(kNames[weekday - 1])};
    return shortForm ? day : day + QStringLiteral("曜日");
}

QString rightAligned(const QString& s, int n)
{
    return s.size() >= n ? s : QString(n - s.size(), u' ') + s;
}

double leadingNumber(const QString& s)
{
    // Blanks go out first, even between digits, so "1 2" reads as 12.
    QString t;
    for (const QChar c : s)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            t += c;
    qsizetype i = 0;
    auto digits = [&] {
        const qsizetype from = i;
        while (i < t.size() && t.at(i) >= u'0' && t.at(i) <= u'9')
            ++i;
        return i > from;
    };
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    bool any = digits();
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        // digits() has to stand first: with any already true, the other order would skip the call
        // and leave the fraction unread.
        any = digits() || any;
    }
    if (!any)
        return 0;
    // end moves past the exponent only when it has digits, so "12e+" still gives 12.
    qsizetype end = i;
    if (i < t.size() && (t.at(i) == u'e' || t.at(i) == u'E' || t.at(i) == u'd' || t.at(i) == u'D')) {
        ++i;
        if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
            ++i;
        if (digits())
            end = i;
    }
    QString num = t.left(end);
    num.replace(u'd', u'e').replace(u'D', u'e');
    return num.toDouble();
}

} // namespace mk
