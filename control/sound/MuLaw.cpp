/*
 * Turns mu-law codes into 16-bit samples by looking each one up in a 256-entry table computed at
 * compile time.
 */
#include "sound/MuLaw.h"

#include <array>

namespace mk::sound {

namespace {

constexpr int16_t expand(uint8_t code)
{
    // Code 0x00 inverts to 0xFF: (120 + 132) << 7, less 132, is 32124, negated for the sign bit;
    // 0xFF gives 0.
    const int u = ~code & 0xFF;
    const int magnitude = ((((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4)) - 0x84;
    return static_cast<int16_t>((u & 0x80) ? -magnitude : magnitude);
}

constexpr std::array<int16_t, 256> makeTable()
{
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = expand(static_cast<uint8_t>(i));
    return t;
}

constexpr std::array<int16_t, 256> kTable = makeTable();

} // namespace

int16_t muLawToLinear(uint8_t code) { return kTable[code]; }

void decodeMuLaw(const uint8_t* in, size_t count, int16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = kTable[in[i]];
}

} // namespace mk::sound
