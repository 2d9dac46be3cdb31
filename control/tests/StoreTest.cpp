// The card store: kinds, header checks, area sums, allocation, freeing,
// the journal, and the NAND behaviour of the emulated card.
#include "tests/TestRig.h"

#include <gtest/gtest.h>

using namespace pld;
using namespace pldtest;

TEST(CardKind, FromTheFirstEightBytes)
{
    // Three spellings of one id give the same kind, so letter case does not count. 9 is the answer
    // for an id that is not known, such as one with a different last digit.
    struct Case {
        const char* id;
        int kind;
    } cases[] = {{"ENL-5861", 4}, {"enl-5861", 4}, {"Enl-5861", 4}, {"BY-H64T1", 1},
                 {"rgx-h552", 2}, {"QNT482-H", 3}, {"ENL-5862", 9}, {"\0\0\0\0\0\0\0\0", 9}};
    for (const auto& c : cases) {
        uint8_t h[16] = {};
        std::memcpy(h, c.id, 8);
        EXPECT_EQ(cardKindOf(h), c.kind) << c.id;
    }
    uint8_t blank[8];
    std::memset(blank, 0xFF, 8);
    EXPECT_EQ(cardKindOf(blank), 0);
    // Kind 0 needs 0xFF in the whole of the eight bytes: one changed byte turns a blank card into
    // an unknown one.
    blank[2] = 0;
    EXPECT_EQ(cardKindOf(blank), 9);
}

TEST(Header, ReadSetsKindAndChecksSum)
{
    Rig rig;
    std::vector<uint8_t> h(kHeaderSize);
    EXPECT_EQ(rig.core->pldReadHeader(h.data()), 0);
    EXPECT_EQ(rig.state.cardKind, 0);   // blank card
    EXPECT_EQ(rig.core->openUnitCard(h.data()), 111);

    ASSERT_EQ(putHeader(rig, unitHeader(1024)), 0);
    EXPECT_EQ(rig.core->openUnitCard(h.data()), 0);
    EXPECT_EQ(rig.state.cardKind, 4);
    // 1024 blocks less the six taken at the front, 0 to 5.
    EXPECT_EQ(hdrFree(h.data()), 1018);

    // one byte changed behind the sum's back
    rig.rawProgram(0, kOffMap + 8, {0x00});
    EXPECT_EQ(rig.core->openUnitCard(h.data()), 110);
    // The kind comes from the id bytes, so it is set even when the sum is refused.
    EXPECT_EQ(rig.state.cardKind, 4);

    auto other = unitHeader(1024);
    std::memcpy(other.data(), "RGX-H552", 8);
    ASSERT_EQ(putHeader(rig, other), 0);
    EXPECT_EQ(rig.core->openUnitCard(h.data()), 102);
}

TEST(Header, ImpossibleBlockCountsAreABrokenCard)
{
    struct Case {
        uint32_t chip1, chip2;
    } cases[] = {{0, 0}, {4096, 1}, {2048, 0} /* the device has 1024 */};
    for (const auto& c : cases) {
        Rig rig;
        ASSERT_EQ(putHeader(rig, unitHeader(c.chip1, c.chip2)), 0);
        std::vector<uint8_t> h(kHeaderSize);
        EXPECT_EQ(rig.core->openUnitCard(h.data()), 103) << c.chip1 << "+" << c.chip2;
    }
}

TEST(Header, ShortReadLeavesNoStaleBytes)
{
    Rig rig(0xEA, 0xFF);   // size class 2: three pages
    // Filled with 0x00, unlike a blank card's 0xFF, so a byte that the three pages do not reach
    // and the core does not fill would be seen.
    std::vector<uint8_t> h(kHeaderSize, 0x00);
    EXPECT_EQ(rig.core->pldReadHeader(h.data()), 0);
    EXPECT_TRUE(std::all_of(h.begin(), h.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(rig.emu->log.size(), 1u + 3u);
}

struct Store : ::testing::Test {
    Rig rig;
    // The header as held in memory. The core's methods take it as an argument, so a test can edit
    // the map here while the card still holds the old one.
    std::vector<uint8_t> h;
    void SetUp() override
    {
        ASSERT_EQ(putHeader(rig, unitHeader(1024)), 0);
        h.resize(kHeaderSize);
        ASSERT_EQ(rig.core->openUnitCard(h.data()), 0);
    }
};

TEST_F(Store, BlankAreaReadsAsSuccessOneChangedByteIsSumError)
{
    std::vector<uint8_t> cc(kSizeCC, 0);
    EXPECT_EQ(rig.core->pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()), 0);
    EXPECT_TRUE(std::all_of(cc.begin(), cc.end(), [](uint8_t b) { return b == 0xFF; }));

    // CC lies in block 2. While the area is wholly 0xFF no sum is demanded; a single cleared byte
    // makes it count as written, and then its sum does not fit.
    rig.rawProgram(2, 17, {0x00});
    EXPECT_EQ(rig.core->pldReadSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()), 110);
}

