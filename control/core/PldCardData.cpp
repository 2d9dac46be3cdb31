// The card data file: the header and the seven system areas in one file.
#include "core/FileIo.h"
#include "core/PldCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pld {

namespace {
// Place of one system area in the card data file; offset counts from the start of the file, header
// included.
struct FileArea {
    uint8_t owner;
    uint32_t offset;
    uint32_t size;
};
// File order after the header.
constexpr FileArea kFileAreas[] = {
    {kOwnerJournal, 5120, kSizeBB}, {kOwnerCC, 5632, kSizeCC},  {kOwnerD0, 6656, kSizeD0},
    {kOwnerD1, 11776, kSizeD1},     {kOwnerEE, 13824, kSizeEE}, {kOwnerDC, 30208, kSizeDC},
    {kOwnerDD, 31232, kSizeDD},
};

const FileArea& fileArea(uint8_t owner)
{
    // The result is dereferenced directly, so owner must be one of those listed in kFileAreas.
    return *std::find_if(std::begin(kFileAreas), std::end(kFileAreas),
                         [owner](const FileArea& a) { return a.owner == owner; });
}

// A byte range of an area and the flag that governs it.
struct FlagRange {
    // Index into CardBlockFlags; the flag's value picks between keeping, copying and clearing.
    int flag;
    uint32_t from, to;
};

// One flag over one byte range: 1 copies the file's bytes, any other
// nonzero value clears them.
void apply(int16_t flag, uint8_t* card, const uint8_t* file, uint32_t from, uint32_t to, uint8_t clear)
{
    if (flag == 0)
        return;
    // Both ends are inclusive, hence the + 1: 272 to 276 is five bytes. The same offsets serve
    // card and file, so both pointers must stand at the start of the same area.
    if (flag == 1)
        std::memcpy(card + from, file + from, to - from + 1);
    else
        std::memset(card + from, clear, to - from + 1);
}
} // namespace

int32_t PldCore::writeOutFile(const std::string& fileName, const std::vector<uint8_t>& bytes) const
{
    return writeFileReplacing(fileName, bytes, stagedFiles_ ? ReplacingFile::Mode::Staged : ReplacingFile::Mode::Replace);
}

// Builds the file in memory from the header and the areas and writes it out last, so a card error
// on the way leaves an existing file of that name untouched.
int32_t PldCore::pldReadCardData(const std::string& fileName)
{
    if (fileName.empty())
        return kNoFileName;
    std::vector<uint8_t> h(kHeaderSize);
    // Made before the card is opened, so that every return below, a failed open included, closes
    // the connection.
    CardSession session(*this, CardSession::Untracked);
    int32_t r = openUnitCard(h.data());
    if (r)
        return r;
    writeU32le(&h[kOffBlockBytes], state_.geometry.bytesPerBlock());

    std::vector<uint8_t> file(kCardDataFileSize, 0xFF);
    std::vector<uint8_t> cc(kSizeCC);
    if ((r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data())))
        return r;
    // Byte 111 decides whether a program version is looked up. If so, the first block mapped to
    // kOwnerProgram supplies the first three bytes of its first page. They go into the header copy
    // for the file; the card is not written.
    if (cc[111] != 0x00 && cc[111] != 0xFF) {
        uint32_t n = hdrBlocks(h.data());
        for (uint32_t b = 0; b < n; ++b) {
            if (hdrMap(h.data())[b] != kOwnerProgram)
                continue;
            uint8_t page[kPageSize];
            // Pages are numbered across the whole card: with 32 pages per block, block 10 starts
            // at page 320.
            if ((r = pldReadPages(b * state_.geometry.pagesPerBlock, 1, page)))
                return r;
            h[kOffProgramVer] = page[0];
            h[kOffProgramVer + 1] = page[1];
            h[kOffProgramVer + 2] = page[2];
            break;
        }
    }
    std::memcpy(file.data(), h.data(), kHeaderSize);
    for (const auto& a : kFileAreas)
        if ((r = pldReadSystemBlock(a.owner, file.data() + a.offset, a.size, h.data())))
            return r;
    return writeOutFile(fileName, file);
}

