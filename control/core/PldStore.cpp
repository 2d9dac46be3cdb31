// The card store: header, system areas with their sums, journal, allocation
// and freeing of message blocks.
#include "core/PldCore.h"
#include "core/CardDataFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace pld {

namespace {
// Where each area lives: the map owner of its block and its offset in it.
struct Area {
    // owner is the name callers use for an area, while mapOwner is the value to look for in the
    // header's map. They differ for DC and DD, which have no map entry of their own and lie inside
    // the block of D0.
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
// The sum takes the last two bytes of the area, so it can be checked only when the area has been
// read to its end.
uint32_t sumOffset(const Area& a) { return a.size - 2; }
} // namespace

// Compares eight bytes without regard to letter case; id must therefore have at least eight
// characters.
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

// Returns false for an unknown owner and for the header, which is not read through the map, and
// leaves the outputs untouched in that case.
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

namespace {
// A sound unit header: exact id, its sum, entry 0 the header, and a map
// that fits both the 4096 entries and the device.
int32_t checkUnitHeader(const uint8_t* h, uint32_t deviceBlocks)
{
    if (PldCore::pldHeaderSum(h, kKindUnit) != readU16le(h + kOffHeaderSum))
        return kSumError;
    uint32_t n = hdrBlocks(h);
    // The map is indexed by block number later on, so a block count of zero, or one beyond the map
    // or the device, is rejected here. Entry 0 must name the header itself.
    if (n == 0 || n > kMaxBlocks || n > deviceBlocks || hdrMap(h)[0] != kOwnerHeader)
        return kBrokenCard;
    return kDone;
}

bool allFF(const uint8_t* p, size_t n)
{
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0xFF; });
}
} // namespace

int32_t PldCore::pldReadHeader(uint8_t* header)
{
    // The kind stays blank until the header has been read, so an early return does not leave the
    // kind of a previous card behind.
    state_.cardKind = kKindBlank;
    state_.headerFromJournal = false;
    journal_ = JournalCache{};
    if (int32_t r = pldIdentify())
        return r;
    // A short read must not leave stale bytes from the caller behind.
    std::memset(header, 0xFF, kHeaderSize);
    // The number of pages read depends on the size class from the identify step, which is why that
    // step has to run first.
    const uint32_t pages = (state_.geometry.sizeClass == 1 || state_.geometry.sizeClass == 2) ? 3 : 10;
    if (pages == kHeaderPages && state_.geometry.pagesPerBlock >= pages) {
        // The whole header: one transfer of block 0 instead of one per page.
        std::vector<uint8_t> block(state_.geometry.bytesPerBlock());
        if (int32_t r = pldReadBlock(0, block.data()))
            return r;
        std::memcpy(header, block.data(), pages * kPageSize);
    } else if (int32_t r = pldReadPages(0, pages, header)) {
        return r;
    }
    state_.cardKind = cardKindOf(header);
    // A card of another known kind, or an unknown one, is not an error here: the caller gets kDone
    // and has to look at cardKind.
    if (state_.cardKind != kKindUnit && state_.cardKind != kKindBlank)
        return kDone;
    int32_t r = state_.cardKind == kKindUnit ? checkUnitHeader(header, state_.geometry.totalBlocks()) : kDone;
    if (r == kDone && state_.cardKind == kKindUnit)
        return kDone;
    // Block 0 blank or cut in the middle of its rewrite: the header being
    // written waits in the journal block.
    std::vector<uint8_t> copy(kHeaderSize);
    int32_t found = findHeaderCopy(copy.data());
    if (found == kDone) {
        std::memcpy(header, copy.data(), kHeaderSize);
        state_.cardKind = kKindUnit;
        state_.headerFromJournal = true;
        return kDone;
    }
    // Without a copy the first finding stands: kDone with a blank kind for an empty block 0, or
    // the check error for a damaged header. A failure during the search itself is passed on
    // instead.
    return found == kNoData ? r : found;
}

