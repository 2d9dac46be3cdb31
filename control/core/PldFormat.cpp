// Format, deep verification, repair and the card queries.
#include "core/PldCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pld {

namespace {
constexpr uint8_t kReserved[] = {kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE, kOwnerProgram, kOwnerProgram,
                                 kOwnerProgram, kOwnerProgram, kOwnerProgram, kOwnerProgram,
                                 kOwnerProgram, kOwnerProgram};

bool isOwnMarkerPage(const uint8_t* page)
{
    return page[0] == kJournalHeader && std::all_of(page + 1, page + kPageSize, [](uint8_t x) { return x == 0xFF; });
}

// The journal (unless placed already), the four areas and channel 96's eight
// blocks on the first blocks free in the new map and, when given, in the old
// one too. False when the map runs out; what was placed stays.
bool placeReserved(uint8_t* h, const uint8_t* oldMap)
{
    const uint32_t n = hdrBlocks(h);
    uint8_t* map = hdrMap(h);
    uint32_t b = 0;
    auto take = [&](uint8_t owner) {
        while (b < n && (map[b] != kOwnerFree || (oldMap && oldMap[b] != kOwnerFree)))
            ++b;
        if (b >= n)
            return false;
        map[b] = owner;
        if (owner == kOwnerProgram)
            setHdrChannelBlocks(h, kProgramChannel, hdrChannelBlocks(h, kProgramChannel) + 1u);
        setHdrFree(h, hdrFree(h) - 1u);
        return true;
    };
    if (!oldMap && !take(kOwnerJournal))
        return false;
    for (uint8_t owner : kReserved)
        if (!take(owner))
            return false;
    return true;
}
} // namespace

int32_t PldCore::pldFormat()
{
    setPosition(0);
    setLength(0);
    std::vector<uint8_t> h(kHeaderSize);
    pldDisconnect();
    int32_t r = pldReadHeader(h.data());
    // A unit header that is damaged, or whose map cannot be trusted, is
    // formatted like a foreign card: every block is erased.
    int detected = state_.cardKind;
    if ((r == kBrokenCard || r == kSumError) && detected == kKindUnit)
        detected = kKindUnknown;
    else if (r) {
        pldDisconnect();
        return r;
    }
    const Geometry& g = state_.geometry;
    if (g.sizeClass < 5 || g.sizeClass > 7 || g.totalBlocks() > kMaxBlocks) {
        pldDisconnect();
        return kOtherCard;
    }
    // An interrupted operation is completed first, so that the old content
    // is whole again should the format itself be cut.
    if (detected == kKindUnit && pldFindJournalBlock(h.data(), hdrBlocks(h.data())) != 0xFFFF) {
        if ((r = repairJournal(h.data()))) {
            pldDisconnect();
            return r;
        }
    }
    r = pldFormatCard(detected, kKindUnit);
    pldDisconnect();
    setPosition(state_.length);
    return r;
}

void PldCore::pldMakeHeader(uint8_t* h, int, int)
{
    std::memset(h, 0, kHeaderSize);
    std::memcpy(h, kCardId, 8);
    const Geometry& g = state_.geometry;
    writeU16le(h + kOffChip1Blocks, g.chip1Blocks);
    writeU16le(h + kOffChip2Blocks, g.chip2Blocks);
    uint32_t n = g.totalBlocks();
    setHdrFree(h, n - 1);
    std::memset(hdrMap(h), kOwnerFree, n);
    hdrMap(h)[0] = kOwnerHeader;
}

int32_t PldCore::pldFormatCard(int detectedKind, int newKind)
{
    std::vector<uint8_t> h(kHeaderSize);
    pldMakeHeader(h.data(), detectedKind, newKind);
    if (detectedKind == kKindUnit) {
        std::vector<uint8_t> old(kHeaderSize);
        if (pldReadHeader(old.data()) == kDone && state_.cardKind == kKindUnit && !state_.headerFromJournal) {
            int32_t r = formatKeepingData(old.data(), h.data());
            if (r != kNoFreeBlock)
                return r;
            pldMakeHeader(h.data(), detectedKind, newKind);
        }
    }
    uint32_t bad = 0;
    if (int32_t r = pldEraseAllBlocks(h.data(), detectedKind, newKind, bad))
        return r;
    setHdrFree(h.data(), hdrFree(h.data()) - bad);
    setHdrBad(h.data(), bad);
    int32_t result = placeReserved(h.data(), nullptr) ? kDone : kRepairFailed;
    state_.cardKind = kKindUnit;
    if (int32_t r = pldWriteHeader(h.data()))
        return r;
    return result;
}