// Patches the card from a card data file, area by area as the flags ask. Each area is read,
// changed in memory and written back, so bytes outside the chosen ranges keep the card's values.
// The first error returns at once, and areas written before it stay written. The same header
// buffer h goes through all steps, because the area writes take it as writable and later ones have
// to see its current state.
int32_t PldCore::pldWriteCardData(const std::string& fileName, const CardBlockFlags& flags, bool versionCheck)
{
    if (fileName.empty())
        return kNoFileName;
    std::vector<uint8_t> h(kHeaderSize);
    CardSession session(*this, CardSession::Untracked);
    int32_t r = openUnitCard(h.data());
    if (r)
        return r;
    // An interrupted operation is repaired first; until then nothing is written.
    if ((r = refusePendingJournal(h.data())))
        return r;

    // The whole file is checked before anything on the card changes.
    std::vector<uint8_t> file;
    if (!readWholeFile(fileName, file))
        return kFileOpen;
    // A longer file is accepted; nothing past kCardDataFileSize is used.
    if (file.size() < kCardDataFileSize)
        return kFileRead;
    if (!sameCardId(file.data(), kCardId))
        return kFileFormat;
    if (versionCheck) {
        uint8_t cardPc = h[kOffPcVer], cardCpu = h[kOffCpuVer], filePc = file[kOffPcVer];
        // A zero version on the card skips its test. Otherwise the file's kOffPcVer byte must
        // equal the card's and must not exceed the card's kOffCpuVer byte: with 3 in the file, a
        // card holding 3 and 2 is refused.
        if ((cardPc != 0 && cardPc != filePc) || (cardCpu != 0 && cardCpu < filePc))
            return kBadVersion;
    }

    const uint8_t* f = file.data();
    // header: the two version fields
    if (flags[cbfCpuVersion] || flags[cbfDataVersion]) {
        apply(flags[cbfCpuVersion], h.data(), f, kOffCpuVer, kOffCpuVer + 2, 0x00);
        apply(flags[cbfDataVersion], h.data(), f, kOffPcVer, kOffPcVer + 2, 0x00);
        if ((r = pldWriteHeader(h.data())))
            return r;
    }
    // journal page: a marker that names an operation would stop the area
    // writes behind it, so such a page goes to the card after them.
    std::vector<uint8_t> bb(kSizeBB);
    bool bbLast = false;
    if (flags[cbfJournal]) {
        if ((r = pldReadSystemBlock(kOwnerJournal, bb.data(), kSizeBB, h.data())))
            return r;
        apply(flags[cbfJournal], bb.data(), f + fileArea(kOwnerJournal).offset, 0, 511, 0xFF);
        // Judged after the flag was applied, so it is the marker about to be written that counts,
        // not the one now on the card.
        bbLast = bb[0] != kJournalIdle;
        if (!bbLast && (r = pldWriteSystemBlock(kOwnerJournal, bb.data(), kSizeBB, h.data())))
            return r;
    }
    // CC
    {
        const uint8_t* fc = f + fileArea(kOwnerCC).offset;
        std::vector<uint8_t> cc(kSizeCC);
        if ((r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data())))
            return r;
        bool any = flags[cbfRegist] || flags[cbfLine] || flags[cbfOption] || flags[cbfTotal] || flags[cbfVerUp];
        // Has to be known before anything is applied below, since both the fill and the cbfLine
        // case depend on how the card was found.
        bool blank = std::all_of(cc.begin(), cc.begin() + 1022, [](uint8_t b) { return b == 0xFF; });
        if (blank && any) {
            // A blank area first gets the cleared value of each range, 0xFF for 272 to 276 and
            // 0x00 elsewhere. Without this, ranges whose flag is 0 would stay 0xFF next to the
            // newly written ones.
            std::fill(cc.begin(), cc.begin() + 272, 0x00);
            std::fill(cc.begin() + 272, cc.begin() + 277, 0xFF);
            std::fill(cc.begin() + 277, cc.begin() + 1022, 0x00);
        }
        int16_t regist = flags[cbfRegist];
        apply(regist, cc.data(), fc, 0, 5, 0x00);
        apply(regist, cc.data(), fc, 16, 110, 0x00);
        apply(regist, cc.data(), fc, 192, 255, 0x00);
        // On a blank area the file's first 256 bytes are taken whole, which also replaces what
        // cbfRegist put there just above.
        if (flags[cbfLine] == 1 && blank) {
            std::memcpy(cc.data(), fc, 256);
            // Byte 111 belongs to cbfVerUp alone: the other ranges stop at 110 and resume at 112.
            // The block copy brought the file's value along, so it is reset here, and the cbfVerUp
            // step below can still set it.
            cc[111] = 0x00;
        } else {
            apply(flags[cbfLine], cc.data(), fc, 6, 15, 0x00);
            apply(flags[cbfLine], cc.data(), fc, 112, 191, 0x00);
        }
        apply(flags[cbfOption], cc.data(), fc, 256, 271, 0x00);
        apply(flags[cbfTotal], cc.data(), fc, 272, 276, 0xFF);
        apply(flags[cbfTotal], cc.data(), fc, 277, 1021, 0x00);
        apply(flags[cbfVerUp], cc.data(), fc, 111, 111, 0x00);
        // Without a flag for this area cc is unchanged, and the card is spared a write.
        if (any && (r = pldWriteSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data())))
            return r;
    }
    // D0, D1, EE, DC and DD: the ranges each flag governs, cleared to 0xFF;
    // an area is written back only when one of its flags is set.
    auto patchArea = [&](uint8_t owner, std::initializer_list<FlagRange> ranges) {
        const FileArea& a = fileArea(owner);
        std::vector<uint8_t> area(a.size);
        // The area is read even when none of its flags is set, so a read error here ends the whole
        // operation.
        if (int32_t res = pldReadSystemBlock(owner, area.data(), a.size, h.data()))
            return res;
        bool any = false;
        for (const FlagRange& g : ranges) {
            // Ranges count from the start of the area and a.offset moves them into the file: byte
            // 1440 of the D0 area is file byte 6656 + 1440 = 8096.
            apply(flags[g.flag], area.data(), f + a.offset, g.from, g.to, 0xFF);
            any = any || flags[g.flag] != 0;
        }
        return any ? pldWriteSystemBlock(owner, area.data(), a.size, h.data()) : int32_t(kDone);
    };
    // The two flags split this area at 1440; bytes from 4864 on belong to neither and keep the
    // card's contents.
    if ((r = patchArea(kOwnerD0, {{cbfRegist, 1440, 4863}, {cbfSchedule, 0, 1439}})))
        return r;
    if ((r = patchArea(kOwnerD1, {{cbfSchedule, 0, 1830}})))
        return r;
    if ((r = patchArea(kOwnerEE, {{cbfRegist, 256, 1535}, {cbfSchedule, 1536, 3071}, {cbfCardName, 0, 255}})))
        return r;
    if ((r = patchArea(kOwnerDC, {{cbfOperationSetting, 0, kSizeDC - 1}})))
        return r;
    if ((r = patchArea(kOwnerDD, {{cbfOperationData, 0, kSizeDD - 1}})))
        return r;
    // The held-back journal page goes out only when all the area writes succeeded; an earlier
    // error returns without it.
    return bbLast ? pldWriteSystemBlock(kOwnerJournal, bb.data(), kSizeBB, h.data()) : int32_t(kDone);
}

} // namespace pld