// Finds the journal without the map, since the map is part of the header that is missing. Returns
// kNoData when no whole copy turns up, or when the block size leaves no room for copies.
int32_t PldCore::findHeaderCopy(uint8_t* out)
{
    const uint32_t ppb = state_.geometry.pagesPerBlock;
    const uint32_t slots = headerCopySlots(ppb);
    const uint32_t n = std::min<uint32_t>(state_.geometry.totalBlocks(), kMaxBlocks);
    uint8_t page[kPageSize];
    // The journal is the first good block after block 0: only bad blocks,
    // whose first page is marked, lie before it.
    for (uint32_t b = 1; b < n && slots; ++b) {
        if (int32_t r = pldReadPages(b * ppb, 1, page))
            return r;
        // An idle journal is simply an erased block, so a blank first page means that no header
        // write was under way.
        if (allFF(page, kPageSize))
            break;
        // A pending marker page is one marker byte followed by FF bytes only. Anything else is
        // passed over and the search moves on to the next block.
        if (page[0] == kJournalIdle || !allFF(page + 1, kPageSize - 1))
            continue;
        bool found = false;
        std::vector<uint8_t> copy(kHeaderSize);
        for (uint32_t s = 0; s < slots; ++s) {
            uint32_t first = b * ppb + kFirstCopyPage + s * kHeaderPages;
            if (int32_t r = pldReadPages(first, 1, copy.data()))
                return r;
            // Copies are written one after another from the first slot, so a slot that does not
            // start with the card id ends the list.
            if (std::memcmp(copy.data(), kCardId, 8) != 0)
                break;
            if (int32_t r = pldReadPages(first + 1, kHeaderPages - 1, copy.data() + kPageSize))
                return r;
            // The last whole copy is the header that was being written.
            if (checkUnitHeader(copy.data(), state_.geometry.totalBlocks()) != kDone
                || pldFindJournalBlock(copy.data(), hdrBlocks(copy.data())) != b)
                break;
            std::memcpy(out, copy.data(), kHeaderSize);
            found = true;
        }
        if (found) {
            // The -1 says that the used copy slots have not been counted; putHeaderCopy counts
            // them when it needs the number.
            journal_ = JournalCache{b, page[0], -1};
            return kDone;
        }
    }
    return kNoData;
}

int32_t PldCore::openUnitCard(uint8_t* header)
{
    // Dropping the connection first makes the next command reconnect and clears the journal cache,
    // so nothing remembered from an earlier card is used.
    pldDisconnect();
    if (int32_t r = pldReadHeader(header))
        return r;
    if (state_.cardKind == kKindBlank)
        return kUnformatted;
    if (state_.cardKind != kKindUnit)
        return kOtherCard;
    return kDone;
}

// Adds up the bytes in front of the sum field, modulo 65536: a total of 70000 gives 4464. Kinds
// other than the unit card give 0.
uint16_t PldCore::pldHeaderSum(const uint8_t* header, int kind)
{
    if (kind != kKindUnit)
        return 0;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kOffHeaderSum; ++i)
        sum += header[i];
    return uint16_t(sum);
}

// Reads the marker from the card only if the cache is for another block. Callers sort out the
// values 0 and 0xFFFF first, as neither is a usable journal block.
int32_t PldCore::journalMarker(uint16_t j, uint8_t& marker)
{
    if (journal_.block != j) {
        if (int32_t r = pldReadBlockOwner(marker, j))
            return r;
        journal_ = JournalCache{j, marker, -1};
    }
    marker = journal_.marker;
    return kDone;
}

// Guards the start of a new journalled operation. A pending marker means an earlier one did not
// finish, and setting a new marker would erase the header copies kept beside the old one.
int32_t PldCore::refusePendingJournal(const uint8_t* header)
{
    if (state_.headerFromJournal)
        return kMessagesBroken;
    uint16_t j = pldFindJournalBlock(header, hdrBlocks(header));
    if (j == 0xFFFF || j == 0)
        return kBrokenCard;
    uint8_t marker = kJournalIdle;
    if (int32_t r = journalMarker(j, marker))
        return r;
    return marker == kJournalIdle ? kDone : kMessagesBroken;
}

