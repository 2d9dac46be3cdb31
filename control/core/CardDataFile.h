#pragma once
// Where each area sits in the card data file: the header, then the journal
// page and the six system areas in card order. The control's transfer and
// the settings program's card image codec both place areas by these.
#include "core/CardLayout.h"
#include "core/PldCore.h"

#include <cstdint>

namespace pld {

constexpr uint32_t kFileOffAA = 0;
constexpr uint32_t kFileOffBB = kFileOffAA + kHeaderSize;   // 5120
constexpr uint32_t kFileOffCC = kFileOffBB + kSizeBB;       // 5632
constexpr uint32_t kFileOffD0 = kFileOffCC + kSizeCC;       // 6656
constexpr uint32_t kFileOffD1 = kFileOffD0 + kSizeD0;       // 11776
constexpr uint32_t kFileOffEE = kFileOffD1 + kSizeD1;       // 13824
constexpr uint32_t kFileOffDC = kFileOffEE + kSizeEE;       // 30208
constexpr uint32_t kFileOffDD = kFileOffDC + kSizeDC;       // 31232
static_assert(kFileOffDD + kSizeDD == kCardDataFileSize, "areas fill the card data file");

// Every system area but the journal page ends in the 16-bit sum of its
// other bytes, little-endian. One rule for the control, which writes and
// checks the areas on the card, and for the settings program, which checks a
// card data file before it is written to another card.
struct AreaSum {
    uint16_t sum;
    bool blank;  // every summed byte is 0xFF: an area never written
};
inline AreaSum areaSum(const uint8_t* area, uint32_t areaSize)
{
    uint32_t sum = 0;
    bool blank = true;
    for (uint32_t i = 0; i + 2 < areaSize; ++i) {
        sum += area[i];
        blank = blank && area[i] == 0xFF;
    }
    return {uint16_t(sum), blank};
}
// A blank area passes.
inline bool areaSumFine(const uint8_t* area, uint32_t areaSize)
{
    const AreaSum s = areaSum(area, areaSize);
    return s.blank || s.sum == uint16_t(area[areaSize - 2] | (area[areaSize - 1] << 8));
}

// The card id is 8 bytes without a terminator.
constexpr uint32_t kCardIdSize = 8;
// The data version is three bytes; a file is readable while its first byte
// is at most this.
constexpr uint8_t kHighestDataVersion = 1;

} // namespace pld
