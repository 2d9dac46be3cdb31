#pragma once
// Device geometry as the identify command reports it.
#include <cstdint>

namespace pld {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kMaxBlocks = 4096;

struct Geometry {
    uint16_t pageSize = kPageSize;
    uint8_t pagesPerBlock = 8;
    uint8_t sizeClass = 0;
    uint16_t chip1Blocks = 0;
    uint16_t chip2Blocks = 0;

    uint32_t bytesPerBlock() const { return uint32_t(pagesPerBlock) * pageSize; }
    uint32_t totalBlocks() const { return uint32_t(chip1Blocks) + chip2Blocks; }
};

// Chip codes of the identify reply (bytes 2 and 4) to geometry.
Geometry decodeIdentify(uint8_t chip1Code, uint8_t chip2Code);

} // namespace pld