// Formats a sound unit card so that a cut leaves the old card or the new
// one: the new header (journal where it was, the reserved blocks on blocks
// that were already free) goes to the card under journal 0 before any block
// is erased, and the repair of 0 erases whatever the new map lists as free.
// 107 when the old map has too few free blocks for that, or one of them
// fails its erase: the caller then erases every block instead.
int32_t PldCore::formatKeepingData(const uint8_t* old, uint8_t* nh)
{
    const uint32_t n = hdrBlocks(nh);
    const uint32_t oldN = std::min<uint32_t>(hdrBlocks(old), n);
    const uint16_t j = pldFindJournalBlock(old, oldN);
    if (j == 0xFFFF)
        return kNoFreeBlock;
    // Blocks past the old map were never in the old card's use.
    std::vector<uint8_t> oldMap(n, kOwnerFree);
    std::memcpy(oldMap.data(), hdrMap(old), oldN);
    uint8_t* map = hdrMap(nh);
    uint32_t bad = 0;
    std::vector<uint32_t> used;
    for (uint32_t b = 1; b < n; ++b) {
        if (oldMap[b] == kOwnerBad) {
            map[b] = kOwnerBad;
            ++bad;
        } else if (oldMap[b] != kOwnerFree && b != j) {
            used.push_back(b);
        }
    }
    setHdrFree(nh, hdrFree(nh) - bad);
    setHdrBad(nh, bad);
    map[j] = kOwnerJournal;
    setHdrFree(nh, hdrFree(nh) - 1u);
    if (!placeReserved(nh, oldMap.data()))
        return kNoFreeBlock;
    setLength(int32_t(used.size()));
    if (int32_t r = pldSetJournal(kJournalWriting, j))
        return r;
    // The reserved blocks start blank even where a free block held strays;
    // one that fails its erase sends the format the way that erases all.
    for (uint32_t b = 1; b < n; ++b) {
        if (b == j || map[b] == kOwnerFree || map[b] == kOwnerBad)
            continue;
        PumpMessages();
        int32_t r = pldEraseBlock(b);
        if (r == kEraseError)
            return kNoFreeBlock;
        if (r)
            return r;
    }
    state_.cardKind = kKindUnit;
    if (int32_t r = pldWriteHeader(nh))
        return r;
    bool turnedBad = false;
    for (uint32_t b : used) {
        PumpMessages();
        int32_t r = pldEraseBlock(b);
        if (r == kEraseError) {
            markHdrFreeBlockBad(nh, b);
            turnedBad = true;
        } else if (r) {
            return r;
        }
        addPosition();
    }
    if (turnedBad)
        if (int32_t r = pldWriteHeader(nh))
            return r;
    return pldSetJournal(kJournalIdle, j);
}

int32_t PldCore::pldEraseAllBlocks(uint8_t* nh, int detectedKind, int, uint32_t& bad)
{
    bad = 0;
    const uint32_t n = hdrBlocks(nh);
    uint8_t* newMap = hdrMap(nh);
    if (detectedKind == kKindBlank) {
        // A new card: factory-bad blocks show a non-0xFF byte in their first page.
        setLength(int32_t(n - 1));
        uint8_t page[kPageSize];
        for (uint32_t b = 1; b < n; ++b) {
            PumpMessages();
            if (int32_t r = pldReadPages(b * state_.geometry.pagesPerBlock, 1, page))
                return r;
            if (isOwnMarkerPage(page)) {
                // A header rewrite of ours was cut before block 0 was
                // touched: this is the journal, not a bad block.
                if (int32_t r = pldEraseBlock(b))
                    return r;
            } else if (std::any_of(page, page + kPageSize, [](uint8_t x) { return x != 0xFF; })) {
                newMap[b] = kOwnerBad;
                ++bad;
            }
            addPosition();
        }
        return kDone;
    }

    std::vector<uint8_t> old(kHeaderSize);
    int32_t reread = pldReadHeader(old.data());
    // Only a sound unit card with no message operation pending has a map
    // that says which blocks are in use; any other card is erased whole.
    bool trusted = detectedKind == kKindUnit && reread == kDone && state_.cardKind == kKindUnit;
    if (trusted) {
        uint16_t j = pldFindJournalBlock(old.data(), hdrBlocks(old.data()));
        uint8_t marker = 0;
        trusted = j != 0xFFFF && pldReadBlockOwner(marker, j) == kDone && marker == kJournalIdle;
    }
    const uint8_t* oldMap = hdrMap(old.data());
    const uint32_t oldN = std::min<uint32_t>(hdrBlocks(old.data()), n);
    if (trusted)
        setLength(int32_t(hdrChip1(old.data())) - hdrFree(old.data()) - hdrBad(old.data())
                  + hdrChip2(old.data()) - 1);
    else
        setLength(int32_t(n - 1));
    bool erasedAny = false;
    for (uint32_t b = 1; b < n; ++b) {
        PumpMessages();
        uint8_t entry = trusted ? (b < oldN ? oldMap[b] : uint8_t(kOwnerFree)) : uint8_t(0x01);
        if (detectedKind == kKindUnit && reread == kDone && b < oldN && oldMap[b] == kOwnerBad)
            entry = kOwnerBad;   // a bad block stays bad
        if (entry == kOwnerFree || entry == kOwnerHeader)
            continue;
        if (entry == kOwnerBad) {
            newMap[b] = kOwnerBad;
            ++bad;
            continue;
        }
        erasedAny = true;
        int32_t r = pldEraseBlock(b);
        if (r == kEraseError) {
            newMap[b] = kOwnerBad;
            ++bad;
        } else if (r != kDone) {
            return r;
        }
        addPosition();
    }
    return (erasedAny || !trusted) ? kDone : reread;
}

