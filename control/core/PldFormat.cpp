// Format, deep verification, repair and the card queries.
#include "PldCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pld {

int32_t PldCore::pldFormat()
{
    setPosition(0);
    setLength(0);
    std::vector<uint8_t> h(kHeaderSize);
    pldDisconnect();
    int32_t r = pldReadHeader(h.data());
    // A unit header with impossible block counts is formatted like a
    // foreign card: its map cannot be trusted.
    int detected = state_.cardKind;
    if (r == kBrokenCard && detected == kKindUnit)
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
    uint32_t bad = 0;
    if (int32_t r = pldEraseAllBlocks(h.data(), detectedKind, newKind, bad))
        return r;
    setHdrFree(h.data(), hdrFree(h.data()) - bad);
    setHdrBad(h.data(), bad);
    const uint8_t reserved[] = {kOwnerJournal, kOwnerCC, kOwnerD0, kOwnerD1, kOwnerEE,
                                kOwnerProgram, kOwnerProgram, kOwnerProgram, kOwnerProgram,
                                kOwnerProgram, kOwnerProgram, kOwnerProgram, kOwnerProgram};
    const uint32_t n = hdrBlocks(h.data());
    uint8_t* map = hdrMap(h.data());
    uint32_t b = 0;
    int32_t result = kDone;
    for (uint8_t owner : reserved) {
        while (b < n && map[b] != kOwnerFree)
            ++b;
        if (b >= n) {
            result = kRepairFailed;
            break;
        }
        map[b] = owner;
        if (owner == kOwnerProgram)
            setHdrChannelBlocks(h.data(), kProgramChannel, hdrChannelBlocks(h.data(), kProgramChannel) + 1u);
        setHdrFree(h.data(), hdrFree(h.data()) - 1u);
    }
    state_.cardKind = kKindUnit;
    if (int32_t r = pldWriteHeader(h.data()))
        return r;
    return result;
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
            if (std::any_of(page, page + kPageSize, [](uint8_t x) { return x != 0xFF; })) {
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
    const uint32_t n = hdrBlocks(h.data());
    const uint16_t j = pldFindJournalBlock(h.data(), n);
    if (j == 0xFFFF)
        return kBrokenCard;
    uint8_t marker = 0;
    if (int32_t r = pldReadBlockOwner(marker, j))
        return r;
    if (marker == kJournalIdle)
        return kDone;
    if (marker == kJournalWriting) {
        setLength(hdrFree(h.data()));
        uint8_t* map = hdrMap(h.data());
        for (uint32_t b = 1; b < n; ++b) {
            if (map[b] != kOwnerFree)
                continue;
            PumpMessages();
            int32_t r = pldEraseBlock(b);
            if (r == kEraseError) {
                markHdrFreeBlockBad(h.data(), b);
            } else if (r != kDone) {
                return r;
            }
            addPosition();
        }
    } else if (marker <= kChannels) {
        setLength(hdrChannelBlocks(h.data(), marker));
        if (int32_t r = pldFreeMessage(h.data(), marker, n))
            return r;
    }
    if (int32_t r = pldWriteHeader(h.data()))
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
