/*
 * Turns the two chip codes of an identify reply into a Geometry by table lookup: the first chip
 * sets the size class and pages per block, and each chip gives its own block count.
 */
#include "core/Geometry.h"

namespace pld {

namespace {
struct Chip {
    uint8_t code;
    uint8_t sizeClass;
    uint8_t pagesPerBlock;
    uint16_t blocks;
};
constexpr Chip kChips[] = {
    {0x73, 5, 32, 1024}, {0x75, 6, 32, 2048}, {0x76, 7, 32, 4096}, {0xA4, 1, 8, 128},
    {0xE3, 3, 16, 512},  {0xE5, 3, 16, 512},  {0xE6, 4, 16, 1024}, {0xEA, 2, 8, 512},
};
// A code not in the table: the smallest chip, of no known size class.
constexpr Chip kUnknownChip = {0x00, 0, 8, 128};
constexpr uint8_t kNoSecondChip = 0xFF;

const Chip& chipOf(uint8_t code)
{
    for (const Chip& c : kChips)
        if (c.code == code)
            return c;
    return kUnknownChip;
}
} // namespace

Geometry decodeIdentify(uint8_t chip1, uint8_t chip2)
{
    const Chip& first = chipOf(chip1);
    Geometry g;
    g.pageSize = kPageSize;
    g.sizeClass = first.sizeClass;
    g.pagesPerBlock = first.pagesPerBlock;
    g.chip1Blocks = first.blocks;
    // Code 0xFF means 0 blocks, while other unlisted codes count as 128. Codes 0x76 and 0xFF give
    // 4096 blocks of 32 pages, 64 MiB.
    g.chip2Blocks = chip2 == kNoSecondChip ? 0 : chipOf(chip2).blocks;
    return g;
}

} // namespace pld
