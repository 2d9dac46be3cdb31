// The card store: header, system areas with their sums, journal, allocation
// and freeing of message blocks.
#include "PldCore.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace pld {

namespace {
// Where each area lives: the map owner of its block and its offset in it.
struct Area {
    uint8_t owner;
    uint8_t mapOwner;
    uint32_t offsetInBlock;
    uint32_t size;
};
constexpr Area kAreas[] = {
    {kOwnerHeader, kOwnerHeader, 0, kHeaderSize}, {kOwnerJournal, kOwnerJournal, 0, kSizeBB},
    {kOwnerCC, kOwnerCC, 0, kSizeCC},             {kOwnerD0, kOwnerD0, 0, kSizeD0},
    {kOwnerD1, kOwnerD1, 0, kSizeD1},             {kOwnerEE, kOwnerEE, 0, kSizeEE},
    {kOwnerDC, kOwnerD0, kDcOffsetInBlock, kSizeDC}, {kOwnerDD, kOwnerD0, kDdOffsetInBlock, kSizeDD},
};

const Area* areaOf(uint8_t owner)
{
    for (const auto& a : kAreas)
        if (a.owner == owner)
            return &a;
    return nullptr;
}

// Every area but the journal ends in its 16-bit sum.
const Area* summedAreaOf(uint8_t owner) { return owner == kOwnerJournal ? nullptr : areaOf(owner); }
uint32_t sumOffset(const Area& a) { return a.size - 2; }
} // namespace

bool sameCardId(const uint8_t* bytes, const char* id)
{
    for (int i = 0; i < 8; ++i)
        if (std::toupper(bytes[i]) != std::toupper(uint8_t(id[i])))
            return false;
    return true;
}

int cardKindOf(const uint8_t* h)
{
    for (const auto& k : kKnownCards)
        if (sameCardId(h, k.id))
            return k.kind;
    if (h[0] == 0xFF && h[1] == 0xFF && h[2] == 0xFF)
        return kKindBlank;
    return kKindUnknown;
}

bool areaPlace(uint8_t owner, uint8_t& mapOwner, uint32_t& offsetInBlock, uint32_t& size)
{
    const Area* a = areaOf(owner);
    if (!a || owner == kOwnerHeader)
        return false;
    mapOwner = a->mapOwner;
    offsetInBlock = a->offsetInBlock;
    size = a->size;
    return true;
}

int32_t PldCore::pldReadHeader(uint8_t* header)
{
    state_.cardKind = kKindBlank;
    if (int32_t r = pldIdentify())
        return r;
    // A short read must not leave stale bytes from the caller behind.
    std::memset(header, 0xFF, kHeaderSize);
    uint32_t pages = (state_.geometry.sizeClass == 1 || state_.geometry.sizeClass == 2) ? 3 : 10;
    if (int32_t r = pldReadPages(0, pages, header))
        return r;
    state_.cardKind = cardKindOf(header);
    if (state_.cardKind != kKindUnit)
        return kDone;
    if (pldHeaderSum(header, kKindUnit) != readU16le(header + kOffHeaderSum))
        return kSumError;
    // The map has room for 4096 entries and describes no more blocks than
    // the device has: anything else is a broken card.
    uint32_t n = hdrBlocks(header);
    if (n == 0 || n > kMaxBlocks || n > state_.geometry.totalBlocks())
        return kBrokenCard;
    return kDone;
}

int32_t PldCore::openUnitCard(uint8_t* header)
{
    pldDisconnect();
    if (int32_t r = pldReadHeader(header))
        return r;
    if (state_.cardKind == kKindBlank)
        return kUnformatted;
    if (state_.cardKind != kKindUnit)
        return kOtherCard;
    return kDone;
}

uint16_t PldCore::pldHeaderSum(const uint8_t* header, int kind)
{
    if (kind != kKindUnit)
        return 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kOffHeaderSum; ++i)
        sum += header[i];
    return uint16_t(sum);
}

