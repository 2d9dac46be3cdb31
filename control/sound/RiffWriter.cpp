/*
 * Builds a whole WAVE file in memory: the size is worked out first, then a cursor fills the buffer
 * in file order.
 */
#include "sound/RiffWriter.h"

#include <cstring>

namespace mk::sound {

namespace {

// Fills a buffer sized in advance: a little-endian cursor.
struct Out {
    // Moves on with each field and checks no bounds, so the buffer's size must match the fields
    // written.
    std::uint8_t* p;
    void id(const char* s)
    {
        std::memcpy(p, s, 4);
        p += 4;
    }
    void u16(std::uint16_t v)
    {
        *p++ = static_cast<std::uint8_t>(v);
        *p++ = static_cast<std::uint8_t>(v >> 8);
    }
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            *p++ = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

} // namespace

std::vector<std::uint8_t> makeWave(const WaveFormat& f, std::span<const std::uint8_t> data)
{
    const bool pcm = f.formatTag == kFormatPcm;
    const std::size_t header = pcm ? 44 : 58;
    // Three mu-law bytes give 58 + 3 + 1 = 62: the zero pad byte is in the RIFF size, 54, but not
    // in the "data" size, 3.
    std::vector<std::uint8_t> w(header + data.size() + (data.size() & 1), 0);
    Out o{w.data()};
    o.id("RIFF");
    o.u32(static_cast<std::uint32_t>(w.size() - 8));
    o.id("WAVE");
    o.id("fmt ");
    o.u32(pcm ? 16 : 18);
    o.u16(f.formatTag);
    o.u16(f.channels);
    o.u32(f.sampleRate);
    o.u32(f.byteRate);
    o.u16(f.blockAlign);
    o.u16(f.bitsPerSample);
    if (!pcm) {
        // The format extension's length: none follows.
        o.u16(0);
        o.id("fact");
        o.u32(4);
        // One block holds one sample per channel; a zero blockAlign gives 0 instead of dividing by
        // it.
        o.u32(f.blockAlign ? static_cast<std::uint32_t>(data.size() / f.blockAlign) : 0);
    }
    o.id("data");
    o.u32(static_cast<std::uint32_t>(data.size()));
    if (!data.empty())
        std::memcpy(o.p, data.data(), data.size());
    return w;
}

std::vector<std::uint8_t> makeMuLawWave(std::span<const std::uint8_t> data, std::uint32_t sampleRate)
{
    WaveFormat f;
    f.formatTag = kFormatMuLaw;
    f.channels = 1;
    f.sampleRate = sampleRate;
    // One byte per sample on one channel makes the two rates equal.
    f.byteRate = sampleRate;
    f.blockAlign = 1;
    f.bitsPerSample = 8;
    return makeWave(f, data);
}

} // namespace mk::sound