int32_t PldCore::putHeaderCopy(const uint8_t* header, uint16_t j)
{
    const uint32_t ppb = state_.geometry.pagesPerBlock;
    const int slots = int(headerCopySlots(ppb));
    // After a marker was read from the card the slots in use are unknown, so they are counted by
    // their first pages. With slots 0 and 1 in use the count is 2, and the next copy goes into
    // slot 2.
    if (journal_.copies < 0) {
        journal_.copies = 0;
        uint8_t page[kPageSize];
        for (int s = 0; s < slots; ++s) {
            if (int32_t r = pldReadPages(j * ppb + kFirstCopyPage + uint32_t(s) * kHeaderPages, 1, page))
                return r;
            if (allFF(page, kPageSize))
                break;
            journal_.copies = s + 1;
        }
    }
    // Every copy place of this marker used: the last copy stays the fallback.
    if (journal_.copies >= slots)
        return kDone;
    const uint32_t first = j * ppb + kFirstCopyPage + uint32_t(journal_.copies) * kHeaderPages;
    for (uint32_t p = 0; p < kHeaderPages; ++p)
        if (int32_t r = pldWritePage(first + p, header + kPageSize * p))
            return r;
    // Counted only once all pages are written; a failed write leaves the number as it was.
    ++journal_.copies;
    return kDone;
}

// From the erase to the last page written, block 0 holds no whole header. During that time the
// copy in the journal block is what pldReadHeader falls back on.
int32_t PldCore::writeBlockZero(const uint8_t* header)
{
    if (int32_t r = pldEraseBlock(0))
        return r;
    for (uint32_t p = 0; p < kHeaderPages; ++p)
        if (int32_t r = pldWritePage(p, header + kPageSize * p))
            return r;
    return kDone;
}

// Block 0 is never without a whole header: the new one is copied into the
// journal block under a pending marker before block 0 is erased. A header
// write inside a journalled operation adds its copy under that operation's
// marker; on its own it sets and clears a marker of its own.
int32_t PldCore::pldWriteHeader(uint8_t* header)
{
    // The sum has to be in place before the copy is made, because a copy is accepted later only if
    // its sum matches.
    writeU16le(header + kOffHeaderSum, pldHeaderSum(header, kKindUnit));
    const uint16_t j = pldFindJournalBlock(header, hdrBlocks(header));
    // With no journal block there is nowhere to keep a copy, so block 0 is rewritten directly.
    if (j == 0xFFFF || j == 0)
        return writeBlockZero(header);
    uint8_t marker = kJournalIdle;
    if (int32_t r = journalMarker(j, marker))
        return r;
    const bool own = marker == kJournalIdle;
    if (own)
        if (int32_t r = pldSetJournal(kJournalHeader, j))
            return r;
    if (int32_t r = putHeaderCopy(header, j))
        return r;
    if (int32_t r = writeBlockZero(header))
        return r;
    state_.headerFromJournal = false;
    // A marker set by a surrounding operation stays, and that operation clears it in
    // completeJournal. Clearing it here would erase the journal before the released blocks are
    // dealt with.
    return own ? pldSetJournal(kJournalIdle, j) : kDone;
}

uint16_t PldCore::pldBlockSum(uint8_t* data, uint8_t owner, uint32_t* areaLength, bool store)
{
    const Area* area = summedAreaOf(owner);
    if (!area)
        return 0;
    if (areaLength)
        *areaLength = area->size;
    const AreaSum s = areaSum(data, area->size);
    // A blank area gets FFFF as its sum, so it stays all FF and still reads as blank. The returned
    // value is the computed sum even then.
    if (store)
        writeU16le(data + sumOffset(*area), s.blank ? 0xFFFF : s.sum);
    return s.sum;
}

