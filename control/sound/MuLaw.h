#pragma once
// G.711 mu-law to 16-bit linear PCM.
#include <cstddef>
#include <cstdint>

namespace mk::sound {

int16_t muLawToLinear(uint8_t code);
// Decodes `count` codes into `out` (room for `count` samples).
void decodeMuLaw(const uint8_t* in, size_t count, int16_t* out);

} // namespace mk::sound