int32_t PldCore::pldWriteHeader(uint8_t* header)
{
    writeU16le(header + kOffHeaderSum, pldHeaderSum(header, kKindUnit));
    if (int32_t r = pldEraseBlock(0))
        return r;
    for (uint32_t p = 0; p < 10; ++p)
        if (int32_t r = pldWritePage(p, header + kPageSize * p))
            return r;
    return kDone;
}

uint16_t PldCore::pldBlockSum(uint8_t* data, uint8_t owner, uint32_t* areaLength, bool store)
{
    const Area* area = summedAreaOf(owner);
    if (!area)
        return 0;
    if (areaLength)
        *areaLength = area->size;
    uint32_t sum = 0;
    bool blank = true;
    for (uint32_t i = 0; i < sumOffset(*area); ++i) {
        sum += data[i];
        blank = blank && data[i] == 0xFF;
    }
    uint16_t value = blank ? 0xFFFF : uint16_t(sum);
    if (store)
        writeU16le(data + sumOffset(*area), value);
    return uint16_t(sum);
}

namespace {
// Sum check of an area read from the card: a blank area passes.
bool areaSumFine(uint8_t* data, uint8_t owner)
{
    const Area* area = summedAreaOf(owner);
    if (!area)
        return true;
    uint16_t sum = PldCore::pldBlockSum(data, owner, nullptr, false);
    if (sum == readU16le(data + sumOffset(*area)))
        return true;
    return std::all_of(data, data + sumOffset(*area), [](uint8_t b) { return b == 0xFF; });
}

uint32_t findOwner(const uint8_t* header, uint8_t owner)
{
    uint32_t n = std::min<uint32_t>(hdrBlocks(header), kMaxBlocks);
    const uint8_t* map = hdrMap(header);
    for (uint32_t b = 0; b < n; ++b)
        if (map[b] == owner)
            return b;
    return UINT32_MAX;
}
} // namespace

int32_t PldCore::pldReadSystemBlock(uint8_t owner, uint8_t* buffer, uint32_t length, const uint8_t* header)
{
    uint8_t mapOwner;
    uint32_t offset, size;
    if (!areaPlace(owner, mapOwner, offset, size))
        return kBadBlockName;
    uint32_t block = findOwner(header, mapOwner);
    if (block == UINT32_MAX)
        return kBrokenCard;
    uint32_t pages = (length + kPageSize - 1) / kPageSize;
    std::vector<uint8_t> area(std::max(pages * kPageSize, size), 0xFF);
    uint32_t first = block * state_.geometry.pagesPerBlock + offset / kPageSize;
    if (int32_t r = pldReadPages(first, pages, area.data()))
        return r;
    std::memcpy(buffer, area.data(), length);
    if (owner == kOwnerJournal || length < size)
        return kDone;
    return areaSumFine(buffer, owner) ? kDone : kSumError;
}

int32_t PldCore::pldWriteSystemBlock(uint8_t owner, uint8_t* data, uint32_t length, const uint8_t* header)
{
    const Area* area = areaOf(owner);
    if (!area)
        return kBadBlockName;
    const uint8_t mapOwner = area->mapOwner;
    const uint32_t offset = area->offsetInBlock, size = area->size;
    uint32_t block = findOwner(header, mapOwner);
    if (block == UINT32_MAX)
        return kBrokenCard;
    const uint32_t bpb = state_.geometry.bytesPerBlock();
    if (mapOwner != kOwnerD0) {
        if (int32_t r = pldEraseBlock(block))
            return r;
        if (length == 0)
            return kDone;
        if (owner != kOwnerJournal)
            pldBlockSum(data, owner, nullptr, true);
        uint32_t pages = std::min((length + kPageSize - 1) / kPageSize, uint32_t(state_.geometry.pagesPerBlock));
        std::vector<uint8_t> page(kPageSize);
        for (uint32_t p = 0; p < pages; ++p) {
            uint32_t n = std::min(kPageSize, length - p * kPageSize);
            std::fill(page.begin(), page.end(), 0xFF);
            std::memcpy(page.data(), data + p * kPageSize, n);
            if (int32_t r = pldWritePage(block * state_.geometry.pagesPerBlock + p, page.data()))
                return r;
        }
        return kDone;
    }
    // D0, DC and DD share one block: rewrite it whole, keeping the other two.
    if (bpb < kDdOffsetInBlock + kSizeDD)
        return kBrokenCard;
    std::vector<uint8_t> image(bpb);
    if (int32_t r = pldReadBlock(block, image.data()))
        return r;
    if (int32_t r = pldEraseBlock(block))
        return r;
    std::fill(image.begin() + offset, image.begin() + offset + size, 0xFF);
    if (length != 0) {
        std::memcpy(image.data() + offset, data, size);
        pldBlockSum(image.data() + offset, owner, nullptr, true);
        std::memcpy(data, image.data() + offset, size);
    }
    return pldWriteBlock(block, image.data());
}