int32_t PldCore::pldCheckCardId(const uint8_t* h)
{
    if (std::memcmp(h, kCardId, 8) == 0)
        return kDone;
    for (const auto& k : kKnownCards)
        if (h[0] == uint8_t(k.id[0]))
            return kOtherCard;
    return kUnknownCard;
}

int32_t PldCore::pldReadSystemBlockChecked(uint8_t owner, uint8_t* buf, uint32_t length)
{
    CardSession session(*this, CardSession::Untracked);
    std::vector<uint8_t> h(kHeaderSize);
    if (int32_t r = openUnitCard(h.data()))
        return r;
    if (owner == kOwnerHeader) {
        std::memcpy(buf, h.data(), std::min(length, kHeaderSize));
        return kDone;
    }
    uint8_t mapOwner;
    uint32_t offset, size;
    if (!areaPlace(owner, mapOwner, offset, size))
        return kBadBlockName;
    int32_t r = pldReadSystemBlock(owner, buf, length, h.data());
    if (owner == kOwnerJournal || length < size || (r != kSumError && r != kDone))
        return r;
    uint32_t sumAt = size - 2;
    uint16_t sum = pldBlockSum(buf, owner, nullptr, false);
    if (sum == readU16le(buf + sumAt))
        return kDone;
    if (std::all_of(buf, buf + sumAt, [](uint8_t b) { return b == 0xFF; }))
        return kNoData;
    return kSumError;
}

int32_t PldCore::pldCheckCard()
{
    uint32_t B = 0;
    if (int32_t r = pldGetBlockSize(B))
        return r;
    if (B == 0 || B > kSizeEE)
        return kUnknownCard;
    std::vector<uint8_t> work(std::max<uint32_t>(B, kSizeEE));
    int32_t r = pldReadSystemBlockChecked(kOwnerHeader, work.data(), kHeaderSize);
    if (r == kSumError)
        return kSumAA;
    if (r)
        return r;
    if ((r = pldCheckCardId(work.data())))
        return r;
    if (work[kOffCpuVer] > 1)
        return kCardVersion;
    if (work[kOffPcVer] > 1)
        return kBadVersion;
    if ((r = pldReadSystemBlockChecked(kOwnerJournal, work.data(), kSizeBB)))
        return r;
    if (work[0] != kJournalIdle)
        return kMessagesBroken;
    const struct {
        uint8_t owner;
        uint32_t size;
        int32_t code;
    } areas[] = {{kOwnerCC, kSizeCC, kSumCC}, {kOwnerD0, kSizeD0, kSumD0}, {kOwnerD1, kSizeD1, kSumD1},
                 {kOwnerEE, kSizeEE, kSumEE}, {kOwnerDC, kSizeDC, kSumDC}};
    for (const auto& a : areas)
        if (pldReadSystemBlockChecked(a.owner, work.data(), a.size) == kSumError)
            return a.code;
    r = pldReadSystemBlockChecked(kOwnerDD, work.data(), kSizeDD);
    if (r == kSumError)
        return kSumDD;
    return r == kNoData ? kDone : r;
}

int32_t PldCore::pldWriteSystemBlockData(uint8_t owner, uint8_t* data, uint32_t length)
{
    CardSession session(*this, CardSession::Untracked);
    std::vector<uint8_t> h(kHeaderSize);
    if (int32_t r = openUnitCard(h.data()))
        return r;
    return pldWriteSystemBlock(owner, data, length, h.data());
}

int32_t PldCore::pldRepairMessages()
{
    CardSession session(*this, CardSession::Tracked);
    std::vector<uint8_t> h(kHeaderSize);
    if (int32_t r = openUnitCard(h.data()))
        return r;
    return repairJournal(h.data());
}

