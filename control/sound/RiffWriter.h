#pragma once
// RIFF/WAVE writer: "fmt " (18 bytes for a compressed format, 16 for PCM),
// a "fact" sample count for a compressed format, then "data".
#include "sound/RiffReader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace mk::sound {

std::vector<std::uint8_t> makeWave(const WaveFormat& format, std::span<const std::uint8_t> data);
// 8-bit mono mu-law at `sampleRate`, as the unit's messages are (8000 Hz).
std::vector<std::uint8_t> makeMuLawWave(std::span<const std::uint8_t> data, std::uint32_t sampleRate = 8000);

} // namespace mk::sound