uint16_t PldCore::pldFindJournalBlock(const uint8_t* header, uint32_t blockCount)
{
    uint32_t n = std::min<uint32_t>(blockCount, kMaxBlocks);
    for (uint32_t b = 0; b < n; ++b)
        if (hdrMap(header)[b] == kOwnerJournal)
            return uint16_t(b);
    return 0xFFFF;
}

int32_t PldCore::pldSetJournal(uint8_t marker, uint16_t journalBlock)
{
    if (journalBlock == 0xFFFF || journalBlock == 0)
        return kBrokenCard;
    if (int32_t r = pldEraseBlock(journalBlock))
        return r;
    if (marker == kJournalIdle)
        return kDone;
    uint8_t page[kPageSize];
    std::memset(page, 0xFF, sizeof page);
    page[0] = marker;
    return pldWritePage(uint32_t(journalBlock) * state_.geometry.pagesPerBlock, page);
}

int32_t PldCore::pldReadBlockOwner(uint8_t& owner, uint32_t block)
{
    uint8_t page[kPageSize];
    int32_t r = pldReadPages(block * state_.geometry.pagesPerBlock, 1, page);
    owner = page[0];
    return r;
}

uint16_t PldCore::pldFlushToFreeBlock(uint32_t fill, uint32_t startIndex, uint32_t blockCount,
                                      uint8_t* map, int32_t& writeResult, uint8_t owner,
                                      const uint8_t* blockBuffer)
{
    if (fill < state_.geometry.bytesPerBlock())
        return 0;
    uint32_t n = std::min<uint32_t>(blockCount, kMaxBlocks);
    for (uint32_t b = startIndex; b < n; ++b) {
        if (map[b] != kOwnerFree)
            continue;
        map[b] = owner;
        writeResult = pldWriteBlock(b, blockBuffer);
        return uint16_t(b + 1);
    }
    return 0xFFFF;
}

int32_t PldCore::pldFreeMessage(uint8_t* header, int channel, uint32_t blockCount)
{
    uint32_t former = hdrChannelBlocks(header, channel);
    if (former == 0)
        return kDone;
    uint32_t n = std::min<uint32_t>(blockCount, kMaxBlocks);
    uint8_t* map = hdrMap(header);
    uint32_t turnedBad = 0;
    for (uint32_t b = 1; b < n; ++b) {
        if (map[b] != uint8_t(channel))
            continue;
        PumpMessages();
        map[b] = kOwnerFree;
        int32_t r = pldEraseBlock(b);
        if (r == kEraseError) {
            map[b] = kOwnerBad;
            setHdrBad(header, hdrBad(header) + 1u);
            ++turnedBad;
        } else if (r != kDone) {
            return r;
        }
        addPosition();
    }
    setHdrFree(header, hdrFree(header) + former - turnedBad);
    setHdrChannelBlocks(header, channel, 0);
    setHdrChannelLength(header, channel, 0);
    return pldWriteHeader(header);
}

} // namespace pld
