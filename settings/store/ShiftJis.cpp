/*
 * Converts between UTF-16 text and CP932 bytes through iconv, and measures or cuts text by its
 * CP932 length. Encoding first turns the text into UTF-32LE, where each character is four bytes,
 * so one that CP932 lacks can be skipped whole. The length functions use the same encoder, so a
 * replaced character counts as the one byte of its question mark.
 */
#include "store/ShiftJis.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace mk {
namespace {

// One converter per direction and thread: iconv_t is not thread-safe and
// opening one costs more than a short conversion.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of in; each unconvertible unit of `skip` bytes is replaced
    // by `replacement`.
    QByteArray convert(const QByteArray& in, int skip, const QByteArray& replacement)
    {
        QByteArray out;
        if (!ok())
            return out;
        // The converter is reused between calls, so it goes back to its initial state before new
        // input.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.reserve(in.size() * 2 + 8);
        char* src = const_cast<char*>(in.constData());
        size_t srcLeft = static_cast<size_t>(in.size());
        char buf[512];
        while (srcLeft > 0) {
            char* dst = buf;
            size_t dstLeft = sizeof buf;
            const size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buf, dst - buf);
            if (r != static_cast<size_t>(-1))
                break;
            // Only the 512-byte buffer is full. iconv has already moved src and srcLeft past what
            // it converted, so the loop carries on with an empty buffer.
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL (a lone lead byte at the end): replace one unit.
            const size_t n = std::min(srcLeft, static_cast<size_t>(skip));
            src += n;
            srcLeft -= n;
            out.append(replacement);
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        // A null input makes iconv write whatever it still holds for the end of the output.
        iconv(m_cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buf, dst - buf);
        return out;
    }

private:
    iconv_t m_cd;
};

Converter& encoder()
{
    thread_local Converter c("CP932", "UTF-32LE");
    return c;
}

Converter& decoder()
{
    thread_local Converter c("UTF-8", "CP932");
    return c;
}

// Writes the low byte first whatever the host's byte order, to match the encoder's UTF-32LE.
QByteArray toUtf32(const QString& text)
{
    QByteArray b;
    const QList<uint> ucs = text.toUcs4();
    b.reserve(ucs.size() * 4);
    for (uint u : ucs) {
        b.append(static_cast<char>(u & 0xFF));
        b.append(static_cast<char>((u >> 8) & 0xFF));
        b.append(static_cast<char>((u >> 16) & 0xFF));
        b.append(static_cast<char>((u >> 24) & 0xFF));
    }
    return b;
}

} // namespace

QByteArray toCp932(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    return encoder().convert(toUtf32(text), 4, QByteArrayLiteral("?"));
}

QString fromCp932(const QByteArray& bytes)
{
    return QString::fromUtf8(decoder().convert(bytes, 1, QByteArrayLiteral("\xEF\xBF\xBD")));
}

// A surrogate pair is measured as one character. The two early returns spare the common one-byte
// cases a conversion.
int cp932Width(const QString& text, qsizetype i)
{
    if (i < 0 || i >= text.size())
        return 0;
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c >= 0xFF61 && c <= 0xFF9F)  // half-width katakana
        return 1;
    const qsizetype n = (QChar::isHighSurrogate(c) && i + 1 < text.size()) ? 2 : 1;
    return static_cast<int>(toCp932(text.mid(i, n)).size());
}

} // namespace mk

int gfniLenB(const QString& text)
{
    return static_cast<int>(mk::toCp932(text).size());
}

QString gfnsLeftB(const QString& text, int iBytes)
{
    if (iBytes <= 0)
        return {};
    int used = 0;
    qsizetype i = 0;
    // The step over a surrogate pair must match the pairing in cp932Width(). With "aあb" and iBytes
    // 2, "a" uses 1, "あ" would make 3, so the result is "a".
    while (i < text.size()) {
        const int w = mk::cp932Width(text, i);
        if (used + w > iBytes)
            break;
        used += w;
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    }
    return text.left(i);
}