namespace {
// Sum check of an area read from the card: a blank area passes.
bool areaSumFine(uint8_t* data, uint8_t owner)
{
    const Area* area = summedAreaOf(owner);
    // The pld:: prefix picks the function of the outer namespace instead of this one. Areas
    // without a sum pass.
    return !area || pld::areaSumFine(data, area->size);
}

// Returns the first block with this owner, or UINT32_MAX if there is none.
uint32_t findOwner(const uint8_t* header, uint8_t owner)
{
    uint32_t n = std::min<uint32_t>(hdrBlocks(header), kMaxBlocks);
    const uint8_t* map = hdrMap(header);
    for (uint32_t b = 0; b < n; ++b)
        if (map[b] == owner)
            return b == 0 ? UINT32_MAX : b;   // block 0 is the header's alone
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
    // Rounds up to whole pages, as the card is read page by page: one byte more than a page costs
    // two page reads.
    uint32_t pages = (length + kPageSize - 1) / kPageSize;
    std::vector<uint8_t> area(std::max(pages * kPageSize, size), 0xFF);
    uint32_t first = block * state_.geometry.pagesPerBlock + offset / kPageSize;
    if (int32_t r = pldReadPages(first, pages, area.data()))
        return r;
    std::memcpy(buffer, area.data(), length);
    // A partial read does not reach the sum at the end of the area, so it is returned unchecked.
    if (owner == kOwnerJournal || length < size)
        return kDone;
    return areaSumFine(buffer, owner) ? kDone : kSumError;
}

// Writes an area to a new block and changes the map in memory only; the caller still has to write
// the header and then erase oldBlock. A length of 0 empties the area. oldBlock stays UINT32_MAX
// when no block is left over to release.
int32_t PldCore::stageArea(uint8_t* header, uint8_t owner, uint8_t* data, uint32_t length, uint32_t& oldBlock)
{
    oldBlock = UINT32_MAX;
    const Area* area = areaOf(owner);
    if (!area || owner == kOwnerHeader || owner == kOwnerJournal)
        return kBadBlockName;
    const uint8_t mapOwner = area->mapOwner;
    const uint32_t offset = area->offsetInBlock, size = area->size;
    const uint32_t block = findOwner(header, mapOwner);
    if (block == UINT32_MAX)
        return kBrokenCard;
    const uint32_t bpb = state_.geometry.bytesPerBlock();
    std::vector<uint8_t> image(bpb, 0xFF);
    if (mapOwner == kOwnerD0) {
        // D0, DC and DD share one block: the other two keep their bytes.
        if (bpb < kDdOffsetInBlock + kSizeDD)
            return kBrokenCard;
        if (int32_t r = pldReadBlock(block, image.data()))
            return r;
        std::fill(image.begin() + offset, image.begin() + offset + size, 0xFF);
        if (length != 0) {
            // In the shared block a full area is always copied, whatever nonzero length was
            // passed, so data must hold size bytes. It is copied back afterwards so that the
            // caller's buffer carries the new sum.
            std::memcpy(image.data() + offset, data, size);
            pldBlockSum(image.data() + offset, owner, nullptr, true);
            std::memcpy(data, image.data() + offset, size);
        }
    } else if (length != 0) {
        pldBlockSum(data, owner, nullptr, true);
        std::memcpy(image.data(), data, std::min(length, bpb));
    }
    const bool blank = allFF(image.data(), image.size());
    // The new content goes to a free block; the map switches with the header.
    uint8_t* map = hdrMap(header);
    const uint32_t n = std::min<uint32_t>(hdrBlocks(header), kMaxBlocks);
    for (uint32_t b = 1; b < n; ++b) {
        if (map[b] != kOwnerFree)
            continue;
        // A blank image is not written, since an erased block already reads as FF; the block is
        // merely assigned in the map.
        int32_t r = blank ? int32_t(kDone) : pldWriteBlock(b, image.data());
        // A block that fails to take the data is marked bad and the next free one is tried. Other
        // errors end the call, because they do not point at this block.
        if (r == kWriteError) {
            markHdrFreeBlockBad(header, b);
            continue;
        }
        if (r)
            return r;
        // One block is taken and one given back, so the number of free blocks stays the same.
        map[b] = mapOwner;
        map[block] = kOwnerFree;
        oldBlock = block;
        return kDone;
    }
    // A full card: rewritten in place, with no old copy to fall back on.
    if (int32_t r = pldEraseBlock(block))
        return r;
    return blank ? int32_t(kDone) : pldWriteBlock(block, image.data());
}

// Erases blocks that the written header no longer lists. One that cannot be erased is marked bad
// and the loop goes on; a single header write at the end then records all of them. Any other error
// stops at once.
int32_t PldCore::eraseReleased(uint8_t* header, const std::vector<uint32_t>& blocks)
{
    bool turnedBad = false;
    for (uint32_t b : blocks) {
        PumpMessages();
        int32_t r = pldEraseBlock(b);
        if (r == kEraseError) {
            markHdrFreeBlockBad(header, b);
            turnedBad = true;
        } else if (r) {
            return r;
        }
    }
    return turnedBad ? pldWriteHeader(header) : int32_t(kDone);
}

int32_t PldCore::pldWriteSystemBlock(uint8_t owner, uint8_t* data, uint32_t length, uint8_t* header)
{
    const Area* area = areaOf(owner);
    if (!area)
        return kBadBlockName;
    if (owner == kOwnerHeader) {
        if (length < kHeaderSize)
            return kBadBlockName;
        std::memcpy(header, data, kHeaderSize);
        return pldWriteHeader(header);
    }
    if (owner == kOwnerJournal) {
        // The marker page itself: rewritten in place.
        uint32_t block = findOwner(header, kOwnerJournal);
        if (block == UINT32_MAX)
            return kBrokenCard;
        // The cached marker and copy count no longer hold once this block is erased, so they are
        // dropped before the erase.
        journal_ = JournalCache{};
        if (int32_t r = pldEraseBlock(block))
            return r;
        if (length == 0)
            return kDone;
        uint8_t page[kPageSize];
        std::memset(page, 0xFF, sizeof page);
        std::memcpy(page, data, std::min(length, kPageSize));
        return pldWritePage(block * state_.geometry.pagesPerBlock, page);
    }
    // Checked before the marker is set, so that a map without this area does not leave a pending
    // journal behind.
    if (findOwner(header, area->mapOwner) == UINT32_MAX)
        return kBrokenCard;
    const uint16_t j = pldFindJournalBlock(header, hdrBlocks(header));
    if (int32_t r = refusePendingJournal(header))
        return r;
    // Journal 0 until the old block is erased: the repair then erases
    // whichever of the two copies the header does not list.
    if (int32_t r = pldSetJournal(kJournalWriting, j))
        return r;
    uint32_t old = UINT32_MAX;
    // On failure the marker stays pending, and refusePendingJournal then turns away further area
    // writes.
    if (int32_t r = stageArea(header, owner, data, length, old))
        return r;
    return completeJournal(header, j, 1, old == UINT32_MAX ? std::vector<uint32_t>{} : std::vector<uint32_t>{old});
}

// The order matters: the header on the card must stop listing the released blocks before they are
// erased, and the marker goes last. An error at any step leaves the marker pending. With
// writeHeader at 0 the header is not written first.
int32_t PldCore::completeJournal(uint8_t* header, uint16_t j, int writeHeader, const std::vector<uint32_t>& released)
{
    if (writeHeader)
        if (int32_t r = pldWriteHeader(header))
            return r;
    if (int32_t r = eraseReleased(header, released))
        return r;
    return pldSetJournal(kJournalIdle, j);
}

// Gives the first map entry marked as journal, or 0xFFFF if there is none. It can also return 0,
// which callers treat as no journal because block 0 belongs to the header.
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
    // The cache is emptied first, so that after a failed erase the marker is read from the card
    // again.
    journal_ = JournalCache{};
    if (int32_t r = pldEraseBlock(journalBlock))
        return r;
    // The erase also removed all header copies, so the copy count starts at 0. For the idle marker
    // the erased block is already the final state and no page is written.
    journal_ = JournalCache{journalBlock, marker, 0};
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

// Stores one full block buffer in the next free block. Returns 0 while the buffer is not full,
// 0xFFFF if no block is free, and otherwise the index to continue from: data put in block 7 gives
// 8.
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
        // The map entry is set before the write and stays set if the write fails, so the caller
        // has to look at writeResult, which is assigned only on this path.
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
    // Starts at 1 because block 0 holds the header. The map changes in memory only until the final
    // header write, so an error other than a failed erase returns with the card's header still
    // unchanged.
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
    // Blocks that turned bad do not come back as free: with 10 free blocks, 6 blocks in the
    // channel and 1 turned bad, the new count is 15.
    setHdrFree(header, hdrFree(header) + former - turnedBad);
    setHdrChannelBlocks(header, channel, 0);
    setHdrChannelLength(header, channel, 0);
    return pldWriteHeader(header);
}

} // namespace pld
