#pragma once
// Where each area sits in the card data file: the header, then the journal
// page and the six system areas in card order. The control's transfer and
// the settings program's card image codec both place areas by these.
#include "CardLayout.h"
#include "PldCore.h"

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

// The card id is 8 bytes without a terminator.
constexpr uint32_t kCardIdSize = 8;
// The data version is three bytes; a file is readable while its first byte
// is at most this.
constexpr uint8_t kHighestDataVersion = 1;

} // namespace pld
