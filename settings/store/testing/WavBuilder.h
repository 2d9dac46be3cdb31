#pragma once
// A WAV file for tests, built chunk by chunk: sizes are written as given, so
// a test can also build the broken shapes (a size that wraps, a file cut short).

#include <QByteArray>

namespace mk::test {

struct Wav {
    QByteArray body;
    static QByteArray u32(quint32 v)
    {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>(v >> (8 * i));
        return b;
    }
    static QByteArray u16(quint16 v) { return u32(v).left(2); }
    // A chunk header alone, with whatever size the test wants.
    Wav& header(const char* id, quint32 size)
    {
        body += QByteArray(id, 4) + u32(size);
        return *this;
    }
    Wav& chunk(const char* id, const QByteArray& payload)
    {
        header(id, static_cast<quint32>(payload.size())).body += payload;
        if (payload.size() & 1)
            body += '\0';
        return *this;
    }
    // Tag 7 is mu-law: the defaults are the unit's format.
    Wav& fmt(quint16 tag = 7, quint16 ch = 1, quint32 rate = 8000, quint16 bits = 8)
    {
        return chunk("fmt ", u16(tag) + u16(ch) + u32(rate) + u32(rate * ch * bits / 8)
                                 + u16(static_cast<quint16>(ch * bits / 8)) + u16(bits) + u16(0));
    }
    Wav& fact(quint32 n) { return chunk("fact", u32(n)); }
    Wav& data(int n) { return chunk("data", QByteArray(n, '\x7F')); }
    QByteArray bytes() const { return "RIFF" + u32(static_cast<quint32>(body.size() + 4)) + "WAVE" + body; }
};

} // namespace mk::test