int32_t PldCore::repairJournal(uint8_t* h)
{
    const uint32_t n = hdrBlocks(h);
    const uint16_t j = pldFindJournalBlock(h, n);
    if (j == 0xFFFF)
        return kBrokenCard;
    // Block 0 back from the journal's copy first; the copy stays until the
    // marker is cleared.
    if (state_.headerFromJournal) {
        if (int32_t r = writeBlockZero(h))
            return r;
        state_.headerFromJournal = false;
    }
    uint8_t marker = 0;
    if (int32_t r = journalMarker(j, marker))
        return r;
    if (marker == kJournalIdle)
        return kDone;
    std::vector<uint8_t> onCard(h, h + kHeaderSize);
    if (marker == kJournalWriting) {
        setLength(hdrFree(h));
        uint8_t* map = hdrMap(h);
        for (uint32_t b = 1; b < n; ++b) {
            if (map[b] != kOwnerFree)
                continue;
            PumpMessages();
            int32_t r = pldEraseBlock(b);
            if (r == kEraseError) {
                markHdrFreeBlockBad(h, b);
            } else if (r != kDone) {
                return r;
            }
            addPosition();
        }
    } else if (marker <= kChannels) {
        setLength(hdrChannelBlocks(h, marker));
        if (int32_t r = pldFreeMessage(h, marker, n))
            return r;
        onCard.assign(h, h + kHeaderSize);
    }
    // The header on the card already says all when nothing changed.
    if (!std::equal(onCard.begin(), onCard.end(), h))
        if (int32_t r = pldWriteHeader(h))
            return r;
    return pldSetJournal(kJournalIdle, j);
}

int32_t PldCore::pldRepair(int32_t code)
{
    auto clear = [this](std::initializer_list<uint8_t> owners) {
        for (uint8_t o : owners)
            if (int32_t r = pldWriteSystemBlockData(o, nullptr, 0))
                return r;
        return int32_t(kDone);
    };
    switch (code) {
    case kSumCC:
    case kSumD0:
    case kSumD1:
    case kSumEE: return clear({kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE});
    case kSumDC:
    case kSumDD: return clear({kOwnerDC, kOwnerDD});
    case kMessagesBroken: return pldRepairMessages();
    default: return kRepairFailed;
    }
}

int32_t PldCore::identifyAfresh()
{
    pldDisconnect();
    int32_t r = pldIdentify();
    pldDisconnect();
    return r;
}

int32_t PldCore::pldGetCardError()
{
    int32_t r = identifyAfresh();
    return r ? r : pldCheckCard();
}

int32_t PldCore::pldGetCpuVersion(uint16_t& version)
{
    int32_t r = identifyAfresh();
    version = r == kDone ? state_.firmwareVersion : 0;
    return r;
}

int32_t PldCore::pldGetBlockSize(uint32_t& bytesPerBlock)
{
    int32_t r = identifyAfresh();
    bytesPerBlock = 0;
    if (r)
        return r;
    if (state_.geometry.sizeClass == 0)
        return kUnknownCard;
    bytesPerBlock = state_.geometry.bytesPerBlock();
    return kDone;
}

int32_t PldCore::pldGetMessageTime(int channel)
{
    if (channel < 1 || channel > kChannels)
        return 0;
    uint32_t B = 0;
    if (pldGetBlockSize(B))
        return 0;
    std::vector<uint8_t> h(kHeaderSize);
    if (pldReadSystemBlockChecked(kOwnerHeader, h.data(), kHeaderSize))
        return 0;
    return int32_t(hdrChannelLength(h.data(), channel) * 2);
}

int32_t PldCore::pldGetCardInfo(int figure)
{
    if (figure != 5)
        return 0;
    uint32_t B = 0;
    if (pldGetBlockSize(B) || pldCheckCard())
        return 0;
    std::vector<uint8_t> h(kHeaderSize);
    if (pldReadSystemBlockChecked(kOwnerHeader, h.data(), kHeaderSize))
        return 0;
    return int32_t(hdrFree(h.data()) * (B / kBytesPerMs));
}

int32_t PldCore::pldByteToTime(int32_t byteCount)
{
    if (byteCount <= 0)
        return -1;
    int32_t r = identifyAfresh();
    uint32_t B = (r == kDone && state_.geometry.sizeClass != 0) ? state_.geometry.bytesPerBlock() : 0;
    if (B == 0)
        return -1;
    uint32_t blocks = (uint32_t(byteCount) + B - 1) / B;
    return int32_t((B / kBytesPerMs) * blocks);
}

} // namespace pld
