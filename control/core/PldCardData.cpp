// The card data file: the header and the seven system areas in one file.
#include "FileIo.h"
#include "PldCore.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pld {

namespace {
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

// One flag over one byte range: 1 copies the file's bytes, any other
// nonzero value clears them.
void apply(int16_t flag, uint8_t* card, const uint8_t* file, uint32_t from, uint32_t to, uint8_t clear)
{
    if (flag == 0)
        return;
    if (flag == 1)
        std::memcpy(card + from, file + from, to - from + 1);
    else
        std::memset(card + from, clear, to - from + 1);
}
} // namespace

int32_t PldCore::pldReadCardData(const std::string& fileName)
{
    if (fileName.empty())
        return kNoFileName;
    std::vector<uint8_t> h(kHeaderSize);
    CardSession session(*this, CardSession::Untracked);
    int32_t r = openUnitCard(h.data());
    if (r)
        return r;
    writeU32le(&h[kOffBlockBytes], state_.geometry.bytesPerBlock());

    std::vector<uint8_t> file(kCardDataFileSize, 0xFF);
    std::vector<uint8_t> cc(kSizeCC);
    if ((r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data())))
        return r;
    if (cc[111] != 0x00 && cc[111] != 0xFF) {
        uint32_t n = hdrBlocks(h.data());
        for (uint32_t b = 0; b < n; ++b) {
            if (hdrMap(h.data())[b] != kOwnerProgram)
                continue;
            uint8_t page[kPageSize];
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
    return writeFileReplacing(fileName, file);
}

int32_t PldCore::pldWriteCardData(const std::string& fileName, const CardBlockFlags& flags, bool versionCheck)
{
    if (fileName.empty())
        return kNoFileName;
    std::vector<uint8_t> h(kHeaderSize);
    CardSession session(*this, CardSession::Untracked);
    int32_t r = openUnitCard(h.data());
    if (r)
        return r;

    // The whole file is checked before anything on the card changes.
    std::vector<uint8_t> file;
    if (!readWholeFile(fileName, file))
        return kFileOpen;
    if (file.size() < kCardDataFileSize)
        return kFileRead;
    if (!sameCardId(file.data(), kCardId))
        return kFileFormat;
    if (versionCheck) {
        uint8_t cardPc = h[kOffPcVer], cardCpu = h[kOffCpuVer], filePc = file[kOffPcVer];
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
    // journal page
    if (flags[cbfJournal]) {
        std::vector<uint8_t> bb(kSizeBB);
        if ((r = pldReadSystemBlock(kOwnerJournal, bb.data(), kSizeBB, h.data())))
            return r;
        apply(flags[cbfJournal], bb.data(), f + 5120, 0, 511, 0xFF);
        if ((r = pldWriteSystemBlock(kOwnerJournal, bb.data(), kSizeBB, h.data())))
            return r;
    }
    // CC
    {
        const uint8_t* fc = f + 5632;
        std::vector<uint8_t> cc(kSizeCC);
        if ((r = pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data())))
            return r;
        bool any = flags[cbfRegist] || flags[cbfLine] || flags[cbfOption] || flags[cbfTotal] || flags[cbfVerUp];
        bool blank = std::all_of(cc.begin(), cc.begin() + 1022, [](uint8_t b) { return b == 0xFF; });
        if (blank && any) {
            std::fill(cc.begin(), cc.begin() + 272, 0x00);
            std::fill(cc.begin() + 272, cc.begin() + 277, 0xFF);
            std::fill(cc.begin() + 277, cc.begin() + 1022, 0x00);
        }
        int16_t regist = flags[cbfRegist];
        apply(regist, cc.data(), fc, 0, 5, 0x00);
        apply(regist, cc.data(), fc, 16, 110, 0x00);
        apply(regist, cc.data(), fc, 192, 255, 0x00);
        if (flags[cbfLine] == 1 && blank) {
            std::memcpy(cc.data(), fc, 256);
            cc[111] = 0x00;
        } else {
            apply(flags[cbfLine], cc.data(), fc, 6, 15, 0x00);
            apply(flags[cbfLine], cc.data(), fc, 112, 191, 0x00);
        }
        apply(flags[cbfOption], cc.data(), fc, 256, 271, 0x00);
        apply(flags[cbfTotal], cc.data(), fc, 272, 276, 0xFF);
        apply(flags[cbfTotal], cc.data(), fc, 277, 1021, 0x00);
        apply(flags[cbfVerUp], cc.data(), fc, 111, 111, 0x00);
        if (any && (r = pldWriteSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data())))
            return r;
    }
    // D0
    {
        const uint8_t* fd = f + 6656;
        std::vector<uint8_t> d0(kSizeD0);
        if ((r = pldReadSystemBlock(kOwnerD0, d0.data(), kSizeD0, h.data())))
            return r;
        apply(flags[cbfRegist], d0.data(), fd, 1440, 4863, 0xFF);
        apply(flags[cbfSchedule], d0.data(), fd, 0, 1439, 0xFF);
        if ((flags[cbfRegist] || flags[cbfSchedule])
            && (r = pldWriteSystemBlock(kOwnerD0, d0.data(), kSizeD0, h.data())))
            return r;
    }
    // D1
    {
        std::vector<uint8_t> d1(kSizeD1);
        if ((r = pldReadSystemBlock(kOwnerD1, d1.data(), kSizeD1, h.data())))
            return r;
        apply(flags[cbfSchedule], d1.data(), f + 11776, 0, 1830, 0xFF);
        if (flags[cbfSchedule] && (r = pldWriteSystemBlock(kOwnerD1, d1.data(), kSizeD1, h.data())))
            return r;
    }
    // EE
    {
        const uint8_t* fe = f + 13824;
        std::vector<uint8_t> ee(kSizeEE);
        if ((r = pldReadSystemBlock(kOwnerEE, ee.data(), kSizeEE, h.data())))
            return r;
        apply(flags[cbfRegist], ee.data(), fe, 256, 1535, 0xFF);
        apply(flags[cbfSchedule], ee.data(), fe, 1536, 3071, 0xFF);
        apply(flags[cbfCardName], ee.data(), fe, 0, 255, 0xFF);
        if ((flags[cbfRegist] || flags[cbfSchedule] || flags[cbfCardName])
            && (r = pldWriteSystemBlock(kOwnerEE, ee.data(), kSizeEE, h.data())))
            return r;
    }
    // DC and DD, whole areas
    struct Whole {
        uint8_t owner;
        uint32_t offset, size;
        int flag;
    } wholes[] = {{kOwnerDC, 30208, kSizeDC, cbfOperationSetting}, {kOwnerDD, 31232, kSizeDD, cbfOperationData}};
    for (const auto& w : wholes) {
        std::vector<uint8_t> area(w.size);
        if ((r = pldReadSystemBlock(w.owner, area.data(), w.size, h.data())))
            return r;
        apply(flags[w.flag], area.data(), f + w.offset, 0, w.size - 1, 0xFF);
        if (flags[w.flag] && (r = pldWriteSystemBlock(w.owner, area.data(), w.size, h.data())))
            return r;
    }
    return kDone;
}

} // namespace pld