TEST_F(Store, WrittenAreasCarryTheirSum)
{
    struct Case {
        uint8_t owner;
        // sumAt is the place of the two sum bytes in the area, blockByte where the area begins in
        // its block: D0 at 0, DC at 5120 and DD at 6144 share one block.
        uint32_t size, sumAt, blockByte;
    } cases[] = {{kOwnerCC, kSizeCC, 1022, 0},    {kOwnerD0, kSizeD0, 5118, 0}, {kOwnerDC, kSizeDC, 1022, 5120},
                 {kOwnerDD, kSizeDD, 5118, 6144}, {kOwnerD1, kSizeD1, 2046, 0}, {kOwnerEE, kSizeEE, 16382, 0}};
    for (const auto& c : cases) {
        std::vector<uint8_t> data(c.size);
        for (uint32_t i = 0; i < c.size; ++i)
            data[i] = uint8_t(i * 7 + c.owner);
        ASSERT_EQ(rig.core->pldWriteSystemBlock(c.owner, data.data(), c.size, h.data()), 0);
        uint32_t sum = 0;
        for (uint32_t i = 0; i < c.sumAt; ++i)
            sum += data[i];
        auto raw = rig.rawBlock(mappedBlock(h, c.owner));
        EXPECT_EQ(readU16le(&raw[c.blockByte + c.sumAt]), uint16_t(sum)) << int(c.owner);
        std::vector<uint8_t> back(c.size);
        EXPECT_EQ(rig.core->pldReadSystemBlock(c.owner, back.data(), c.size, h.data()), 0);
        // Stops at sumAt, because the last two bytes read back are the sum and not the test's
        // pattern.
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + c.sumAt, data.begin()));
    }
    // the three areas of the D0 block kept each other
    std::vector<uint8_t> d0(kSizeD0);
    EXPECT_EQ(rig.core->pldReadSystemBlock(kOwnerD0, d0.data(), kSizeD0, h.data()), 0);
    EXPECT_EQ(d0[1], uint8_t(7 + kOwnerD0));
}

