#pragma once
// The unit's memory card: header block, system areas, block map, sums.
#include "core/ByteOrder.h"

#include <cstdint>

namespace pld {

constexpr uint32_t kHeaderSize = 5120;
constexpr int kChannels = 96;
constexpr int kProgramChannel = 96;
inline constexpr char kCardId[] = "ENL-5861";

// Header offsets
constexpr uint32_t kOffChip1Blocks = 8;
constexpr uint32_t kOffChip2Blocks = 10;
constexpr uint32_t kOffFreeBlocks = 12;
constexpr uint32_t kOffBadBlocks = 14;
constexpr uint32_t kOffMap = 592;
constexpr uint32_t kOffCpuVer = 4688;
constexpr uint32_t kOffPcVer = 4691;
constexpr uint32_t kOffBlockBytes = 5104;   // card data file only
constexpr uint32_t kOffProgramVer = 5108;   // card data file only
constexpr uint32_t kOffHeaderSum = 5118;

// Block map owner codes
enum Owner : uint8_t {
    kOwnerBad = 0x00,
    kOwnerProgram = 0x60,
    kOwnerHeader = 0xAA,
    kOwnerJournal = 0xBB,
    kOwnerCC = 0xCC,
    kOwnerD0 = 0xD0,
    kOwnerD1 = 0xD1,
    kOwnerDC = 0xDC,
    kOwnerDD = 0xDD,
    kOwnerEE = 0xEE,
    kOwnerFree = 0xFF,
};

// Area sizes
constexpr uint32_t kSizeBB = 512;
constexpr uint32_t kSizeCC = 1024;
constexpr uint32_t kSizeD0 = 5120;
constexpr uint32_t kSizeD1 = 2048;
constexpr uint32_t kSizeEE = 16384;
constexpr uint32_t kSizeDC = 1024;
constexpr uint32_t kSizeDD = 5120;
// DC and DD live inside the D0 block
constexpr uint32_t kDcOffsetInBlock = 5120;
constexpr uint32_t kDdOffsetInBlock = 6144;

// Card kinds remembered after a header read
enum CardKind : int { kKindBlank = 0, kKindUnit = 4, kKindUnknown = 9 };
// The card ids a header can start with, and the kind each gives.
struct KnownCard {
    const char* id;
    int kind;
};
inline constexpr KnownCard kKnownCards[] = {{kCardId, kKindUnit}, {"BY-H64T1", 1}, {"RGX-H552", 2}, {"QNT482-H", 3}};

// Journal markers
constexpr uint8_t kJournalIdle = 0xFF;
constexpr uint8_t kJournalWriting = 0x00;
// A header rewrite of our own under way: nothing to undo, the repair only
// rewrites the header (any marker from 0x61 on means that to the unit).
constexpr uint8_t kJournalHeader = 0xAA;
// While a marker is pending, the journal block keeps a copy of the header
// being written in the pages after the marker page, ten pages per copy.
constexpr uint32_t kHeaderPages = 10;
constexpr uint32_t kFirstCopyPage = 1;
// How many header copies fit after the marker page (3 on the unit's cards).
constexpr uint32_t headerCopySlots(uint32_t pagesPerBlock)
{
    return pagesPerBlock > kFirstCopyPage ? (pagesPerBlock - kFirstCopyPage) / kHeaderPages : 0;
}

// Voice data: 8 bytes per millisecond, stored lengths in 16-byte units.
constexpr uint32_t kBytesPerMs = 8;
constexpr uint32_t kLengthUnit = 16;

inline uint16_t hdrChip1(const uint8_t* h) { return readU16le(h + kOffChip1Blocks); }
inline uint16_t hdrChip2(const uint8_t* h) { return readU16le(h + kOffChip2Blocks); }
inline uint32_t hdrBlocks(const uint8_t* h) { return uint32_t(hdrChip1(h)) + hdrChip2(h); }
inline uint16_t hdrFree(const uint8_t* h) { return readU16le(h + kOffFreeBlocks); }
inline void setHdrFree(uint8_t* h, uint32_t v) { writeU16le(h + kOffFreeBlocks, uint16_t(v)); }
inline uint16_t hdrBad(const uint8_t* h) { return readU16le(h + kOffBadBlocks); }
inline void setHdrBad(uint8_t* h, uint32_t v) { writeU16le(h + kOffBadBlocks, uint16_t(v)); }
inline uint16_t hdrChannelBlocks(const uint8_t* h, int ch) { return readU16le(h + 14 + 2 * ch); }
inline void setHdrChannelBlocks(uint8_t* h, int ch, uint32_t v) { writeU16le(h + 14 + 2 * ch, uint16_t(v)); }
inline uint32_t hdrChannelLength(const uint8_t* h, int ch) { return readU32le(h + 204 + 4 * ch); }
inline void setHdrChannelLength(uint8_t* h, int ch, uint32_t v) { writeU32le(h + 204 + 4 * ch, v); }
inline uint8_t* hdrMap(uint8_t* h) { return h + kOffMap; }
inline const uint8_t* hdrMap(const uint8_t* h) { return h + kOffMap; }
// A free block that failed leaves the free count for the bad count.
inline void markHdrFreeBlockBad(uint8_t* h, uint32_t block)
{
    hdrMap(h)[block] = kOwnerBad;
    setHdrBad(h, hdrBad(h) + 1u);
    setHdrFree(h, hdrFree(h) - 1u);
}

} // namespace pld