TEST_F(Store, LengthZeroLeavesTheAreaErasedAndItsNeighboursAlone)
{
    std::vector<uint8_t> d0(kSizeD0, 0x12), dc(kSizeDC, 0x34), dd(kSizeDD, 0x56);
    ASSERT_EQ(rig.core->pldWriteSystemBlock(kOwnerD0, d0.data(), kSizeD0, h.data()), 0);
    ASSERT_EQ(rig.core->pldWriteSystemBlock(kOwnerDC, dc.data(), kSizeDC, h.data()), 0);
    ASSERT_EQ(rig.core->pldWriteSystemBlock(kOwnerDD, dd.data(), kSizeDD, h.data()), 0);
    // A null pointer is allowed with length 0. The call erases bytes 5120 to 6143 of the shared
    // block, while D0 before them and DD after them are kept.
    ASSERT_EQ(rig.core->pldWriteSystemBlock(kOwnerDC, nullptr, 0, h.data()), 0);
    auto raw = rig.rawBlock(mappedBlock(h, kOwnerD0));
    EXPECT_TRUE(std::all_of(raw.begin() + 5120, raw.begin() + 6144, [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(raw[0], 0x12);
    EXPECT_EQ(raw[6144], 0x56);

    std::vector<uint8_t> cc(kSizeCC, 0x01);
    ASSERT_EQ(rig.core->pldWriteSystemBlock(kOwnerCC, cc.data(), kSizeCC, h.data()), 0);
    ASSERT_EQ(rig.core->pldWriteSystemBlock(kOwnerCC, nullptr, 0, h.data()), 0);
    // CC has its block to itself, so the whole block ends up erased, with no sum left in it.
    EXPECT_TRUE(rig.rawBlock(mappedBlock(h, kOwnerCC)) == std::vector<uint8_t>(16384, 0xFF));
}

TEST_F(Store, MissingOrUnknownArea)
{
    std::vector<uint8_t> buf(kSizeEE);
    hdrMap(h.data())[2] = 0xFF;   // no CC block
    EXPECT_EQ(rig.core->pldReadSystemBlock(kOwnerCC, buf.data(), kSizeCC, h.data()), 103);
    EXPECT_EQ(rig.core->pldWriteSystemBlock(kOwnerCC, buf.data(), kSizeCC, h.data()), 103);
    // 202 means an owner code the core does not know, 103 a known one for which the map has no
    // usable block.
    EXPECT_EQ(rig.core->pldReadSystemBlock(0x42, buf.data(), 512, h.data()), 202);
    hdrMap(h.data())[0] = kOwnerCC;   // block 0 is the header's, whatever the map says
    EXPECT_EQ(rig.core->pldReadSystemBlock(kOwnerCC, buf.data(), kSizeCC, h.data()), 103);
    EXPECT_EQ(rig.core->pldWriteSystemBlock(kOwnerCC, buf.data(), kSizeCC, h.data()), 103);
    ASSERT_EQ(putHeader(rig, h), 0);
    EXPECT_EQ(rig.core->openUnitCard(h.data()), 103);
    EXPECT_EQ(rig.core->pldWriteSystemBlock(0x42, buf.data(), 512, h.data()), 202);
}

TEST_F(Store, FlushAllocatesFirstFitFromTheStart)
{
    std::vector<uint8_t> block(16384, 0x77);
    uint8_t* map = hdrMap(h.data());
    int32_t wr = -1;
    // 16383 bytes do not fill a block, so the call does nothing, and wr starts at -1 to show that
    // it is left alone. With 16384 the search from block 1 finds 6 free, writes it and returns 7,
    // the block after it.
    EXPECT_EQ(rig.core->pldFlushToFreeBlock(16383, 1, 1024, map, wr, 5, block.data()), 0);
    EXPECT_EQ(wr, -1);   // nothing written
    EXPECT_EQ(rig.core->pldFlushToFreeBlock(16384, 1, 1024, map, wr, 5, block.data()), 7);
    EXPECT_EQ(wr, 0);
    EXPECT_EQ(map[6], 5);
    EXPECT_EQ(rig.rawBlock(6), block);
    // Leaves no free entry from 7 on; the search then reports 0xFFFF instead of a block.
    std::memset(map + 7, 0x30, 1024 - 7);
    EXPECT_EQ(rig.core->pldFlushToFreeBlock(16384, 7, 1024, map, wr, 5, block.data()), 0xFFFF);
}

TEST_F(Store, FreeingWithAnEraseErrorOnTheSecondBlock)
{
    uint8_t* map = hdrMap(h.data());
    // Gaps between the blocks show that freeing goes by the map and not by a run of neighbours.
    for (uint32_t b : {8u, 10u, 12u})
        map[b] = 9;
    setHdrChannelBlocks(h.data(), 9, 3);
    setHdrChannelLength(h.data(), 9, 3000);
    setHdrFree(h.data(), hdrFree(h.data()) - 3);
    ASSERT_EQ(putHeader(rig, h), 0);
    ASSERT_EQ(rig.core->openUnitCard(h.data()), 0);

    rig.emu->faults.eraseFails = {10};
    rig.pumps = 0;
    EXPECT_EQ(rig.core->pldFreeMessage(h.data(), 9, 1024), 0);
    // One pump for each of the three blocks, the failed one included.
    EXPECT_EQ(rig.pumps, 3);
    EXPECT_EQ(rig.state.position, 3);

    // A fresh buffer, filled from the card, proves that the new header was written and not just
    // changed in h.
    std::vector<uint8_t> back(kHeaderSize);
    ASSERT_EQ(rig.core->openUnitCard(back.data()), 0);
    EXPECT_EQ(hdrMap(back.data())[8], 0xFF);
    EXPECT_EQ(hdrMap(back.data())[10], 0x00);
    EXPECT_EQ(hdrMap(back.data())[12], 0xFF);
    EXPECT_EQ(hdrBad(back.data()), 1);
    // 1018 - 3 before, plus the two blocks that could be erased, makes 1017. Block 10 is marked
    // 0x00 and counted as bad instead of free.
    EXPECT_EQ(hdrFree(back.data()), 1018 - 1);
    EXPECT_EQ(hdrChannelBlocks(back.data(), 9), 0);
    EXPECT_EQ(hdrChannelLength(back.data(), 9), 0u);
}

TEST_F(Store, FreeingAnEmptyChannelWritesNothing)
{
    rig.emu->resetCounters();
    EXPECT_EQ(rig.core->pldFreeMessage(h.data(), 4, 1024), 0);
    // With no block to free, not even the header is written again.
    EXPECT_EQ(rig.emu->commands(), 0);
}

TEST_F(Store, JournalMarker)
{
    uint16_t j = PldCore::pldFindJournalBlock(h.data(), 1024);
    EXPECT_EQ(j, 1);
    uint8_t marker = 0;
    EXPECT_EQ(rig.core->pldSetJournal(17, j), 0);
    EXPECT_EQ(rig.core->pldReadBlockOwner(marker, j), 0);
    EXPECT_EQ(marker, 17);
    auto raw = rig.rawBlock(1);
    EXPECT_TRUE(std::all_of(raw.begin() + 1, raw.end(), [](uint8_t b) { return b == 0xFF; }));
    // Going from 17 back to 0xFF sets bits, which takes an erase and not just another program.
    EXPECT_EQ(rig.core->pldSetJournal(0xFF, j), 0);
    EXPECT_EQ(rig.core->pldReadBlockOwner(marker, j), 0);
    EXPECT_EQ(marker, 0xFF);

    hdrMap(h.data())[1] = 0xFF;
    EXPECT_EQ(PldCore::pldFindJournalBlock(h.data(), 1024), 0xFFFF);
    // 0xFFFF is what the search returns when there is no journal block, and it is refused here.
    EXPECT_EQ(rig.core->pldSetJournal(0, 0xFFFF), 103);
}

TEST(Nand, ProgramClearsBitsEraseSetsThemBadBlocksRefuse)
{
    Rig rig(0x73, 0xFF, {3});
    std::vector<uint8_t> a(16384, 0xF0), b(16384, 0x3C), buf(16384);
    ASSERT_EQ(rig.core->pldIdentify(), 0);
    ASSERT_EQ(rig.core->pldWriteBlock(7, a.data()), 0);
    // A second program without an erase between can just clear bits: 0xF0 & 0x3C leaves 0x30.
    ASSERT_EQ(rig.core->pldWriteBlock(7, b.data()), 0);
    ASSERT_EQ(rig.core->pldReadBlock(7, buf.data()), 0);
    EXPECT_EQ(buf, std::vector<uint8_t>(16384, 0x30));
    ASSERT_EQ(rig.core->pldEraseBlock(7), 0);
    ASSERT_EQ(rig.core->pldReadBlock(7, buf.data()), 0);
    EXPECT_EQ(buf, std::vector<uint8_t>(16384, 0xFF));

    // There are 32 pages to a block, so page 96 is the first of block 3.
    ASSERT_EQ(rig.core->pldReadPages(3 * 32, 1, buf.data()), 0);
    EXPECT_NE(buf[0], 0xFF);   // factory marking
    EXPECT_EQ(rig.core->pldEraseBlock(3), 109);
    EXPECT_EQ(rig.core->pldWriteBlock(3, a.data()), 105);
    rig.emu->faults.programFails = {9};
    EXPECT_EQ(rig.core->pldWriteBlock(9, a.data()), 105);
}

TEST(Nand, ErasedBlocksTakeNoRoomInTheImage)
{
    Rig rig(0x76, 0xFF);
    auto blank = std::filesystem::file_size(rig.image);
    EXPECT_LT(blank, 64u * 1024);
    std::vector<uint8_t> a(16384, 0);
    ASSERT_EQ(rig.core->pldIdentify(), 0);
    ASSERT_EQ(rig.core->pldWriteBlock(4000, a.data()), 0);
    ASSERT_EQ(rig.core->pldEraseBlock(4000), 0);
    ASSERT_EQ(rig.core->pldWriteBlock(12, a.data()), 0);   // reuses the freed room
    // Two blocks were written but the image grew by one: block 12 took the 16384 bytes that
    // erasing block 4000 gave back.
    EXPECT_EQ(std::filesystem::file_size(rig.image), blank + 16384);
}
